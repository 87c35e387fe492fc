/*
 * Drives expat over one XML document read in pieces, passing element starts, ends and text to an
 * XmlHandler, and lets the handler suspend parsing so that Step returns partway through. Every
 * allocation expat makes goes through a suite that puts a header holding the size and the owning
 * Account before each block. A thread_local pointer, set by a Charging guard around each call into
 * expat, names the account to charge. An allocation that would take an account past ParserLimit
 * fails and marks it Exceeded. Callbacks keep exceptions out of expat by storing the first one and
 * stopping the parser, and Step then raises it through Fail.
 */
#include "XmlReader.h"

#include "ImportFailure.h"
#include "ZipArchive.h"

#include <expat.h>

#include <cstdlib>
#include <new>

namespace {

// Asked of XML_GetBuffer whenever no suspended piece remains; a read of 0 bytes marks the end.
constexpr std::size_t PieceSize = 64 * 1024;

XML_Parser ParserOf(void* parser) {
    return static_cast<XML_Parser>(parser);
}

// Expat's allocation functions take no context: the reader that calls into expat says whose
// memory it is, and every block remembers its owner, so that a free is always credited right.
thread_local XmlReader::Account* Charged = nullptr;

// Aligned to max_align_t so that block + 1, the pointer expat gets, has malloc's alignment.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t Size;
    XmlReader::Account* Owner;
};

// Restores whatever was charged before, also when an exception leaves the scope.
class Charging {
public:
    explicit Charging(XmlReader::Account& account) : Before_(Charged) { Charged = &account; }
    ~Charging() { Charged = Before_; }
    Charging(const Charging&) = delete;
    Charging& operator=(const Charging&) = delete;

private:
    XmlReader::Account* Before_;
};

// With no account set nothing is refused. Held 4 MiB − 100 plus 200 more exceeds 4,194,304, so the
// account is marked Exceeded and the call fails.
bool Affordable(XmlReader::Account* account, std::size_t more) {
    if (account != nullptr && account->Held + more > XmlReader::ParserLimit) {
        account->Exceeded = true;
        return false;
    }
    return true;
}

// A null return surfaces as expat's no-memory error; Fail checks Exceeded first, to tell the limit
// apart from a real shortage.
void* Allocate(std::size_t size) {
    XmlReader::Account* const account = Charged;
    if (!Affordable(account, size)) {
        return nullptr;
    }
    auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (block == nullptr) {
        return nullptr;
    }
    *block = {size, account};
    if (account != nullptr) {
        account->Held += size;
    }
    // Expat sees only the memory after the header.
    return block + 1;
}

void Free(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    BlockHeader* const block = static_cast<BlockHeader*>(pointer) - 1;
    if (block->Owner != nullptr) {
        // Credits the owner recorded at allocation, not whichever account is charged when the
        // block is freed.
        block->Owner->Held -= block->Size;
    }
    std::free(block);
}

// Only growth is checked against the limit: taking 1000 bytes to 1500 asks for 500 more, and
// shrinking is always allowed.
void* Reallocate(void* pointer, std::size_t size) {
    if (pointer == nullptr) {
        return Allocate(size);
    }
    BlockHeader* const old = static_cast<BlockHeader*>(pointer) - 1;
    // Copied before realloc, which may move or release the old block.
    const BlockHeader header = *old;
    if (size > header.Size && !Affordable(header.Owner, size - header.Size)) {
        return nullptr;
    }
    auto* block = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + size));
    if (block == nullptr) {
        return nullptr;
    }
    if (header.Owner != nullptr) {
        // Adjusted only once realloc has succeeded; on failure the old block and the count stay as
        // they were.
        header.Owner->Held = header.Owner->Held - header.Size + size;
    }
    block->Size = size;
    return block + 1;
}

const XML_Memory_Handling_Suite Memory{Allocate, Reallocate, Free};

} // namespace

// Reads the archive's open entry; messages call the document a "classeur" and name it by the
// entry.
XmlReader::XmlReader(ZipArchive& zip, const std::string& entry, XmlHandler& handler)
    : Document_{[&zip](char* into, std::size_t size) { return zip.Read(into, size); }, zip.Name(),
                "classeur", entry},
      Handler_(handler) {
    // Opened first: a missing entry throws before there is a parser to free.
    zip.Open(entry);
    // A zip entry gets the doctype handler, so a declaration is refused.
    Create(false);
}

XmlReader::XmlReader(Document document, XmlHandler& handler)
    : Document_(std::move(document)), Handler_(handler) {
    Create(true);
}

void XmlReader::Create(bool doctypeAllowed) {
    // The parser's own structures are charged to this reader.
    const Charging charging(Account_);
    Parser_ = XML_ParserCreate_MM("UTF-8", &Memory, nullptr);
    if (Parser_ == nullptr) {
        throw std::bad_alloc();
    }
    const XML_Parser parser = ParserOf(Parser_);
    // Lets the static callbacks find this reader.
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    if (!doctypeAllowed) {
        XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    }
    // With no handler of external entities and parameter entities never parsed (expat's
    // default, said again here), the DTD a document type names is never read.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetEntityDeclHandler(parser, OnEntity);
    XML_SetSkippedEntityHandler(parser, OnSkippedEntity);
}

// Charged, so that the frees debit this reader's account.
XmlReader::~XmlReader() {
    const Charging charging(Account_);
    XML_ParserFree(ParserOf(Parser_));
}

bool XmlReader::Step() {
    const Charging charging(Account_);
    const XML_Parser parser = ParserOf(Parser_);
    while (!Finished_) {
        XML_Status status;
        if (Suspended_) {
            // While suspended, expat still holds the rest of the piece: no new buffer before it
            // has been parsed.
            status = XML_ResumeParser(parser);
        } else {
            void* buffer = XML_GetBuffer(parser, PieceSize);
            if (buffer == nullptr) {
                // Fail never returns.
                Fail();
            }
            const std::size_t count = Document_.Read(static_cast<char*>(buffer), PieceSize);
            // Expat is told the input is over with the empty piece.
            LastPiece_ = count == 0;
            status = XML_ParseBuffer(parser, static_cast<int>(count), LastPiece_);
        }
        // A callback's stored error is checked as well as expat's status.
        if (status == XML_STATUS_ERROR || Error_) {
            Fail();
        }
        Suspended_ = status == XML_STATUS_SUSPENDED;
        if (Suspended_) {
            return true;
        }
        // A whole piece was parsed; only the empty last piece ends the loop.
        Finished_ = LastPiece_;
    }
    return false;
}

// Runs inside a callback of Step, whose Charging is still in force; resumable, unlike Stop.
void XmlReader::Pause() {
    const XML_Parser parser = ParserOf(Parser_);
    XML_ParsingStatus status;
    XML_GetParsingStatus(parser, &status);
    // Pausing twice in one piece of markup would be an error of expat's own.
    if (status.parsing == XML_PARSING) {
        XML_StopParser(parser, XML_TRUE);
    }
}

void XmlReader::SetTextWanted(bool wanted) {
    TextWanted_ = wanted;
    XML_SetCharacterDataHandler(ParserOf(Parser_), wanted ? OnText : nullptr);
}

std::size_t XmlReader::ParserBytes() const {
    return Account_.Held;
}

std::size_t XmlReader::Line() const {
    return static_cast<std::size_t>(XML_GetCurrentLineNumber(ParserOf(Parser_)));
}

// For "a.xlsx", "classeur", "refusé" and "xl/workbook.xml" this gives "a.xlsx : classeur refusé :
// xl/workbook.xml ".
std::string XmlReader::Where(std::string_view state) const {
    return Document_.File + " : " + Document_.Noun + " " + std::string(state) + " : " +
           Document_.Subject + " ";
}

// Order matters: a handler's error, then the memory limit, then a real shortage, and only then
// malformed XML.
void XmlReader::Fail() {
    Finished_ = true;
    if (Error_) {
        std::rethrow_exception(Error_);
    }
    const XML_Parser parser = ParserOf(Parser_);
    if (Account_.Exceeded) {
        throw ImportFailure(Where("refusé") +
                            "a une balise ou une imbrication démesurée (plus de " +
                            std::to_string(ParserLimit >> 20) + " Mio à lire d'un tenant)");
    }
    if (XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY) {
        throw std::bad_alloc();
    }
    throw ImportFailure(Where("endommagé") + "n'est pas du XML valide (ligne " +
                        std::to_string(XML_GetCurrentLineNumber(parser)) + ")");
}

// A later error never replaces the first. XML_FALSE stops the parser for good, so no resume
// follows.
void XmlReader::Stop(std::exception_ptr error) {
    if (!Error_) {
        Error_ = std::move(error);
    }
    XML_StopParser(ParserOf(Parser_), XML_FALSE);
}

// "x:sheet" gives "sheet"; a name without a colon is returned whole.
std::string_view XmlReader::LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Walks name/value pairs up to the null name; the first name whose local part matches wins.
const char* XmlReader::Attribute(const char* const* attributes, std::string_view name) {
    for (; attributes[0] != nullptr; attributes += 2) {
        if (LocalName(attributes[0]) == name) {
            return attributes[1];
        }
    }
    return nullptr;
}

// Any exception is caught here, since it must not unwind through expat.
void XmlReader::OnStart(void* self, const char* name, const char** attributes) {
    auto& reader = *static_cast<XmlReader*>(self);
    try {
        reader.Handler_.Start(LocalName(name), attributes);
    } catch (...) {
        reader.Stop(std::current_exception());
    }
}

void XmlReader::OnEnd(void* self, const char* name) {
    auto& reader = *static_cast<XmlReader*>(self);
    try {
        reader.Handler_.End(LocalName(name));
    } catch (...) {
        reader.Stop(std::current_exception());
    }
}

void XmlReader::OnText(void* self, const char* text, int length) {
    auto& reader = *static_cast<XmlReader*>(self);
    try {
        reader.Handler_.Text(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
        reader.Stop(std::current_exception());
    }
}

// Set only for zip entries, so any document type declaration ends the reading.
void XmlReader::OnDoctype(void* self, const char*, const char*, const char*, int) {
    auto& reader = *static_cast<XmlReader*>(self);
    reader.Stop(std::make_exception_ptr(ImportFailure(reader.Where("refusé") +
                                                      "déclare un type de document, ce qu'aucun " +
                                                      reader.Document_.Noun + " ne fait")));
}

// An entity is where expansion attacks and reads of other files start; no file of ATIH's
// declares one.
void XmlReader::OnEntity(void* self, const char*, int, const char*, int, const char*, const char*,
                         const char*, const char*) {
    // Line is read inside the callback, so it gives the line of the declaration.
    auto& reader = *static_cast<XmlReader*>(self);
    reader.Stop(std::make_exception_ptr(
        ImportFailure(reader.Where("refusé") + "déclare une entité (ligne " +
                      std::to_string(reader.Line()) + "), ce qui n'est pas admis")));
}

// An undeclared entity is skipped rather than an error when the DTD is not read; it is
// refused, as its text would be missing.
void XmlReader::OnSkippedEntity(void* self, const char*, int) {
    auto& reader = *static_cast<XmlReader*>(self);
    reader.Stop(std::make_exception_ptr(
        ImportFailure(reader.Where("refusé") + "appelle une entité qu'il ne déclare pas (ligne " +
                      std::to_string(reader.Line()) + ")")));
}

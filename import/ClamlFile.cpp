/*
 * Reads a ClaML document, given as the XML itself or as a zip holding one .xml entry, into a
 * Fiche::Classification. Read looks at the first four bytes to choose the source, then hands
 * XmlReader a function that pulls bytes, and XmlReader calls ClamlHandler's Start, End and Text as
 * elements come. The handler tracks the element depth and whether it is inside a class, a rubric
 * or a label, appends records in file order, and uses PlainText to flatten each label's mixed
 * content. Every record's memory is charged to a running total, and any limit that is passed
 * throws ImportFailure naming the file, the entry and the line. Recognises and IsClamlArchive let
 * a caller decide on the format before calling Read.
 */
#include "ClamlFile.h"

#include "ImportFailure.h"
#include "ImportSystem.h"
#include "XmlReader.h"
#include "ZipArchive.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// The local-file-header signature that opens a zip; Read compares the file's first four bytes with
// it.
constexpr std::string_view ZipSignature = "PK\x03\x04";
constexpr std::string_view Noun = "fichier ClaML";

// Only these four ASCII characters separate words; any other byte, including a non-breaking space,
// belongs to a word.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Messages show the entry's name: ATIH's is short and plain.
bool IsXmlName(std::string_view name) {
    // A name shorter than four bytes cannot end in ".xml"; "a.xml" passes, "xml" does not.
    if (name.size() < 4 || name.size() > 255) {
        return false;
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
            return false;
        }
    }
    // The last four ASCII bytes are lowercased, so ".XML" and ".Xml" match as well.
    std::string end(name.substr(name.size() - 4));
    for (char& c : end) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return end == ".xml";
}

// A label's mixed content as plain text: white space collapsed lazily, so that a line never
// ends or starts with a space, and a line break asked for between blocks written only once
// text follows.
class PlainText {
public:
    // Writes straight into the handler's Text_ through a reference, so the handler reads its
    // results from Text_ and Clear resets both the text and the pending flags.
    explicit PlainText(std::string& text) : Text_(text) {}

    void Clear() {
        Text_.clear();
        Space_ = Break_ = Glued_ = AfterReference_ = false;
    }
    // A break asked for while nothing is written yet is dropped, so the text never starts with a
    // newline.
    void Break() { Break_ = !Text_.empty(); }
    // Text as the file gives it, in any pieces.
    void Add(std::string_view text, std::size_t limit) {
        // Spaces only set a pending flag, and each word goes through Literal, so a run of any
        // length becomes at most one space: "  a \n b" gives "a b".
        for (std::size_t at = 0; at < text.size();) {
            if (IsSpace(text[at])) {
                Space_ = true;
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < text.size() && !IsSpace(text[end])) {
                ++end;
            }
            const std::string_view word = text.substr(at, end - at);
            // A reference's closing parenthesis takes no space before a punctuation mark.
            if (AfterReference_ && Space_ && !Glued_ &&
                (word[0] == ',' || word[0] == '.' || word[0] == ')')) {
                // "(A18.3) ," thus gives "(A18.3),".
                Space_ = false;
            }
            Literal(word, limit);
            at = end;
        }
    }
    // Markup's own text, such as a reference's parentheses: after pending breaks and spaces.
    void Literal(std::string_view text, std::size_t limit) {
        const bool space = Space_ && !Glued_;
        // The check counts the separator too and throws before anything is appended, so the text
        // never exceeds the limit: with 65 530 bytes written, a pending space and a 6-byte word,
        // 65 537 is over 65 536.
        const std::size_t more = text.size() + (Break_ || space ? 1 : 0);
        if (Text_.size() + more > limit) {
            throw std::length_error("rubric");
        }
        if (Break_) {
            Text_ += '\n';
        } else if (space && !Text_.empty() && Text_.back() != '\n') {
            Text_ += ' ';
        }
        Text_ += text;
        // The write uses up every pending request, gluing included.
        Space_ = Break_ = Glued_ = AfterReference_ = false;
    }
    // What follows comes straight after the text so far, without a space.
    void Glue() { Glued_ = true; }
    void DropSpace() { Space_ = false; }
    void SpaceBefore() { Space_ = true; }
    void SpaceAfterReference() {
        Space_ = true;
        AfterReference_ = true;
    }
    // A pending break counts as a line start, so a cell separator that opens a row is written as
    // "|" rather than " |".
    bool AtLineStart() const { return Text_.empty() || Text_.back() == '\n' || Break_; }
    std::size_t Size() const { return Text_.size(); }

private:
    std::string& Text_;
    bool Space_ = false;
    bool Break_ = false;
    bool Glued_ = false;
    bool AfterReference_ = false;
};

// The elements a label's text goes on a line of its own for.
bool IsBlock(std::string_view name) {
    return name == "Para" || name == "Fragment" || name == "ListItem" || name == "List" ||
           name == "Caption" || name == "Row" || name == "Table";
}

// Each of the file's strings beyond what a string holds in itself costs its own block.
std::size_t HeapBytes(const std::string& text) {
    // Strings shorter than sizeof(std::string) are taken to fit in the object itself; longer ones
    // count their size plus 16 bytes of block overhead, so a 40-byte text counts 56.
    return text.size() < sizeof(std::string) ? 0 : text.size() + 16;
}

// The handler's branches are tried in a fixed order: inside a label every element is markup,
// inside a rubric only Label matters, inside an owner only its direct children do, and only then
// are top-level elements looked at.
class ClamlHandler final : public XmlHandler {
public:
    // The file's size bounds its count of classes (<Class/> is eight bytes): reserved once, the
    // records never move, and pages never written take no memory.
    ClamlHandler(Fiche::Classification& classification, std::string file, std::string entry,
                 std::uint64_t size)
        : Out_(classification), File_(std::move(file)), Entry_(std::move(entry)), Plain_(Text_) {
        // Example: a 7 Mio file gives 7 340 032 / 8 + 1 = 917 505, capped at 100 000. Rubrics_
        // points into the last record, so the vectors must not reallocate while it is held; the
        // shared class count and the eight bytes per element keep the records within this
        // reservation.
        const auto most =
            static_cast<std::size_t>(std::min<std::uint64_t>(size / 8 + 1, ClamlFile::ClassLimit));
        Out_.Classes.reserve(most);
        Out_.Modifiers.reserve(most);
        Out_.ModifierClasses.reserve(most);
    }

    // Must be called before ReadAll: Refuse reads the line from Reader_, and text is switched on
    // and off through it. Text is switched off until a title or a label asks for it.
    void Attach(XmlReader& reader) {
        Reader_ = &reader;
        reader.WantText(false);
    }

    void Start(std::string_view name, const char* const* attributes) override {
        // The depth is counted before anything else, so an over-deep document is refused whatever
        // its elements are.
        if (++Depth_ > ClamlFile::DepthLimit) {
            Refuse("plus de " + std::to_string(ClamlFile::DepthLimit) + " éléments imbriqués");
        }
        if (Depth_ == 1) {
            if (name != "ClaML") {
                Refuse("ce n'est pas un fichier ClaML (son élément racine n'est pas ClaML)");
            }
            // The root element itself records nothing.
            return;
        }
        if (LabelDepth_ != 0) {
            StartInLabel(name, attributes);
        } else if (InRubric_) {
            if (name == "Label") {
                StartLabel(attributes);
            }
        } else if (Owner_ != Owner::None) {
            StartInOwner(name, attributes);
        } else if (Depth_ == 2) {
            StartTopLevel(name, attributes);
        } else if (name == "UsageKind") {
            const std::string usage = Short(attributes, "name");
            // A UsageKind replaces a default mark or adds one; a UsageKind without a mark maps its
            // usage to an empty mark.
            Marks_[usage] = Short(attributes, "mark");
        } else if (name == "RubricKind") {
            const char* inherited = XmlReader::Attribute(attributes, "inherited");
            // A RubricKind is inherited unless its attribute is exactly "false"; when the
            // attribute is missing, it counts as inherited.
            if (inherited == nullptr || std::string_view(inherited) != "false") {
                auto& kinds = Out_.InheritedKinds;
                const std::size_t before = kinds.capacity();
                kinds.push_back(Short(attributes, "name"));
                // Only the capacity the push added is charged, so each doubling of the vector is
                // counted once, when it happens.
                Charge((kinds.capacity() - before) * sizeof(std::string) + HeapBytes(kinds.back()));
            }
        }
    }

    void End(std::string_view name) override {
        // The post-decrement gives the depth at which the closing element was opened, the same as
        // Start saw.
        const std::size_t depth = Depth_--;
        if (LabelDepth_ != 0) {
            // Only the label's own closing tag ends it; its inner elements go to EndInLabel.
            if (depth == LabelDepth_) {
                LabelDepth_ = 0;
                Reader_->WantText(false);
            } else {
                EndInLabel(name);
            }
        } else if (InRubric_ && depth == 3) {
            EndRubric();
        } else if (InTitle_ && depth == 2) {
            InTitle_ = false;
            // The title is copied, because Text_ is reused for every later rubric.
            Out_.Title = Text_;
            Reader_->WantText(false);
        } else if (Owner_ != Owner::None && depth == 2) {
            Owner_ = Owner::None;
            if (Rubrics_ != nullptr) {
                // Most classes have a few rubrics, none many: what doubling left over is given
                // back.
                Held_ -= (Rubrics_->capacity() - Rubrics_->size()) * sizeof(Fiche::Rubric);
                Rubrics_->shrink_to_fit();
            }
            Rubrics_ = nullptr;
        }
    }

    void Text(std::string_view text) override {
        if (LabelDepth_ != 0 || InTitle_) {
            Add(text);
        }
    }

private:
    enum class Owner { None, Class, Modifier, ModifierClass };
    enum class Language { None, Other, French };

    void StartTopLevel(std::string_view name, const char* const* attributes) {
        if (name == "Title") {
            Out_.Version = Short(attributes, "version");
            InTitle_ = true;
            Text_.clear();
            Plain_.Clear();
            Reader_->WantText(true);
            return;
        }
        // Other top-level elements, UsageKinds and RubricKinds among them, return here; their
        // children then reach the UsageKind and RubricKind branches of Start.
        Owner owner = name == "Class"           ? Owner::Class
                      : name == "Modifier"      ? Owner::Modifier
                      : name == "ModifierClass" ? Owner::ModifierClass
                                                : Owner::None;
        if (owner == Owner::None) {
            return;
        }
        // Classes, modifiers and modifier classes all share this one count.
        if (++Classes_ > ClamlFile::ClassLimit) {
            Refuse("plus de " + Grouped(ClamlFile::ClassLimit) + " classes");
        }
        Owner_ = owner;
        if (owner == Owner::Class) {
            Fiche::Class& added = Out_.Classes.emplace_back();
            added.Code = Short(attributes, "code");
            added.Kind = Short(attributes, "kind");
            added.Usage = Short(attributes, "usage");
            Charge(sizeof added + HeapBytes(added.Code) + HeapBytes(added.Kind) +
                   HeapBytes(added.Usage));
            Rubrics_ = &added.Rubrics;
        } else if (owner == Owner::Modifier) {
            Fiche::Modifier& added = Out_.Modifiers.emplace_back();
            added.Code = Short(attributes, "code");
            Charge(sizeof added + HeapBytes(added.Code));
            Rubrics_ = &added.Rubrics;
        } else {
            Fiche::ModifierClass& added = Out_.ModifierClasses.emplace_back();
            added.Modifier = Short(attributes, "modifier");
            added.Code = Short(attributes, "code");
            added.Usage = Short(attributes, "usage");
            Charge(sizeof added + HeapBytes(added.Modifier) + HeapBytes(added.Code) +
                   HeapBytes(added.Usage));
            Rubrics_ = &added.Rubrics;
        }
    }

    void StartInOwner(std::string_view name, const char* const* attributes) {
        // Only the owner's direct children count; deeper elements outside a rubric are skipped.
        if (Depth_ != 3) {
            return;
        }
        if (name == "Rubric") {
            // The rubric count runs across every owner in the file.
            if (++RubricCount_ > ClamlFile::RubricCountLimit) {
                Refuse("plus de " + Grouped(ClamlFile::RubricCountLimit) + " rubriques");
            }
            InRubric_ = true;
            Kind_ = Short(attributes, "kind");
            Text_.clear();
            Plain_.Clear();
            // Resets the references of any previous rubric so that they cannot leak into this one.
            References_.clear();
            Language_ = Language::None;
            return;
        }
        if (name == "SuperClass") {
            std::string code = Short(attributes, "code");
            if (Owner_ == Owner::Class) {
                Out_.Classes.back().SuperClass = std::move(code);
            } else if (Owner_ == Owner::ModifierClass &&
                       Out_.ModifierClasses.back().Modifier.empty()) {
                // The standard names a modifier class's modifier in both places.
                Out_.ModifierClasses.back().Modifier = std::move(code);
            }
            Charge(HeapBytes(code));
        } else if (Owner_ == Owner::Class && (name == "ModifiedBy" || name == "ExcludeModifier")) {
            // ModifiedBy and ExcludeModifier are only kept on classes; on modifiers and their
            // classes they are skipped.
            auto& codes = name == "ModifiedBy" ? Out_.Classes.back().ModifiedBy
                                               : Out_.Classes.back().ExcludeModifier;
            const std::size_t before = codes.capacity();
            codes.push_back(Short(attributes, "code"));
            Charge((codes.capacity() - before) * sizeof(std::string) + HeapBytes(codes.back()));
        }
    }

    // A rubric's labels: French or without a language first, else the first of another.
    void StartLabel(const char* const* attributes) {
        const char* lang = XmlReader::Attribute(attributes, "lang");
        const std::string_view language = lang == nullptr ? "" : lang;
        const bool french = language.empty() || language == "fr" || language.starts_with("fr-");
        // Example: labels "en" then "fr" keep the French one, which replaces the English text;
        // "fr" then "en" keep the first; a second French label is skipped.
        if (Language_ == Language::French || (!french && Language_ == Language::Other)) {
            return;
        }
        Language_ = french ? Language::French : Language::Other;
        // Restarting clears the previous label's text, references and rows, so only the chosen
        // label's content is kept.
        Text_.clear();
        Plain_.Clear();
        References_.clear();
        Cells_.clear();
        // LabelDepth_ lets End find the label's own end, and a nonzero value routes every inner
        // element to StartInLabel.
        LabelDepth_ = Depth_;
        Reader_->WantText(true);
    }

    void StartInLabel(std::string_view name, const char* const* attributes) {
        if (name == "Reference") {
            Plain_.SpaceBefore();
            Literal("(");
            Plain_.Glue();
            // ReferenceStart_ is where the reference's own text begins in Text_, after "(".
            ReferenceStart_ = Plain_.Size();
            ReferenceCode_ = Short(attributes, "code");
            ReferenceUsage_ = Short(attributes, "usage");
            InReference_ = true;
        } else if (name == "Cell") {
            // The first cell of a row takes no separator and each later one takes " |", its
            // pending space dropped first: cells "a" and "b" give "a | b". A cell outside any row
            // gets no separator.
            if (!Cells_.empty() && Cells_.back()++ > 0) {
                Plain_.DropSpace();
                Literal(Plain_.AtLineStart() ? "|" : " |");
                Plain_.SpaceBefore();
            }
            // InCell_ counts open cells: blocks inside a cell become spaces, except Table, which
            // still breaks the line.
            ++InCell_;
        } else if (IsBlock(name) && (InCell_ == 0 || name == "Table")) {
            Plain_.Break();
            if (name == "Row") {
                Cells_.push_back(0);
            }
        } else if (IsBlock(name)) {
            Plain_.SpaceBefore(); // a cell's paragraphs stay on its row
        }
    }

    void EndInLabel(std::string_view name) {
        if (name == "Reference" && InReference_) {
            EndReference();
        } else if (name == "Cell") {
            --InCell_;
        } else if (IsBlock(name) && (InCell_ == 0 || name == "Table")) {
            Plain_.Break();
            if (name == "Row" && !Cells_.empty()) {
                Cells_.pop_back();
            }
        } else if (IsBlock(name)) {
            Plain_.SpaceBefore();
        }
    }

    // The code a reference leads to is its `code` attribute when its text is a range.
    void EndReference() {
        InReference_ = false;
        // Without a code attribute, the code is the reference's own text:
        // <Reference>A18.3</Reference> leads to "A18.3".
        std::string code = ReferenceCode_.empty() ? Text_.substr(ReferenceStart_) : ReferenceCode_;
        if (code.size() > ClamlFile::CodeLimit) {
            Refuse("un code de plus de " + std::to_string(ClamlFile::CodeLimit) + " octets");
        }
        if (Plain_.Size() == ReferenceStart_) {
            // The code is written in so that the parentheses never stand empty.
            Literal(code); // a reference with no text of its own
        }
        const auto mark = Marks_.find(ReferenceUsage_);
        Plain_.DropSpace();
        Plain_.Glue();
        // The mark is glued inside the closing parenthesis: "(K77.0*)".
        Literal((mark == Marks_.end() ? std::string() : mark->second) + ")");
        // The pending space is flagged as following a reference, so that a comma, a full stop or a
        // parenthesis after it is written without the space.
        Plain_.SpaceAfterReference();
        // Checked once the text is written: the 256th reference is kept and the 257th is refused.
        if (References_.size() == ClamlFile::ReferenceLimit) {
            Refuse("une rubrique a plus de " + std::to_string(ClamlFile::ReferenceLimit) +
                   " références");
        }
        References_.push_back({std::move(code), std::move(ReferenceUsage_)});
    }

    void EndRubric() {
        InRubric_ = false;
        const std::size_t before = Rubrics_->capacity();
        // Text_ and References_ are copied because they are reused for the next rubric; Kind_ is
        // moved and then cleared at the end.
        Rubrics_->push_back({std::move(Kind_), Text_, References_});
        const Fiche::Rubric& added = Rubrics_->back();
        // The charge covers the capacity the push added, the strings, a flat 16 bytes for the
        // references' block, and each reference with its strings.
        std::size_t held = (Rubrics_->capacity() - before) * sizeof added + HeapBytes(added.Kind) +
                           HeapBytes(added.Text) + (added.References.empty() ? 0 : 16);
        for (const Fiche::Reference& reference : added.References) {
            held += sizeof reference + HeapBytes(reference.Code) + HeapBytes(reference.Usage);
        }
        Charge(held);
        Kind_.clear();
    }

    void Add(std::string_view text) {
        try {
            // The length_error thrown by PlainText becomes an ImportFailure that carries the line.
            Plain_.Add(text, ClamlFile::RubricLimit);
        } catch (const std::length_error&) {
            RefuseTooLong();
        }
    }
    // The text that markup puts in, bounded as the file's own.
    void Literal(std::string_view text) {
        try {
            Plain_.Literal(text, ClamlFile::RubricLimit);
        } catch (const std::length_error&) {
            RefuseTooLong();
        }
    }
    [[noreturn]] void RefuseTooLong() const {
        // RubricLimit >> 10 gives the 64 shown in Kio.
        Refuse(std::string(InTitle_ ? "un titre" : "une rubrique") + " a plus de " +
               std::to_string(ClamlFile::RubricLimit >> 10) + " Kio de texte");
    }

    // An attribute's value, or empty; kinds, codes and marks are short in any real file.
    std::string Short(const char* const* attributes, std::string_view name) {
        const char* value = XmlReader::Attribute(attributes, name);
        if (value == nullptr) {
            return {};
        }
        const std::string_view text = XmlReader::ShortText(value);
        // The bound holds for every attribute read through here, the version and the usages
        // included.
        if (text.size() > ClamlFile::CodeLimit) {
            Refuse("l'attribut " + std::string(name) + " a plus de " +
                   std::to_string(ClamlFile::CodeLimit) + " octets");
        }
        return std::string(text);
    }

    // The records' memory, counted as they grow: what bounds the whole of any file.
    void Charge(std::size_t bytes) {
        Held_ += bytes;
        // Held_ also falls when a rubric vector is shrunk, so the limit applies to what is held at
        // that moment.
        if (Held_ > ClamlFile::HeldLimit) {
            Refuse("il tiendrait plus de " + std::to_string(ClamlFile::HeldLimit >> 20) +
                   " Mio une fois lu");
        }
    }

    [[noreturn]] void Refuse(const std::string& what) const {
        throw ImportFailure(File_ + " : " + std::string(Noun) +
                            " refusé : " + (Entry_.empty() ? "" : Entry_ + ", ") + "ligne " +
                            std::to_string(Reader_->Line()) + " : " + what);
    }

    Fiche::Classification& Out_;
    std::string File_;
    std::string Entry_;
    XmlReader* Reader_ = nullptr;
    // The usages' marks, the file's own when its UsageKinds give them.
    std::map<std::string, std::string, std::less<>> Marks_{{"aster", "*"},
                                                           {"dagger", "\xE2\x80\xA0"}};
    std::size_t Depth_ = 0;
    std::size_t Classes_ = 0;
    std::size_t RubricCount_ = 0;
    std::size_t Held_ = 0;
    Owner Owner_ = Owner::None;
    std::vector<Fiche::Rubric>* Rubrics_ = nullptr;
    bool InTitle_ = false;
    bool InRubric_ = false;
    std::string Kind_;
    Language Language_ = Language::None;
    // Zero outside a label; otherwise the depth of the Label element being read.
    std::size_t LabelDepth_ = 0;
    std::string Text_;
    // Declared after Text_, so Text_ already exists when Plain_ is bound to it.
    PlainText Plain_;
    std::vector<Fiche::Reference> References_;
    bool InReference_ = false;
    std::size_t ReferenceStart_ = 0;
    std::string ReferenceCode_;
    std::string ReferenceUsage_;
    std::vector<std::size_t> Cells_; // cells so far in each open row
    std::size_t InCell_ = 0;
};

// Skips what may come before the root element; false when the start is not XML's.
bool SkipProlog(std::string_view& rest) {
    // Each pass skips white space and then one prolog item; the loop ends at anything else, true
    // only when it starts with '<'.
    for (;;) {
        std::size_t at = 0;
        while (at < rest.size() && IsSpace(rest[at])) {
            ++at;
        }
        rest.remove_prefix(at);
        std::string_view end;
        if (rest.starts_with("<?")) {
            end = "?>";
        } else if (rest.starts_with("<!--")) {
            end = "-->";
        } else if (rest.starts_with("<!DOCTYPE")) {
            // Its internal subset, in brackets, holds '>' of its own; quoted text and comments may
            // hold either.
            char quote = 0;
            int brackets = 0;
            // Starts just past the nine bytes of "<!DOCTYPE".
            std::size_t i = 9;
            for (; i < rest.size(); ++i) {
                const char c = rest[i];
                if (quote == 0 && rest.substr(i).starts_with("<!--")) {
                    const std::size_t close = rest.find("-->", i + 4);
                    if (close == std::string_view::npos) {
                        return false;
                    }
                    // Set to the last '>' of "-->", so that the loop's increment steps past the
                    // comment.
                    i = close + 2;
                } else if (quote != 0) {
                    // Inside quotes, only the same quote closes them.
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    break;
                }
            }
            // An unterminated declaration, as in a start cut short, is not recognised.
            if (i == rest.size()) {
                return false;
            }
            rest.remove_prefix(i + 1);
            continue;
        } else {
            return rest.starts_with("<");
        }
        // The search starts past the opener's first two bytes.
        const std::size_t found = rest.find(end, 2);
        if (found == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(found + end.size());
    }
}

// The handler must be attached before ReadAll, because the reader's callbacks use Reader_.
void ReadDocument(XmlReader::Document document, Fiche::Classification& classification,
                  const std::string& entry, std::uint64_t size) {
    ClamlHandler handler(classification, document.File, entry, size);
    XmlReader reader(std::move(document), handler);
    handler.Attach(reader);
    reader.ReadAll();
}

} // namespace

bool ClamlFile::Recognises(std::string_view start) {
    // A UTF-8 byte-order mark is skipped.
    if (start.starts_with("\xEF\xBB\xBF")) {
        start.remove_prefix(3);
    }
    if (!SkipProlog(start)) {
        return false;
    }
    constexpr std::string_view Root = "<ClaML";
    // The name must end where the given bytes end, or at white space, '>' or '/', so "<ClaMLx" is
    // refused.
    return start.starts_with(Root) && (start.size() == Root.size() || IsSpace(start[Root.size()]) ||
                                       start[Root.size()] == '>' || start[Root.size()] == '/');
}

bool ClamlFile::IsClamlArchive(ZipArchive& zip) {
    const std::vector<std::string> names = zip.EntryNames(2);
    // Exactly one name must come back, and it must pass IsXmlName.
    return names.size() == 1 && IsXmlName(names.front());
}

Fiche::Classification ClamlFile::Read(std::FILE* file, const std::string& name) {
    char signature[4] = {};
    // If the seek fails, count stays zero; the seek at the next step fails as well and reports it.
    const std::size_t count =
        std::fseek(file, 0, SEEK_SET) == 0 ? std::fread(signature, 1, sizeof signature, file) : 0;
    // When the failing call left errno at zero, EIO is reported in its place.
    if (std::ferror(file) || std::fseek(file, 0, SEEK_SET) != 0) {
        throw ImportFailure(
            name + " : lecture impossible : " + ImportSystem::ErrorText(errno != 0 ? errno : EIO));
    }
    Fiche::Classification classification;
    // Fewer than four bytes read can never match, so such a file is read as XML.
    if (std::string_view(signature, count) == ZipSignature) {
        ZipArchive zip(file, name, ZipContents{std::string(Noun), SizeLimit});
        if (!IsClamlArchive(zip)) {
            throw ImportFailure(name + " : archive zip qui n'est pas celle d'un fichier ClaML (un "
                                       "seul fichier .xml)");
        }
        // The entry's name is also used in every refusal message.
        const std::string entry = zip.EntryNames(1).front();
        zip.Open(entry);
        ReadDocument({[&zip](char* into, std::size_t size) { return zip.Read(into, size); }, name,
                      std::string(Noun), entry},
                     classification, entry, zip.DeclaredSize());
    } else {
        // Its size only sizes what is reserved: what is read is counted as it comes.
        std::uint64_t size = SizeLimit;
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long end = std::ftell(file);
            // When ftell fails, the limit itself is used; the size only decides how much is
            // reserved.
            size = end < 0 ? SizeLimit
                           : std::min<std::uint64_t>(static_cast<std::uint64_t>(end), SizeLimit);
        }
        if (std::fseek(file, 0, SEEK_SET) != 0) {
            throw ImportFailure(name + " : lecture impossible : " +
                                ImportSystem::ErrorText(errno != 0 ? errno : EIO));
        }
        std::uint64_t read = 0;
        // Each pull counts the bytes read so far, so a file that grows past SizeLimit while being
        // read is still refused.
        ReadDocument({[&](char* into, std::size_t size) {
                          const std::size_t got = std::fread(into, 1, size, file);
                          // Zero bytes without an error is the end of the file, which is passed on
                          // as zero.
                          if (got == 0 && std::ferror(file)) {
                              throw ImportFailure(
                                  name + " : lecture impossible : " +
                                  ImportSystem::ErrorText(errno != 0 ? errno : EIO));
                          }
                          read += got;
                          if (read > SizeLimit) {
                              throw ImportFailure(name + " : " + std::string(Noun) +
                                                  " refusé : il dépasse " +
                                                  std::to_string(SizeLimit >> 20) + " Mio");
                          }
                          return got;
                      },
                      name, std::string(Noun), "il"},
                     classification, "", size);
    }
    return classification;
}

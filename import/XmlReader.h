#pragma once

// Streams the XML of one zip entry through expat and calls its handler for each element's start
// (or of a document that its owner feeds it) and calls its handler for each element's start
// and end and for the text between; a handler may pause the parsing at any callback, and the
// next Step goes on from there, so that a reader above it can pull one record at a time with
// nothing queued. Names reach the handler without their namespace prefix, and text in UTF-8. A
// zip entry's document type declaration is refused, as no workbook part has one and it is where
// entity expansion attacks live; a document that may have one never has its DTD read, and any
// entity it declares, or names without declaring, is refused. Expat's own memory (the longest
// markup, the open elements) is bounded; malformed XML, or an error the handler throws, ends the
// reading with an ImportFailure naming the file and the entry.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

class ZipArchive;

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // attributes: name, value, name, value, ..., null, as expat gives them.
    virtual void Start(std::string_view name, const char* const* attributes) = 0;
    virtual void End(std::string_view name) = 0;
    // Text may come in several pieces, each its own call.
    virtual void Text(std::string_view) {}
};

class XmlReader {
public:
    // What expat may hold for one entry. A part's longest markup is a start tag of a few hundred
    // bytes and its text comes in pieces, so that only hostile XML comes near it.
    static constexpr std::size_t ParserLimit = 4 * 1024 * 1024;

    // Opens the entry; it must stay the archive's open entry while it is read.
    XmlReader(ZipArchive& zip, const std::string& entry, XmlHandler& handler);

    // A document that may declare a document type, read through `read` (up to size bytes, 0 at
    // its end). Messages name it as "<file> : <noun> endommagé : <subject> n'est pas du XML
    // valide (ligne 3)": the subject is an entry's name, or "il" for the file itself.
    struct Document {
        std::function<std::size_t(char* into, std::size_t size)> Read;
        std::string File;
        std::string Noun;
        std::string Subject;
    };
    XmlReader(Document document, XmlHandler& handler);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Parses on until the handler pauses or the document ends: true after a pause, false once
    // the whole document has been parsed.
    bool Step();
    void ReadAll() {
        while (Step()) {
        }
    }

    // From a handler's callback: the parsing stops after it (expat may still make the calls that
    // belong to the same markup, such as the end of an empty element), and Step returns.
    void Pause();
    // From a handler's callback or between steps: whether Text is called. Text that no one reads
    // costs expat less when it has nowhere to send it.
    void WantText(bool wanted) {
        if (wanted != TextWanted_) {
            SetTextWanted(wanted);
        }
    }

    // The bytes expat holds now.
    std::size_t ParserBytes() const;
    // The line of the document that expat is at, for a handler's messages.
    std::size_t Line() const;

    // An attribute's value by its name without prefix, or null.
    static const char* Attribute(const char* const* attributes, std::string_view name);
    static std::string_view LocalName(std::string_view name);
    // The same of expat's names, found in one pass: names and values of a few bytes are read
    // for every cell, where a call of strlen costs more than the scan.
    static std::string_view LocalName(const char* name) {
        const char* local = name;
        const char* end = name;
        for (; *end != '\0'; ++end) {
            if (*end == ':') {
                local = end + 1;
            }
        }
        return std::string_view(local, static_cast<std::size_t>(end - local));
    }
    static std::string_view ShortText(const char* text) {
        const char* end = text;
        while (*end != '\0') {
            ++end;
        }
        return std::string_view(text, static_cast<std::size_t>(end - text));
    }

    // Expat's memory, charged to the reader that allocates it; opaque outside the reader.
    struct Account {
        std::size_t Held = 0;
        bool Exceeded = false;
    };

private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);
    static void OnEntity(void* self, const char*, int, const char*, int, const char*, const char*,
                         const char*, const char*);
    static void OnSkippedEntity(void* self, const char*, int);
    void Create(bool doctypeAllowed);
    // "<file> : <noun> <state> : <subject> ".
    std::string Where(std::string_view state) const;
    // Called for every cell, where most calls change nothing.
    void SetTextWanted(bool wanted);
    // Keeps the first error of a callback and stops expat, which cannot pass exceptions on.
    void Stop(std::exception_ptr error);
    [[noreturn]] void Fail();

    Document Document_;
    XmlHandler& Handler_;
    Account Account_;
    void* Parser_ = nullptr; // an XML_Parser: expat stays out of the header
    std::exception_ptr Error_;
    bool LastPiece_ = false;
    bool Suspended_ = false;
    bool Finished_ = false;
    bool TextWanted_ = true;
};

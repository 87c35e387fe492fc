#pragma once

// Streams the XML of one zip entry through expat, a piece at a time, and calls its handler for
// each element's start and end and for the text between. Names reach the handler without their
// namespace prefix, and text in UTF-8. A document type declaration is refused, as no workbook
// part has one and it is where entity expansion attacks live; malformed XML, or an error the
// handler throws, ends the reading with an ImportFailure naming the archive and the entry.

#include <exception>
#include <string>
#include <string_view>

class ZipArchive;

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // attributes: name, value, name, value, ..., null, as expat gives them.
    virtual void Start(std::string_view name, const char* const* attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view) {}
};

class XmlReader {
public:
    // Opens the entry; it must stay the archive's open entry while it is read.
    XmlReader(ZipArchive& zip, const std::string& entry, XmlHandler& handler);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Parses the next piece of the entry; false once the whole document has been parsed.
    bool Step();
    void ReadAll() {
        while (Step()) {
        }
    }

    // An attribute's value by its name without prefix, or null.
    static const char* Attribute(const char* const* attributes, std::string_view name);
    static std::string_view LocalName(std::string_view name);

private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);
    // Keeps the first error of a callback and stops expat, which cannot pass exceptions on.
    void Stop(std::exception_ptr error);
    [[noreturn]] void Fail();

    ZipArchive& Zip_;
    std::string Entry_;
    XmlHandler& Handler_;
    void* Parser_ = nullptr; // an XML_Parser: expat stays out of the header
    std::exception_ptr Error_;
    bool Finished_ = false;
};

#include "XmlReader.h"

#include "ImportFailure.h"
#include "ZipArchive.h"

#include <expat.h>

#include <new>
#include <vector>

namespace {

constexpr std::size_t PieceSize = 64 * 1024;

XML_Parser ParserOf(void* parser) {
    return static_cast<XML_Parser>(parser);
}

} // namespace

XmlReader::XmlReader(ZipArchive& zip, const std::string& entry, XmlHandler& handler)
    : Zip_(zip), Entry_(entry), Handler_(handler) {
    // Opened first: a missing entry throws before there is a parser to free.
    Zip_.Open(entry);
    Parser_ = XML_ParserCreate("UTF-8");
    if (Parser_ == nullptr) {
        throw std::bad_alloc();
    }
    const XML_Parser parser = ParserOf(Parser_);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
}

XmlReader::~XmlReader() {
    XML_ParserFree(ParserOf(Parser_));
}

bool XmlReader::Step() {
    if (Finished_) {
        return false;
    }
    const XML_Parser parser = ParserOf(Parser_);
    void* buffer = XML_GetBuffer(parser, PieceSize);
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t count = Zip_.Read(static_cast<char*>(buffer), PieceSize);
    Finished_ = count == 0;
    if (XML_ParseBuffer(parser, static_cast<int>(count), Finished_) != XML_STATUS_OK) {
        Fail();
    }
    return !Finished_;
}

void XmlReader::Fail() {
    Finished_ = true;
    if (Error_) {
        std::rethrow_exception(Error_);
    }
    const XML_Parser parser = ParserOf(Parser_);
    if (XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY) {
        throw std::bad_alloc();
    }
    throw ImportFailure(Zip_.Name() + " : classeur endommagé : " + Entry_ +
                        " n'est pas du XML valide (ligne " +
                        std::to_string(XML_GetCurrentLineNumber(parser)) + ")");
}

void XmlReader::Stop(std::exception_ptr error) {
    if (!Error_) {
        Error_ = std::move(error);
    }
    XML_StopParser(ParserOf(Parser_), XML_FALSE);
}

std::string_view XmlReader::LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

const char* XmlReader::Attribute(const char* const* attributes, std::string_view name) {
    for (; attributes[0] != nullptr; attributes += 2) {
        if (LocalName(attributes[0]) == name) {
            return attributes[1];
        }
    }
    return nullptr;
}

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

void XmlReader::OnDoctype(void* self, const char*, const char*, const char*, int) {
    auto& reader = *static_cast<XmlReader*>(self);
    reader.Stop(std::make_exception_ptr(
        ImportFailure(reader.Zip_.Name() + " : classeur refusé : " + reader.Entry_ +
                      " déclare un type de document, ce qu'aucun classeur ne fait")));
}

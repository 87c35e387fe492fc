/*
 * Each setter stores its value and returns the fixture, so calls chain. Bytes then joins the
 * version, the heading and each data line in the order added. Each text goes through
 * Ansi::FromUtf8 and is followed by the line end in force when Bytes runs.
 */
#include "ReferenceFixture.h"

#include "Ansi.h"

ReferenceFixture& ReferenceFixture::Version(std::string_view utf8) {
    Version_ = utf8;
    return *this;
}

ReferenceFixture& ReferenceFixture::Heading(std::string_view utf8) {
    Heading_ = utf8;
    return *this;
}

ReferenceFixture& ReferenceFixture::Diagnosis(std::string_view code, std::string_view label) {
    // "C code<TAB>label" puts the code from the third character up to the TAB, where the entry
    // rules cut it.
    return Line("C " + std::string(code) + "\t" + std::string(label));
}

ReferenceFixture& ReferenceFixture::Procedure(std::string_view code, std::string_view label) {
    return Line("A " + std::string(code) + "\t" + std::string(label));
}

ReferenceFixture& ReferenceFixture::Line(std::string_view utf8) {
    Lines_.emplace_back(utf8);
    return *this;
}

ReferenceFixture& ReferenceFixture::LineEnd(std::string_view lineEnd) {
    LineEnd_ = lineEnd;
    return *this;
}

std::string ReferenceFixture::Bytes() const {
    // LineEnd is appended unconverted, and only here, so setting it after adding lines still ends
    // every line, version and heading included.
    std::string bytes = Ansi::FromUtf8(Version_) + LineEnd_ + Ansi::FromUtf8(Heading_) + LineEnd_;
    for (const std::string& line : Lines_) {
        bytes += Ansi::FromUtf8(line) + LineEnd_;
    }
    return bytes;
}

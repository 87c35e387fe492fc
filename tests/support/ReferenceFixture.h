#pragma once

// Builds the bytes of a reference file: a version line, a heading, then data lines, every one
// ended by the chosen line end. Texts are given in UTF-8 for readability and written in
// Windows-1252, as the real file is.

#include <string>
#include <string_view>
#include <vector>

class ReferenceFixture {
public:
    ReferenceFixture& Version(std::string_view utf8);
    ReferenceFixture& Heading(std::string_view utf8);
    ReferenceFixture& Diagnosis(std::string_view code, std::string_view label);
    ReferenceFixture& Procedure(std::string_view code, std::string_view label);
    // A data line written as it is, for lines of unusual shape.
    ReferenceFixture& Line(std::string_view utf8);
    ReferenceFixture& LineEnd(std::string_view lineEnd);

    std::string Bytes() const;

private:
    std::string Version_ = "v2024";
    std::string Heading_ = "Cat Code\tLibellé";
    std::vector<std::string> Lines_;
    std::string LineEnd_ = "\r\n";
};

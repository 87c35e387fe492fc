#pragma once

// Which file a search reads. The reference file comes from Windows, where names ignore letter
// case; here they do not, so the bare default name also finds "cim10.txt" or "Cim10.Txt" in the
// current directory. A path given by the user is taken exactly as written.

#include <cstdint>
#include <string>
#include <utility>

class ReferenceName {
public:
    static constexpr const char* DefaultName = "CIM10.TXT";

    // The default name in the current directory, with the letter-case rule.
    static ReferenceName InCurrentDirectory();
    // A path used as given.
    static ReferenceName AsGiven(std::string path);

    // The name to open now: asked again at each search, so a file put in place later is found.
    std::string Resolve() const;

private:
    ReferenceName(std::string name, bool ignoreCase)
        : Name_(std::move(name)), IgnoreCase_(ignoreCase) {}

    std::string Name_;
    bool IgnoreCase_;
};

// The file's size in whole 128-byte blocks, clamped to the 32-bit range of the progress bar.
// 0 when it cannot be opened for reading or is not a regular file.
std::int32_t MeasureBlockCount(const std::string& name);

#pragma once

// Which file a search reads. The reference file comes from Windows, where names ignore letter
// case; here they do not, so the bare default name also finds "cim10.txt" or "Cim10.Txt". It is
// looked for in the current directory first, then in the data folders, because the desktop menu
// starts the program in the home folder. A path given by the user is taken exactly as written.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ReferenceName {
public:
    static constexpr const char* DefaultName = "CIM10.TXT";

    // The default name, in the first place that holds it as a regular file: the current
    // directory, then each of DataFolders() in order. In each place the exact name comes first,
    // else any spelling that differs in ASCII letter case only, the first in byte order. A place
    // where the name is a directory, a FIFO or a dangling link does not hold it. When no place
    // does, the name stays the bare one in the current directory, which then fails to open.
    static ReferenceName Default();
    // A path used as given.
    static ReferenceName AsGiven(std::string path);

    // The name to open now: asked again at each search, so a file put in place later is found.
    std::string Resolve() const;

    // Where the default name is looked for after the current directory, read from the
    // environment at each call: "morvane" under $XDG_DATA_HOME (else under $HOME/.local/share),
    // then under each entry of $XDG_DATA_DIRS (else /usr/local/share and /usr/share). Relative
    // paths and empty entries are ignored: a relative one would depend on wherever the program
    // happened to be started. On Windows, where names ignore case already, the known folders
    // instead: %APPDATA%\Morvane, then %PROGRAMDATA%\Morvane, then the program's own folder;
    // a known folder the system does not give, or whose name has no Windows-1252 form, is left
    // out.
    static std::vector<std::string> DataFolders();

private:
    ReferenceName(std::string name, bool isDefault)
        : Name_(std::move(name)), IsDefault_(isDefault) {}

    std::string Name_;
    bool IsDefault_;
};

// The file's size in whole 128-byte blocks, clamped to the 32-bit range of the progress bar.
// 0 when it cannot be opened for reading or is not a regular file.
std::int32_t MeasureBlockCount(const std::string& name);

// Where the reference file is looked for, as a paragraph of the programs' help. Each system
// has its own places: the text is beside their lookup, in PosixFolderLookup.cpp or
// WindowsFolderLookup.cpp.
std::string_view ReferencePlacesText();

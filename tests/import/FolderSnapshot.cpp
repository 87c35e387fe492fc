/*
 * Walks a folder's whole tree and maps each entry's name, relative and with "/" separators, to a
 * text standing for it, so snapshots taken before and after a run compare with ==. FileContents
 * supplies each regular file's bytes.
 */
#include "FolderSnapshot.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::map<std::string, std::string> FolderSnapshot(const fs::path& folder) {
    std::map<std::string, std::string> held;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Nothing here may follow a link: a loop of links is one of the things looked at.
        const fs::file_status status = entry.symlink_status();
        held[entry.path().lexically_relative(folder).generic_string()] =
            fs::is_symlink(status)        ? "link to " + fs::read_symlink(entry.path()).string()
            : fs::is_regular_file(status) ? FileContents(entry.path())
            : fs::is_directory(status)    ? "folder"
                                          : "neither file nor folder";
    }
    return held;
}

std::string FileContents(const fs::path& path) {
    // Binary mode keeps CRLF line ends and every other byte as they are on disk, on every system.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

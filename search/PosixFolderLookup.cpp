#include "FolderLookup.h"
#include "ReferenceName.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>

namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 0x20) : c; };
        return fold(x) == fold(y);
    });
}

// Links are followed: a link to the file serves, a dangling one does not.
bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

namespace FolderLookup {

std::string Under(std::string folder, std::string_view name) {
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder.append(name);
}

std::optional<std::string> SpellingIn(const std::string& folder, const std::string& name) {
    if (IsRegularFile(Under(folder, name))) {
        return name; // without listing the folder, which a folder may forbid
    }
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(directory)) {
        // Several spellings side by side: take the same one every time.
        if (EqualIgnoringAsciiCase(entry->d_name, name) && (!found || entry->d_name < *found) &&
            IsRegularFile(Under(folder, entry->d_name))) {
            found = entry->d_name;
        }
    }
    ::closedir(directory);
    return found;
}

// Relative paths and empty entries are ignored: a relative one would depend on wherever the
// program happened to be started.
std::vector<std::string> DataFolders() {
    std::vector<std::string> folders;
    const std::string dataHome = Variable("XDG_DATA_HOME");
    const std::string home = Variable("HOME");
    if (IsAbsolute(dataHome)) {
        folders.push_back(Under(dataHome, "morvane"));
    } else if (IsAbsolute(home)) {
        folders.push_back(Under(home, ".local/share/morvane"));
    }
    std::string dataDirs = Variable("XDG_DATA_DIRS");
    if (dataDirs.empty()) {
        dataDirs = "/usr/local/share/:/usr/share/";
    }
    std::istringstream entries(dataDirs);
    for (std::string entry; std::getline(entries, entry, ':');) {
        if (IsAbsolute(entry)) {
            folders.push_back(Under(entry, "morvane"));
        }
    }
    return folders;
}

} // namespace FolderLookup

std::string_view ReferencePlacesText() {
    return "CIM10.TXT (en majuscules ou en minuscules) est cherché dans le répertoire courant,\n"
           "puis dans $XDG_DATA_HOME/morvane (par défaut ~/.local/share/morvane), puis dans le\n"
           "dossier morvane de chaque répertoire de $XDG_DATA_DIRS (par défaut\n"
           "/usr/local/share/morvane puis /usr/share/morvane).\n";
}

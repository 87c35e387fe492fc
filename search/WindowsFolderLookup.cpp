#include "FolderLookup.h"

#include "FileSource.h"
#include "ProgramInfo.h"
#include "WindowsText.h"

#include <windows.h>

namespace FolderLookup {

std::string Under(std::string folder, std::string_view name) {
    if (folder.back() != '/' && folder.back() != '\\') {
        folder += '\\';
    }
    return folder.append(name);
}

// The file system ignores letter case itself, so the name as it is finds any spelling.
std::optional<std::string> SpellingIn(const std::string& folder, const std::string& name) {
    if (FileSource::RegularFileSize(Under(folder, name)) < 0) {
        return std::nullopt;
    }
    return name;
}

// The program's own folder: a coder puts the hospital's file beside Morvane.exe.
std::vector<std::string> DataFolders() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2); // the path was cut: try a larger buffer
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return {};
    }
    path.resize(slash);
    // A folder whose name has no Windows-1252 form could not be opened through the core's names.
    const std::string folder = WindowsText::AnsiFromWide(path);
    if (WindowsText::Wide(folder) != path) {
        return {};
    }
    return {folder};
}

} // namespace FolderLookup

std::string_view ReferencePlacesText() {
    return "CIM10.TXT (en majuscules ou en minuscules) est cherché dans le dossier courant\n"
           "(le dossier de démarrage d'un raccourci), puis dans le dossier du programme.\n";
}

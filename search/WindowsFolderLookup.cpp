#include "FolderLookup.h"

#include "FileSource.h"
#include "ReferenceName.h"
#include "WindowsText.h"

#include <optional>
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

namespace FolderLookup {

namespace {

// A folder's path as the core names files, in Windows-1252. A folder whose name has no
// Windows-1252 form could not be opened through those names: it is passed over.
std::optional<std::string> CoreName(const std::wstring& path) {
    std::string folder = WindowsText::AnsiFromWide(path);
    if (WindowsText::Wide(folder) != path) {
        return std::nullopt;
    }
    return folder;
}

// The program's folder under a known folder, when the system gives that folder. Without a flag
// the call fails for a known folder that does not exist, so a profile without one passes it over.
std::optional<std::string> UnderKnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(result) && path != nullptr && path[0] != L'\0') {
        folder = CoreName(std::wstring(path) + L"\\Morvane");
    }
    ::CoTaskMemFree(path); // owed even when the call failed
    return folder;
}

std::optional<std::string> ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2); // the path was cut: try a larger buffer
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return std::nullopt;
    }
    path.resize(slash);
    return CoreName(path);
}

} // namespace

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

// The user's own tables, which a roaming profile carries from desktop to desktop; then the
// hospital's, which IT puts there for every user; then the file beside the program, as a copied
// Morvane.exe has it. Asked of the system at each call, as the Linux places are.
std::vector<std::string> DataFolders() {
    std::vector<std::string> folders;
    for (std::optional<std::string> folder :
         {UnderKnownFolder(FOLDERID_RoamingAppData), UnderKnownFolder(FOLDERID_ProgramData),
          ProgramFolder()}) {
        if (folder) {
            folders.push_back(std::move(*folder));
        }
    }
    return folders;
}

} // namespace FolderLookup

std::string_view ReferencePlacesText() {
    return "CIM10.TXT (en majuscules ou en minuscules) est cherché dans le dossier courant\n"
           "(le dossier de démarrage d'un raccourci), puis dans %APPDATA%\\Morvane (le vôtre),\n"
           "puis dans %PROGRAMDATA%\\Morvane (celui de tous les utilisateurs du poste), puis\n"
           "dans le dossier du programme.\n";
}

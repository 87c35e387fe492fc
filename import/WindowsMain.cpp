// morvane-import's start on Windows: the arguments are read in UTF-16 from the system and
// handed on in UTF-8, so that the same parser serves as on Linux and file names keep every
// character.

#include "ImportCommand.h"
#include "ImportSystem.h"

#include "WindowsText.h"

#include <string>
#include <vector>
#include <windows.h>

int main() {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return ImportTrouble;
    }
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        words.push_back(WindowsText::Utf8FromWide(wide[i]));
    }
    ::LocalFree(wide);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return RunImportCommand(count, argv.data(), ImportSystem::LocalToday());
}

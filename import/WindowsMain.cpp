// morvane-import's start on Windows: the arguments are read in UTF-16 from the system and
// handed on in UTF-8, so that the same parser serves as on Linux and file names keep every
// character.

#include "ImportCommand.h"
#include "ImportSystem.h"

#include "WindowsText.h"

#include <new>

int main() {
    try {
        WindowsText::Utf8Arguments arguments;
        if (!arguments.Read()) {
            return ImportTrouble;
        }
        return RunImportCommand(arguments.Count(), arguments.Vector(), ImportSystem::LocalToday());
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(); // the arguments' copies found no memory
    }
}

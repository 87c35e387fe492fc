// morvane-find's start on Windows: the arguments are read in UTF-16 from the system and handed
// on in UTF-8, so that the same parser and the same '?' rule serve as on Linux.

#include "FindCommand.h"

#include "WindowsText.h"

#include <new>

int main() {
    try {
        WindowsText::Utf8Arguments arguments;
        if (!arguments.Read()) {
            return FindTrouble;
        }
        return RunFindCommand(arguments.Count(), arguments.Vector());
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(); // the arguments' copies found no memory
    }
}

// morvane-find's start on Windows: the arguments are read in UTF-16 from the system and handed
// on in UTF-8, so that the same parser and the same '?' rule serve as on Linux.

#include "FindCommand.h"

#include "WindowsText.h"

int main() {
    WindowsText::Utf8Arguments arguments;
    if (!arguments.Read()) {
        return FindTrouble;
    }
    return RunFindCommand(arguments.Count(), arguments.Vector());
}

#pragma once

// morvane-import from its arguments to its exit status: it reads the options, recognises each
// file by its content, reads the release file and then the workbook into the reference file,
// and says what it did in one line. Everything it writes goes through ImportSystem.

#include <chrono>

enum ImportStatus { Imported = 0, ImportTrouble = 2 };

// The day of the import decides which acts are still valid, and dates the default version.
int RunImportCommand(int argc, char* const argv[], std::chrono::sys_days today);

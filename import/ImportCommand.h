#pragma once

// morvane-import from its arguments to its exit status: it reads the options, recognises each
// file by its content, reads the release file and then the workbook into the reference file,
// and says what it did in one line. Its texts go to the streams it is given, so that tests can
// run it in-process.

#include <chrono>
#include <functional>
#include <string_view>

enum ImportStatus { Imported = 0, ImportTrouble = 2 };

// Where the help and version go, and where the messages go: UTF-8, false when not written,
// with errno saying why.
struct ImportStreams {
    std::function<bool(std::string_view)> Output;
    std::function<bool(std::string_view)> Error;
};
// Standard output and the error stream.
ImportStreams SystemStreams();

// The day of the import decides which acts are still valid, and dates the default version.
int RunImportCommand(int argc, char* const argv[], std::chrono::sys_days today,
                     const ImportStreams& streams = SystemStreams());

// Writes "morvane-import: mémoire insuffisante" without allocating, and gives ImportTrouble.
int ReportOutOfMemory(const ImportStreams& streams = SystemStreams()) noexcept;

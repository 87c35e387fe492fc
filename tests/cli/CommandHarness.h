#pragma once

// Runs morvane-find and captures what it leaves behind: in-process through RunFindCommand, or as
// the real executable in a child process with a chosen working directory, standard output and
// SIGPIPE disposition.

#include "LineSource.h"

#include <ostream>
#include <string>
#include <vector>

struct CommandResult {
    int Status = -1; // the exit status, or 128 + the signal that ended the process
    std::string Out;
    std::string Err;

    bool operator==(const CommandResult&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const CommandResult& result);

using Arguments = std::vector<std::string>;

CommandResult RunInProcess(const Arguments& arguments, LineSource* source = nullptr);
// Standard output goes to the given descriptor; Out stays empty.
CommandResult RunInProcessTo(int outputDescriptor, const Arguments& arguments,
                             LineSource* source = nullptr);

enum class PipeSignal { Default, Ignored };

struct ExecutableSetup {
    std::string WorkingDirectory; // empty: the test's own
    std::string OutputPath;       // empty: captured into Out
    bool OutputToClosedPipe = false;
    PipeSignal Sigpipe = PipeSignal::Default;
};

CommandResult RunExecutable(const Arguments& arguments, const ExecutableSetup& setup = {});

// Replaces each placeholder "{key}" in the arguments by its value.
Arguments Substituted(Arguments arguments,
                      const std::vector<std::pair<std::string, std::string>>& values);

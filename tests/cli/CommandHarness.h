#pragma once

// Runs morvane-find and captures what it leaves behind: in-process through RunFindCommand, or as
// the real executable in a child process with a chosen working directory, standard output and
// SIGPIPE disposition. The in-process runs and the results are made the same way on every
// system (CommandRuns.cpp); captures and child processes are each system's own
// (CommandHarness.cpp, WindowsCommandHarness.cpp).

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

// A temporary file that a run writes into and the test reads back; child processes inherit it.
// It is made before the run, so that a count of the run's allocations leaves it out.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    int Descriptor();
    std::string Contents() const;
    // What the file is written through: a FILE, or on Windows a HANDLE.
    void* Native() const { return Native_; }

private:
    void* Native_ = nullptr;
    int Descriptor_ = -1;
};

// A run's words, the program's name first, and the argument vector over them, null-ended.
class CommandLine {
public:
    CommandLine(std::string program, const Arguments& arguments);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    int Count() const { return static_cast<int>(Words_.size()); }
    char** Vector() { return Vector_.data(); }

private:
    std::vector<std::string> Words_;
    std::vector<char*> Vector_;
};

// The result of a run of the real program, from its status and the captures it wrote into.
CommandResult Collected(int status, const Capture& out, const Capture& err,
                        const ExecutableSetup& setup);

// Replaces each placeholder "{key}" in the arguments by its value.
Arguments Substituted(Arguments arguments,
                      const std::vector<std::pair<std::string, std::string>>& values);

/*
 * Runs the real executable on POSIX and captures what it leaves behind, through temporary-file
 * captures. RunExecutable forks; the child changes directory, sets its SIGPIPE disposition and
 * points standard output at a capture, an existing file or a pipe with no reader, and standard
 * error at a capture. It then execs MORVANE_FIND_PATH. The parent waits for the child and hands
 * the status and captures to Collected.
 */
#include "CommandHarness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// tmpfile's file is deleted by the C library when it is closed, so the destructor's fclose removes
// it.
Capture::Capture() : Native_(std::tmpfile()) {
    if (Native_ == nullptr) {
        throw std::runtime_error("tmpfile failed");
    }
    // The descriptor shares the FILE's open file, so writes through either land in the same file.
    Descriptor_ = fileno(static_cast<std::FILE*>(Native_));
}

Capture::~Capture() {
    std::fclose(static_cast<std::FILE*>(Native_));
}

int Capture::Descriptor() {
    return Descriptor_;
}

std::string Capture::Contents() const {
    std::string text;
    char chunk[4096];
    ::lseek(Descriptor_, 0, SEEK_SET);
    for (ssize_t count; (count = ::read(Descriptor_, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(count));
    }
    return text;
}

CommandResult RunExecutable(const Arguments& arguments, const ExecutableSetup& setup) {
    // Built before fork, so the child allocates nothing between fork and exec.
    CommandLine line(MORVANE_FIND_PATH, arguments);
    Capture out;
    Capture err;

    int outputDescriptor = out.Descriptor();
    int pipeEnds[2] = {-1, -1};
    if (setup.OutputToClosedPipe) {
        if (::pipe(pipeEnds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        ::close(pipeEnds[0]); // closed before the child exists, so its first write finds no reader
        outputDescriptor = pipeEnds[1];
    } else if (!setup.OutputPath.empty()) {
        // Without O_CREAT, the file at OutputPath must already exist.
        outputDescriptor = ::open(setup.OutputPath.c_str(), O_WRONLY);
        if (outputDescriptor < 0) {
            throw std::runtime_error("cannot open " + setup.OutputPath);
        }
    }

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (!setup.WorkingDirectory.empty() && ::chdir(setup.WorkingDirectory.c_str()) != 0) {
            ::_exit(127);
        }
        ::signal(SIGPIPE, setup.Sigpipe == PipeSignal::Ignored ? SIG_IGN : SIG_DFL);
        ::dup2(outputDescriptor, STDOUT_FILENO);
        ::dup2(err.Descriptor(), STDERR_FILENO);
        ::execv(line.Vector()[0], line.Vector());
        ::_exit(127);
    }
    // The parent closes its copy of a pipe end or an opened file. A capture stays open, because it
    // is read afterwards.
    if (outputDescriptor != out.Descriptor()) {
        ::close(outputDescriptor);
    }
    int status = 0;
    // Waits again when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal is reported as 128 plus the signal's number; for SIGPIPE, which is 13,
    // that gives 141.
    return Collected(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out, err,
                     setup);
}

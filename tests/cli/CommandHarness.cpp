#include "CommandHarness.h"

#include "FindCommand.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An unnamed temporary file that a run writes into and the test reads back.
class Capture {
public:
    Capture() : File_(std::tmpfile()) {
        if (File_ == nullptr) {
            throw std::runtime_error("tmpfile failed");
        }
    }
    ~Capture() { std::fclose(File_); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    int Descriptor() const { return fileno(File_); }

    std::string Contents() const {
        std::string text;
        char chunk[4096];
        ::lseek(Descriptor(), 0, SEEK_SET);
        for (ssize_t count; (count = ::read(Descriptor(), chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    std::FILE* File_;
};

std::vector<char*> ArgumentVector(std::vector<std::string>& words) {
    std::vector<char*> vector;
    for (std::string& word : words) {
        vector.push_back(word.data());
    }
    vector.push_back(nullptr);
    return vector;
}

} // namespace

std::ostream& operator<<(std::ostream& stream, const CommandResult& result) {
    return stream << "{status " << result.Status << ", out \"" << result.Out << "\", err \""
                  << result.Err << "\"}";
}

CommandResult RunInProcess(const Arguments& arguments, LineSource* source) {
    Capture out;
    CommandResult result = RunInProcessTo(out.Descriptor(), arguments, source);
    result.Out = out.Contents();
    return result;
}

CommandResult RunInProcessTo(int outputDescriptor, const Arguments& arguments, LineSource* source) {
    std::vector<std::string> words{"morvane-find"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = ArgumentVector(words);
    Capture err;
    CommandResult result;
    result.Status = RunFindCommand(static_cast<int>(words.size()), argv.data(),
                                   FindStreams{outputDescriptor, err.Descriptor()}, source);
    result.Err = err.Contents();
    return result;
}

CommandResult RunExecutable(const Arguments& arguments, const ExecutableSetup& setup) {
    std::vector<std::string> words{MORVANE_FIND_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = ArgumentVector(words);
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
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (outputDescriptor != out.Descriptor()) {
        ::close(outputDescriptor);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    CommandResult result;
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (setup.OutputPath.empty() && !setup.OutputToClosedPipe) {
        result.Out = out.Contents();
    }
    result.Err = err.Contents();
    return result;
}

Arguments Substituted(Arguments arguments,
                      const std::vector<std::pair<std::string, std::string>>& values) {
    for (std::string& argument : arguments) {
        for (const auto& [key, value] : values) {
            const std::string placeholder = "{" + key + "}";
            for (std::size_t at; (at = argument.find(placeholder)) != std::string::npos;) {
                argument.replace(at, placeholder.size(), value);
            }
        }
    }
    return arguments;
}

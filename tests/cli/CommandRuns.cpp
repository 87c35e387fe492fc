/*
 * Holds the parts of the command harness that are the same on every system: printing a result,
 * building an argument vector, running RunFindCommand in process with captured output, collecting
 * a child's result and filling placeholders. RunInProcess wraps RunInProcessTo, adding a capture
 * for standard output.
 */
#include "CommandHarness.h"

#include "FindCommand.h"

std::ostream& operator<<(std::ostream& stream, const CommandResult& result) {
    return stream << "{status " << result.Status << ", out \"" << result.Out << "\", err \""
                  << result.Err << "\"}";
}

// Every word is stored before any pointer is taken, so adding to Words_ cannot move strings that
// Vector_ already points into.
CommandLine::CommandLine(std::string program, const Arguments& arguments) {
    Words_.push_back(std::move(program));
    Words_.insert(Words_.end(), arguments.begin(), arguments.end());
    for (std::string& word : Words_) {
        Vector_.push_back(word.data());
    }
    // The null end is what execv needs. Count leaves it out, as argc does.
    Vector_.push_back(nullptr);
}

CommandResult RunInProcess(const Arguments& arguments, LineSource* source) {
    Capture out;
    // The captured standard output is read only after the run has returned.
    CommandResult result = RunInProcessTo(out.Descriptor(), arguments, source);
    result.Out = out.Contents();
    return result;
}

CommandResult RunInProcessTo(int outputDescriptor, const Arguments& arguments, LineSource* source) {
    CommandLine line("morvane-find", arguments);
    Capture err;
    CommandResult result;
    // The command's return value is taken directly as the status.
    result.Status = RunFindCommand(line.Count(), line.Vector(),
                                   FindStreams{outputDescriptor, err.Descriptor()}, source);
    result.Err = err.Contents();
    return result;
}

CommandResult Collected(int status, const Capture& out, const Capture& err,
                        const ExecutableSetup& setup) {
    CommandResult result;
    result.Status = status;
    // Out is filled only when standard output went to the capture and not to a given file or a
    // closed pipe.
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
            // Each found occurrence is replaced, and the search starts again from the beginning.
            // For example, "{file}/{file}" with file set to "a" becomes "a/a".
            for (std::size_t at; (at = argument.find(placeholder)) != std::string::npos;) {
                argument.replace(at, placeholder.size(), value);
            }
        }
    }
    return arguments;
}

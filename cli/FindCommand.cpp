#include "FindCommand.h"

#include "Ansi.h"
#include "ConsoleView.h"
#include "FicheCommand.h"
#include "FindArguments.h"
#include "LineReader.h"
#include "MorvaneError.h"
#include "OutputBuffer.h"
#include "ProgramInfo.h"
#include "ReferenceName.h"
#include "SearchRun.h"
#include "SystemConsole.h"

#include <cstdlib>
#include <new>

namespace {

constexpr std::string_view ProgramName = "morvane-find";

// Whether the entries go out in colour. NO_COLOR, when set and not empty, turns auto off (as
// no-color.org asks); always writes the sequences to any reader but a console that would show
// them as text.
bool WritesColour(ColourWhen when, SystemConsole::ColourReader reader) {
    using SystemConsole::ColourReader;
    if (when == ColourWhen::Always) {
        return reader != ColourReader::RefusingConsole;
    }
    const char* noColour = std::getenv("NO_COLOR");
    return when == ColourWhen::Auto && reader == ColourReader::Terminal &&
           (noColour == nullptr || *noColour == '\0');
}

// Gives the console back its mode on every way out, once what was written has been flushed.
class ColourSession {
public:
    explicit ColourSession(int descriptor) : Descriptor_(descriptor) {}
    ~ColourSession() {
        if (Started_) {
            SystemConsole::EndColour(Descriptor_);
        }
    }
    ColourSession(const ColourSession&) = delete;
    ColourSession& operator=(const ColourSession&) = delete;

    bool Start(ColourWhen when) {
        if (when == ColourWhen::Never) {
            return false; // the console is left alone
        }
        Started_ = true;
        return WritesColour(when, SystemConsole::StartColour(Descriptor_));
    }

private:
    int Descriptor_;
    bool Started_ = false;
};

int RunWithOutput(int argc, char* const argv[], FindStreams streams, LineSource* source,
                  OutputBuffer& output) {
    ColourSession colour(streams.Output); // outlasts the error path's flush
    try {
        const FindArguments arguments = FindArguments::Parse(argc, argv);
        if (arguments.Wanted == FindArguments::Request::BadUsage) {
            ConsoleView::WriteMessage(streams.Error, arguments.Problem);
            OutputBuffer::WriteAll(streams.Error, HelpHint(ProgramName));
            return FindTrouble;
        }
        if (arguments.Wanted != FindArguments::Request::Search) {
            output.Append(arguments.Wanted == FindArguments::Request::ShowHelp
                              ? UsageText()
                              : VersionText(ProgramName));
            output.Flush();
            return FoundSomething;
        }

        if (arguments.Fiche) {
            return RunFicheCommand(arguments, streams, output);
        }

        const ReferenceName name =
            arguments.File
                ? ReferenceName::AsGiven(SystemConsole::FileNameFromArgument(*arguments.File))
                : ReferenceName::Default();
        const std::int32_t blockCount = MeasureBlockCount(name.Resolve());
        LineReader reader;
        SearchRun run(name, blockCount, source != nullptr ? *source : reader);
        run.SetAccentRule(arguments.Accents);
        ConsoleView::Colour inColour = ConsoleView::Colour::Off;
        if (arguments.Output == OutputMode::Entries) {
            SystemConsole::PrepareForListing(streams.Output);
            if (colour.Start(arguments.Colour)) {
                inColour = ConsoleView::Colour::On;
            }
        }
        ConsoleView view(arguments.QueryText(), arguments.Output, output, streams.Error, inColour,
                         arguments.Accents);

        const SearchOutcome outcome = run.Find(view);
        if (outcome == SearchOutcome::EmptyQuery || outcome == SearchOutcome::FileNotOpened) {
            return FindTrouble; // the view has shown the message
        }
        if (arguments.Output == OutputMode::Counts) {
            output.Append(Ansi::ToUtf8(view.DiagnosisStatus()));
            output.Append('\n');
            output.Append(Ansi::ToUtf8(view.ProcedureStatus()));
            output.Append('\n');
        }
        output.Flush();
        // A reader that closed the pipe early has seen what it wanted, as with grep -m.
        const bool found =
            run.EntryCount(ResultList::Diagnoses) + run.EntryCount(ResultList::Procedures) > 0;
        return found ? FoundSomething : FoundNothing;
    } catch (const std::bad_alloc&) {
        output.FlushQuietly();
        return ReportOutOfMemory(streams.Error);
    } catch (const std::exception& error) {
        output.FlushQuietly(); // what was found before the error still reaches the reader
        // Telling it needs memory: running out here is told as running out.
        ConsoleView::WriteMessage(streams.Error, ErrorMessage(error));
        return FindTrouble;
    }
}

} // namespace

int ReportOutOfMemory(int errorDescriptor) noexcept {
    // Made in advance and told in one write: when memory has run out, building the usual
    // message would need some.
    static constexpr std::string_view Message = "morvane-find: Mémoire insuffisante.\n";
    OutputBuffer::WriteAll(errorDescriptor, Message);
    return FindTrouble;
}

int RunFindCommand(int argc, char* const argv[], FindStreams streams, LineSource* source) {
    try {
        OutputBuffer output(streams.Output);
        return RunWithOutput(argc, argv, streams, source, output);
    } catch (const std::bad_alloc&) {
        // The output buffer itself, or an error's message, found no memory.
        return ReportOutOfMemory(streams.Error);
    }
}

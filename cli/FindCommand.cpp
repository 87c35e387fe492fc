#include "FindCommand.h"

#include "Ansi.h"
#include "ConsoleView.h"
#include "FindArguments.h"
#include "LineReader.h"
#include "MorvaneError.h"
#include "OutputBuffer.h"
#include "ProgramInfo.h"
#include "ReferenceName.h"
#include "SearchRun.h"
#include "SystemConsole.h"

namespace {

constexpr std::string_view ProgramName = "morvane-find";

} // namespace

int RunFindCommand(int argc, char* const argv[], FindStreams streams, LineSource* source) {
    OutputBuffer output(streams.Output);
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

        const ReferenceName name =
            arguments.File
                ? ReferenceName::AsGiven(SystemConsole::FileNameFromArgument(*arguments.File))
                : ReferenceName::Default();
        const std::int32_t blockCount = MeasureBlockCount(name.Resolve());
        LineReader reader;
        SearchRun run(name, blockCount, source != nullptr ? *source : reader);
        ConsoleView view(arguments.QueryText(), arguments.Output, output, streams.Error);
        if (arguments.Output == OutputMode::Entries) {
            SystemConsole::PrepareForListing(streams.Output);
        }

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
    } catch (const std::exception& error) {
        output.FlushQuietly(); // what was found before the error still reaches the reader
        ConsoleView::WriteMessage(streams.Error, ErrorMessage(error));
        return FindTrouble;
    }
}

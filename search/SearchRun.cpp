#include "SearchRun.h"

#include "Ansi.h"
#include "LookAhead.h"

#include <algorithm>
#include <limits>

namespace {

std::int32_t ClampTo32Bits(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

SearchRun::SearchRun(ReferenceName file, std::int32_t blockCount, LineSource& lines)
    : File_(std::move(file)), Lines_(lines), BlockCount_(blockCount) {}

SearchOutcome SearchRun::Find(SearchView& view) {
    const NormalisedQuery query = Normalise(view.QueryText());
    if (query.UpperCase.empty()) {
        view.ShowMessage(NoWordMessage());
        return SearchOutcome::EmptyQuery;
    }
    if (!view.HistoryContains(query.Trimmed)) {
        view.AppendHistory(query.Trimmed);
    }
    SplitWords(query.UpperCase, WordList_);
    view.SetProgressRange(BlockCount_);
    view.SetProgressPosition(0);
    view.ClearDiagnosisList();
    view.ClearProcedureList();
    LineCount_ = DiagnosisCount_ = ProcedureCount_ = 0;
    view.ShowBusy();
    SearchOutcome outcome;
    try {
        outcome = Scan(view);
    } catch (...) {
        // Leave the screen idle and showing what was found, so that a new search can start.
        Lines_.Close();
        view.ShowIdle();
        ShowCounts(view);
        throw;
    }
    view.ShowIdle();
    // Only a whole file's line count stands in for a size that could not be measured: a
    // stopped search would leave a shorter range for the rest of the session.
    if (BlockCount_ == 0 && outcome == SearchOutcome::Searched) {
        BlockCount_ = ClampTo32Bits(LineCount_);
    }
    ShowCounts(view);
    view.Beep();
    return outcome;
}

SearchOutcome SearchRun::Scan(SearchView& view) {
    if (!Lines_.Open(File_.Resolve())) {
        view.ShowMessage(FileNotFoundMessage());
        return SearchOutcome::FileNotOpened;
    }
    view.SetProcedureStatus(SearchingText());
    view.SetDiagnosisStatus(SearchingText());
    KeepScanning_ = true;
    const WordMatcher matcher(WordList_, Accents_);
    ScanLines(view, matcher);
    Lines_.Close();
    return KeepScanning_ ? SearchOutcome::Searched : SearchOutcome::Stopped;
}

void SearchRun::ScanLines(SearchView& view, const WordMatcher& matcher) {
    // The flag first: asking for the lines ahead may read, and a stopped search never reads
    // again.
    while (KeepScanning_) {
        const BufferedLines lines = Lines_.Buffered();
        if (lines.Bytes.empty()) {
            return;
        }
        // The first two lines are always read: the version text, and the heading.
        if (LineCount_ < 2) {
            const BufferedLines::Line line = lines.LineAt(0);
            Lines_.Consume(line.Next);
            if (++LineCount_ == 1) {
                view.SetVersionText(TrimBlanks(line.Text)); // a view: line 1 may be the whole file
            }
            view.SetProgressPosition(ClampTo32Bits(LineCount_));
            if (!view.PumpEvents()) {
                KeepScanning_ = false;
            }
            continue;
        }
        ScanAhead(view, matcher, lines);
    }
}

void SearchRun::ScanAhead(SearchView& view, const WordMatcher& matcher, BufferedLines lines) {
    LookAhead ahead(lines, matcher);
    LookAhead::Step step;
    while (KeepScanning_ && ahead.Next(step)) {
        LineCount_ += step.Lines;
        view.SetProgressPosition(ClampTo32Bits(LineCount_));
        if (step.Kind == LookAhead::StepKind::Confirmed ||
            (step.Kind == LookAhead::StepKind::Candidate && matcher.Matches(step.Line))) {
            AddLine(view, step.Line);
        }
        if (!view.PumpEvents()) {
            KeepScanning_ = false;
        }
    }
    Lines_.Consume(ahead.Consumed());
}

void SearchRun::AddLine(SearchView& view, std::string_view line) {
    const CodeEntry entry = BuildEntry(line);
    const ResultList list = TargetList(entry);
    // Counted once the front took it: an AddEntry that throws took nothing.
    KeepScanning_ = view.AddEntry(list, entry);
    ++(list == ResultList::Procedures ? ProcedureCount_ : DiagnosisCount_);
}

void SearchRun::ShowCounts(SearchView& view) {
    view.SetDiagnosisStatus(DiagnosisCountText(DiagnosisCount_));
    view.SetProcedureStatus(ProcedureCountText(ProcedureCount_));
}

std::string DiagnosisCountText(std::int64_t count) {
    return "CIM: " + std::to_string(count) + " trouv\xE9s";
}

std::string ProcedureCountText(std::int64_t count) {
    return "CDAM: " + std::to_string(count) + " trouv\xE9s";
}

const std::string& NoWordMessage() {
    static const std::string text = Ansi::FromUtf8("Il n'y a pas de mot à rechercher !");
    return text;
}

const std::string& FileNotFoundMessage() {
    static const std::string text = Ansi::FromUtf8("Fichier référence introuvable.");
    return text;
}

const std::string& SearchingText() {
    static const std::string text = "Recherche...";
    return text;
}

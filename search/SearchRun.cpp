#include "SearchRun.h"

#include "Ansi.h"

#include <algorithm>
#include <limits>

namespace {

std::int32_t ClampTo32Bits(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

SearchRun::SearchRun(ReferenceName file, std::int32_t blockCount)
    : BlockCount(blockCount), File_(std::move(file)), Source_(OwnReader_) {}

SearchRun::SearchRun(ReferenceName file, std::int32_t blockCount, LineSource& source)
    : BlockCount(blockCount), File_(std::move(file)), OwnReader_(1), Source_(source) {}

SearchOutcome SearchRun::Find(SearchView& view) {
    const NormalisedQuery query = Normalise(view.QueryText());
    if (query.UpperCase.empty()) {
        view.ShowMessage(NoWordMessage());
        return SearchOutcome::EmptyQuery;
    }
    if (!view.HistoryContains(query.Trimmed)) {
        view.AppendHistory(query.Trimmed);
    }
    SplitWords(query.UpperCase, WordList);
    view.SetProgressRange(BlockCount);
    view.SetProgressPosition(0);
    view.ClearDiagnosisList();
    view.ClearProcedureList();
    LineCount = 0;
    view.ShowBusy();
    const SearchOutcome outcome = Scan(view);
    view.ShowIdle();
    if (BlockCount == 0) {
        BlockCount = ClampTo32Bits(LineCount);
    }
    ShowCounts(view);
    view.Beep();
    return outcome;
}

SearchOutcome SearchRun::Scan(SearchView& view) {
    if (!Source_.Open(File_.Resolve())) {
        view.ShowMessage(FileNotFoundMessage());
        return SearchOutcome::FileNotOpened;
    }
    view.SetProcedureStatus(SearchingText());
    view.SetDiagnosisStatus(SearchingText());
    KeepScanning = true;
    const WordMatcher matcher(WordList);
    try {
        ScanLines(view, matcher);
    } catch (...) {
        // Leave the screen idle and showing what was found, so that a new search can start.
        Source_.Close();
        view.ShowIdle();
        ShowCounts(view);
        throw;
    }
    Source_.Close();
    return KeepScanning ? SearchOutcome::Searched : SearchOutcome::Stopped;
}

void SearchRun::ScanLines(SearchView& view, const WordMatcher& matcher) {
    // Lines just ahead that the look-ahead proved cannot match: they are read, counted and
    // pumped like every other line, only not tested.
    std::int64_t linesWithoutMatch = 0;
    while (!Source_.AtEnd() && KeepScanning) {
        if (linesWithoutMatch == 0 && LineCount >= 2) {
            linesWithoutMatch = matcher.LinesWithoutMatch(Source_.Lookahead());
        }
        const std::string_view line = Source_.ReadLine();
        ++LineCount;
        if (LineCount == 1) {
            view.SetVersionText(TrimBlanks(line)); // a view: line 1 may be the whole file
        }
        view.SetProgressPosition(ClampTo32Bits(LineCount));
        if (linesWithoutMatch > 0) {
            --linesWithoutMatch;
        } else if (LineCount > 2 && matcher.Matches(line)) {
            BuildEntry(line, Entry_);
            view.AddEntry(TargetList(Entry_), Entry_);
        }
        view.PumpEvents();
    }
}

void SearchRun::ShowCounts(SearchView& view) {
    view.SetDiagnosisStatus(DiagnosisCountText(view.EntryCount(ResultList::Diagnoses)));
    view.SetProcedureStatus(ProcedureCountText(view.EntryCount(ResultList::Procedures)));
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

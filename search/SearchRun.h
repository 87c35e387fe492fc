#pragma once

// Morvane's search core. A LineReader fills its buffer from the reference file, hands out the
// whole lines it holds and takes back what was used; the SearchRun finds in them, through a
// LookAhead, the lines that may match and counts those it passes over, and a WordMatcher tests
// each of those against the words of the query, unless the place found already proves it. The run
// drives one search from the query text to the closing beep, handing every result, count and
// progress step to a SearchView: the window, the command line, or a test's recording fake. Nothing
// in this layer knows which one it talks to, and nothing here depends on anything but the base's
// text conversions, errors and buffers and the standard library.

#include "LineSource.h"
#include "Query.h"
#include "ReferenceName.h"
#include "SearchView.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class SearchOutcome {
    Searched,      // the whole file was read
    Stopped,       // Stop() ended the scan early
    EmptyQuery,    // nothing to search for: only the message was shown
    FileNotOpened, // the reference file could not be opened
};

// Holds the state that lives from the program's start to its end and runs one search at a time
// on the thread that calls Find(). It counts what it finds itself; the front only shows it.
class SearchRun {
public:
    // Reads through the given source (a LineReader over the file, in the program), which must
    // outlive the run.
    SearchRun(ReferenceName file, std::int32_t blockCount, LineSource& lines);
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    SearchOutcome Find(SearchView& view);
    // For the searches that follow; accents are kept until told otherwise.
    void SetAccentRule(AccentRule accents) { Accents_ = accents; }

    // The file each search reads.
    const ReferenceName& File() const { return File_; }
    // The progress range: the file's size in 128-byte blocks measured at start, or, when that
    // was 0, the line count of the first search that read the whole file.
    std::int32_t BlockCount() const { return BlockCount_; }
    // Lines read by the current or last search, the first two included.
    std::int64_t LineCount() const { return LineCount_; }
    std::int64_t EntryCount(ResultList list) const {
        return list == ResultList::Procedures ? ProcedureCount_ : DiagnosisCount_;
    }
    const std::vector<std::string>& WordList() const { return WordList_; }

private:
    SearchOutcome Scan(SearchView& view);
    void ScanLines(SearchView& view, const WordMatcher& matcher);
    // Takes the lines the source holds ahead, as far as the search goes on.
    void ScanAhead(SearchView& view, const WordMatcher& matcher, BufferedLines lines);
    void AddLine(SearchView& view, std::string_view line);
    void ShowCounts(SearchView& view);

    ReferenceName File_;
    LineSource& Lines_;
    std::int32_t BlockCount_;
    std::int64_t LineCount_ = 0;
    std::int64_t DiagnosisCount_ = 0;
    std::int64_t ProcedureCount_ = 0;
    bool KeepScanning_ = false;
    AccentRule Accents_ = AccentRule::Kept;
    std::vector<std::string> WordList_;
};

// The status texts of a finished search, "CIM: 12 trouvés" and "CDAM: 3 trouvés".
std::string DiagnosisCountText(std::int64_t count);
std::string ProcedureCountText(std::int64_t count);

// The other texts a search shows.
const std::string& NoWordMessage();
const std::string& FileNotFoundMessage();
const std::string& SearchingText();

#pragma once

// Morvane's search core. A LineReader cuts the reference file into lines, a WordMatcher tests
// each data line against the words of the query, and the SearchRun drives one search from the
// query text to the closing beep, handing every result, count and progress step to a
// SearchView: the window, the command line, or a test's recording fake. Nothing in this layer
// knows which one it talks to, and nothing here depends on anything but the standard library.

#include "LineReader.h"
#include "LineSource.h"
#include "Query.h"
#include "ReferenceName.h"
#include "SearchView.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SearchOutcome {
    Searched,      // the whole file was read
    Stopped,       // Stop() ended the scan early
    EmptyQuery,    // nothing to search for: only the message was shown
    FileNotOpened, // the reference file could not be opened
};

// Holds the state that lives from the program's start to its end and runs one search at a time
// on the thread that calls Find(). Stop() is meant to be called from inside the view's
// PumpEvents(), on the same thread.
class SearchRun {
public:
    // Reads the file with a LineReader of its own.
    SearchRun(ReferenceName file, std::int32_t blockCount);
    // Reads through the given source, which must outlive the run: the seam for fault injection.
    SearchRun(ReferenceName file, std::int32_t blockCount, LineSource& source);
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    SearchOutcome Find(SearchView& view);
    void Stop() { KeepScanning = false; }

    std::int32_t BlockCount;
    std::int64_t LineCount = 0;
    bool KeepScanning = false;
    std::vector<std::string> WordList;

private:
    SearchOutcome Scan(SearchView& view);
    void ScanLines(SearchView& view, const WordMatcher& matcher);
    void ShowCounts(SearchView& view);

    ReferenceName File_;
    CodeEntry Entry_; // reused for every match
    LineReader OwnReader_;
    LineSource& Source_;
};

// The status texts of a finished search, "CIM: 12 trouvés" and "CDAM: 3 trouvés".
std::string DiagnosisCountText(std::int64_t count);
std::string ProcedureCountText(std::int64_t count);

// The other texts a search shows.
const std::string& NoWordMessage();
const std::string& FileNotFoundMessage();
const std::string& SearchingText();

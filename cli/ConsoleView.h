#pragma once

// The command line's face of a search: the query comes from the arguments, each entry is
// written at once as one tab-separated UTF-8 line, and the last count texts are kept for -c.
// There is no history, progress, animation or sound: it leaves those operations to their empty
// defaults. A reader that closes its end of the output stops the search, as the window's STOP
// button would. In colour, the bytes of a field inside a match of a word are between grep's
// sequences for a match, and the list name between those for a file name; every other byte is
// written as without colour.

#include "FindArguments.h"
#include "MatchSpans.h"
#include "OutputBuffer.h"
#include "SearchView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ConsoleView final : public SearchView {
public:
    enum class Colour { Off, On };

    // In colour, matches are found as the search finds lines, by the accents rule given.
    ConsoleView(std::string query, OutputMode mode, OutputBuffer& output, int errorDescriptor,
                Colour colour = Colour::Off, AccentRule accents = AccentRule::Kept);

    // Writes "morvane-find: text" and a line end, text given in Windows-1252, written in UTF-8.
    static void WriteMessage(int descriptor, std::string_view text);

    std::string QueryText() override { return Query_; }
    void ShowMessage(std::string_view text) override { WriteMessage(ErrorDescriptor_, text); }
    bool AddEntry(ResultList list, const CodeEntry& entry) override;
    void SetDiagnosisStatus(std::string_view text) override { DiagnosisStatus_ = text; }
    void SetProcedureStatus(std::string_view text) override { ProcedureStatus_ = text; }

    // The last count texts the search set, Windows-1252.
    const std::string& DiagnosisStatus() const { return DiagnosisStatus_; }
    const std::string& ProcedureStatus() const { return ProcedureStatus_; }

private:
    void AppendField(std::string_view field);
    void AppendColouredEntry(ResultList list, const CodeEntry& entry);
    // Hands write the runs of the field, which starts at offset in the line whose spans are in
    // Spans_, in order, each with whether it lies inside a match; no run is empty.
    template <typename Write>
    void ForEachPiece(std::string_view field, std::size_t offset, Write&& write) const;

    std::string Query_;
    OutputMode Mode_;
    std::optional<MatchSpans> Matches_; // in colour only
    std::vector<ByteSpan> Spans_;       // the current line's, room reused
    OutputBuffer& Output_;
    int ErrorDescriptor_;
    std::string DiagnosisStatus_;
    std::string ProcedureStatus_;
};

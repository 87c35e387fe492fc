#pragma once

// The command line's face of a search: the query comes from the arguments, each entry is
// written at once as one tab-separated UTF-8 line, and the last count texts are kept for -c.
// There is no history, progress, animation or sound; those operations do nothing and cost
// nothing on the per-line path. A reader that closes its end of the output stops the search,
// as the window's STOP button would.

#include "FindArguments.h"
#include "OutputBuffer.h"
#include "SearchRun.h"
#include "SearchView.h"

#include <cstdint>
#include <string>

class ConsoleView final : public SearchView {
public:
    ConsoleView(std::string query, OutputMode mode, OutputBuffer& output, int errorDescriptor,
                SearchRun& run);

    // Writes "morvane-find: text" and a line end, text given in Windows-1252, written in UTF-8.
    static void WriteMessage(int descriptor, std::string_view text);

    std::string QueryText() override { return Query_; }
    // An empty history holds nothing, so every query is appended as a first one would be.
    bool HistoryContains(std::string_view) override { return false; }
    void AppendHistory(std::string_view) override {}
    void ShowMessage(std::string_view text) override { WriteMessage(ErrorDescriptor_, text); }

    void SetProgressRange(std::int32_t) override {}
    void SetProgressPosition(std::int32_t) override {}

    void ClearDiagnosisList() override { DiagnosisCount_ = 0; }
    void ClearProcedureList() override { ProcedureCount_ = 0; }
    void AddEntry(ResultList list, const CodeEntry& entry) override;
    std::int64_t EntryCount(ResultList list) override {
        return list == ResultList::Procedures ? ProcedureCount_ : DiagnosisCount_;
    }

    void SetVersionText(std::string_view) override {}
    void SetDiagnosisStatus(std::string_view text) override { DiagnosisStatus_ = text; }
    void SetProcedureStatus(std::string_view text) override { ProcedureStatus_ = text; }

    void ShowBusy() override {}
    void ShowIdle() override {}
    void PumpEvents() override {}
    void Beep() override {}

    // The last count texts the search set, Windows-1252.
    const std::string& DiagnosisStatus() const { return DiagnosisStatus_; }
    const std::string& ProcedureStatus() const { return ProcedureStatus_; }
    bool FoundAny() const { return DiagnosisCount_ + ProcedureCount_ > 0; }

private:
    void AppendField(std::string_view field);

    std::string Query_;
    OutputMode Mode_;
    OutputBuffer& Output_;
    int ErrorDescriptor_;
    SearchRun& Run_;
    std::int64_t DiagnosisCount_ = 0;
    std::int64_t ProcedureCount_ = 0;
    std::string DiagnosisStatus_;
    std::string ProcedureStatus_;
};

#pragma once

// The command line's face of a search: the query comes from the arguments, each entry is
// written at once as one tab-separated UTF-8 line, and the last count texts are kept for -c.
// There is no history, progress, animation or sound: it leaves those operations to their empty
// defaults. A reader that closes its end of the output stops the search, as the window's STOP
// button would.

#include "FindArguments.h"
#include "OutputBuffer.h"
#include "SearchView.h"

#include <cstdint>
#include <string>

class ConsoleView final : public SearchView {
public:
    ConsoleView(std::string query, OutputMode mode, OutputBuffer& output, int errorDescriptor);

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

    std::string Query_;
    OutputMode Mode_;
    OutputBuffer& Output_;
    int ErrorDescriptor_;
    std::string DiagnosisStatus_;
    std::string ProcedureStatus_;
};

#pragma once

// A SearchView that writes every call it receives as one line of text, so that a test can
// compare the whole order of operations with the expected one. Texts are shown in UTF-8.

#include "Ansi.h"
#include "SearchView.h"

#include <functional>
#include <string>
#include <vector>

// A code entry that owns its bytes, for holding on to what a search lent.
struct KeptEntry {
    std::string Category;
    std::string Code;
    std::string Label;

    KeptEntry() = default;
    KeptEntry(std::string category, std::string code, std::string label)
        : Category(std::move(category)), Code(std::move(code)), Label(std::move(label)) {}
    explicit KeptEntry(const CodeEntry& entry)
        : Category(entry.Category), Code(entry.Code), Label(entry.Label) {}
    bool operator==(const KeptEntry&) const = default;
};

class RecordingView : public SearchView {
public:
    std::string Query;
    std::vector<std::string> History;
    std::vector<KeptEntry> Diagnoses;
    std::vector<KeptEntry> Procedures;
    std::vector<std::string> Transcript;
    // Runs inside PumpEvents with the number of the pump call, as user events would; its
    // answer is PumpEvents' own: false asks the search to stop.
    std::function<bool(std::int64_t)> OnPump;
    // AddEntry's answer for the entry of the given number, from 1: false stops the search.
    std::function<bool(std::int64_t)> OnEntry;
    // Whether per-line progress and pump calls are written down; long files turn it off.
    bool RecordLines = true;

    std::string QueryText() override {
        Record("QueryText");
        return Query;
    }
    bool HistoryContains(std::string_view text) override {
        Record("HistoryContains " + Utf8(text));
        for (const std::string& entry : History) {
            if (Ansi::EqualIgnoringCase(entry, text)) {
                return true;
            }
        }
        return false;
    }
    void AppendHistory(std::string_view text) override {
        Record("AppendHistory " + Utf8(text));
        History.emplace_back(text);
    }
    void ShowMessage(std::string_view text) override { Record("ShowMessage " + Utf8(text)); }
    void SetProgressRange(std::int32_t maximum) override {
        Record("SetProgressRange " + std::to_string(maximum));
    }
    void SetProgressPosition(std::int32_t position) override {
        LastPosition = position;
        if (RecordLines || position == 0) {
            Record("SetProgressPosition " + std::to_string(position));
        }
    }
    void ClearDiagnosisList() override {
        Record("ClearDiagnosisList");
        Diagnoses.clear();
    }
    void ClearProcedureList() override {
        Record("ClearProcedureList");
        Procedures.clear();
    }
    bool AddEntry(ResultList list, const CodeEntry& entry) override {
        const bool procedure = list == ResultList::Procedures;
        Record(std::string(procedure ? "AddEntry CDAM " : "AddEntry CIM ") + Utf8(entry.Category) +
               "|" + Utf8(entry.Code) + "|" + Utf8(entry.Label));
        (procedure ? Procedures : Diagnoses).emplace_back(entry);
        return OnEntry ? OnEntry(static_cast<std::int64_t>(Diagnoses.size() + Procedures.size()))
                       : true;
    }
    void SetVersionText(std::string_view text) override { Record("SetVersionText " + Utf8(text)); }
    void SetDiagnosisStatus(std::string_view text) override {
        Record("SetDiagnosisStatus " + Utf8(text));
    }
    void SetProcedureStatus(std::string_view text) override {
        Record("SetProcedureStatus " + Utf8(text));
    }
    void ShowBusy() override { Record("ShowBusy"); }
    void ShowIdle() override { Record("ShowIdle"); }
    bool PumpEvents() override {
        ++Pumps;
        if (RecordLines) {
            Record("PumpEvents");
        }
        return OnPump ? OnPump(Pumps) : true;
    }
    void Beep() override { Record("Beep"); }

    std::int32_t LastPosition = -1;
    std::int64_t Pumps = 0; // a search may pump past 2^31 times

private:
    static std::string Utf8(std::string_view ansi) { return Ansi::ToUtf8(ansi); }
    void Record(std::string line) { Transcript.push_back(std::move(line)); }
};

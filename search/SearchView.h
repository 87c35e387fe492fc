#pragma once

// What a search needs from the screen it runs on: the window and the command line each carry
// these operations out. All texts are Windows-1252 bytes.
//
// Call order of one Find(), on the path that reads the file:
//   QueryText, HistoryContains [, AppendHistory], SetProgressRange, SetProgressPosition(0),
//   ClearDiagnosisList, ClearProcedureList, ShowBusy,
//   SetProcedureStatus("Recherche..."), SetDiagnosisStatus("Recherche..."),
//   then per line: [SetVersionText on line 1,] SetProgressPosition, [AddEntry,] PumpEvents,
//   then ShowIdle, SetDiagnosisStatus(count), SetProcedureStatus(count), Beep.
// An empty query ends after QueryText with ShowMessage. A file that will not open gets
// ShowMessage while busy, then the same closing calls with counts of 0.
// Stop clears a flag that the loop tests before the next line: the line being handled still
// gets its PumpEvents, then the closing calls follow as above.
// On an error while reading (or any exception inside the scan) the file is closed, then come
// ShowIdle, SetDiagnosisStatus(count) and SetProcedureStatus(count) with what was found so far,
// no Beep, and the exception leaves Find().

#include "CodeEntry.h"

#include <cstdint>
#include <string>
#include <string_view>

class SearchView {
public:
    virtual ~SearchView() = default;

    virtual std::string QueryText() = 0;
    // Compares whole entries, ignoring letter case.
    virtual bool HistoryContains(std::string_view text) = 0;
    virtual void AppendHistory(std::string_view text) = 0;
    // Returns once the user has closed the message.
    virtual void ShowMessage(std::string_view text) = 0;

    virtual void SetProgressRange(std::int32_t maximum) = 0;
    virtual void SetProgressPosition(std::int32_t position) = 0;

    virtual void ClearDiagnosisList() = 0;
    virtual void ClearProcedureList() = 0;
    // The entry is only lent for the call: keep a copy to hold on to it.
    virtual void AddEntry(ResultList list, const CodeEntry& entry) = 0;
    virtual std::int64_t EntryCount(ResultList list) = 0;

    virtual void SetVersionText(std::string_view text) = 0;
    virtual void SetDiagnosisStatus(std::string_view text) = 0;
    virtual void SetProcedureStatus(std::string_view text) = 0;

    // Busy: show and start the animation, hide Find, show STOP. Idle: the reverse, in the
    // reverse order.
    virtual void ShowBusy() = 0;
    virtual void ShowIdle() = 0;
    // Handles every waiting event, Stop among them, and returns when none is left.
    virtual void PumpEvents() = 0;
    virtual void Beep() = 0;
};

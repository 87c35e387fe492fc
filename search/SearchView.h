#pragma once

// What a search needs from the front it runs on: the window, the command line, or a test's
// recording fake. A front must give the query, show messages and take the entries; everything
// else is the screen's and does nothing unless the front has a screen. All texts are
// Windows-1252 bytes.
//
// Call order of one Find(), on the path that reads the file:
//   QueryText, HistoryContains [, AppendHistory], SetProgressRange, SetProgressPosition(0),
//   ClearDiagnosisList, ClearProcedureList, ShowBusy,
//   SetProcedureStatus("Recherche..."), SetDiagnosisStatus("Recherche..."),
//   then per line read (or cut out of what the reader holds): [SetVersionText on line 1,]
//   SetProgressPosition, [AddEntry,] PumpEvents, and per run of lines passed over in one step:
//   SetProgressPosition, PumpEvents, then ShowIdle, SetDiagnosisStatus(count),
//   SetProcedureStatus(count), Beep.
// Lines from the third on that the run can tell cannot match, without reading them one by one,
// are passed over in one step: they are counted, and the position then counts them too. Such a
// run lies within what the reader holds at once, so it takes no longer than reading a line.
// An empty query ends after QueryText with ShowMessage. A file that will not open gets
// ShowMessage while busy, then the same closing calls with counts of 0.
// A false answer from AddEntry or PumpEvents stops the search, as STOP does: the line or run of
// lines being handled still gets its PumpEvents (after AddEntry), nothing more is read, and the
// closing calls follow as above.
// Any exception after ShowBusy (a read error, memory running out, a failing front) closes the
// file, then come ShowIdle, SetDiagnosisStatus(count) and SetProcedureStatus(count) with what
// was found so far, no Beep, and the exception leaves Find(): every way out leaves the front
// idle.

#include "CodeEntry.h"

#include <cstdint>
#include <string>
#include <string_view>

class SearchView {
public:
    virtual ~SearchView() = default;

    // What every front carries out.
    virtual std::string QueryText() = 0;
    // Returns once the user has seen the message (a box closed, a line written).
    virtual void ShowMessage(std::string_view text) = 0;
    // The entry is only lent for the call, pointing into the line: copy its bytes to hold on
    // to it. False stops the search (a reader that closed its end of the output).
    virtual bool AddEntry(ResultList list, const CodeEntry& entry) = 0;
    virtual void SetDiagnosisStatus(std::string_view text) = 0;
    virtual void SetProcedureStatus(std::string_view text) = 0;

    // The screen's part. A front without a history keeps none: every query is new to it.
    // HistoryContains compares whole entries, ignoring letter case.
    virtual bool HistoryContains(std::string_view) { return false; }
    virtual void AppendHistory(std::string_view) {}
    virtual void SetProgressRange(std::int32_t) {}
    virtual void SetProgressPosition(std::int32_t) {}
    virtual void ClearDiagnosisList() {}
    virtual void ClearProcedureList() {}
    virtual void SetVersionText(std::string_view) {}
    // Busy: show and start the animation, hide Find, show STOP. Idle: stop and hide the
    // animation, hide STOP, show Find.
    virtual void ShowBusy() {}
    virtual void ShowIdle() {}
    // The screen's turn, after each line or run of lines: it may handle its waiting events
    // here, as often as it needs (the window's does every few milliseconds and otherwise
    // returns at once). False when the user asked the search to stop (STOP, Escape).
    virtual bool PumpEvents() { return true; }
    virtual void Beep() {}
};

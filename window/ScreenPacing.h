#pragma once

// When the screen changes while a search runs, by one clock. At every step the search asks
// Step(); once HandOverInterval of its own time has passed since its last turn, the bar and the
// lists are brought on and Qt's event loop gets a turn. The bar then moves if its filled part
// changed by a pixel or reached either end; a list is told of its new rows once a frame has
// passed since it was last told, and once it is long, only when it has grown by half or
// LongestHidden has passed. It neither searches nor draws: it only decides when.

#include "MemoryReserve.h"
#include "PumpClock.h"

#include <chrono>
#include <cstdint>

class QProgressBar;
class ResultModel;

class ScreenPacing {
public:
    // A waiting event is handled within this and one line.
    static constexpr std::chrono::milliseconds HandOverInterval{3};
    // About one painted frame at 60 Hz.
    static constexpr std::chrono::milliseconds Frame{16};
    // A view lays out all its rows again whenever it is told of new ones: past this many, it is
    // told only once the list has grown by half, so that a search's layouts together cost about
    // what its rows do, however many millions it finds...
    static constexpr int LongList = 65536;
    // ...or once this long has passed since it was last told, so that no row found stays
    // out of sight and out of reach of the mouse for longer.
    static constexpr std::chrono::milliseconds LongestHidden{250};

    // The bar and the lists must outlive the pacing.
    ScreenPacing(QProgressBar& bar, ResultModel& diagnoses, ResultModel& procedures);

    // The steady clock unless a test gives its own, which must then outlive the pacing.
    void SetClock(const PumpClock& clock) { Clock_ = &clock; }

    // The bar's own range cannot be 0 to 0 (Qt shows a busy bar then), so the range asked for
    // is kept here and positions are clamped to it.
    void SetProgressRange(std::int32_t maximum);
    void SetProgressPosition(std::int32_t position);

    // A search begins: the bar shows its position and the clock of the turns starts.
    void Start();
    // One step of the search: a line read or a run of lines passed over.
    void Step();
    // The screen as it stands now, before a box holds the search.
    void CatchUp();
    // The search is over: the bar reads the exact position and the lists hold every row. The
    // views are told with the reserve given back, so that a search that ran memory out leaves
    // them, and the error box, room; Start takes it again.
    void Finish();

private:
    struct List {
        ResultModel* Model;
        PumpClock::TimePoint Told;
    };

    void ShowProgress();
    // Tells each list of its new rows if the rule says it is time.
    void ShowRows(PumpClock::TimePoint now);

    QProgressBar& Bar_;
    List Lists_[2];
    MemoryReserve Reserve_;
    const PumpClock* Clock_;
    PumpClock::TimePoint LastHandOver_{};
    std::int32_t ProgressMaximum_ = 100;
    // The last position asked for, clamped: what the bar shows at the next hand-over and once
    // the search is over.
    std::int32_t ProgressPosition_ = 0;
};

#pragma once

// A clock of search time for the window's tests, moved by the lines the run reports: each step
// of the run (a line read, or a run of lines passed over at once) moves it on by the time the
// test gives that step, and the action planned for a line is queued on the event loop once the
// run has counted that line, as input the user sends meanwhile. It notes when each action was
// queued and when it ran, by this clock and by the run's line count, so that a test can bound
// the wait by counting instead of timing. It reads no line itself: where a step ends is the
// run's own count, which the tests check against the file.

#include "Main.h"
#include "PumpClock.h"
#include "SearchRun.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

class ClockedLines : public PumpClock {
public:
    struct Handling {
        TimePoint QueuedAt;
        bool Ran = false;
        TimePoint RanAt{};
        std::int64_t LinesReadWhenRan = 0;
        bool RanDuringSearch = false;
    };

    // Give the window this clock; the run and the context (the window, which receives the
    // queued actions and tells whether a search runs) must outlive it.
    ClockedLines(const SearchRun& run, const TMainForm& context) : Run_(run), Context_(context) {}

    // The search time of the step that ends at line n (counted from 1).
    std::function<std::chrono::nanoseconds(std::int64_t)> LineTime = [](std::int64_t) {
        return std::chrono::nanoseconds(0);
    };
    std::map<std::int64_t, std::function<void()>> Plan;
    // By planned line, for the actions of the current or last search that were queued.
    mutable std::map<std::int64_t, Handling> Handled;

    // The window asks the time at every step: the steps the run took since are counted first.
    TimePoint Now() const override {
        const std::int64_t counted = Run_.LineCount();
        if (counted < Counted_) {
            // A new search: its count starts again from 0.
            Counted_ = 0;
            Handled.clear();
        }
        if (counted > Counted_) {
            Step(counted);
        }
        return Time_;
    }

private:
    // The lines up to the given one are read or passed: the clock moves on, then the actions
    // planned for them are queued.
    void Step(std::int64_t last) const {
        const std::int64_t first = Counted_ + 1;
        Counted_ = last;
        Time_ += LineTime(last);
        for (auto planned = Plan.lower_bound(first);
             planned != Plan.end() && planned->first <= last; ++planned) {
            const std::int64_t at = planned->first;
            Handled[at] = Handling{Time_};
            QMetaObject::invokeMethod(
                const_cast<TMainForm*>(&Context_),
                [this, at, action = planned->second] {
                    Handling& handling = Handled[at];
                    handling.Ran = true;
                    handling.RanAt = Time_;
                    handling.LinesReadWhenRan = Run_.LineCount();
                    handling.RanDuringSearch = Context_.IsSearching();
                    action();
                },
                Qt::QueuedConnection);
        }
    }

    const SearchRun& Run_;
    const TMainForm& Context_;
    // What the window saw of the run so far: the clock only moves when the window looks.
    mutable std::int64_t Counted_ = 0;
    mutable TimePoint Time_{};
};

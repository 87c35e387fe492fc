#pragma once

// A line source for the window's tests that stands for search time: it reads through a
// LineReader, each step (a line read, or a run of lines passed over at once) moves a fake clock
// on by the time the test gives that step, and the action planned for a line is queued on the
// event loop once the line is read or passed, as input the user sends meanwhile. It notes when each
// action was queued and when it ran, by that clock and by line, so that a test can bound the wait
// by counting instead of timing.

#include "LineReader.h"
#include "WindowDriver.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

class ClockedLines : public LineSource {
public:
    struct Handling {
        PumpClock::TimePoint QueuedAt;
        bool Ran = false;
        PumpClock::TimePoint RanAt{};
        std::int64_t LinesReadWhenRan = 0;
        bool RanDuringSearch = false; // while the file was open
    };

    // Give the window this clock; it must outlive the window.
    FakePumpClock Clock;
    // The search time that reading line n (counted from 1) takes, or passing over the lines up
    // to line n in one step.
    std::function<std::chrono::nanoseconds(std::int64_t)> LineTime = [](std::int64_t) {
        return std::chrono::nanoseconds(0);
    };
    std::map<std::int64_t, std::function<void()>> Plan;
    // What receives the queued actions: the window.
    QObject* Context = nullptr;
    // By planned line, for the actions of the current or last search that were queued.
    std::map<std::int64_t, Handling> Handled;

    bool Open(const std::string& name) override {
        Read_ = 0;
        Handled.clear();
        IsOpen_ = Reader_.Open(name);
        return IsOpen_;
    }
    bool AtEnd() override { return Reader_.AtEnd(); }
    std::string_view ReadLine() override {
        const std::string_view line = Reader_.ReadLine();
        Step(Read_ + 1);
        return line;
    }
    std::string_view Lookahead() override { return Reader_.Lookahead(); }
    std::string_view LookaheadForAscii() override { return Reader_.LookaheadForAscii(); }
    char LineEnd() const override { return Reader_.LineEnd(); }
    void SkipLookahead(std::size_t bytes) override {
        const std::string_view passed = Reader_.LookaheadForAscii().substr(0, bytes);
        const auto lines =
            static_cast<std::int64_t>(std::count(passed.begin(), passed.end(), Reader_.LineEnd()));
        Reader_.SkipLookahead(bytes);
        Step(Read_ + lines);
    }
    void Close() override {
        IsOpen_ = false;
        Reader_.Close();
    }

    std::int64_t LinesRead() const { return Read_; }

private:
    // The lines up to the given one are read or passed: the clock moves on, then the actions
    // planned for them are queued.
    void Step(std::int64_t last) {
        const std::int64_t first = Read_ + 1;
        Read_ = last;
        Clock.Advance(LineTime(last));
        for (auto planned = Plan.lower_bound(first);
             planned != Plan.end() && planned->first <= last; ++planned) {
            const std::int64_t at = planned->first;
            Handled[at] = Handling{Clock.Now()};
            QMetaObject::invokeMethod(
                Context,
                [this, at, action = planned->second] {
                    Handling& handling = Handled[at];
                    handling.Ran = true;
                    handling.RanAt = Clock.Now();
                    handling.LinesReadWhenRan = Read_;
                    handling.RanDuringSearch = IsOpen_;
                    action();
                },
                Qt::QueuedConnection);
        }
    }

    LineReader Reader_;
    std::int64_t Read_ = 0;
    bool IsOpen_ = false;
};

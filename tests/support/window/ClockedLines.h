#pragma once

// A line source for the window's tests that stands for search time: it reads through a
// LineReader, each line read moves a fake clock on by the time the test gives that line, and
// the action planned for a line is queued on the event loop once the line is read, as input the
// user sends meanwhile. It notes when each action was queued and when it ran, by that clock and
// by line, so that a test can bound the wait by counting instead of timing.

#include "LineReader.h"
#include "WindowDriver.h"

#include <QMetaObject>
#include <QObject>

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
    // The search time that reading line n (counted from 1) takes.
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
        Clock.Advance(LineTime(++Read_));
        if (const auto planned = Plan.find(Read_); planned != Plan.end()) {
            const std::int64_t at = Read_;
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
        return line;
    }
    std::string_view Lookahead() override { return Reader_.Lookahead(); }
    char LineEnd() const override { return Reader_.LineEnd(); }
    void Close() override {
        IsOpen_ = false;
        Reader_.Close();
    }

    std::int64_t LinesRead() const { return Read_; }

private:
    LineReader Reader_;
    std::int64_t Read_ = 0;
    bool IsOpen_ = false;
};

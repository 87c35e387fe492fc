#pragma once

// The clock by which the window paces a search's turns in Qt's event loop and what the screen
// shows meanwhile. The program runs on the steady clock; a test gives one that moves only with
// the search, so that the rules are proved by counting, never by timing. It only tells the
// time: when to hand over and what to show is ScreenPacing's to decide.

#include <chrono>

class PumpClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~PumpClock() = default;
    virtual TimePoint Now() const = 0;
};

class SteadyPumpClock final : public PumpClock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

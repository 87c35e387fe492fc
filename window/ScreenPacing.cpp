#include "ScreenPacing.h"

#include "ResultModel.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>

namespace {

const SteadyPumpClock SteadyClock;

} // namespace

ScreenPacing::ScreenPacing(QProgressBar& bar, ResultModel& diagnoses, ResultModel& procedures)
    : Bar_(bar), Lists_{{&diagnoses, {}}, {&procedures, {}}}, Clock_(&SteadyClock) {}

void ScreenPacing::SetProgressRange(std::int32_t maximum) {
    ProgressMaximum_ = std::max(maximum, 0);
    Bar_.setRange(0, std::max(ProgressMaximum_, 1));
}

void ScreenPacing::SetProgressPosition(std::int32_t position) {
    // QProgressBar ignores a value outside its range rather than clamping it.
    ProgressPosition_ = std::clamp(position, 0, ProgressMaximum_);
}

void ScreenPacing::Start() {
    Reserve_.Restore(); // a failed Finish may have left it given back
    ShowProgress();
    LastHandOver_ = Clock_->Now();
    for (List& list : Lists_) {
        list.Told = LastHandOver_;
    }
}

void ScreenPacing::Step() {
    // processEvents costs microseconds even when nothing waits, a line tens of nanoseconds:
    // one read of the clock a step decides whether the event loop gets its turn. Qt 6 has no
    // cheap question for "is anything waiting", and the rows, the bar and the animation are
    // timed by the clock anyway.
    // Converted here as a constant: GCC 12 with UBSan folds the member, bound by reference
    // inside chrono's <=>, to zero, and the window then handed over at every line.
    constexpr std::chrono::nanoseconds interval = HandOverInterval;
    const PumpClock::TimePoint now = Clock_->Now();
    if (now - LastHandOver_ < interval) {
        return;
    }
    ShowProgress();
    ShowRows(now);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Counted from the end of the turn: the time a box held the search is not search time.
    LastHandOver_ = Clock_->Now();
}

void ScreenPacing::CatchUp() {
    ShowProgress();
    const PumpClock::TimePoint now = Clock_->Now();
    for (List& list : Lists_) {
        list.Model->AnnounceAppended();
        list.Told = now;
    }
}

void ScreenPacing::Finish() {
    // The pixel rule can leave the bar a pixel's worth of lines behind; at the end it reads
    // the exact count, which a screen reader says aloud.
    Bar_.setValue(ProgressPosition_);
    // Taken again only when the next search starts: after a failure, the error box needs room
    // too.
    Reserve_.Release();
    for (List& list : Lists_) {
        list.Model->AppendingDone();
    }
}

void ScreenPacing::ShowProgress() {
    // setValue costs microseconds and repaints the bar at once: it moves only when its filled
    // part grows or shrinks by a pixel, or reaches either end of the range.
    const int shown = ProgressPosition_;
    const auto filled = [this](int value) {
        return static_cast<std::int64_t>(value) * Bar_.width() / std::max(ProgressMaximum_, 1);
    };
    const int current = Bar_.value();
    if (shown != current &&
        (shown == 0 || shown == ProgressMaximum_ || filled(shown) != filled(current))) {
        Bar_.setValue(shown);
    }
}

void ScreenPacing::ShowRows(PumpClock::TimePoint now) {
    for (List& list : Lists_) {
        const std::int64_t shown = list.Model->rowCount();
        const std::int64_t found = list.Model->EntryCount();
        const auto waited = now - list.Told;
        if (found > shown && waited >= Frame &&
            (shown < LongList || found >= shown + shown / 2 || waited >= LongestHidden)) {
            list.Model->AnnounceAppended();
            list.Told = now;
        }
    }
}

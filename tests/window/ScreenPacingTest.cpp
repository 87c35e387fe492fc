// What the user sees while a long search runs, on a fake clock of search time: the rows found
// reach the view within a frame while the list is short and within a bound of time however
// long it grows, and the view is not told of rows more often than once a frame.

#include "ClockedLines.h"
#include "OpenWindow.h"
#include "ReferenceFixture.h"
#include "ResultModel.h"
#include "ScreenPacing.h"
#include "SearchStop.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Every data line holds "cirrhose", so every line read from the third on is a row.
std::string MatchingLines(int lines) {
    ReferenceFixture file;
    for (int i = 0; i < lines; ++i) {
        file.Diagnosis("K" + std::to_string(1000 + i % 9000),
                       "Cirrhose du foie n " + std::to_string(i));
    }
    return file.Bytes();
}

// What the window showed at one of its hand-overs to the event loop.
struct Sample {
    PumpClock::TimePoint At;
    std::int64_t Found;
    int Shown;
};

} // namespace

class ScreenPacingTest : public QObject {
    Q_OBJECT

private slots:
    void eventWaitsAtMostFiveMilliseconds_data();
    void eventWaitsAtMostFiveMilliseconds();
    void foundRowsReachTheViewInTime_data();
    void foundRowsReachTheViewInTime();
};

void ScreenPacingTest::eventWaitsAtMostFiveMilliseconds_data() {
    QTest::addColumn<qint64>("lineTime"); // in nanoseconds, of every n-th line; the others none
    QTest::addColumn<int>("every");
    QTest::addColumn<StopBy>("how");
    // A hand-over every few thousand lines, or every line or two.
    QTest::newRow("microsecond_lines_stop_button") << qint64(1000) << 1 << StopBy::StopButton;
    QTest::newRow("microsecond_lines_escape") << qint64(1000) << 1 << StopBy::EscapeKey;
    QTest::newRow("tenth_of_a_millisecond_lines") << qint64(100'000) << 1 << StopBy::StopButton;
    // The longest line that keeps the bound: the interval and one line make 5 ms.
    QTest::newRow("two_millisecond_lines") << qint64(2'000'000) << 1 << StopBy::EscapeKey;
    QTest::newRow("uneven_lines") << qint64(2'000'000) << 7 << StopBy::StopButton;
}

// With the window's own interval on a fake clock of search time: events that do nothing arrive
// while lines 1, 98, 195... are read, STOP while line 10000 is; each is handled within 5 ms of
// search time, the search ends at the line in hand when STOP is, and meanwhile the window
// handed over to the event loop at most once an interval.
void ScreenPacingTest::eventWaitsAtMostFiveMilliseconds() {
    QFETCH(qint64, lineTime);
    QFETCH(int, every);
    QFETCH(StopBy, how);
    constexpr std::int64_t StopLine = 10000;
    OpenWindow window(MatchingLines(30000));
    TMainForm& form = *window;
    ClockedLines clock(*window.Run, form);
    clock.LineTime = [lineTime, every](std::int64_t line) {
        return std::chrono::nanoseconds(line % every == 0 ? lineTime : 0);
    };
    form.SetPumpClock(clock);
    for (std::int64_t line = 1; line < StopLine; line += 97) {
        clock.Plan[line] = [] {};
    }
    clock.Plan[StopLine] = [&form, how] { StopSearch(form, how); };
    const PumpClock::TimePoint start = clock.Now();
    int handOvers = 0;
    Queued countHandOvers([&] {
        handOvers += form.IsSearching() ? 1 : 0;
        return false;
    });
    window.Search(u"cirrhose"_qs);

    for (const auto& [line, handling] : clock.Handled) {
        QVERIFY2(handling.Ran && handling.RanDuringSearch, qPrintable(QString::number(line)));
        QVERIFY2(handling.RanAt - handling.QueuedAt <= 5ms, qPrintable(QString::number(line)));
    }
    QCOMPARE(clock.Handled.size(), clock.Plan.size());
    const ClockedLines::Handling& stop = clock.Handled.at(StopLine);
    const std::int64_t lines = window.Run->LineCount();
    QVERIFY(lines >= StopLine);
    QCOMPARE(lines, stop.LinesReadWhenRan);
    const ResultModel& model = *form.DiagnosisModel();
    QCOMPARE(model.EntryCount(), lines - 2);
    QCOMPARE(model.rowCount(), lines - 2);
    // The last row is the file's line of that number: the count is the lines read.
    QCOMPARE(model.Label(static_cast<int>(lines - 3)),
             "Cirrhose du foie n " + std::to_string(lines - 3));
    QCOMPARE(form.LblCountCIM->text(), DiagnosisCount(lines - 2));
    QCOMPARE(window.Beeps->count(), 1);
    const auto searchTime = clock.Now() - start;
    QVERIFY(handOvers >= 1);
    QVERIFY2(handOvers <= searchTime / ScreenPacing::HandOverInterval + 1,
             qPrintable(u"%1 hand-overs"_qs.arg(handOvers)));
}

void ScreenPacingTest::foundRowsReachTheViewInTime_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<qint64>("lineTime"); // nanoseconds of search time a line
    QTest::addColumn<qint64>("bound");    // milliseconds from found to shown, at most
    // A frame, a hand-over and a line.
    QTest::newRow("short_list_within_a_frame") << 60'000 << qint64(20'000) << qint64(20);
    // Past 65,536 rows the list grows by half in seconds: the rows must not wait for it.
    QTest::newRow("long_list_slow_lines") << 150'000 << qint64(50'000) << qint64(300);
    QTest::newRow("long_list_quick_lines") << 300'000 << qint64(2'000) << qint64(300);
}

// At every hand-over the test notes the rows found and the rows the view knows of: whatever
// was found at one hand-over is in the view at a later one less than the bound after.
void ScreenPacingTest::foundRowsReachTheViewInTime() {
    QFETCH(int, lines);
    QFETCH(qint64, lineTime);
    QFETCH(qint64, bound);
    OpenWindow window(MatchingLines(lines));
    TMainForm& form = *window;
    ClockedLines clock(*window.Run, form);
    clock.LineTime = [lineTime](std::int64_t) { return std::chrono::nanoseconds(lineTime); };
    form.SetPumpClock(clock);
    const ResultModel& model = *form.DiagnosisModel();
    QSignalSpy told(&model, &ResultModel::rowsInserted);
    std::vector<Sample> samples;
    Queued sample([&] {
        if (form.IsSearching()) {
            samples.push_back({clock.Now(), model.EntryCount(), model.rowCount()});
        }
        return false;
    });
    window.Search(u"cirrhose"_qs);

    QCOMPARE(model.EntryCount(), lines);
    QCOMPARE(model.rowCount(), lines);
    QVERIFY(samples.size() > 100);
    const std::chrono::milliseconds longest{bound};
    std::chrono::nanoseconds hidden{0};
    for (std::size_t found = 0; found < samples.size(); ++found) {
        std::size_t shown = found;
        while (shown < samples.size() && samples[shown].Shown < samples[found].Found) {
            ++shown;
        }
        // Rows still hidden at the last hand-over have waited at least until then.
        const PumpClock::TimePoint seen =
            shown < samples.size() ? samples[shown].At : samples.back().At;
        hidden = std::max<std::chrono::nanoseconds>(hidden, seen - samples[found].At);
    }
    QVERIFY2(hidden < longest,
             qPrintable(u"rows hidden for %1 ms of search time"_qs.arg(hidden / 1ms)));
    // Told once a frame at most: every telling lays the list out again.
    const auto searchTime = samples.back().At - samples.front().At;
    QVERIFY2(told.count() <= searchTime / 16ms + 2,
             qPrintable(u"told %1 times in %2 ms"_qs.arg(told.count()).arg(searchTime / 1ms)));
}

QTEST_MAIN(ScreenPacingTest)
#include "ScreenPacingTest.moc"

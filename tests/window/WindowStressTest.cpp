// A thousand searches in a row on the real window, with the user busy all through them: STOP
// or Escape at random lines, clicks on entries (whose boxes hold the search), typing in the
// query box, a blank query now and then, and at the end a close during a search. After every
// search the lists, the rows the views know of and both count labels must hold exactly what a
// plain reading of the lines read so far finds. Actions are queued once the run has counted
// the line they were planned for, and each search's lines take search time of their own on a
// fake clock: every action is handled no later than the window's next hand-over to the event
// loop, within 5 ms of search time, and a stop ends the search at the line then in hand.

#include "ClockedLines.h"
#include "PlainRules.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "ScreenPacing.h"
#include "TempDirectory.h"
#include "Text.h"
#include "WindowDriver.h"

#include <QLineEdit>

#include <map>
#include <random>

namespace {

constexpr int Searches = 1000;
constexpr int DataLines = 1500;
// The longest wait for an event: the window's hand-over interval, and a line in hand that
// takes at most the rest.
constexpr std::chrono::milliseconds LongestWait{5};
constexpr std::chrono::nanoseconds LongestLine = LongestWait - ScreenPacing::HandOverInterval;

const std::vector<std::string> Vocabulary = {
    "cirrhose", "foie",     "fracture", "fémur", "col",   "alcoolique", "biopsie",
    "tumeur",   "hépatite", "toxique",  "œdème", "aiguë", "T&N",        "<b>gras</b>",
};

std::string Ansi(const std::string& utf8) {
    return Text::ToAnsi(QString::fromStdString(utf8));
}

std::string GeneratedFile(std::mt19937& random) {
    std::string bytes = "v-stress\r\nCat Code\tLibell\xE9\r\n";
    std::uniform_int_distribution<std::size_t> word(0, Vocabulary.size() - 1);
    for (int line = 0; line < DataLines; ++line) {
        const bool procedure = random() % 4 == 0;
        bytes += procedure ? "A " : "C ";
        bytes += (procedure ? "HMFC" : "K") + std::to_string(line);
        bytes += '\t';
        const int words = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < words; ++i) {
            bytes += Ansi(Vocabulary[word(random)]) + ' ';
        }
        bytes += std::to_string(line) + "\r\n";
    }
    return bytes;
}

// One or two words, whole or their first letters, in either case, with stray spaces.
QString RandomQuery(std::mt19937& random) {
    QStringList words;
    const int count = 1 + static_cast<int>(random() % 2);
    for (int i = 0; i < count; ++i) {
        QString word = QString::fromStdString(Vocabulary[random() % Vocabulary.size()]);
        if (random() % 2 == 0) {
            word.truncate(2 + static_cast<int>(random() % std::max<qsizetype>(1, word.size() - 1)));
        }
        words << (random() % 3 == 0 ? word.toUpper() : word);
    }
    return (random() % 4 == 0 ? u"  "_qs : QString()) +
           words.join(random() % 5 ? u" "_qs : u"  "_qs);
}

struct Found {
    std::vector<std::string> Diagnoses;
    std::vector<std::string> Procedures;
};

Found PlainSearch(const std::vector<PlainRules::PlainLine>& lines, std::int64_t lineCount,
                  const std::string& query) {
    const std::vector<std::string> words = PlainRules::Words(query);
    Found found;
    for (std::size_t index = 2; index < static_cast<std::size_t>(lineCount); ++index) {
        if (PlainRules::Matches(lines[index].Text, words)) {
            const PlainRules::PlainEntry entry = PlainRules::Entry(lines[index].Text);
            (entry.Category == "A" ? found.Procedures : found.Diagnoses).push_back(entry.Label);
        }
    }
    return found;
}

bool Holds(const ResultModel& model, const std::vector<std::string>& labels) {
    if (model.EntryCount() != static_cast<std::int64_t>(labels.size()) ||
        model.rowCount() != static_cast<int>(labels.size())) {
        return false;
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.Label(row) != labels[static_cast<std::size_t>(row)]) {
            return false;
        }
    }
    return true;
}

} // namespace

class WindowStressTest : public QObject {
    Q_OBJECT

private slots:
    void thousandSearchesWithTheUserBusy();
};

void WindowStressTest::thousandSearchesWithTheUserBusy() {
    // A fixed seed, so that a failure comes back; MORVANE_STRESS_SEED tries others.
    const unsigned seed =
        qEnvironmentVariableIsSet("MORVANE_STRESS_SEED")
            ? static_cast<unsigned>(qEnvironmentVariableIntValue("MORVANE_STRESS_SEED"))
            : 20240419u;
    qInfo("seed %u", seed);
    std::mt19937 random(seed);
    TempDirectory directory;
    const std::string bytes = GeneratedFile(random);
    const std::string path = directory.Write("CIM10.TXT", bytes);
    const std::vector<PlainRules::PlainLine> lines = PlainRules::FileLines(bytes);
    const auto total = static_cast<std::int64_t>(lines.size());

    TestWindow window(ReferenceName::AsGiven(path), MeasureBlockCount(path));
    TMainForm& form = *window;
    ClockedLines source(*window.Run, form);
    form.SetPumpClock(source);
    std::vector<SeenBox> seen;
    int stops = 0;
    int clicks = 0;
    int typed = 0;
    int blanks = 0;

    for (int search = 1; search <= Searches; ++search) {
        const bool last = search == Searches;
        std::uniform_int_distribution<std::int64_t> anyLine(1, total + 100);
        source.Plan.clear();
        // Lines of a few microseconds to lines of the longest time: a hand-over comes every
        // few lines or only a few times a search, and the lines between take uneven times.
        const std::int64_t longest =
            std::vector<std::int64_t>{20'000, 200'000, LongestLine.count()}[random() % 3];
        source.LineTime = [&random, longest](std::int64_t) {
            return std::chrono::nanoseconds(
                std::uniform_int_distribution<std::int64_t>(0, longest)(random));
        };
        std::int64_t stopAt = 0;
        if (random() % 5 < 2) {
            stopAt = anyLine(random);
            const bool escape = random() % 2 == 0;
            source.Plan[stopAt] = [&form, escape] {
                if (escape) {
                    QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form,
                                    Qt::Key_Escape);
                } else {
                    QTest::mouseClick(form.BtnSTOP, Qt::LeftButton);
                }
            };
        }
        std::optional<QString> expectedBox;
        bool clicked = false;
        // The click waits for its row to be found; the search goes on meanwhile.
        std::function<void()> click;
        if (!last && random() % 10 < 3) {
            const bool procedures = random() % 3 == 0;
            const int row = static_cast<int>(random() % 5);
            click = [&, procedures, row] {
                ResultListView* list = procedures ? form.ListViewCDAM : form.ListViewCIM;
                const ResultModel& model =
                    *(procedures ? form.ProcedureModel() : form.DiagnosisModel());
                if (!form.IsSearching()) {
                    return;
                }
                // A found row reaches the view at a later hand-over: the user sees it first.
                if (model.rowCount() <= row) {
                    QMetaObject::invokeMethod(&form, click, Qt::QueuedConnection);
                    return;
                }
                const std::int64_t linesBefore = window.Run->LineCount();
                expectedBox = Text::FromAnsi(model.Label(row));
                const QRect cell = list->visualRect(model.index(row, 2));
                clicked = AnswerBoxOpenedBy(form, seen, [&] {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
                });
                // The search waited for the box.
                if (window.Run->LineCount() != linesBefore) {
                    clicked = false;
                }
            };
            source.Plan.emplace(anyLine(random), [&click] { click(); });
        }
        if (random() % 10 < 3) {
            source.Plan.emplace(anyLine(random), [&form, &typed] {
                // An R in the query box is a letter, not the accelerator.
                QTest::keyClicks(form.Edit1->lineEdit(), u" r x2"_qs);
                ++typed;
            });
        }
        if (last) {
            source.Plan.emplace(1 + static_cast<std::int64_t>(random() % total),
                                [&form] { form.close(); });
        }

        const int beeps = window.Beeps->count();
        const QByteArray trace = "search " + QByteArray::number(search);
        if (!last && random() % 50 == 0) {
            // A blank query: the message, and nothing else changes.
            const std::int64_t entries = form.DiagnosisModel()->EntryCount();
            const QString count = form.LblCountCIM->text();
            QVERIFY2(AnswerBoxOpenedBy(form, seen, [&] { window.Search(u"   "_qs); }), trace);
            QCOMPARE(seen.back().Text, u"Il n'y a pas de mot à rechercher !"_qs);
            QCOMPARE(form.DiagnosisModel()->EntryCount(), entries);
            QCOMPARE(form.LblCountCIM->text(), count);
            QCOMPARE(window.Beeps->count(), beeps);
            ++blanks;
            continue;
        }

        const QString query = RandomQuery(random);
        const std::size_t boxes = seen.size();
        window.Search(query);
        // A click still waiting for its row gives up now, while its plan is alive.
        QCoreApplication::processEvents();
        const QByteArray where = trace + " '" + query.toUtf8() + "'";

        const std::int64_t read = window.Run->LineCount();
        for (const auto& [line, handling] : source.Handled) {
            const QByteArray action = where + " action of line " + QByteArray::number(line);
            QVERIFY2(handling.Ran, action);
            // Handled at the next hand-over, or once the search was over, if it came first.
            QVERIFY2(handling.RanAt - handling.QueuedAt <= LongestWait, action);
        }
        if (stopAt > 0 && stopAt <= total) {
            const ClockedLines::Handling& stop = source.Handled.at(stopAt);
            // A STOP handled during the search ended it at the line then in hand: no line after
            // that hand-over was read. One that came too late for the last hand-over found the
            // whole file read.
            const std::int64_t stopLine = stop.RanDuringSearch ? stop.LinesReadWhenRan : total;
            QVERIFY2(stopLine >= stopAt && read == stopLine,
                     where + " stopped at " + QByteArray::number(read) + " for " +
                         QByteArray::number(stopAt));
            ++stops;
        } else {
            QVERIFY2(read == total, where);
        }
        const Found expected = PlainSearch(lines, read, Text::ToAnsi(query));
        QVERIFY2(Holds(*form.DiagnosisModel(), expected.Diagnoses), where);
        QVERIFY2(Holds(*form.ProcedureModel(), expected.Procedures), where);
        QVERIFY2(form.LblCountCIM->text() ==
                     DiagnosisCount(static_cast<qint64>(expected.Diagnoses.size())),
                 where);
        QVERIFY2(form.LblCountCDAM->text() ==
                     ProcedureCount(static_cast<qint64>(expected.Procedures.size())),
                 where);
        QVERIFY2(form.LblVersionName->text() == u"v-stress"_qs, where);
        QVERIFY2(window.Beeps->count() == beeps + 1, where);
        QVERIFY2(IdleProblems(form).isEmpty(), where + ": " + IdleProblems(form).toUtf8());
        if (clicked) {
            QVERIFY2(seen.size() == boxes + 1, where);
            QCOMPARE(seen.back().Title, WindowTitle);
            QCOMPARE(seen.back().Text, *expectedBox);
            QVERIFY2(seen.back().SearchLook(), where);
            ++clicks;
        } else {
            QVERIFY2(seen.size() == boxes, where);
        }
    }

    // The close came during the last search, which still ran its course; then the program ends.
    QVERIFY(form.IsEnding());
    QCOMPARE(window.Ends->count(), 1);
    qInfo("%d searches: %d stopped, %d with a click on an entry, %d with typing, %d blank",
          Searches, stops, clicks, typed, blanks);
    QVERIFY(stops > Searches / 4 && clicks > Searches / 10 && typed > Searches / 10);
}

QTEST_MAIN(WindowStressTest)
#include "WindowStressTest.moc"

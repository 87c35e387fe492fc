// A thousand searches in a row on the real window, with the user busy all through them: STOP
// or Escape at random lines, clicks on entries (whose boxes hold the search), typing in the
// query box, a blank query now and then, and at the end a close during a search. After every
// search the lists, the rows the views know of and both count labels must hold exactly what a
// plain reading of the lines read so far finds. Actions are queued from the line source, so
// that each one arrives inside the PumpEvents of the line it was planned for.

#include "LineReader.h"
#include "PlainRules.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "TempDirectory.h"
#include "Text.h"
#include "WindowDriver.h"

#include <QLineEdit>

#include <map>
#include <random>

namespace {

constexpr int Searches = 1000;
constexpr int DataLines = 1500;

// Reads through a LineReader and queues the action planned for a line once that line is read.
class PlannedLines : public LineSource {
public:
    std::map<std::int64_t, std::function<void()>> Plan;
    QObject* Context = nullptr;

    bool Open(const std::string& name) override {
        Read_ = 0;
        return Reader_.Open(name);
    }
    bool AtEnd() override { return Reader_.AtEnd(); }
    std::string_view ReadLine() override {
        const std::string_view line = Reader_.ReadLine();
        if (const auto planned = Plan.find(++Read_); planned != Plan.end()) {
            QMetaObject::invokeMethod(Context, planned->second, Qt::QueuedConnection);
        }
        return line;
    }
    std::string_view Lookahead() override { return Reader_.Lookahead(); }
    void Close() override { Reader_.Close(); }

private:
    LineReader Reader_;
    std::int64_t Read_ = 0;
};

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

    PlannedLines source;
    TestWindow window(ReferenceName::AsGiven(path), MeasureBlockCount(path), &source);
    TMainForm& form = *window;
    source.Context = &form;
    std::vector<SeenBox> seen;
    int stops = 0;
    int clicks = 0;
    int typed = 0;
    int blanks = 0;

    for (int search = 1; search <= Searches; ++search) {
        const bool last = search == Searches;
        std::uniform_int_distribution<std::int64_t> anyLine(1, total + 100);
        source.Plan.clear();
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
        bool rowNeverShown = false;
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
                if (model.EntryCount() <= row) {
                    QMetaObject::invokeMethod(&form, click, Qt::QueuedConnection);
                    return;
                }
                // A found row reaches the view at its next frame, which the user sees first.
                if (!QTest::qWaitFor([&] { return model.rowCount() > row; })) {
                    rowNeverShown = true;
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

        QVERIFY2(!rowNeverShown, where);
        const std::int64_t read = window.Run->LineCount();
        if (stopAt > 0 && stopAt <= total) {
            // STOP came inside the PumpEvents of its line, which was the last one read.
            QVERIFY2(read == stopAt, where + " stopped at " + QByteArray::number(read));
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

// Memory running out under the real window, at every allocation of a search in turn, through
// the counting operator new (and malloc, where the allocator can be replaced): alone, and as
// memory that stays short for the error's own message and the closing counts. Each time the
// error box says "Mémoire insuffisante.", the window is idle with the counts of what its lists
// hold, and the next search finds everything. A cell whose text finds no memory shows empty.

#include "AllocationFaults.h"
#include "HostileFiles.h"
#include "ResultModel.h"
#include "TempDirectory.h"
#include "WindowDriver.h"

#include <QTest>
#include <QTimer>

namespace {

using AllocationFaults::Failing;
using AllocationFaults::Scope;

const QString OutOfMemory = QStringLiteral("Mémoire insuffisante.");

// The count labels and the rows the views know of agree with the entries the lists hold.
QString CountProblems(const TMainForm& form) {
    QStringList problems;
    const auto check = [&](const char* list, const ResultModel& model, const QLabel& label,
                           const QString& expected) {
        if (label.text() != expected) {
            problems
                << QStringLiteral("%1 count reads '%2' for %3").arg(list, label.text(), expected);
        }
        if (model.rowCount() != model.EntryCount()) {
            problems << QStringLiteral("%1 view has %2 rows of %3")
                            .arg(list)
                            .arg(model.rowCount())
                            .arg(model.EntryCount());
        }
    };
    check("diagnosis", *form.DiagnosisModel(), *form.LblCountCIM,
          DiagnosisCount(form.DiagnosisModel()->EntryCount()));
    check("procedure", *form.ProcedureModel(), *form.LblCountCDAM,
          ProcedureCount(form.ProcedureModel()->EntryCount()));
    return problems.join(u"; ");
}

} // namespace

class WindowMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void failureAtEveryAllocation_data();
    void failureAtEveryAllocation();
    void cellWithoutMemoryShowsEmpty();
};

void WindowMemoryTest::failureAtEveryAllocation_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("countsMayBeBlank");
    // One allocation fails, and the rest of the search has memory again.
    QTest::newRow("one_allocation") << qint64(1) << false;
    // Memory stays short until the box shows: the error's message and the closing counts find
    // none either. The box was made in advance; the labels may then be blank, and never say
    // that a search still runs.
    QTest::newRow("memory_stays_short") << qint64(-1) << true;
}

void WindowMemoryTest::failureAtEveryAllocation() {
    QFETCH(qint64, length);
    QFETCH(bool, countsMayBeBlank);
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", SmallCirrhosisFile());
    TestWindow window(ReferenceName::AsGiven(path), MeasureBlockCount(path));
    TMainForm& form = *window;
    // The box shows once the search has failed: memory is back then, as the test needs it. A
    // timer that repeats, as the test's own code must allocate nothing while armed.
    std::vector<SeenBox> seen;
    QTimer answering;
    answering.setInterval(0);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        if (MessageBox* box = OpenBox()) {
            AllocationFaults::Disarm();
            seen.push_back(AnswerBox(*box, form));
        }
    });
    answering.start();
    // Armed from the press of Find on, so that only the search's handler is counted.
    Failing failing = Failing::None;
    std::size_t at = 0;
    QObject::connect(form.BtnFind, &QPushButton::pressed, [&] {
        AllocationFaults::Arm(failing, at, length < 0 ? SIZE_MAX : static_cast<std::size_t>(length),
                              Scope::ProgramCode);
    });

    // Counted after a first search: the texts made once for the program's life are made then.
    window.Search(u"cirrhose"_qs);
    AllocationFaults::Disarm();
    const std::int64_t diagnoses = form.DiagnosisModel()->EntryCount();
    const std::int64_t procedures = form.ProcedureModel()->EntryCount();
    QCOMPARE(diagnoses, 4);
    QCOMPARE(procedures, 2);
    window.Search(u"cirrhose"_qs);
    const std::int64_t total = AllocationFaults::Disarm();
    QVERIFY(total > 0);
    QCOMPARE(seen.size(), 0u);

    int failures = 0;
    for (std::int64_t n = 1; n <= total; ++n) {
        const QByteArray trace =
            "from allocation " + QByteArray::number(n) + " of " + QByteArray::number(total);
        const int beeps = window.Beeps->count();
        failing = Failing::From;
        at = static_cast<std::size_t>(n);
        window.Search(u"cirrhose"_qs);
        AllocationFaults::Disarm();
        failing = Failing::None;
        if (AllocationFaults::Failed() && window.Beeps->count() == beeps) {
            ++failures;
            QVERIFY2(seen.size() == 1u, trace);
            QCOMPARE(seen.front().Text, OutOfMemory);
            QCOMPARE(seen.front().Kind, MessageBox::Kind::Error);
            QVERIFY2(!seen.front().SearchLook(), trace);
        } else {
            // Nothing failed, or only what a search may do without: it ended as usual.
            QVERIFY2(seen.empty(), trace);
        }
        seen.clear();
        QVERIFY2(IdleProblems(form).isEmpty(), trace + ": " + IdleProblems(form).toUtf8());
        const bool blank =
            form.LblCountCIM->text().isEmpty() && form.LblCountCDAM->text().isEmpty();
        if (!(countsMayBeBlank && blank)) {
            QVERIFY2(CountProblems(form).isEmpty(), trace + ": " + CountProblems(form).toUtf8());
        }

        window.Search(u"cirrhose"_qs);
        QVERIFY2(seen.empty(), trace);
        QVERIFY2(form.DiagnosisModel()->EntryCount() == diagnoses, trace);
        QVERIFY2(form.ProcedureModel()->EntryCount() == procedures, trace);
        QVERIFY2(CountProblems(form).isEmpty(), trace + ": " + CountProblems(form).toUtf8());
        QVERIFY2(IdleProblems(form).isEmpty(), trace);
    }
    QVERIFY(failures > 0);
}

// A cell is asked for its text while the view paints, where no exception may go: without
// memory for the text it shows nothing, and with memory back the text again.
void WindowMemoryTest::cellWithoutMemoryShowsEmpty() {
    if (!AllocationFaults::CountsMalloc()) {
        QSKIP("QString's memory comes from malloc, which cannot be failed here");
    }
    ResultModel model(u"Libellé"_qs);
    model.Append(CodeEntry{"C", "K703", "Cirrhose alcoolique"});
    model.AnnounceAppended();
    for (int column = 0; column < model.columnCount(); ++column) {
        const QModelIndex cell = model.index(0, column);
        const QVariant shown = cell.data();
        QVERIFY(!shown.toString().isEmpty());
        AllocationFaults::Arm(Failing::From, 1);
        QVariant without;
        try {
            without = model.data(cell);
        } catch (const std::bad_alloc&) {
            AllocationFaults::Disarm();
            QFAIL("bad_alloc left data()");
        }
        AllocationFaults::Disarm();
        QVERIFY(AllocationFaults::Failed());
        QVERIFY(!without.isValid());
        QCOMPARE(cell.data(), shown);
    }
}

QTEST_MAIN(WindowMemoryTest)
#include "WindowMemoryTest.moc"

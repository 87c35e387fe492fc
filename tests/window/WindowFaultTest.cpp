// Faults injected under the real window through the reader's seam: a read that fails at each
// read of a file in turn, memory running out, reads of one byte, and the file truncated,
// grown, removed or replaced while a search reads it. Whatever happens, the window ends idle,
// with the file closed, its lists and counts showing what was read, and ready for a new search.

#include "HostileFiles.h"
#include "IoError.h"
#include "LineReader.h"
#include "PlainRules.h"
#include "ReferenceFixture.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "ScriptedSource.h"
#include "TempDirectory.h"
#include "Text.h"
#include "WindowDriver.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

namespace {

enum class Fault { ReadFault, AccessRefused, MemoryExhausted, OwnMark };

[[noreturn]] void Throw(Fault fault) {
    switch (fault) {
    case Fault::ReadFault:
        throw IoError(30);
    case Fault::AccessRefused:
        throw IoError(5);
    case Fault::MemoryExhausted:
        throw std::bad_alloc();
    case Fault::OwnMark:
        throw std::runtime_error("Lecture interrompue !");
    }
    throw std::logic_error("unknown fault");
}

// A reader whose reads can fail at a chosen one, or hand out one byte at a time; its source
// says whether the search left it open.
struct FaultyReader {
    explicit FaultyReader(std::size_t bufferSize) : Reader(Bytes, bufferSize) {}
    void Throwing(Fault kind) {
        Bytes.Fail = [kind] { Throw(kind); };
    }
    ScriptedSource Bytes;
    LineReader Reader;
};

// What a search of the plain rules finds among the lines given.
struct Expected {
    std::vector<std::string> Diagnoses; // labels, in file order
    std::vector<std::string> Procedures;
};

Expected PlainSearch(const std::vector<PlainRules::PlainLine>& lines, std::size_t lineCount,
                     std::string_view query) {
    const std::vector<std::string> words = PlainRules::Words(query);
    Expected found;
    for (std::size_t index = 2; index < lineCount; ++index) {
        if (PlainRules::Matches(lines[index].Text, words)) {
            const PlainRules::PlainEntry entry = PlainRules::Entry(lines[index].Text);
            (entry.Category == "A" ? found.Procedures : found.Diagnoses).push_back(entry.Label);
        }
    }
    return found;
}

std::vector<std::string> Labels(const ResultModel& model) {
    std::vector<std::string> labels;
    for (int row = 0; row < model.EntryCount(); ++row) {
        labels.emplace_back(model.Label(row));
    }
    return labels;
}

// The lists, both count labels and the rows the views know of all show what was expected.
QString ShownProblems(const TMainForm& form, const Expected& expected) {
    QStringList problems;
    const auto check = [&](const char* list, const ResultModel& model, const QLabel& count,
                           const QString& countText, const std::vector<std::string>& labels) {
        if (Labels(model) != labels) {
            problems << QStringLiteral("%1 entries differ (%2 for %3)")
                            .arg(list)
                            .arg(model.EntryCount())
                            .arg(labels.size());
        }
        if (model.rowCount() != static_cast<int>(labels.size())) {
            problems << QStringLiteral("%1 view has %2 rows").arg(list).arg(model.rowCount());
        }
        if (count.text() != countText) {
            problems << QStringLiteral("%1 count reads '%2'").arg(list, count.text());
        }
    };
    check("diagnosis", *form.DiagnosisModel(), *form.LblCountCIM,
          DiagnosisCount(static_cast<qint64>(expected.Diagnoses.size())), expected.Diagnoses);
    check("procedure", *form.ProcedureModel(), *form.LblCountCDAM,
          ProcedureCount(static_cast<qint64>(expected.Procedures.size())), expected.Procedures);
    return problems.join(u"; ");
}

constexpr std::size_t SmallBuffer = 16;

} // namespace

class WindowFaultTest : public QObject {
    Q_OBJECT

private slots:
    void faultAtEveryRead_data();
    void faultAtEveryRead();
    void oneByteAtATime();
    void fileChangedDuringSearch_data();
    void fileChangedDuringSearch();
};

void WindowFaultTest::faultAtEveryRead_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    // The error box adds a full stop to a message that ends in a letter or a digit.
    QTest::newRow("read_fault") << int(Fault::ReadFault) << u"Erreur E/S 30."_qs;
    QTest::newRow("access_refused") << int(Fault::AccessRefused) << u"Accès au fichier refusé."_qs;
    QTest::newRow("memory_exhausted") << int(Fault::MemoryExhausted) << u"Mémoire insuffisante."_qs;
    // and none to one that ends in a mark of a lower code.
    QTest::newRow("message_with_its_own_mark")
        << int(Fault::OwnMark) << u"Lecture interrompue !"_qs;
}

// Read n of the file fails, for every n in turn, on the same window: each time the error box
// shows the message, the file is closed, the window is idle with the lists and counts of the
// lines read before the fault, no beep sounds, and the next search reads the whole file.
void WindowFaultTest::faultAtEveryRead() {
    QFETCH(int, fault);
    QFETCH(QString, message);
    TempDirectory directory;
    const std::string bytes = SmallCirrhosisFile();
    const std::string path = directory.Write("CIM10.TXT", bytes);
    const std::vector<PlainRules::PlainLine> lines = PlainRules::FileLines(bytes);
    FaultyReader reader(SmallBuffer);
    reader.Throwing(Fault(fault));
    TestWindow window(ReferenceName::AsGiven(path), MeasureBlockCount(path), &reader.Reader);
    TMainForm& form = *window;
    BoxAnswerer answerer(form);

    const Expected whole = PlainSearch(lines, lines.size(), "cirrhose");
    window.Search(u"cirrhose"_qs);
    const int reads = reader.Bytes.Reads;
    // Every read fills the buffer but the last two: the rest of the file, then its end.
    QCOMPARE(reads, static_cast<int>((bytes.size() + SmallBuffer - 1) / SmallBuffer) + 1);
    QCOMPARE(ShownProblems(form, whole), QString());
    QCOMPARE(whole.Diagnoses.size(), 4u);
    QCOMPARE(whole.Procedures.size(), 2u);

    for (int failing = 1; failing <= reads; ++failing) {
        const QByteArray trace = "failing read " + QByteArray::number(failing);
        reader.Bytes.FailingRead = failing;
        const int beeps = window.Beeps->count();
        window.Search(u"cirrhose"_qs);

        QVERIFY2(answerer.Seen.size() == 1u, trace);
        const SeenBox box = answerer.Seen.front();
        answerer.Seen.clear();
        QCOMPARE(box.Kind, MessageBox::Kind::Error);
        QVERIFY(box.HasStopIcon);
        QCOMPARE(box.Title, WindowTitle);
        QCOMPARE(box.Text, message);
        // The window is already idle when the box shows.
        QVERIFY2(!box.SearchLook(), trace);
        QVERIFY2(!reader.Bytes.IsOpen, trace);
        QVERIFY2(DescriptorsOn(path) == 0, trace);
        QVERIFY2(IdleProblems(form).isEmpty(), trace + ": " + IdleProblems(form).toUtf8());
        QVERIFY2(window.Beeps->count() == beeps, trace);

        // Read n - 1 was the last to succeed: every line whose end it reached was searched.
        const std::size_t readBytes = static_cast<std::size_t>(failing - 1) * SmallBuffer;
        std::size_t linesRead = 0;
        while (linesRead < lines.size() &&
               lines[linesRead].Start + lines[linesRead].Text.size() < readBytes) {
            ++linesRead;
        }
        QVERIFY2(window.Run->LineCount() == static_cast<std::int64_t>(linesRead), trace);
        const QString shown = ShownProblems(form, PlainSearch(lines, linesRead, "cirrhose"));
        QVERIFY2(shown.isEmpty(), trace + ": " + shown.toUtf8());

        reader.Bytes.FailingRead = 0;
        window.Search(u"cirrhose"_qs);
        QVERIFY2(answerer.Seen.empty(), trace);
        QVERIFY2(ShownProblems(form, whole).isEmpty(), trace);
        QVERIFY2(window.Beeps->count() == beeps + 1, trace);
        QVERIFY2(DescriptorsOn(path) == 0, trace);
    }
}

// Reads of a single byte split every line end and every line across reads; the window shows
// exactly what a whole read shows.
void WindowFaultTest::oneByteAtATime() {
    TempDirectory directory;
    const std::string bytes = ReferenceFixture()
                                  .Version(" v2024 bis ")
                                  .Diagnosis("K703", "Cirrhose alcoolique")
                                  .Procedure("HMFC004", "Cholécystectomie pour cirrhose")
                                  .Line("C K74\tcirrhose\navec un LF")
                                  .Bytes() +
                              "C K75\tcirrhose sans fin de ligne\x1A"
                              "C K76\tcirrhose après Ctrl-Z\r\n";
    const std::string path = directory.Write("CIM10.TXT", bytes);
    const std::vector<PlainRules::PlainLine> lines = PlainRules::FileLines(bytes);
    const Expected expected = PlainSearch(lines, lines.size(), "cirrhose");
    QCOMPARE(expected.Diagnoses.size(), 3u);

    FaultyReader reader(LineReader::DefaultBufferSize);
    TestWindow window(ReferenceName::AsGiven(path), MeasureBlockCount(path), &reader.Reader);
    window.Search(u"cirrhose"_qs);
    // One read takes the whole file, and its Ctrl-Z says that the file ends there.
    QCOMPARE(reader.Bytes.Reads, 1);
    QCOMPARE(ShownProblems(*window, expected), QString());

    reader.Bytes.ReadSizes = {1};
    window.Search(u"cirrhose"_qs);
    // Every byte up to the Ctrl-Z came by itself, and nothing after it was read.
    QCOMPARE(reader.Bytes.Reads, static_cast<int>(bytes.find('\x1A')) + 1);
    QCOMPARE(ShownProblems(*window, expected), QString());
    QCOMPARE(window.Run->LineCount(), static_cast<std::int64_t>(lines.size()));
    QCOMPARE(window->LblVersionName->text(), u"v2024 bis"_qs);
    QCOMPARE(window.Beeps->count(), 2);
    QCOMPARE(IdleProblems(*window), QString());
}

namespace {

using NumberedFile::DataLineEnd;
using NumberedFile::DataLines;

enum class Change { TruncatedAtLineEnd, TruncatedInsideLine, Grown, Removed, Replaced };

void Apply(Change change, const TempDirectory& directory) {
    const std::string path = directory.File("CIM10.TXT");
    switch (change) {
    case Change::TruncatedAtLineEnd:
        QCOMPARE(::truncate(path.c_str(), DataLineEnd(40)), 0);
        break;
    case Change::TruncatedInsideLine:
        QCOMPARE(::truncate(path.c_str(), DataLineEnd(40) + 17), 0);
        break;
    case Change::Grown: {
        std::string more;
        for (int i = 0; i < 5; ++i) {
            more += "A ZZ01\tcirrhose ajout\r\n";
        }
        std::FILE* file = std::fopen(path.c_str(), "ab");
        QVERIFY(file != nullptr);
        QCOMPARE(std::fwrite(more.data(), 1, more.size(), file), more.size());
        std::fclose(file);
        break;
    }
    case Change::Removed:
        std::filesystem::remove(path);
        break;
    case Change::Replaced:
        ReplaceWith(directory, "v2\r\nh\r\nC X\tautre cirrhose\r\n");
        break;
    }
}

} // namespace

void WindowFaultTest::fileChangedDuringSearch_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("diagnoses");
    QTest::addColumn<int>("procedures");
    QTest::addColumn<QString>("lastLabel");
    QTest::addColumn<QString>("nextMessage");
    QTest::addColumn<int>("nextDiagnoses");
    QTest::addColumn<QString>("nextVersion");
    // A shorter file ends the search at its new end, as a normal end.
    QTest::newRow("truncated_at_a_line_end") << int(Change::TruncatedAtLineEnd) << 42 << 40 << 0
                                             << u"cirrhose 040"_qs << QString() << 40 << u"v1"_qs;
    QTest::newRow("truncated_inside_a_line") << int(Change::TruncatedInsideLine) << 43 << 41 << 0
                                             << u"cirrhose 0"_qs << QString() << 41 << u"v1"_qs;
    // Lines added at the end are read too.
    QTest::newRow("grown") << int(Change::Grown) << DataLines + 7 << DataLines << 5
                           << u"cirrhose 000"_qs << QString() << DataLines << u"v1"_qs;
    // A removed or replaced file is still read whole through the open descriptor.
    QTest::newRow("removed") << int(Change::Removed) << DataLines + 2 << DataLines << 0
                             << u"cirrhose 000"_qs << u"Fichier référence introuvable."_qs << 0
                             << u"v1"_qs;
    QTest::newRow("replaced") << int(Change::Replaced) << DataLines + 2 << DataLines << 0
                              << u"cirrhose 000"_qs << QString() << 1 << u"v2"_qs;
}

void WindowFaultTest::fileChangedDuringSearch() {
    QFETCH(int, change);
    QFETCH(int, lines);
    QFETCH(int, diagnoses);
    QFETCH(int, procedures);
    QFETCH(QString, lastLabel);
    QFETCH(QString, nextMessage);
    QFETCH(int, nextDiagnoses);
    QFETCH(QString, nextVersion);
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", NumberedFile::Bytes());
    // A small buffer, so that the change lands on bytes the reader has not taken yet.
    LineReader reader(64);
    TestWindow window(ReferenceName::AsGiven(path), MeasureBlockCount(path), &reader);
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    Queued changeAtLine10([&] {
        if (!form.IsSearching() || window.Run->LineCount() < 10) {
            return false;
        }
        Apply(Change(change), directory);
        return true;
    });
    window.Search(u"cirrhose"_qs);

    QVERIFY(changeAtLine10.Done());
    QCOMPARE(answerer.Seen.size(), 0u);
    QCOMPARE(window.Run->LineCount(), lines);
    QCOMPARE(form.DiagnosisModel()->EntryCount(), diagnoses);
    QCOMPARE(form.ListViewCIM->model()->rowCount(), diagnoses);
    QCOMPARE(form.ProcedureModel()->EntryCount(), procedures);
    QCOMPARE(form.ListViewCDAM->model()->rowCount(), procedures);
    QCOMPARE(Text::FromAnsi(form.DiagnosisModel()->Label(diagnoses - 1)), lastLabel);
    QCOMPARE(form.LblCountCIM->text(), DiagnosisCount(diagnoses));
    QCOMPARE(form.LblCountCDAM->text(), ProcedureCount(procedures));
    QCOMPARE(form.LblVersionName->text(), u"v1"_qs);
    QCOMPARE(window.Beeps->count(), 1);
    QCOMPARE(IdleProblems(form), QString());
    QCOMPARE(DescriptorsOn(path), 0);

    // The next search reads the file as it now is.
    window.Search(u"cirrhose"_qs);
    QCOMPARE(answerer.Seen.size(), nextMessage.isEmpty() ? 0u : 1u);
    if (!nextMessage.isEmpty()) {
        QCOMPARE(answerer.Seen[0].Title, WindowTitle);
        QCOMPARE(answerer.Seen[0].Text, nextMessage);
    }
    QCOMPARE(form.DiagnosisModel()->EntryCount(), nextDiagnoses);
    QCOMPARE(form.LblCountCIM->text(), DiagnosisCount(nextDiagnoses));
    QCOMPARE(form.LblVersionName->text(), nextVersion);
    QCOMPARE(window.Beeps->count(), 2);
    QCOMPARE(IdleProblems(form), QString());
}

QTEST_MAIN(WindowFaultTest)
#include "WindowFaultTest.moc"

// Reference files named CIM10.TXT in the current directory that are not what they should be,
// searched through the real window: none may hang it or crash it, and what it shows is what
// the plain line rules make of the bytes, as plain one-line text of at most 4,096 characters.

#include "HostileFiles.h"
#include "OpenWindow.h"
#include "PlainRules.h"
#include "ReferenceFixture.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "TempDirectory.h"
#include "Text.h"
#include "WindowDriver.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>

namespace {

// The window's thread cannot wait on itself: should a search hang in open() on a FIFO, this
// opens the FIFO for writing from another thread, which lets the search go on and the test
// fail instead of hanging.
class FifoRelease {
public:
    explicit FifoRelease(std::string path)
        : Watch_([this, path = std::move(path)] {
              std::unique_lock lock(Mutex_);
              if (!Finished_.wait_for(lock, std::chrono::seconds(30), [this] { return Done_; })) {
                  Released = true;
                  const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                  if (writer >= 0) {
                      ::close(writer);
                  }
              }
          }) {}
    ~FifoRelease() {
        {
            std::lock_guard lock(Mutex_);
            Done_ = true;
        }
        Finished_.notify_one();
        Watch_.join();
    }

    std::atomic<bool> Released = false;

private:
    std::mutex Mutex_;
    std::condition_variable Finished_;
    bool Done_ = false;
    std::thread Watch_;
};

// Noise compresses badly, so the picture's bytes are as varied as a real photograph's.
std::string ImageBytes() {
    QImage image(128, 128, QImage::Format_RGB32);
    QRandomGenerator noise(4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, noise.generate());
        }
    }
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return png.data().toStdString();
}

// Every byte value but Ctrl-Z, which would end the file at once as it does in most programs
// and pictures: the code page's whole range reaches the cells.
std::string NoiseWithoutCtrlZ() {
    QRandomGenerator noise(7);
    std::string bytes(256 * 1024, '\0');
    for (char& byte : bytes) {
        do {
            byte = static_cast<char>(noise.bounded(256));
        } while (byte == '\x1A');
    }
    return bytes;
}

// A one-line place shows the bytes cut at 4,096, each control character as a space, and every
// other character of ASCII or of Latin-1's upper half as itself; the bytes 0x80 to 0x9F are
// the code page's own, checked elsewhere.
QString OneLineProblem(const QString& shown, std::string_view bytes) {
    const qsizetype size = std::min<qsizetype>(static_cast<qsizetype>(bytes.size()), 4096);
    if (shown.size() != size) {
        return QStringLiteral("%1 characters shown for %2").arg(shown.size()).arg(size);
    }
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        const char16_t c = shown[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            return QStringLiteral("control character %1 at %2").arg(int(c)).arg(i);
        }
        const bool space = byte < 0x20 || byte == 0x7F;
        if ((space && c != u' ') || (!space && (byte < 0x80 || byte >= 0xA0) && c != byte)) {
            return QStringLiteral("byte %1 shown as %2 at %3").arg(byte).arg(int(c)).arg(i);
        }
    }
    return {};
}

const std::string TenMegabytes(10 * 1024 * 1024, 'x');

} // namespace

class WindowHostileFileTest : public QObject {
    Q_OBJECT

private slots:
    void unopenableActsAsMissing_data();
    void unopenableActsAsMissing();
    void oddContentShownAsItIs_data();
    void oddContentShownAsItIs();
    void labelOfTenMegabytes();
};

void WindowHostileFileTest::unopenableActsAsMissing_data() {
    QTest::addColumn<int>("kind");
    for (const UnopenableKind& row : UnopenableKinds) {
        QTest::newRow(row.Name) << int(row.Kind);
    }
}

// What is not a regular file is a missing file, at once: no block count, the message while the
// window looks busy, then both lists empty, both counts at 0, the beep and the idle window.
void WindowHostileFileTest::unopenableActsAsMissing() {
    QFETCH(int, kind);
    TempDirectory directory;
    QVERIFY(MakeUnopenable(Unopenable(kind), directory));
    CurrentDirectory inside(directory.Path());
    QCOMPARE(MeasureBlockCount(ReferenceName::DefaultName), 0);
    TestWindow window(ReferenceName::Default(), 0);
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    {
        FifoRelease release(directory.File("CIM10.TXT"));
        window.Search(u"cirrhose"_qs);
        QVERIFY2(!release.Released, "the search hung in open()");
    }
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Title, WindowTitle);
    QCOMPARE(answerer.Seen[0].Text, u"Fichier référence introuvable."_qs);
    QCOMPARE(answerer.Seen[0].Kind, MessageBox::Kind::Message);
    QVERIFY(answerer.Seen[0].SearchLook());
    QCOMPARE(form.ListViewCIM->model()->rowCount(), 0);
    QCOMPARE(form.ListViewCDAM->model()->rowCount(), 0);
    QCOMPARE(form.LblCountCIM->text(), DiagnosisCount(0));
    QCOMPARE(form.LblCountCDAM->text(), ProcedureCount(0));
    QCOMPARE(form.LblVersionName->text(), u"Version table de codes: v000"_qs);
    QCOMPARE(window.Beeps->count(), 1);
    QCOMPARE(window.Run->LineCount(), 0);
    QCOMPARE(IdleProblems(form), QString());
}

void WindowHostileFileTest::oddContentShownAsItIs_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("lines"); // as read; -1 where only the plain rules can tell
    QTest::newRow("program") << QByteArray::fromStdString(ProgramBytes(256 * 1024)) << u"a"_qs
                             << -1;
    QTest::newRow("png_image") << QByteArray::fromStdString(ImageBytes()) << u"a"_qs << -1;
    QTest::newRow("noise_without_ctrl_z")
        << QByteArray::fromStdString(NoiseWithoutCtrlZ()) << u"a"_qs << -1;
    QTest::newRow("nul_bytes_only") << QByteArray(1024 * 1024, '\0') << u"a"_qs << 1;
    QTest::newRow("nul_bytes_inside_lines")
        << QByteArray::fromStdString("v\r\nh\r\n" +
                                     Repeated(std::string("C K\0\t\0a\0\r\n", 10), 10 * 5000))
        << u"a"_qs << 5002;
    // LF alone ends no line: megabytes of LF-ended lines are the version line, never searched.
    QTest::newRow("no_line_end_at_all")
        << QByteArray::fromStdString(Repeated("C K70\tcirrhose ", 4 * 1024 * 1024))
        << u"cirrhose"_qs << 1;
    QTest::newRow("zero_bytes") << QByteArray() << u"a"_qs << 0;
}

void WindowHostileFileTest::oddContentShownAsItIs() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, query);
    QFETCH(int, lines);
    TempDirectory directory;
    directory.Write("CIM10.TXT", bytes.toStdString());
    CurrentDirectory inside(directory.Path());
    const std::vector<PlainRules::PlainLine> plain = PlainRules::FileLines(bytes.toStdString());
    const std::vector<std::string> words = PlainRules::Words(query.toStdString());
    std::vector<std::string> diagnoses;
    std::vector<std::string> procedures;
    for (std::size_t index = 2; index < plain.size(); ++index) {
        if (PlainRules::Matches(plain[index].Text, words)) {
            const PlainRules::PlainEntry entry = PlainRules::Entry(plain[index].Text);
            (entry.Category == "A" ? procedures : diagnoses).push_back(entry.Label);
        }
    }

    TestWindow window = WindowOnDefaultName();
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    window.Search(query);

    QCOMPARE(answerer.Seen.size(), 0u);
    QCOMPARE(window.Beeps->count(), 1);
    QCOMPARE(IdleProblems(form), QString());
    QCOMPARE(window.Run->LineCount(), static_cast<std::int64_t>(plain.size()));
    if (lines >= 0) {
        QCOMPARE(window.Run->LineCount(), lines);
    }
    QCOMPARE(form.LblCountCIM->text(), DiagnosisCount(static_cast<qint64>(diagnoses.size())));
    QCOMPARE(form.LblCountCDAM->text(), ProcedureCount(static_cast<qint64>(procedures.size())));
    for (const auto& [model, labels] :
         {std::pair{form.DiagnosisModel(), &diagnoses}, {form.ProcedureModel(), &procedures}}) {
        QCOMPARE(model->EntryCount(), static_cast<qint64>(labels->size()));
        QCOMPARE(model->rowCount(), static_cast<int>(labels->size()));
        for (int row = 0; row < model->rowCount(); ++row) {
            QVERIFY(model->Label(row) == (*labels)[static_cast<std::size_t>(row)]);
            QCOMPARE(OneLineProblem(model->index(row, 2).data().toString(), model->Label(row)),
                     QString());
        }
    }

    // The version label holds one line, cut at its edge: a file without a line end shows as
    // much of it as fits, never wrapped or grown.
    if (plain.empty()) {
        QCOMPARE(form.LblVersionName->text(), u"Version table de codes: v000"_qs);
    } else {
        QCOMPARE(OneLineProblem(form.LblVersionName->text(), PlainRules::Trimmed(plain[0].Text)),
                 QString());
    }
    QCOMPARE(form.LblVersionName->size(), QSize(425, 13));
    QVERIFY(!form.LblVersionName->wordWrap());
}

// A label of ten megabytes is kept whole in its entry; the cell and the message box show its
// first 4,096 characters.
void WindowHostileFileTest::labelOfTenMegabytes() {
    TempDirectory directory;
    const std::string label = "cirrhose " + TenMegabytes;
    directory.Write(
        "CIM10.TXT",
        ReferenceFixture().Diagnosis("K70", label).Procedure("HMFC004", "cirrhose courte").Bytes());
    CurrentDirectory inside(directory.Path());
    TestWindow window = WindowOnDefaultName();
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    window.Search(u"cirrhose"_qs);

    QCOMPARE(form.DiagnosisModel()->EntryCount(), 1);
    QVERIFY(form.DiagnosisModel()->Label(0) == label);
    const QString first4096 = QString::fromStdString(label.substr(0, 4096));
    QCOMPARE(form.ListViewCIM->model()->index(0, 2).data().toString(), first4096);
    QCOMPARE(form.LblCountCIM->text(), DiagnosisCount(1));
    QCOMPARE(form.LblCountCDAM->text(), ProcedureCount(1));

    const QRect row = form.ListViewCIM->visualRect(form.ListViewCIM->model()->index(0, 2));
    QTest::mouseClick(form.ListViewCIM->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Title, WindowTitle);
    QCOMPARE(answerer.Seen[0].Text, first4096);
    // The entry is unchanged by being shown.
    QVERIFY(form.DiagnosisModel()->Label(0) == label);
}

QTEST_MAIN(WindowHostileFileTest)
#include "WindowHostileFileTest.moc"

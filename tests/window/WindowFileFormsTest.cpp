// The window on the bundled sample in the forms coders receive today (LF line ends, UTF-8 with
// and without the mark) shows exactly what it shows on the Windows-1252 file with CR LF ends.

#include "Ansi.h"
#include "Main.h"
#include "OpenWindow.h"
#include "ResultModel.h"

#include <QtTest>

#include <fstream>
#include <iterator>

namespace {

// The file is read in binary mode, so its CR LF pairs and code-page bytes reach the reference
// window exactly as stored.
std::string SampleBytes() {
    std::ifstream file(MORVANE_SAMPLE_FILE, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Only a CR directly followed by LF is dropped, and a lone CR stays: "a\r\nb\r" becomes "a\nb\r".
std::string WithLineFeedsOnly(const std::string& bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (!(bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')) {
            out += bytes[at];
        }
    }
    return out;
}

// Everything a search leaves on screen: the version, both counts, and every row's cells.
QStringList Shown(const TMainForm& form) {
    QStringList shown{form.LblVersionName->text(), form.LblCountCIM->text(),
                      form.LblCountCDAM->text()};
    // Diagnosis rows come before procedure rows, so rows in a different list or order compare
    // unequal.
    for (const ResultModel* model : {form.DiagnosisModel(), form.ProcedureModel()}) {
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                cells << model->data(model->index(row, column)).toString();
            }
            // Each row becomes one string with its cells joined by '|', so a cell that differs
            // makes its whole row differ.
            shown << cells.join(u'|');
        }
    }
    return shown;
}

} // namespace

class WindowFileFormsTest : public QObject {
    Q_OBJECT

private slots:
    void sameEntriesFromEveryForm_data();
    void sameEntriesFromEveryForm();
};

void WindowFileFormsTest::sameEntriesFromEveryForm_data() {
    // The stored sample is the Windows-1252 file with CR LF ends, and every data row is derived
    // from it.
    const std::string original = SampleBytes();
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lf_line_ends") << QByteArray::fromStdString(WithLineFeedsOnly(original));
    // These three bytes are the UTF-8 byte order mark, put before the converted text.
    QTest::newRow("utf8_with_mark")
        << QByteArray::fromStdString("\xEF\xBB\xBF" + Ansi::ToUtf8(original));
    QTest::newRow("utf8_without_mark") << QByteArray::fromStdString(Ansi::ToUtf8(original));
    // Converted first, then stripped of CRs: LF line ends in UTF-8.
    QTest::newRow("utf8_with_lf_line_ends")
        << QByteArray::fromStdString(WithLineFeedsOnly(Ansi::ToUtf8(original)));
}

void WindowFileFormsTest::sameEntriesFromEveryForm() {
    QFETCH(QByteArray, bytes);
    // The reference window is opened on the unconverted bytes for every data row.
    OpenWindow reference(SampleBytes());
    OpenWindow form(bytes.toStdString());
    // The queries with é and œ hit characters whose bytes differ between the code page and UTF-8.
    for (const QString& query : {u"cirrhose alcool"_qs, u"e"_qs, QString::fromUtf8("élasto"),
                                QString::fromUtf8("œ"), u"introuvable"_qs}) {
        reference.Search(query);
        form.Search(query);
        QCOMPARE(Shown(*form), Shown(*reference));
        // Without this lower bound, two windows that read nothing would pass the comparison with
        // equal empty results.
        QVERIFY(reference.Run->LineCount() > 400);
        // A form that split or merged lines differently fails here even when the shown rows agree.
        QCOMPARE(form.Run->LineCount(), reference.Run->LineCount());
    }
}

QTEST_MAIN(WindowFileFormsTest)
#include "WindowFileFormsTest.moc"

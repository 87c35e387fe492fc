// The window writes nothing: after searches, stops, clicks, boxes, an in-place edit and a close
// during a search, the reference file in the working directory is the same byte for byte, with
// the same times, and no other file has appeared there.

#include "OpenWindow.h"
#include "ReferenceFixture.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "SearchStop.h"
#include "TempDirectory.h"
#include "WindowDriver.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace {

// Holds everything a write could change: the names under the directory, the reference file's bytes
// and its stat record.
struct Snapshot {
    std::set<std::string> Names; // everything under the directory
    std::string Bytes;           // of the reference file
    struct stat Status {};

    static Snapshot Of(const TempDirectory& directory) {
        Snapshot snapshot;
        // The walk is recursive, so a file the window created in a subdirectory also shows as a
        // new name.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory.Path())) {
            snapshot.Names.insert(entry.path().lexically_relative(directory.Path()).string());
        }
        const std::string path = directory.File("CIM10.TXT");
        std::ifstream file(path, std::ios::binary);
        snapshot.Bytes.assign(std::istreambuf_iterator<char>(file), {});
        ::stat(path.c_str(), &snapshot.Status);
        return snapshot;
    }
};

// timespec has no comparison of its own, and the st_mtim and st_ctim checks need one.
bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Every i divisible by 3 gives a procedure (0, 3, …, 1998: 667 of them) and the rest give
// diagnoses (1333). Every label holds "Cirrhose", but only diagnoses hold "foie".
std::string ReferenceBytes() {
    ReferenceFixture file;
    for (int i = 0; i < 2000; ++i) {
        const std::string number = std::to_string(i);
        if (i % 3 == 0) {
            file.Procedure("HMFC" + number, "Cirrhose : acte " + number);
        } else {
            file.Diagnosis("K" + number, "Cirrhose du foie & co " + number);
        }
    }
    return file.Bytes();
}

// Clicks the centre of the row's column-2 cell, which opens the box holding that row's label.
void ClickRow(ResultListView* list, int row) {
    const QRect cell = list->visualRect(list->model()->index(row, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class WindowNothingWrittenTest : public QObject {
    Q_OBJECT

private slots:
    void referenceFileAndDirectoryUntouched();
};

void WindowNothingWrittenTest::referenceFileAndDirectoryUntouched() {
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", ReferenceBytes());
    // Times well in the past, so that any write would show in them.
    const timespec past[2] = {{979862400, 0}, {979862400, 123456789}};
    // The first time is the access time and the second the modification time; the nonzero
    // nanoseconds show whether sub-second precision survives.
    QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    const Snapshot before = Snapshot::Of(directory);
    // The directory must start with only the reference file, so any extra name afterwards is
    // something the window wrote.
    QCOMPARE(before.Names, std::set<std::string>{"CIM10.TXT"});

    {
        // The window is destroyed at the end of this block, so the second snapshot sees the
        // directory after the close.
        CurrentDirectory inside(directory.Path());
        TestWindow window = WindowOnDefaultName();
        TMainForm& form = *window;
        BoxAnswerer answerer(form);

        window.Search(u"cirrhose"_qs);
        QCOMPARE(form.DiagnosisModel()->EntryCount(), 1333);
        QCOMPARE(form.ProcedureModel()->EntryCount(), 667);

        // Each way of stopping is tried once, after at least 500 lines have been read. Ending
        // below 2002 lines shows the search stopped before the file's end.
        for (const StopBy how : {StopBy::StopButton, StopBy::EscapeKey}) {
            Queued stop([&] {
                if (!form.IsSearching() || window.Run->LineCount() < 500) {
                    return false;
                }
                StopSearch(form, how);
                return true;
            });
            window.Search(u"foie"_qs);
            QVERIFY(stop.Done());
            QVERIFY(window.Run->LineCount() < 2002);
        }

        Queued clickWhileSearching([&] {
            if (!form.IsSearching() || form.DiagnosisModel()->EntryCount() == 0) {
                return false;
            }
            // A found row reaches the view at its next frame, which the user sees first; the
            // search waits meanwhile.
            if (!QTest::qWaitFor([&] { return form.ListViewCIM->model()->rowCount() > 0; })) {
                return false;
            }
            ClickRow(form.ListViewCIM, 0);
            return true;
        });
        window.Search(u"cirrhose"_qs);
        QVERIFY(clickWhileSearching.Done());
        // Procedure row 1 is the entry with i = 3, because row 0 is i = 0; this gives "Cirrhose :
        // acte 3".
        ClickRow(form.ListViewCDAM, 1);
        window.Search(u"   "_qs);
        // Three boxes: one for each click and one for the query that has no word.
        QCOMPARE(answerer.Seen.size(), 3u);
        QCOMPARE(answerer.Seen[0].Text, u"Cirrhose du foie & co 1"_qs);
        QCOMPARE(answerer.Seen[1].Text, u"Cirrhose : acte 3"_qs);
        QCOMPARE(answerer.Seen[2].Text, u"Il n'y a pas de mot à rechercher !"_qs);

        // An edit of a category changes what the cell shows, nothing else.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.ListViewCIM->setFocus();
        form.ListViewCIM->setCurrentIndex(form.ListViewCIM->model()->index(0, 0));
        // F2 edits the category in column 0. The final byte comparison shows that typing "Z" there
        // reached no file.
        QTest::keyClick(form.ListViewCIM, Qt::Key_F2);
        QVERIFY(form.ListViewCIM->IsEditing());
        QTest::keyClicks(QApplication::focusWidget(), u"Z"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!form.ListViewCIM->IsEditing());

        // Closing the window after 100 lines checks that a close in the middle of a search also
        // writes nothing.
        Queued closeWhileSearching([&] {
            if (!form.IsSearching() || window.Run->LineCount() < 100) {
                return false;
            }
            form.close();
            return true;
        });
        window.Search(u"cirrhose acte"_qs);
        QVERIFY(closeWhileSearching.Done());
        QCOMPARE(window.Ends->count(), 1);
        QCOMPARE(window.Beeps->count(), 5);
    }

    const Snapshot after = Snapshot::Of(directory);
    QCOMPARE(after.Names, before.Names);
    QVERIFY(after.Bytes == before.Bytes);
    QCOMPARE(after.Status.st_size, before.Status.st_size);
    // An unchanged inode rules out the file being replaced by a new one with the same name.
    QCOMPARE(after.Status.st_ino, before.Status.st_ino);
    QCOMPARE(after.Status.st_mode, before.Status.st_mode);
    QVERIFY(after.Status.st_mtim == before.Status.st_mtim);
    // Nothing changed even the file's attributes.
    QVERIFY(after.Status.st_ctim == before.Status.st_ctim);
}

QTEST_MAIN(WindowNothingWrittenTest)
#include "WindowNothingWrittenTest.moc"

// The click box over the real store beside the reference file, as the import leaves them: the
// fiche the store holds for the clicked code, wherever the window found its file; today's box
// without a store; today's box and one sentence when the store cannot be used; and a store
// replaced between two clicks, seen at the second.

#include "ContentHash.h"
#include "EnvironmentVariable.h"
#include "FicheBox.h"
#include "Main.h"
#include "MessageBox.h"
#include "OpenWindow.h"
#include "ReferenceFixture.h"
#include "ResultModel.h"
#include "StoreFixture.h"
#include "Text.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

const std::string Label = "Abcès amibien du foie (K77.0*)";

// Builds a reference file with A064 first and K770 second; passing another label changes only
// A06.4's text, so the bytes, and with them the size and hash a store records, differ from the
// default.
std::string ReferenceBytes(const std::string& label = Label) {
    return ReferenceFixture()
        .Diagnosis("A064", label)
        .Diagnosis("K770", "Atteintes hépatiques au cours de maladies infectieuses")
        .Bytes();
}

// The store the import would write for these reference bytes.
std::string StoreFor(const std::string& referenceBytes, StoreFixture fixture = {}) {
    // The store is tied to one reference file by its byte count and content hash, so a store built
    // from other bytes names another file; the fixture comes by value, so the caller's copy stays
    // untouched.
    ContentHash hash;
    hash.Update(referenceBytes);
    fixture.Reference = {referenceBytes.size(), hash.Value()};
    return fixture.Bytes();
}

// Returns null while no fiche box is visible yet, which tells ClickFirstDiagnosis to look again on
// a later pass.
FicheBox* OpenFicheBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<FicheBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// What one click on the first diagnosis showed: the fiche box's text, or the message box's.
struct Shown {
    std::optional<QString> Fiche;
    std::optional<QString> Message;
};

// The check is queued before the click, so it runs from the event loop while the box is up; it
// reads whichever box is showing, closes it (Escape for the fiche, OK for the message) and fills
// one field of Shown.
Shown ClickFirstDiagnosis(const TMainForm& form) {
    Shown shown;
    // Timers queued with this object as context are dropped when it is destroyed at return, so no
    // check outlives the call.
    QObject pending;
    // Held in a std::function captured by reference so the lambda can queue itself again; it lives
    // until the function returns.
    std::function<void()> look = [&] {
        if (FicheBox* box = OpenFicheBox()) {
            shown.Fiche = box->Text();
            QTest::keyClick(box->TextView(), Qt::Key_Escape);
        } else if (MessageBox* box = OpenBox()) {
            shown.Message = box->Text();
            box->OkButton()->click();
        } else {
            // No box yet: look again on the next pass of the event loop.
            QTimer::singleShot(0, &pending, look);
        }
    };
    QTimer::singleShot(0, &pending, look);
    // Centre of the first row's third column, the row the search put A06.4 on.
    const QRect cell = form.ListViewCIM->visualRect(form.ListViewCIM->model()->index(0, 2));
    QTest::mouseClick(form.ListViewCIM->viewport(), Qt::LeftButton, {}, cell.center());
    return shown;
}

// The start of A06.4's fiche in the fixture's store, under the box's headings.
const QStringList DaggerFicheStart{Utf8("Abcès amibien du foie (K77.0*)"),
                                   u"Chapitre"_qs,
                                   u"I Certaines maladies infectieuses et parasitaires"_qs,
                                   u"Groupe"_qs,
                                   Utf8("A00-A49 Maladies bactériennes"),
                                   u"A00-A09 Maladies intestinales infectieuses"_qs,
                                   Utf8("Catégorie"),
                                   u"A06 Amibiase"_qs};

// These two lines must appear next to each other somewhere in the fiche, not merely both
// somewhere.
const QStringList DaggerPair{Utf8("Code dague, à associer au code astérisque"),
                             Utf8("K77.0 Atteintes hépatiques au cours de maladies infectieuses "
                                  "et parasitaires classées ailleurs")};

// Slides a window of run.size() lines over lines; for lines [a,b,c] and run [b,c], at 0 gives
// [a,b], at 1 gives [b,c] and returns true, and the loop stops at 1 since 2+2 exceeds 3.
bool HasRun(const QStringList& lines, const QStringList& run) {
    for (qsizetype at = 0; at + run.size() <= lines.size(); ++at) {
        if (lines.mid(at, run.size()) == run) {
            return true;
        }
    }
    return false;
}

// The fiche must open with exactly DaggerFicheStart's eight lines, carry the dagger pair as
// adjacent lines, and hold "Amibiase hépatique" as a whole line; on a missing pair the full text
// is printed.
void CheckDaggerFiche(const Shown& shown) {
    QVERIFY(!shown.Message);
    QVERIFY(shown.Fiche);
    const QStringList lines = shown.Fiche->split(u'\n');
    QCOMPARE(lines.mid(0, DaggerFicheStart.size()), DaggerFicheStart);
    QVERIFY2(HasRun(lines, DaggerPair), qPrintable(*shown.Fiche));
    QVERIFY(lines.contains(u"Amibiase hépatique"_qs));
}

// How the window was given its reference file.
enum class Naming { PathGiven, RelativePathGiven, DefaultNameHere, DefaultNameInDataFolder };

// A window on a reference file with its store beside it, found as the naming says, after a
// search that shows A06.4 first.
struct WindowWithStore {
    // For the data-folder case the files go under morvane/ in Files while the current directory is
    // Elsewhere, so only XDG_DATA_HOME pointing at Files can lead to them; every other naming runs
    // in Files, where the relative "CIM10.TXT" resolves.
    explicit WindowWithStore(Naming naming) {
        const bool inDataFolder = naming == Naming::DefaultNameInDataFolder;
        const std::string folder = inDataFolder ? "morvane/" : "";
        std::filesystem::create_directories(Files.Path() / folder);
        const std::string bytes = ReferenceBytes();
        Reference = Files.Write(folder + "CIM10.TXT", bytes);
        // The store sits beside the reference file, matching its exact bytes, as the import would
        // leave it.
        Store = Files.Write(folder + "CIM10.db", StoreFor(bytes));
        Here.emplace(inDataFolder ? Elsewhere.Path() : Files.Path());
        if (inDataFolder) {
            DataHome.emplace("XDG_DATA_HOME", Files.Path().c_str());
        }
        ReferenceName name = naming == Naming::PathGiven ? ReferenceName::AsGiven(Reference)
                             : naming == Naming::RelativePathGiven
                                 ? ReferenceName::AsGiven("CIM10.TXT")
                                 : ReferenceName::Default();
        // The block count is measured from the resolved name before the name is moved into the
        // window.
        const std::int32_t blocks = MeasureBlockCount(name.Resolve());
        Window.emplace(std::move(name), blocks);
        Window->Search(Utf8("abcès"));
    }

    const TMainForm& Form() const { return **Window; }

    // Declared first, so destroyed last, after the window, the variable and the current directory
    // that point into them.
    TempDirectory Files;
    TempDirectory Elsewhere;
    std::string Reference;
    std::string Store;
    std::optional<CurrentDirectory> Here;
    std::optional<EnvironmentVariable> DataHome;
    std::optional<TestWindow> Window;
};

// Writes value big-endian into the four bytes at offset, so 99 at 60 gives bytes 0, 0, 0, 99;
// bytes must reach offset + 4.
std::string WithHeaderInteger(std::string bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
    }
    return bytes;
}

using StoreMaker = std::function<std::string(const std::string& goodStore)>;

} // namespace

// Needed so QTest::addColumn and QFETCH can carry these types.
Q_DECLARE_METATYPE(Naming)
Q_DECLARE_METATYPE(StoreMaker)

class FicheStoreBoxTest : public QObject {
    Q_OBJECT

private slots:
    void storeBesideTheFileGivesTheFiche_data();
    void storeBesideTheFileGivesTheFiche();
    void unusableStoreAddsOneSentence_data();
    void unusableStoreAddsOneSentence();
    void newImportSeenAtTheNextClick();
};

void FicheStoreBoxTest::storeBesideTheFileGivesTheFiche_data() {
    QTest::addColumn<Naming>("naming");
    QTest::newRow("path_given") << Naming::PathGiven;
    QTest::newRow("relative_path_given") << Naming::RelativePathGiven;
    QTest::newRow("default_name_in_the_current_directory") << Naming::DefaultNameHere;
    QTest::newRow("default_name_in_a_data_folder") << Naming::DefaultNameInDataFolder;
}

void FicheStoreBoxTest::storeBesideTheFileGivesTheFiche() {
    QFETCH(Naming, naming);
    const WindowWithStore files(naming);
    // A single entry shows the search kept only A06.4, whose label holds "abcès".
    QCOMPARE(files.Form().DiagnosisModel()->EntryCount(), 1);
    CheckDaggerFiche(ClickFirstDiagnosis(files.Form()));
}

void FicheStoreBoxTest::unusableStoreAddsOneSentence_data() {
    // A null maker means the store is deleted rather than rewritten.
    QTest::addColumn<StoreMaker>("made");
    // What follows the label, {store} standing for the store's name; empty for today's box.
    QTest::addColumn<QString>("sentence");

    QTest::newRow("no_store_today_s_box") << StoreMaker() << QString();
    // A store made for bytes whose A06.4 label differs records another size and hash than the file
    // on disk.
    QTest::newRow("store_of_another_reference_file")
        << StoreMaker([](const std::string&) { return StoreFor(ReferenceBytes("Autre libellé")); })
        << Utf8("Les notes manquent : {store} a été fait pour un autre fichier (CIM-10 FR et CCAM "
                "importées le 12/03/2026).");
    QTest::newRow("truncated_store")
        << StoreMaker([](const std::string& store) { return store.substr(0, store.size() / 2); })
        << Utf8("Les notes manquent : {store} est tronqué.");
    QTest::newRow("not_sqlite") << StoreMaker([](const std::string&) {
        return std::string("C A064\tAbcès\r\n");
    }) << Utf8("Les notes manquent : {store} n'est pas une base SQLite.");
    // In the SQLite header, offset 60 is the user version, read here as the store's schema, and
    // offset 68 is the application id.
    QTest::newRow("store_of_another_schema")
        << StoreMaker([](const std::string& store) { return WithHeaderInteger(store, 60, 99); })
        << Utf8("Les notes manquent : {store} a été fait par une autre version de Morvane "
                "(schéma 99, celle-ci lit le schéma 1).");
    QTest::newRow("store_of_another_application")
        << StoreMaker([](const std::string& store) { return WithHeaderInteger(store, 68, 7); })
        << Utf8("Les notes manquent : {store} n'est pas un fichier de notes de Morvane.");
    QTest::newRow("store_damaged_where_the_lookup_reads")
        << StoreMaker([](const std::string& store) { return WithDamagedTable(store, "classes"); })
        << Utf8("Les notes manquent : {store} est endommagé (database disk image is malformed).");
}

void FicheStoreBoxTest::unusableStoreAddsOneSentence() {
    QFETCH(StoreMaker, made);
    QFETCH(QString, sentence);
    // With PathGiven the store is Files' CIM10.db, so writing that name replaces files.Store after
    // the window is built, and only the click can notice.
    const WindowWithStore files(Naming::PathGiven);
    if (made) {
        files.Files.Write("CIM10.db", made(StoreFor(ReferenceBytes())));
    } else {
        std::filesystem::remove(files.Store);
    }
    const Shown shown = ClickFirstDiagnosis(files.Form());
    QVERIFY(!shown.Fiche);
    QVERIFY(shown.Message);
    // Today's box is the label alone, which the message must repeat as its first line, followed,
    // on the next line, by the sentence with {store} replaced by the store's full path.
    const QString today = Text::Block(files.Form().DiagnosisModel()->Label(0));
    QCOMPARE(today, QString::fromStdString(Label));
    QCOMPARE(*shown.Message, sentence.isEmpty()
                                 ? today
                                 : today + u'\n' +
                                       QString(sentence).replace(
                                           u"{store}"_qs, QString::fromStdString(files.Store)));
}

void FicheStoreBoxTest::newImportSeenAtTheNextClick() {
    const WindowWithStore files(Naming::PathGiven);
    // The reference file imported again, its store not yet: the old store is another file's.
    const std::string relabelled = ReferenceBytes("Abcès amibien du foie, nouveau libellé");
    // The longer label changes size and hash, so the store already in place no longer matches.
    files.Files.Write("CIM10.TXT", relabelled);
    // Nothing from the first click may be kept, since the second must read the replaced store.
    const Shown before = ClickFirstDiagnosis(files.Form());
    QVERIFY(!before.Fiche);
    QVERIFY(before.Message && before.Message->contains(u"a été fait pour un autre fichier"_qs));
    // The new store in place, with a text of its own.
    StoreFixture fixture;
    // By reference, so the added rubric lands in the fixture the new store is built from.
    for (Fiche::Class& found : fixture.Classification.Classes) {
        if (found.Code == "A06.4") {
            found.Rubrics.push_back({"note", "Note de la nouvelle version", {}});
        }
    }
    // Built for the relabelled bytes, so it matches the reference file now on disk.
    files.Files.Write("CIM10.db", StoreFor(relabelled, fixture));
    const Shown after = ClickFirstDiagnosis(files.Form());
    CheckDaggerFiche(after);
    // This line exists only in the new store, proving the second click read it.
    QVERIFY(after.Fiche->split(u'\n').contains(u"Note de la nouvelle version"_qs));
}

QTEST_MAIN(FicheStoreBoxTest)
#include "FicheStoreBoxTest.moc"

// The fiche's box, in the real window offscreen, over a source the test fills: what the box
// shows and under which headings, the items a code inherits grouped by where they come from,
// texts that stay plain, codes followed into a search, the keys that close it, the search it
// holds, the message box that stands in for it without a fiche, and its size on the screen.
// A box is found open and answered by a callback queued before the click that opens it.

#include "FicheBox.h"
#include "FicheLinks.h"
#include "FicheSource.h"
#include "Main.h"
#include "MessageBox.h"
#include "OpenWindow.h"
#include "ReferenceFixture.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "Text.h"
#include "WindowDriver.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Registers the item list with Qt's meta-type system, which QTest::addColumn and QFETCH need to
// store FicheItems in a data row.
Q_DECLARE_METATYPE(Fiche::FicheItems)

namespace {

using Fiche::FicheItems;
using Fiche::Item;

// Answers every click with the same fiche, and notes what it was asked.
class FakeFiches : public FicheSource {
public:
    // The same answer goes back for every code; each test sets its Items or its Problem before the
    // click that asks for it.
    FicheAnswer Answer;
    struct Question {
        std::string ReferenceName;
        std::string Code;
    };
    // Every question in the order it came, so a test can check that one click made exactly one
    // lookup, and with which reference name and code.
    std::vector<Question> Asked;

    // The question is noted before the answer goes back, so Asked grows even when the answer
    // carries only a problem.
    FicheAnswer Find(const std::string& referenceName, std::string_view code) override {
        Asked.push_back({referenceName, std::string(code)});
        return Answer;
    }
};

// The accented literals in this file are narrow strings, and this reads their bytes as UTF-8 so
// that they compare equal to the texts the box builds.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// A064 is the row a test clicks, and its fiche is DaggerFiche; K770 and K7700 are what a search
// for the followed code K77.0 finds, in that order, while A064 is not among them.
std::string SmallFile() {
    return ReferenceFixture()
        .Diagnosis("A064", "Abcès amibien du foie")
        .Diagnosis("K770", "Atteintes hépatiques au cours de maladies infectieuses")
        .Diagnosis("K7700", "Autre atteinte")
        .Procedure("HLQM001", "Biopsie du foie")
        .Bytes();
}

// Every data line holds "cirrhose", so the entry count is the data line count.
std::string LargeFile(int lines) {
    // With i % 9000, codes run from K1000 to K9999 and then wrap, so 30000 lines give each of
    // K1000–K3999 four times and every other code three times; K7700–K7709 come at i = 6700, 15700
    // and 24700 onward.
    ReferenceFixture file;
    for (int i = 0; i < lines; ++i) {
        file.Diagnosis("K" + std::to_string(1000 + i % 9000),
                       "Cirrhose du foie n " + std::to_string(i));
    }
    // Appended after the loop, so it is the last data line: a search for K77.0 reaches it only by
    // reading the whole file, and it does not hold "cirrhose".
    file.Diagnosis("K770", "Atteintes hépatiques");
    return file.Bytes();
}

// A dagger code's fiche that names an asterisk code both in a text and as its pair.
FicheItems DaggerFiche() {
    // K77.0* is written twice, once as the dagger item's pair and once inside the note's text. The
    // box makes a link of each, and LinkCursor tells them apart by order: nth 0 is the pair and
    // nth 1 is the note.
    return {{"code", "A06.4", "A06.4 Abcès amibien du foie"},
            {"chapitre", "I", "I Certaines maladies infectieuses et parasitaires"},
            {"groupe", "A00-A09", "A00-A09 Maladies intestinales infectieuses"},
            {"catégorie", "A06", "A06 Amibiase"},
            {"dague", "K77.0*", "Atteintes hépatiques au cours de maladies infectieuses"},
            {"note", "A06.4", "Abcès hépatique amibien (K77.0*)"}};
}

// The same scan as OpenBox, but for the fiche box. Only a visible top-level box counts, so a box
// that has closed but is not yet deleted is passed over.
FicheBox* OpenFicheBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<FicheBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Taken when the box is first found open, before the answer callback acts on it, so it shows the
// box's state as the user first sees it.
struct SeenFiche {
    QString Title;
    QString Text;
    bool SearchRunning = false;
    bool AnimationRunning = false;
    // True only when the box is modal and also application-modal; a box that is modal only to its
    // window gives false.
    bool Modal = false;
    // Whether the text view, rather than a button, holds the keys when the box opens.
    bool TextFocused = false;
    QString AccessibleName;
    QString AccessibleDescription;
};

// Runs an action that should open a fiche box; a callback queued before it notes the box and
// hands it to answer, which must close it. Nothing when no box opened.
std::optional<SeenFiche> AnswerFicheOpenedBy(const TMainForm& form,
                                             const std::function<void(FicheBox&)>& answer,
                                             const std::function<void()>& action) {
    // Stays empty when no box opened; it is filled only from inside look.
    std::optional<SeenFiche> seen;
    // The receiver of every queued look. Qt drops timers whose receiver is destroyed, so when the
    // action returns without opening a box the pending look dies with this object instead of
    // running later on dead references.
    QObject pending;
    // Captures itself by reference so that it can queue itself again on each turn of the event
    // loop until a fiche box is visible.
    std::function<void()> look = [&] {
        FicheBox* box = OpenFicheBox();
        if (box == nullptr) {
            QTimer::singleShot(0, &pending, look);
            return;
        }
        seen = SeenFiche{box->windowTitle(),
                         box->Text(),
                         form.IsSearching(),
                         form.FindCartoon->IsRunning(),
                         box->isModal() && box->windowModality() == Qt::ApplicationModal,
                         box->focusWidget() == box->TextView(),
                         box->TextView()->accessibleName(),
                         box->TextView()->accessibleDescription()};
        // The answer must close the box. Otherwise the box's own event loop never returns, and
        // neither does action().
        answer(*box);
    };
    // Queued before the action because the action does not return while the box is open. A
    // callback queued afterwards would run only once the box had already closed.
    QTimer::singleShot(0, &pending, look);
    action();
    return seen;
}

// Clicks the centre of the row's cell in column 2, the column that this file's fiche and
// message-box tests click to open a box.
void ClickRow(ResultListView* list, int row) {
    const QRect cell = list->visualRect(list->model()->index(row, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

// The link's place in the box's text: its n-th fragment written so and leading to code.
std::optional<QTextCursor> LinkCursor(const QTextBrowser& view, const QString& written,
                                      const QString& code, int nth = 0) {
    // Walks every fragment of every block in document order, which is the order the links appear
    // in the text.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (part.charFormat().isAnchor() && part.text() == written &&
                part.charFormat().anchorHref() == code && nth-- == 0) {
                QTextCursor cursor(view.document());
                // Puts the cursor in the middle of the link rather than on its first or last
                // character, so the click at that point cannot fall on the text next to it.
                cursor.setPosition(part.position() + part.length() / 2);
                return cursor;
            }
        }
    }
    return std::nullopt;
}

// Scrolls the cursor into view first; in a long fiche, cursorRect of an off-screen position would
// give a point outside the viewport, and the click would miss.
void ClickLink(QTextBrowser& view, const QTextCursor& at) {
    view.setTextCursor(at);
    view.ensureCursorVisible();
    const QPoint point = view.cursorRect(at).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
}

// One element per line of Text(). A trailing line feed would add an empty last element and make
// the comparison fail.
QStringList Lines(const QString& text) {
    return text.split(u'\n');
}

} // namespace

class FicheBoxTest : public QObject {
    Q_OBJECT

private slots:
    void contentUnderHeadings_data();
    void contentUnderHeadings();
    void laterLinesOfAnItemStandFurtherIn();
    void storeTextStaysPlain();
    void hugeStoreStaysBounded();
    void followableCodes_data();
    void followableCodes();
    void followedCodeIsSearched_data();
    void followedCodeIsSearched();
    void followedDuringSearchStopsItThenSearches();
    void keysAndOkCloseTheBox_data();
    void keysAndOkCloseTheBox();
    void boxHoldsTheSearch();
    void withoutFicheTheMessageBox_data();
    void withoutFicheTheMessageBox();
    void textSelectedAndCopied();
    void sizedToTheScreen_data();
    void sizedToTheScreen();
};

// Each row gives the label, the items the store returns, and the exact lines Text() must hold,
// headings included.
void FicheBoxTest::contentUnderHeadings_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<FicheItems>("items");
    QTest::addColumn<QStringList>("shown");

    // The place, the types, the rubrics; an item a code inherits comes under its class.
    QTest::newRow("diagnosis_with_inherited_rubrics")
        << Utf8("Autres sepsis précisés")
        << FicheItems{{"code", "A41.8", "A41.8 Autres sepsis précisés"},
                      {"chapitre", "I", "I Certaines maladies infectieuses et parasitaires"},
                      {"groupe", "A30-A49", "A30-A49 Autres maladies bactériennes"},
                      {"catégorie", "A41", "A41 Autres sepsis"},
                      {"type MCO/HAD", "A41.8", "0 : pas de restriction"},
                      {"profil SMR", "A41.8", "OONO : FPP oui, MMP oui, AE non, DAS oui"},
                      {"type PSY", "A41.8", "0 : code sans restriction"},
                      {"comprend", "A41.8", "Sepsis à germe précisé"},
                      {"exclusion", "A41.8", "bactériémie SAI (A49.9)"},
                      {"exclusion", "A41", "au cours de l'accouchement (O75.3)"},
                      {"exclusion", "I", "certaines infections localisées"},
                      {"consigne", "A30-A49",
                       "Utiliser, au besoin, un code supplémentaire (R57.2)"},
                      {"note", "A41.8", "Première ligne\nSeconde ligne"},
                      {"définition", "A41.8", "Une définition"},
                      {"texte", "I", "Introduction du chapitre"}}
        << QStringList{Utf8("Autres sepsis précisés"),
                       u"Chapitre"_qs,
                       u"I Certaines maladies infectieuses et parasitaires"_qs,
                       u"Groupe"_qs,
                       Utf8("A30-A49 Autres maladies bactériennes"),
                       Utf8("Catégorie"),
                       u"A41 Autres sepsis"_qs,
                       u"Type MCO/HAD"_qs,
                       u"0 : pas de restriction"_qs,
                       u"Profil SMR"_qs,
                       u"OONO : FPP oui, MMP oui, AE non, DAS oui"_qs,
                       u"Type PSY"_qs,
                       u"0 : code sans restriction"_qs,
                       u"Comprend"_qs,
                       Utf8("Sepsis à germe précisé"),
                       Utf8("À l'exclusion de"),
                       Utf8("bactériémie SAI (A49.9)"),
                       Utf8("De la catégorie A41"),
                       u"au cours de l'accouchement (O75.3)"_qs,
                       u"Du chapitre I"_qs,
                       u"certaines infections localisées"_qs,
                       u"Consigne de codage"_qs,
                       u"Du groupe A30-A49"_qs,
                       Utf8("Utiliser, au besoin, un code supplémentaire (R57.2)"),
                       u"Note"_qs,
                       Utf8("Première ligne"),
                       u"Seconde ligne"_qs,
                       Utf8("Définition"),
                       Utf8("Une définition"),
                       u"Texte"_qs,
                       u"Du chapitre I"_qs,
                       u"Introduction du chapitre"_qs};

    // An act's subdivisions come as its place; their notes under the subdivision they are of.
    QTest::newRow("act_with_subdivision_notes")
        << u"Biopsie du foie"_qs
        << FicheItems{{"code", "HLQM001", "HLQM001 Biopsie du foie"},
                      {"chapitre", "07", Utf8("07 APPAREIL DIGESTIF").toStdString()},
                      {"subdivision", "07.01", "07.01 ACTES DIAGNOSTIQUES"},
                      {"subdivision", "07.01.02", "Biopsie"},
                      {"consigne", "HLQM001", "Coder aussi le guidage"},
                      {"note", "HLQM001", "Indication : suspicion de cirrhose"},
                      {"note", "07.01.02", "À l'exclusion de : biopsie par voie veineuse"},
                      {"note", "07", "Note du chapitre"},
                      {"avis HAS", "HLQM001", "Avis favorable"},
                      {"validité", "HLQM001", "du 01/01/2005 au 31/12/2099"}}
        << QStringList{u"Biopsie du foie"_qs,
                       u"Chapitre"_qs,
                       u"07 APPAREIL DIGESTIF"_qs,
                       u"Subdivision"_qs,
                       u"07.01 ACTES DIAGNOSTIQUES"_qs,
                       u"07.01.02 Biopsie"_qs,
                       u"Consigne de codage"_qs,
                       u"Coder aussi le guidage"_qs,
                       u"Note"_qs,
                       u"Indication : suspicion de cirrhose"_qs,
                       u"De la subdivision 07.01.02"_qs,
                       Utf8("À l'exclusion de : biopsie par voie veineuse"),
                       u"Du chapitre 07"_qs,
                       u"Note du chapitre"_qs,
                       u"Avis HAS"_qs,
                       u"Avis favorable"_qs,
                       Utf8("Validité"),
                       u"du 01/01/2005 au 31/12/2099"_qs};

    // A heading that may not be coded lists its codes last, after a chapter given by number.
    QTest::newRow("type_3_heading_lists_its_subdivisions")
        << u"Maladie alcoolique du foie"_qs
        << FicheItems{{"code", "K70", "K70 Maladie alcoolique du foie"},
                      {"chapitre", "XI", "Maladies de l'appareil digestif"},
                      {"groupe", "K70-K77", "K70-K77 Maladies du foie"},
                      {"type MCO/HAD", "K70", "3 : ne peut pas être codé"},
                      {"subdivision", "K70.0", Utf8("Stéatose hépatique alcoolique").toStdString()},
                      {"subdivision", "K70.1", "K70.1 Hépatite alcoolique"}}
        << QStringList{u"Maladie alcoolique du foie"_qs,
                       u"Chapitre"_qs,
                       u"XI Maladies de l'appareil digestif"_qs,
                       u"Groupe"_qs,
                       u"K70-K77 Maladies du foie"_qs,
                       u"Type MCO/HAD"_qs,
                       Utf8("3 : ne peut pas être codé"),
                       u"Subdivisions"_qs,
                       Utf8("K70.0 Stéatose hépatique alcoolique"),
                       Utf8("K70.1 Hépatite alcoolique")};

    // The pairs of dagger and asterisk codes; a modifier's text comes from its category.
    QTest::newRow("dagger_code_with_its_asterisk")
        << Utf8("Abcès amibien du foie") << DaggerFiche()
        << QStringList{Utf8("Abcès amibien du foie"),
                       u"Chapitre"_qs,
                       u"I Certaines maladies infectieuses et parasitaires"_qs,
                       u"Groupe"_qs,
                       u"A00-A09 Maladies intestinales infectieuses"_qs,
                       Utf8("Catégorie"),
                       u"A06 Amibiase"_qs,
                       Utf8("Code dague, à associer au code astérisque"),
                       Utf8("K77.0* Atteintes hépatiques au cours de maladies infectieuses"),
                       u"Note"_qs,
                       Utf8("Abcès hépatique amibien (K77.0*)")};
    // An item of a kind the box does not know is still shown, under its kind written as it is
    // ("nouveau genre"). The note from E10 comes under its category because it is not the code's
    // own.
    QTest::newRow("asterisk_code_and_a_modifier_text")
        << u"Atteintes"_qs
        << FicheItems{{"code", "E10.0", "E10.0 Avec coma"},
                      {"chapitre", "I", "Infections"},
                      {"astérisque", "A06.4", Utf8("Abcès amibien du foie").toStdString()},
                      {"note", "E10", "Les subdivisions suivantes"},
                      {"nouveau genre", "E10.0", "Un genre que la boîte ne connaît pas"}}
        << QStringList{u"Atteintes"_qs,
                       u"Chapitre"_qs,
                       u"I Infections"_qs,
                       Utf8("Code astérisque, à associer au code dague"),
                       Utf8("A06.4 Abcès amibien du foie"),
                       u"Note"_qs,
                       Utf8("De la catégorie E10"),
                       u"Les subdivisions suivantes"_qs,
                       u"nouveau genre"_qs,
                       Utf8("Un genre que la boîte ne connaît pas")};
}

// Builds the box directly, with no window or search, so that only the layout of the text is under
// test.
void FicheBoxTest::contentUnderHeadings() {
    QFETCH(QString, label);
    QFETCH(FicheItems, items);
    QFETCH(QStringList, shown);
    const FicheBox box(WindowTitle, label, items, WindowFont());
    QCOMPARE(Lines(box.Text()), shown);
}

// Reads each block's indent level as well as its text; Text() alone would not show whether a
// continuation line stands deeper than the line it continues.
void FicheBoxTest::laterLinesOfAnItemStandFurtherIn() {
    // Each exclusion starts at its heading's indent; the lines it goes on with stand further
    // in, so that "consécutif à :" and its case read as one exclusion, not two.
    const FicheBox box(WindowTitle, u"Autres sepsis"_qs,
                       FicheItems{{"code", "A41.8", "A41.8 Autres sepsis précisés"},
                                  {"exclusion", "A41.8", "consécutif à :\navortement (O03-O07)"},
                                  {"exclusion", "A41.8", "bactériémie SAI (A49.9)"},
                                  {"exclusion", "A41", "sepsis (à) :\nstreptocoques (A40.-)"}},
                       WindowFont());
    QStringList indents;
    for (QTextBlock block = box.TextView()->document()->begin(); block.isValid();
         block = block.next()) {
        indents << QString::number(block.blockFormat().indent()) + u' ' + block.text();
    }
    QCOMPARE(indents, (QStringList{u"0 Autres sepsis"_qs, Utf8("0 À l'exclusion de"),
                                   Utf8("1 consécutif à :"), u"2 avortement (O03-O07)"_qs,
                                   Utf8("1 bactériémie SAI (A49.9)"), Utf8("1 De la catégorie A41"),
                                   Utf8("2 sepsis (à) :"), u"3 streptocoques (A40.-)"_qs}));
}

// The kind, the code and the text each carry markup, an entity, a tab or a control character. The
// expected lines show the tab and \x01 each become one space ("un\ttab\x01 <img" gives "un tab
// <img"), and an item from a code the box cannot place shows "Hérité de" with that code.
void FicheBoxTest::storeTextStaysPlain() {
    // Markup, entities and control characters in every field are shown as they are written.
    const FicheItems items = {
        {"code", "<i>K70</i>", "K70 <b>gras</b>"},
        {"<h1>genre</h1>", "<i>K70</i>", "<b>x</b> &amp; <a href=\"K71\">lien</a>"},
        {"note", "<s>E10</s>", "un\ttab\x01 <img src=x.png>"}};
    const FicheBox box(WindowTitle, u"<u>libellé</u>"_qs, items, WindowFont());
    QCOMPARE(Lines(box.Text()),
             (QStringList{u"<u>libellé</u>"_qs, u"<h1>genre</h1>"_qs,
                          u"<b>x</b> &amp; <a href=\"K71\">lien</a>"_qs, u"Note"_qs,
                          Utf8("Hérité de <s>E10</s>"), u"un tab  <img src=x.png>"_qs}));
    // No text made a link of its own, nor any formatting.
    for (QTextBlock block = box.TextView()->document()->begin(); block.isValid();
         block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QVERIFY2(!fragment.fragment().charFormat().isAnchor(),
                     qPrintable(fragment.fragment().text()));
            QVERIFY(!fragment.fragment().charFormat().fontUnderline());
        }
    }
    QCOMPARE(box.TextView()->accessibleName(), u"Fiche du code <i>K70</i>"_qs);
}

// 4 << 20 is 4194304 characters in one note, then 100000 items of unknown kinds. Text() must stay
// under 1 << 20 = 1048576 characters and under 10000 lines, and still begin with the label, the
// note's heading and the start of the note.
void FicheBoxTest::hugeStoreStaysBounded() {
    // One text of megabytes, then more items than any code has, each of another kind.
    FicheItems items = {{"code", "K70", "K70"}, {"note", "K70", std::string(4 << 20, 'x')}};
    for (int i = 0; i < 100000; ++i) {
        items.push_back({"genre " + std::to_string(i), "K70", "texte"});
    }
    const FicheBox box(WindowTitle, u"Libellé"_qs, items, WindowFont());
    const QStringList lines = Lines(box.Text());
    QVERIFY(lines.size() < 10000);
    QVERIFY(box.Text().size() < 1 << 20);
    QCOMPARE(lines.mid(0, 2), (QStringList{u"Libellé"_qs, u"Note"_qs}));
    QVERIFY(lines[2].startsWith(u"xxxx"_qs));
}

// For each text, the links as written (the span a click covers) and the code each one searches.
// The two lists run in parallel and are in the text's order.
void FicheBoxTest::followableCodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("followed");
    QTest::newRow("dotted_code") << u"au cours de l'accouchement (O75.3)"_qs
                                 << QStringList{u"O75.3"_qs} << QStringList{u"O75.3"_qs};
    QTest::newRow("in_the_middle_of_a_sentence")
        << Utf8("supplémentaire (R57.2) pour identifier") << QStringList{u"R57.2"_qs}
        << QStringList{u"R57.2"_qs};
    QTest::newRow("asterisk_mark_dropped")
        << u"Abcès (K77.0*)"_qs << QStringList{u"K77.0*"_qs} << QStringList{u"K77.0"_qs};
    QTest::newRow("subcategories_range_dropped")
        << u"voir (A07.-)"_qs << QStringList{u"A07.-"_qs} << QStringList{u"A07"_qs};
    QTest::newRow("range_leads_to_its_first_code")
        << u"avortement (O03-O07)"_qs << QStringList{u"O03-O07"_qs} << QStringList{u"O03"_qs};
    QTest::newRow("category_without_dot")
        << u"(K70) et (B24)"_qs << QStringList{u"K70"_qs, u"B24"_qs}
        << QStringList{u"K70"_qs, u"B24"_qs};
    QTest::newRow("act_code") << u"avec (HLQM001)"_qs << QStringList{u"HLQM001"_qs}
                              << QStringList{u"HLQM001"_qs};
    QTest::newRow("first_of_a_list_in_parentheses")
        << u"(E10-E14, avec le quatrième caractère .2)"_qs << QStringList{u"E10-E14"_qs}
        << QStringList{u"E10"_qs};
    QTest::newRow("no_parenthesis_no_link")
        << u"voir K70.3 et A41"_qs << QStringList{} << QStringList{};
    QTest::newRow("words_shaped_otherwise")
        << u"(voir) (A1) (a41.2) (K7a) (HLQM01) (ABCDE123)"_qs << QStringList{} << QStringList{};
    QTest::newRow("sentence_dot_after_the_code")
        << u"(K70. suite"_qs << QStringList{u"K70."_qs} << QStringList{u"K70"_qs};
}

// FollowableCodes gives each link's Start and Length in the text together with the code it leads
// to; mid() turns each span back into the words it covers.
void FicheBoxTest::followableCodes() {
    QFETCH(QString, text);
    QFETCH(QStringList, written);
    QFETCH(QStringList, followed);
    QStringList foundWritten;
    QStringList foundFollowed;
    for (const FollowableCode& code : FollowableCodes(text)) {
        foundWritten << text.mid(code.Start, code.Length);
        foundFollowed << code.Code;
    }
    QCOMPARE(foundWritten, written);
    QCOMPARE(foundFollowed, followed);
}

// How a test follows a code in the box.
enum class Following { ClickInText, ClickOnPair, TabThenEnter };

void FicheBoxTest::followedCodeIsSearched_data() {
    QTest::addColumn<Following>("how");
    QTest::newRow("click_on_a_code_in_a_note") << Following::ClickInText;
    QTest::newRow("click_on_the_asterisk_pair") << Following::ClickOnPair;
    QTest::newRow("tab_to_a_link_then_enter") << Following::TabThenEnter;
}

// Each search that finishes beeps once: "abces" (1) finds nothing because the accent differs,
// "abcès" (2) finds A064, and the followed code's search makes 3.
void FicheBoxTest::followedCodeIsSearched() {
    QFETCH(Following, how);
    OpenWindow window(SmallFile());
    TMainForm& form = *window;
    FakeFiches fiches;
    fiches.Answer.Items = DaggerFiche();
    form.SetFicheSource(fiches);
    window.Search(u"abces"_qs);
    QCOMPARE(window.Beeps->count(), 1);
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 0);
    window.Search(Utf8("abcès"));
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 1);

    // Filled inside the answer, while the box object still exists: the box must have hidden itself
    // and recorded K77.0, without the asterisk, as the followed code.
    bool closedByLink = false;
    const std::optional<SeenFiche> seen = AnswerFicheOpenedBy(
        form,
        [&](FicheBox& box) {
            QTextBrowser& view = *box.TextView();
            if (how == Following::TabThenEnter) {
                // The first link Tab reaches is the pair's; the note's is the second.
                QTest::keyClick(&view, Qt::Key_Tab);
                QTest::keyClick(&view, Qt::Key_Tab);
                QTest::keyClick(&view, Qt::Key_Return);
            } else {
                // The dagger line comes before the note in the text, so the pair's link is the
                // first K77.0* anchor and the note's link is the second.
                const std::optional<QTextCursor> link =
                    how == Following::ClickOnPair ? LinkCursor(view, u"K77.0*"_qs, u"K77.0"_qs)
                                                  : LinkCursor(view, u"K77.0*"_qs, u"K77.0"_qs, 1);
                QVERIFY(link);
                ClickLink(view, *link);
            }
            closedByLink = !box.isVisible() && box.Followed() == u"K77.0"_qs;
        },
        [&] { ClickRow(form.ListViewCIM, 0); });
    QVERIFY(seen);
    QVERIFY(closedByLink);
    // One lookup only, made with the code as the file writes it (A064, not the fiche's A06.4) and
    // with the run's resolved reference name.
    QCOMPARE(fiches.Asked.size(), 1u);
    QCOMPARE(fiches.Asked[0].Code, std::string("A064"));
    QCOMPARE(fiches.Asked[0].ReferenceName, window.Run->File().Resolve());
    // The search runs from the event loop as Enter's does, on the code as the box wrote it.
    QTRY_COMPARE(window.Beeps->count(), 3);
    QCOMPARE(form.Edit1->currentText(), u"K77.0"_qs);
    // The followed code is also added as the last entry of the query box's history.
    QCOMPARE(form.Edit1->itemText(form.Edit1->count() - 1), u"K77.0"_qs);
    // K77.0 finds K770 and K7700 but not A064.
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 2);
    QCOMPARE(form.DiagnosisModel()->Code(0), std::string_view("K770"));
    QCOMPARE(form.DiagnosisModel()->Code(1), std::string_view("K7700"));
}

void FicheBoxTest::followedDuringSearchStopsItThenSearches() {
    OpenWindow window(LargeFile(30000));
    TMainForm& form = *window;
    FakeFiches fiches;
    fiches.Answer.Items = DaggerFiche();
    form.SetFicheSource(fiches);
    std::optional<SeenFiche> seen;
    // Polls each turn of the event loop, and so runs inside the search's hand-overs. It waits
    // until the first row is listed while the search is still going, and only then opens the
    // fiche.
    Queued clickFirstRow([&] {
        if (form.ListViewCIM->model()->rowCount() == 0 || !form.IsSearching()) {
            return false;
        }
        seen = AnswerFicheOpenedBy(
            form,
            [](FicheBox& box) {
                ClickLink(*box.TextView(), *LinkCursor(*box.TextView(), u"K77.0*"_qs, u"K77.0"_qs));
            },
            [&] { ClickRow(form.ListViewCIM, 0); });
        return true;
    });
    window.Search(u"cirrhose"_qs);
    // The fiche opened before the "cirrhose" search had finished, so following the code had a
    // running search to stop.
    QVERIFY(seen && seen->SearchRunning);
    // The first search stopped part-way, then the code's search ran to the end.
    QTRY_COMPARE(window.Beeps->count(), 2);
    QTRY_VERIFY(!form.IsSearching());
    QCOMPARE(form.Edit1->currentText(), u"K77.0"_qs);
    // K7700 to K7709 three times over, then K770, the file's last line.
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 31);
    QCOMPARE(form.DiagnosisModel()->Code(30), std::string_view("K770"));
    // The same total that boxHoldsTheSearch uses as the count of the whole file, so the second
    // search read to the end.
    QCOMPARE(window.Run->LineCount(), 30003);
}

// 0 stands for a click on OK rather than a key; no Qt::Key value used here is 0.
void FicheBoxTest::keysAndOkCloseTheBox_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("keypad_enter") << int(Qt::Key_Enter);
    QTest::newRow("escape") << int(Qt::Key_Escape);
    QTest::newRow("ok_button") << 0;
}

void FicheBoxTest::keysAndOkCloseTheBox() {
    QFETCH(int, key);
    OpenWindow window(SmallFile());
    TMainForm& form = *window;
    FakeFiches fiches;
    fiches.Answer.Items = DaggerFiche();
    form.SetFicheSource(fiches);
    window.Search(u"foie"_qs);
    bool closed = false;
    const std::optional<SeenFiche> seen = AnswerFicheOpenedBy(
        form,
        [&](FicheBox& box) {
            if (key == 0) {
                box.OkButton()->click();
            } else {
                // The key goes to the widget that has the focus when the box opens, which this
                // test expects to be the text view.
                QTest::keyClick(box.focusWidget(), Qt::Key(key));
            }
            // Closed, with no code followed, so closing must not start a search.
            closed = !box.isVisible() && !box.Followed();
        },
        [&] { ClickRow(form.ListViewCIM, 0); });
    QVERIFY(seen);
    QVERIFY(closed);
    QCOMPARE(seen->Title, WindowTitle);
    QVERIFY(seen->Modal);
    // The text has the keys, for a screen reader and the arrows; it says whose fiche it is.
    QVERIFY(seen->TextFocused);
    QCOMPARE(seen->AccessibleName, u"Fiche du code A06.4"_qs);
    QCOMPARE(seen->AccessibleDescription, Utf8("Abcès amibien du foie"));
    // Closing started no search, and the window has the keys back.
    QTest::qWait(20);
    QCOMPARE(window.Beeps->count(), 1);
    QCOMPARE(form.Edit1->currentText(), u"foie"_qs);
    // QTRY because focus returns to the window asynchronously once the box has gone.
    QTRY_VERIFY(form.isActiveWindow());
}

void FicheBoxTest::boxHoldsTheSearch() {
    OpenWindow window(LargeFile(30000));
    TMainForm& form = *window;
    FakeFiches fiches;
    fiches.Answer.Items = DaggerFiche();
    form.SetFicheSource(fiches);
    std::int64_t linesWhenClicked = 0;
    // Starts at -1, a count the run never reports, so a box answer that never ran shows up as a
    // mismatch.
    std::int64_t linesWhileOpen = -1;
    std::int64_t linesAfterBox = 0;
    std::optional<SeenFiche> seen;
    Queued clickFirstRow([&] {
        if (form.ListViewCIM->model()->rowCount() == 0 || !form.IsSearching()) {
            return false;
        }
        // Noted in the same hand-over that opens the box; the search cannot read further until
        // this step returns.
        linesWhenClicked = window.Run->LineCount();
        seen = AnswerFicheOpenedBy(
            form,
            [&](FicheBox& box) {
                // Time passes with the box open: the search must not move.
                QTest::qWait(50);
                linesWhileOpen = window.Run->LineCount();
                QTest::keyClick(box.TextView(), Qt::Key_Escape);
            },
            [&] { ClickRow(form.ListViewCIM, 0); });
        // Read after the box has closed but before this step returns. The search is still held
        // here, so the count matches the count at the click.
        linesAfterBox = window.Run->LineCount();
        return true;
    });
    window.Search(u"cirrhose"_qs);
    QVERIFY(clickFirstRow.Done());
    QVERIFY(seen);
    QVERIFY(seen->SearchRunning);
    QVERIFY(seen->AnimationRunning);
    // The box opened before the whole file had been read.
    QVERIFY(linesWhenClicked < 30003);
    QCOMPARE(linesWhileOpen, linesWhenClicked);
    QCOMPARE(linesAfterBox, linesWhenClicked);
    // The search went on after the box and read to the end. 30000 of the 30001 data lines hold
    // "cirrhose", and K770's line does not; one beep, since nothing stopped the search.
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 30000);
    QCOMPARE(window.Beeps->count(), 1);
}

// An empty problem gives the label alone. Otherwise the problem becomes one more line, with a full
// stop added unless it already ends in one.
void FicheBoxTest::withoutFicheTheMessageBox_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("extraLine");
    QTest::newRow("no_store_the_label_alone") << QString() << QString();
    QTest::newRow("store_problem_one_more_line")
        << Utf8("Le fichier CIM10.db a été fait pour un autre fichier CIM10.TXT")
        << Utf8("Le fichier CIM10.db a été fait pour un autre fichier CIM10.TXT.");
    QTest::newRow("problem_ending_in_a_full_stop_kept")
        << u"Base endommagée."_qs << u"Base endommagée."_qs;
}

void FicheBoxTest::withoutFicheTheMessageBox() {
    QFETCH(QString, problem);
    QFETCH(QString, extraLine);
    // A label with what the message box shows in its own way: a TAB, markup, a line feed.
    const std::string label = "Cirrhose\t<b>alcoolique</b>\nsuite";
    OpenWindow window(ReferenceFixture().Line("C K703\t" + label).Bytes());
    TMainForm& form = *window;
    FakeFiches fiches;
    fiches.Answer.Problem = problem.toStdString();
    form.SetFicheSource(fiches);
    // Created before the click, so its queued callback is already waiting when the message box
    // opens and answers it from inside.
    BoxAnswerer answerer(form);
    window.Search(u"cirrhose"_qs);
    ClickRow(form.ListViewCIM, 0);
    QCOMPARE(fiches.Asked.size(), 1u);
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Kind, MessageBox::Kind::Message);
    QCOMPARE(answerer.Seen[0].Title, WindowTitle);
    // What Text::Block makes of the label the model holds; the message must begin with exactly
    // this text.
    const QString today = Text::Block(form.DiagnosisModel()->Label(0));
    QCOMPARE(today, u"Cirrhose        <b>alcoolique</b>\nsuite"_qs);
    QCOMPARE(answerer.Seen[0].Text, extraLine.isEmpty() ? today : today + u'\n' + extraLine);
    // Without a fiche, only the message box opens and no fiche box.
    QVERIFY(OpenFicheBox() == nullptr);
}

void FicheBoxTest::textSelectedAndCopied() {
    OpenWindow window(SmallFile());
    TMainForm& form = *window;
    FakeFiches fiches;
    fiches.Answer.Items = DaggerFiche();
    form.SetFicheSource(fiches);
    window.Search(u"foie"_qs);
    QString copiedByKeys;
    QString copiedByMenu;
    QStringList menuActions;
    const std::optional<SeenFiche> seen = AnswerFicheOpenedBy(
        form,
        [&](FicheBox& box) {
            QTextBrowser* view = box.TextView();
            QGuiApplication::clipboard()->clear();
            // Ctrl+A then Ctrl+C copies the whole text, which must equal Text().
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
            copiedByKeys = QGuiApplication::clipboard()->text();
            // The menu selects all again, then copies.
            QGuiApplication::clipboard()->clear();
            // From the start, Shift+End selects to the end of the first line, so a copy from the
            // menu gives the label line alone.
            view->moveCursor(QTextCursor::Start);
            QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
            // chooseCopy polls until the menu is the active popup, then picks "Copier" and presses
            // Return. It is queued before the event is sent because the clipboard is read only
            // after sendEvent returns.
            QObject pending;
            std::function<void()> chooseCopy = [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (menu == nullptr) {
                    QTimer::singleShot(0, &pending, chooseCopy);
                    return;
                }
                for (QAction* action : menu->actions()) {
                    menuActions << action->text();
                    if (action->text() == u"Copier"_qs) {
                        menu->setActiveAction(action);
                    }
                }
                QTest::keyClick(menu, Qt::Key_Return);
            };
            QTimer::singleShot(0, &pending, chooseCopy);
            const QPoint centre = view->viewport()->rect().center();
            // A keyboard context-menu event at the viewport's centre, the way the Menu key opens
            // one.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, centre,
                                    view->viewport()->mapToGlobal(centre));
            QApplication::sendEvent(view->viewport(), &event);
            copiedByMenu = QGuiApplication::clipboard()->text();
            // Escape closes the box, which lets AnswerFicheOpenedBy return.
            QTest::keyClick(view, Qt::Key_Escape);
        },
        [&] { ClickRow(form.ListViewCIM, 0); });
    QVERIFY(seen);
    QCOMPARE(copiedByKeys, seen->Text);
    QVERIFY(copiedByKeys.contains(Utf8("Code dague, à associer au code astérisque\nK77.0*")));
    // The menu offers exactly these two actions, in this order.
    QCOMPARE(menuActions, (QStringList{u"Copier"_qs, Utf8("Tout sélectionner")}));
    QCOMPARE(copiedByMenu, Utf8("Abcès amibien du foie"));
}

void FicheBoxTest::sizedToTheScreen_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("notes");
    QTest::addColumn<bool>("scrolls");
    // The screen rects are handed to FitTo, so the box is sized to them and not to the real
    // display.
    QTest::newRow("short_fiche_smaller_than_the_screen") << QRect(0, 0, 800, 600) << 1 << false;
    QTest::newRow("long_fiche_on_a_small_screen") << QRect(0, 0, 640, 480) << 60 << true;
    QTest::newRow("long_lines_wrap_on_a_tiny_screen") << QRect(0, 0, 300, 200) << 3 << true;
}

void FicheBoxTest::sizedToTheScreen() {
    QFETCH(QRect, screen);
    QFETCH(int, notes);
    QFETCH(bool, scrolls);
    FicheItems items = DaggerFiche();
    for (int i = 0; i < notes; ++i) {
        // Note lengths vary: i % 7 * 9 adds from 0 to 54 x's, so some lines must wrap on the small
        // screens.
        items.push_back({"note", "A06.4",
                         "Une note d'une longueur ordinaire, " + std::to_string(i) + " " +
                             std::string(i % 7 * 9, 'x')});
    }
    FicheBox box(WindowTitle, Utf8("Abcès amibien du foie"), items, WindowFont());
    box.FitTo(screen);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The box keeps within two thirds of the screen: 533×400 for 800×600, 426×320 for 640×480, and
    // 200×133 for 300×200, after integer division.
    QVERIFY(box.width() <= screen.width() * 2 / 3);
    QVERIFY(box.height() <= screen.height() * 2 / 3);
    // Only the long fiche and the tiny screen need vertical scrolling; the single-note fiche fits.
    QCOMPARE(box.TextView()->verticalScrollBar()->maximum() > 0, scrolls);
    // Lines wrap at the box's width: the text never scrolls sideways.
    QCOMPARE(box.TextView()->horizontalScrollBar()->maximum(), 0);
    if (!scrolls) {
        // A fiche that fits must also stay more than 20 pixels inside the bound, e.g. under
        // 513×380 on 800×600, so that the box is sized to its text rather than stretched to the
        // limit.
        QVERIFY(box.width() < screen.width() * 2 / 3 - 20);
        QVERIFY(box.height() < screen.height() * 2 / 3 - 20);
    }
    box.close();
}

QTEST_MAIN(FicheBoxTest)
#include "FicheBoxTest.moc"

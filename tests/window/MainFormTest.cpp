// Drives the real window, offscreen, on reference files the tests write: keys, clicks, boxes,
// stopping, closing and errors during a search, and the idle window's layout. A box is
// answered by a callback queued on the event loop, which finds it, notes what it shows and
// closes it; an action in the middle of a search is a callback queued to run at one of the
// search's hand-overs to the event loop, which come by a clock of search time.

#include "IoError.h"
#include "Main.h"
#include "MessageBox.h"
#include "OpenWindow.h"
#include "ReferenceFixture.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "ScriptedSource.h"
#include "SearchAnimation.h"
#include "SearchStop.h"
#include "Text.h"
#include "WindowDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QString& Title = WindowTitle;

// A reader that fails its n-th read, once, with the given error code.
struct FailingReader {
    FailingReader(int failingRead, int code) {
        Bytes.FailingRead = failingRead;
        Bytes.Fail = [code] { throw IoError(code); };
        Bytes.FailOnce = true;
    }
    ScriptedSource Bytes;
    LineReader Reader{Bytes, 16};
};

std::string SmallFile() {
    return ReferenceFixture()
        .Version("v2024")
        .Diagnosis("K703", "Cirrhose alcoolique (du foie)")
        .Diagnosis("K746", "Cirrhoses du foie, autres et sans précision")
        .Procedure("HLQM001", "Cirrhose : biopsie du foie")
        .Diagnosis("S720", "Fracture du col du fémur")
        .Bytes();
}

// Every data line holds "cirrhose", so the entry count is the data line count.
std::string LargeFile(int lines) {
    ReferenceFixture file;
    for (int i = 0; i < lines; ++i) {
        file.Diagnosis("K" + std::to_string(1000 + i % 9000),
                       "Cirrhose du foie n " + std::to_string(i));
    }
    return file.Bytes();
}

QString Cell(const ResultListView* list, int row, int column) {
    return list->model()->index(row, column).data().toString();
}

void ClickRow(ResultListView* list, int row) {
    const QRect cell = list->visualRect(list->model()->index(row, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

void ClickEmptyArea(ResultListView* list) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(100, list->viewport()->height() - 4));
}

// What breaks the layout, or nothing: a visible component outside the client area, two that
// overlap (BtnFind and BtnSTOP share their place, so they must never show together), or a
// count label that does not fill its panel.
QStringList LayoutProblems(const TMainForm& form) {
    QStringList problems;
    QList<const QWidget*> shown;
    for (const QWidget* child :
         form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->isVisible()) {
            shown << child;
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (!form.rect().contains(shown[i]->geometry())) {
            problems << shown[i]->objectName() + u" outside the client area"_qs;
        }
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->geometry().intersects(shown[j]->geometry())) {
                problems << shown[i]->objectName() + u" overlaps "_qs + shown[j]->objectName();
            }
        }
    }
    for (const QFrame* panel : {form.Panel1, form.Panel3}) {
        const QLabel* label = panel->findChild<QLabel*>();
        if (label == nullptr || !label->isVisible() || label->geometry() != panel->contentsRect()) {
            problems << panel->objectName() + u" not filled by its label"_qs;
        }
    }
    return problems;
}

// How a test selects a row of a list.
enum class Selecting { Hover, ClickThenHover, ArrowKeys, HoverDuringSearch };

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void idleWindowLayout_data();
    void idleWindowLayout();
    void idleWindowLooks();
    void layoutHolds_data();
    void layoutHolds();
    void keysThatStartASearch_data();
    void keysThatStartASearch();
    void keysThatDoNotStartASearch_data();
    void keysThatDoNotStartASearch();
    void hiddenFindTakesNoKey();
    void modifiedKeysInTheFields_data();
    void modifiedKeysInTheFields();
    void stopPartWay_data();
    void stopPartWay();
    void emptyQueryShowsMessageOnly();
    void historyKeptOnceInFirstForm();
    void historyListKeepsTheQuery_data();
    void historyListKeepsTheQuery();
    void historyListKeysDuringSearch_data();
    void historyListKeysDuringSearch();
    void focusMarkRule();
    void clickDuringSearchHoldsTheSearch();
    void labelsShownAsPlainText_data();
    void labelsShownAsPlainText();
    void versionLineStaysOneLine();
    void messageBoxShape_data();
    void messageBoxShape();
    void closingDuringSearch();
    void closingWhileIdle();
    void missingFile();
    void readErrorLeavesWindowIdle();
    void emptyProgressRangeShowsEmptyBar();
    void progressEndsAtTheLineCount_data();
    void progressEndsAtTheLineCount();
    void hoverSelectsRestingRow();
    void selectingARowNeverScrollsSideways_data();
    void selectingARowNeverScrollsSideways();
    void categoryEditChangesOnlyTheCell();
    void dottedCodeFindsTheCodeAndAccentsCount_data();
    void dottedCodeFindsTheCodeAndAccentsCount();
};

void MainFormTest::idleWindowLayout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("LblVersionName") << u"LblVersionName"_qs << QRect(8, 208, 425, 13);
    QTest::newRow("BtnFind") << u"BtnFind"_qs << QRect(536, 8, 67, 33);
    QTest::newRow("ProgressBar1") << u"ProgressBar1"_qs << QRect(8, 384, 425, 17);
    QTest::newRow("Panel1") << u"Panel1"_qs << QRect(440, 384, 225, 17);
    QTest::newRow("LblCountCDAM") << u"LblCountCDAM"_qs << QRect(1, 1, 223, 15);
    QTest::newRow("FindCartoon") << u"FindCartoon"_qs << QRect(616, 8, 48, 45);
    QTest::newRow("Edit1") << u"Edit1"_qs << QRect(104, 8, 409, 21);
    QTest::newRow("ListViewCDAM") << u"ListViewCDAM"_qs << QRect(8, 224, 657, 153);
    QTest::newRow("ListViewCIM") << u"ListViewCIM"_qs << QRect(8, 56, 657, 145);
    QTest::newRow("Panel3") << u"Panel3"_qs << QRect(440, 206, 225, 17);
    QTest::newRow("LblCountCIM") << u"LblCountCIM"_qs << QRect(1, 1, 223, 15);
    QTest::newRow("BtnSTOP") << u"BtnSTOP"_qs << QRect(528, 8, 81, 41);
}

void MainFormTest::idleWindowLayout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    OpenWindow window(SmallFile());
    auto* component = window->findChild<QWidget*>(name);
    QVERIFY(component != nullptr);
    QCOMPARE(component->geometry(), geometry);
}

// When layoutHolds looks at the window.
enum class LayoutMoment { Idle, Searching, AfterSearch };

void MainFormTest::layoutHolds_data() {
    QTest::addColumn<LayoutMoment>("moment");
    QTest::newRow("idle") << LayoutMoment::Idle;
    QTest::newRow("searching_with_stop_shown") << LayoutMoment::Searching;
    QTest::newRow("after_a_search_with_long_texts") << LayoutMoment::AfterSearch;
}

void MainFormTest::layoutHolds() {
    QFETCH(LayoutMoment, moment);
    // A version line far wider than its label, and counts of five digits.
    ReferenceFixture file;
    file.Version("Version table de codes: " + std::string(600, 'v'));
    for (int i = 0; i < 10000; ++i) {
        file.Diagnosis("K" + std::to_string(i), "Cirrhose du foie");
        file.Procedure("HLQM" + std::to_string(i), "Cirrhose : biopsie du foie");
    }
    OpenWindow window(file.Bytes());
    TMainForm& form = *window;
    QStringList problems = LayoutProblems(form);
    bool stopShown = false;
    Queued whileSearching([&] {
        if (moment != LayoutMoment::Searching) {
            return true;
        }
        if (!form.IsSearching()) {
            return false;
        }
        stopShown = form.BtnSTOP->isVisible();
        problems = LayoutProblems(form);
        return true;
    });
    if (moment != LayoutMoment::Idle) {
        window.Search(u"cirrhose"_qs);
        QCOMPARE(form.LblCountCDAM->text(), Utf8("CDAM: 10000 trouvés"));
    }
    if (moment == LayoutMoment::Searching) {
        QVERIFY(stopShown);
    } else if (moment == LayoutMoment::AfterSearch) {
        problems = LayoutProblems(form);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; ")));
}

void MainFormTest::idleWindowLooks() {
    OpenWindow window(SmallFile());
    TMainForm& form = *window;

    QCOMPARE(form.windowTitle(), Title);
    QCOMPARE(form.size(), QSize(676, 407));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!form.windowIcon().isNull());
    QCOMPARE(form.font().family(), u"Liberation Sans"_qs);
    QCOMPARE(form.font().pixelSize(), 11);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(form.frameGeometry().center().x() - screen.center().x()) <= 2);
    QVERIFY(qAbs(form.frameGeometry().center().y() - screen.center().y()) <= 2);

    // Labels sized to their text keep their place: Label1 its corner, Label3 its middle.
    QCOMPARE(form.Label1->text(), u"Mots à rechercher"_qs);
    QCOMPARE(form.Label1->pos(), QPoint(8, 10));
    QCOMPARE(form.Label3->y(), 34);
    QVERIFY(qAbs(form.Label3->geometry().center().x() - 285) <= 1);
    QVERIFY(form.Label3->font().italic());
    QCOMPARE(form.Label3->palette().color(QPalette::WindowText), QColor(Qt::black));

    QCOMPARE(form.LblVersionName->text(), u"Version table de codes: v000"_qs);
    QCOMPARE(form.LblCountCIM->text(), u"CIM"_qs);
    QCOMPARE(form.LblCountCDAM->text(), u"CDAM"_qs);
    for (QLabel* count : {form.LblCountCIM, form.LblCountCDAM}) {
        QCOMPARE(count->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(count->autoFillBackground());
        QCOMPARE(count->alignment(), Qt::AlignCenter);
    }
    for (QFrame* panel : {form.Panel1, form.Panel3}) {
        QCOMPARE(panel->frameShadow(), QFrame::Sunken);
    }

    QCOMPARE(form.BtnFind->text(), u"&Rechercher"_qs);
    QVERIFY(form.BtnFind->isVisible());
    QCOMPARE(form.BtnSTOP->text(), u"STOP !"_qs);
    QVERIFY(!form.BtnSTOP->isVisible());
    QVERIFY(form.BtnSTOP->font().bold());
    QCOMPARE(form.BtnSTOP->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QVERIFY(!form.BtnSTOP->icon().isNull());
    QVERIFY(form.FindCartoon->isVisible());
    QVERIFY(!form.FindCartoon->IsRunning());
    QCOMPARE(form.FindCartoon->Frame(), 0);

    QCOMPARE(form.ProgressBar1->minimum(), 0);
    QCOMPARE(form.ProgressBar1->maximum(), 100);
    QCOMPARE(form.ProgressBar1->value(), 0);
    QVERIFY(!form.ProgressBar1->isTextVisible());

    QVERIFY(form.Edit1->isEditable());
    QVERIFY(form.Edit1->currentText().isEmpty());
    QCOMPARE(form.Edit1->count(), 0);
    QVERIFY(form.Edit1->hasFocus() || form.Edit1->isAncestorOf(QApplication::focusWidget()));

    struct ListLook {
        ResultListView* List;
        QColor Background;
        QColor Text;
        QString Header;
        QString Name;
    };
    for (const ListLook& look :
         {ListLook{form.ListViewCIM, QColor(0, 255, 0), QColor(0, 0, 255),
                   u"Libellé CIM (cliquer sur le libellé pour le voir en entier)"_qs,
                   u"Diagnostics CIM"_qs},
          ListLook{form.ListViewCDAM, QColor(0, 255, 255), QColor(0, 0, 128),
                   u"Libellé CDAM (cliquer sur le libellé pour le voir en entier)"_qs,
                   u"Actes CDAM"_qs}}) {
        QCOMPARE(look.List->palette().color(QPalette::Base), look.Background);
        QCOMPARE(look.List->palette().color(QPalette::Text), look.Text);
        QVERIFY(look.List->font().bold());
        QVERIFY(look.List->showGrid());
        QCOMPARE(look.List->accessibleName(), look.Name);
        const QAbstractItemModel* model = look.List->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"?"_qs);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"Code"_qs);
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), look.Header);
        QCOMPARE(look.List->columnWidth(0), 20);
        QCOMPARE(look.List->columnWidth(1), 70);
        QCOMPARE(look.List->columnWidth(2), look.List->viewport()->width() - 90);
        QVERIFY(!look.List->isSortingEnabled());
        // The selection looks the same whether the list has the focus or not.
        QCOMPARE(look.List->palette().color(QPalette::Inactive, QPalette::Highlight),
                 look.List->palette().color(QPalette::Active, QPalette::Highlight));
    }

    // The initial entry, with neither the focus mark nor the selection.
    QCOMPARE(form.ListViewCIM->model()->rowCount(), 1);
    QCOMPARE(Cell(form.ListViewCIM, 0, 0), u"*"_qs);
    QCOMPARE(Cell(form.ListViewCIM, 0, 1), u"*"_qs);
    QCOMPARE(Cell(form.ListViewCIM, 0, 2), u"Version du 19/01/2001"_qs);
    QVERIFY(!form.ListViewCIM->currentIndex().isValid());
    QVERIFY(!form.ListViewCIM->selectionModel()->hasSelection());
    QCOMPARE(form.ListViewCDAM->model()->rowCount(), 0);

    QCOMPARE(form.Edit1->accessibleName(), u"Mots à rechercher"_qs);
    QCOMPARE(form.BtnFind->accessibleName(), u"Rechercher"_qs);
    QCOMPARE(form.BtnSTOP->accessibleName(), u"STOP !"_qs);
    QCOMPARE(form.ProgressBar1->accessibleName(), u"Progression de la recherche"_qs);

    // Tab goes Find, query box, diagnoses, procedures and round again; the bar, the panels and
    // the hidden STOP are passed by.
    form.BtnFind->setFocus();
    const std::vector<QWidget*> order = {form.Edit1, form.ListViewCIM, form.ListViewCDAM,
                                         form.BtnFind};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus == next || next->isAncestorOf(focus),
                 qPrintable(focus ? focus->objectName() : u"nothing"_qs));
    }
}

void MainFormTest::keysThatStartASearch_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("enter_in_query_box")
        << u"Edit1"_qs << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad_enter_in_query_box")
        << u"Edit1"_qs << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("enter_in_diagnosis_list")
        << u"ListViewCIM"_qs << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("enter_in_procedure_list")
        << u"ListViewCDAM"_qs << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("enter_on_find") << u"BtnFind"_qs << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("alt_r_in_query_box") << u"Edit1"_qs << int(Qt::Key_R) << int(Qt::AltModifier);
    QTest::newRow("alt_r_in_list") << u"ListViewCIM"_qs << int(Qt::Key_R) << int(Qt::AltModifier);
    // The button's mnemonic wants Alt+R exactly; the window's own keys take it with Shift too.
    QTest::newRow("alt_shift_r_in_query_box")
        << u"Edit1"_qs << int(Qt::Key_R) << int(Qt::AltModifier | Qt::ShiftModifier);
    QTest::newRow("r_on_find") << u"BtnFind"_qs << int(Qt::Key_R) << int(Qt::NoModifier);
    QTest::newRow("r_on_window") << u"MainForm"_qs << int(Qt::Key_R) << int(Qt::NoModifier);
    QTest::newRow("enter_on_window")
        << u"MainForm"_qs << int(Qt::Key_Return) << int(Qt::NoModifier);
}

void MainFormTest::keysThatStartASearch() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    OpenWindow window(SmallFile());
    window->Edit1->setEditText(u"cirrhose"_qs);
    QWidget* target =
        focus == u"MainForm"_qs ? window.Form.get() : window->findChild<QWidget*>(focus);
    target->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // An accelerator presses its button as an animated click, a moment later.
    QTRY_COMPARE(window.Beeps->count(), 1);
    QCOMPARE(window->LblCountCIM->text(), Utf8("CIM: 2 trouvés"));
    QCOMPARE(window->LblCountCDAM->text(), Utf8("CDAM: 1 trouvés"));
    QCOMPARE(Cell(window->ListViewCIM, 0, 1), u"K703"_qs);
    QCOMPARE(Cell(window->ListViewCDAM, 0, 2), u"Cirrhose : biopsie du foie"_qs);
    QCOMPARE(window->LblVersionName->text(), u"v2024"_qs);
}

void MainFormTest::keysThatDoNotStartASearch_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::newRow("escape_while_idle") << u"Edit1"_qs << int(Qt::Key_Escape);
    QTest::newRow("r_in_query_box_is_typed") << u"Edit1"_qs << int(Qt::Key_R);
    QTest::newRow("r_in_list_is_a_row_search") << u"ListViewCIM"_qs << int(Qt::Key_R);
}

void MainFormTest::keysThatDoNotStartASearch() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    OpenWindow window(SmallFile());
    window->Edit1->setEditText(u"cirrhose"_qs);
    window->findChild<QWidget*>(focus)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(window.Beeps->count(), 0);
    QCOMPARE(window->LblCountCIM->text(), u"CIM"_qs);
    QCOMPARE(window->ListViewCIM->model()->rowCount(), 1);
}

void MainFormTest::hiddenFindTakesNoKey() {
    OpenWindow window(LargeFile(20000));
    TMainForm& form = *window;
    bool triedDuringSearch = false;
    Queued duringSearch([&] {
        if (!form.IsSearching()) {
            return false;
        }
        triedDuringSearch = true;
        form.Edit1->setFocus();
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QTest::keyClick(form.Edit1, Qt::Key_R, Qt::AltModifier);
        form.setFocus();
        QTest::keyClick(&form, Qt::Key_R);
        // Still the one search, which goes on to the end.
        return true;
    });
    window.Search(u"cirrhose"_qs);
    QVERIFY(triedDuringSearch);
    QCOMPARE(window.Beeps->count(), 1);
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 20000);
}

void MainFormTest::modifiedKeysInTheFields_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed"); // the character the key types, or none for a letter
    QTest::addColumn<bool>("inCategoryEditor");
    QTest::addColumn<bool>("duringSearch");
    // Alt with a letter is no character and no command, unless it is a mnemonic.
    const int alt = int(Qt::AltModifier);
    const int altShift = int(Qt::AltModifier | Qt::ShiftModifier);
    QTest::newRow("alt_x_in_query_box") << int(Qt::Key_X) << alt << QString() << false << false;
    QTest::newRow("alt_shift_x_in_query_box")
        << int(Qt::Key_X) << altShift << QString() << false << false;
    // Find is hidden, so its mnemonic does not take the key.
    QTest::newRow("alt_r_in_query_box_during_search")
        << int(Qt::Key_R) << alt << QString() << false << true;
    QTest::newRow("alt_x_in_query_box_during_search")
        << int(Qt::Key_X) << alt << QString() << false << true;
    QTest::newRow("alt_x_in_category_editor")
        << int(Qt::Key_X) << alt << QString() << true << false;
    // Qt on Windows reports AltGr as Ctrl+Alt: with the character it types, it is no command.
    // The key is named as Windows' key mapper names it: the character's upper case.
    const int altGr = int(Qt::ControlModifier | Qt::AltModifier);
    const std::pair<const char*, QString> characters[] = {
        {"at", u"@"_qs},      {"hash", u"#"_qs}, {"brace", u"{"_qs},
        {"bracket", u"["_qs}, {"bar", u"|"_qs},  {"backslash", u"\\"_qs},
        {"tilde", u"~"_qs},   {"euro", u"€"_qs}, {"oe", u"œ"_qs}};
    for (const auto& [name, text] : characters) {
        const int key = text.toUpper().front().unicode();
        QTest::addRow("altgr_%s_in_query_box", name) << key << altGr << text << false << false;
        QTest::addRow("altgr_%s_in_category_editor", name) << key << altGr << text << true << false;
    }
    QTest::newRow("altgr_oe_in_query_box_during_search")
        << int(u'Œ') << altGr << u"œ"_qs << false << true;
}

void MainFormTest::modifiedKeysInTheFields() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    QFETCH(bool, inCategoryEditor);
    QFETCH(bool, duringSearch);
    OpenWindow window(duringSearch ? LargeFile(20000) : SmallFile());
    TMainForm& form = *window;
    QStringList texts; // the field's text before and after the key
    const auto pressKey = [&] {
        QWidget* field = form.Edit1->lineEdit();
        if (inCategoryEditor) {
            ResultListView* list = form.ListViewCIM;
            list->setFocus();
            list->setCurrentIndex(list->model()->index(0, 2));
            QTest::keyClick(list, Qt::Key_F2);
            field = QApplication::focusWidget();
        } else {
            form.Edit1->setFocus();
        }
        auto* edit = qobject_cast<QLineEdit*>(field);
        QVERIFY(edit != nullptr);
        edit->end(false);
        texts << edit->text();
        const auto pressed = Qt::KeyboardModifiers(modifiers);
        if (typed.isEmpty()) {
            QTest::keyClick(edit, Qt::Key(key), pressed); // with the key's letter as its text
        } else {
            QTest::sendKeyEvent(QTest::Press, edit, Qt::Key(key), typed, pressed);
            QTest::sendKeyEvent(QTest::Release, edit, Qt::Key(key), typed, pressed);
        }
        texts << edit->text();
    };
    if (duringSearch) {
        Queued duringSearch([&] {
            if (!form.IsSearching()) {
                return false;
            }
            pressKey();
            return true;
        });
        window.Search(u"foie"_qs);
        QVERIFY(duringSearch.Done());
        // Still the one search, which went on to the end.
        QCOMPARE(form.DiagnosisModel()->EntryCount(), 20000);
        QCOMPARE(window.Beeps->count(), 1);
    } else {
        form.Edit1->setEditText(u"foie"_qs);
        pressKey();
        QCOMPARE(window.Beeps->count(), 0);
    }
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[1], texts[0] + typed);
    // The next Enter searches what was typed.
    QCOMPARE(form.Edit1->currentText(), u"foie"_qs + (inCategoryEditor ? QString() : typed));
}

void MainFormTest::stopPartWay_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("stop_button") << false;
    QTest::newRow("escape_key") << true;
}

void MainFormTest::stopPartWay() {
    QFETCH(bool, escape);
    OpenWindow window(LargeFile(50000));
    TMainForm& form = *window;
    std::int64_t linesWhenStopped = 0;
    Queued stopAt100([&] {
        if (form.DiagnosisModel()->EntryCount() < 100) {
            return false;
        }
        linesWhenStopped = window.Run->LineCount();
        StopSearch(form, escape ? StopBy::EscapeKey : StopBy::StopButton);
        return true;
    });
    window.Search(u"cirrhose"_qs);
    // The line in hand when STOP was handled is the last one read, and every data line
    // matches.
    const std::int64_t lines = window.Run->LineCount();
    QVERIFY(lines >= 102);
    QCOMPARE(lines, linesWhenStopped);
    QCOMPARE(form.DiagnosisModel()->EntryCount(), lines - 2);
    QCOMPARE(form.ListViewCIM->model()->rowCount(), lines - 2);
    QCOMPARE(form.LblCountCIM->text(), DiagnosisCount(lines - 2));
    QCOMPARE(form.LblCountCDAM->text(), Utf8("CDAM: 0 trouvés"));
    QCOMPARE(window.Beeps->count(), 1);
    QVERIFY(form.BtnFind->isVisible());
    QVERIFY(!form.BtnSTOP->isVisible());
    QVERIFY(!form.FindCartoon->isVisible());
    QVERIFY(!form.FindCartoon->IsRunning());
    QCOMPARE(form.FindCartoon->Frame(), 0);
}

void MainFormTest::emptyQueryShowsMessageOnly() {
    OpenWindow window(SmallFile());
    BoxAnswerer answerer(*window);
    window.Search(u"   "_qs);
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Title, Title);
    QCOMPARE(answerer.Seen[0].Text, Utf8("Il n'y a pas de mot à rechercher !"));
    QCOMPARE(answerer.Seen[0].Kind, MessageBox::Kind::Message);
    QVERIFY(!answerer.Seen[0].HasStopIcon);
    QCOMPARE(window.Beeps->count(), 0);
    QCOMPARE(window->Edit1->count(), 0);
    QCOMPARE(window->ListViewCIM->model()->rowCount(), 1);
    QCOMPARE(window->LblCountCIM->text(), u"CIM"_qs);
    QCOMPARE(window->LblVersionName->text(), u"Version table de codes: v000"_qs);
}

void MainFormTest::historyKeptOnceInFirstForm() {
    OpenWindow window(SmallFile());
    for (const QString& query :
         {u"  Cirrhose  "_qs, u"CIRRHOSE"_qs, u"cirrhose"_qs, u"fémur"_qs, u"FÉMUR"_qs}) {
        window.Search(query);
        // Find() alone adds to the history, and the typed text stays in the box.
        QCOMPARE(window->Edit1->currentText(), query);
    }
    QCOMPARE(window->Edit1->count(), 2);
    QCOMPARE(window->Edit1->itemText(0), u"Cirrhose"_qs);
    QCOMPARE(window->Edit1->itemText(1), u"fémur"_qs);
    QCOMPARE(window.Beeps->count(), 5);
}

void MainFormTest::historyListKeepsTheQuery_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("highlighted"); // the entry highlighted as the list opens, or -1
    QTest::addColumn<QList<int>>("keys"); // pressed in the open list
    QTest::addColumn<QString>("text");    // in the query box once the list has closed
    const int enter = Qt::Key_Return;
    QTest::newRow("enter_without_a_match_keeps_the_query")
        << u"foie"_qs << -1 << QList<int>{enter} << u"foie"_qs;
    QTest::newRow("escape_keeps_the_query")
        << u"foie"_qs << -1 << QList<int>{Qt::Key_Escape} << u"foie"_qs;
    // The history's own rule: the whole entry, ignoring letter case, of the trimmed query.
    QTest::newRow("enter_on_the_match_keeps_its_letter_case")
        << u" FÉMUR "_qs << 1 << QList<int>{int(Qt::Key_Enter)} << u" FÉMUR "_qs;
    QTest::newRow("arrow_then_enter_picks_the_first_entry")
        << u"foie"_qs << -1 << QList<int>{Qt::Key_Down, enter} << u"Cirrhose"_qs;
    QTest::newRow("arrow_from_the_match_then_enter_picks_the_next")
        << u"cirrhose"_qs << 0 << QList<int>{Qt::Key_Down, enter} << u"fémur"_qs;
}

void MainFormTest::historyListKeepsTheQuery() {
    QFETCH(QString, typed);
    QFETCH(int, highlighted);
    QFETCH(QList<int>, keys);
    QFETCH(QString, text);
    OpenWindow window(SmallFile());
    TMainForm& form = *window;
    window.Search(u"Cirrhose"_qs);
    window.Search(u"fémur"_qs);
    form.Edit1->setEditText(typed);
    QTest::keyClick(form.Edit1, Qt::Key_Down, Qt::AltModifier);
    QWidget* list = QApplication::activePopupWidget();
    QVERIFY(list != nullptr);
    const QAbstractItemView* view = form.Edit1->view();
    QCOMPARE(view->currentIndex().row(), highlighted);
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), highlighted < 0 ? 0 : 1);
    // Keys as the system delivers them, to the list's own window.
    for (const int key : keys) {
        QTest::keyClick(list->windowHandle(), Qt::Key(key));
    }
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(form.Edit1->currentText(), text);
    QCOMPARE(window.Beeps->count(), 2);
}

void MainFormTest::historyListKeysDuringSearch_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("enter") << int(Qt::Key_Return);
    // Escape closes the list and leaves STOP alone.
    QTest::newRow("escape") << int(Qt::Key_Escape);
}

void MainFormTest::historyListKeysDuringSearch() {
    QFETCH(int, key);
    OpenWindow window(LargeFile(20000));
    TMainForm& form = *window;
    window.Search(u"Cirrhose"_qs);
    bool closed = false;
    QString text;
    Queued duringSearch([&] {
        if (!form.IsSearching()) {
            return false;
        }
        form.Edit1->setFocus();
        form.Edit1->setEditText(u"fo"_qs);
        QTest::keyClick(form.Edit1, Qt::Key_Down, Qt::AltModifier);
        QWidget* list = QApplication::activePopupWidget();
        if (list != nullptr) {
            QTest::keyClick(list->windowHandle(), Qt::Key(key));
            closed = QApplication::activePopupWidget() == nullptr;
        }
        text = form.Edit1->currentText();
        return true;
    });
    window.Search(u"foie"_qs);
    QVERIFY(duringSearch.Done());
    QVERIFY(closed);
    QCOMPARE(text, u"fo"_qs);
    // The search was neither stopped nor started again: every line matches.
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 20000);
    QCOMPARE(window.Beeps->count(), 2);
}

void MainFormTest::focusMarkRule() {
    OpenWindow window(SmallFile());
    TMainForm& form = *window;
    BoxAnswerer answerer(form);

    // At start no row has the focus mark: a click on the empty area shows nothing.
    ClickEmptyArea(form.ListViewCIM);
    QCOMPARE(answerer.Seen.size(), 0u);
    ClickRow(form.ListViewCIM, 0);
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Text, u"Version du 19/01/2001"_qs);
    QVERIFY(form.ListViewCIM->selectionModel()->isRowSelected(0, {}));

    // The empty area clears the selection and shows the focused row again.
    ClickEmptyArea(form.ListViewCIM);
    QCOMPARE(answerer.Seen.size(), 2u);
    QCOMPARE(answerer.Seen[1].Text, u"Version du 19/01/2001"_qs);
    QVERIFY(!form.ListViewCIM->selectionModel()->hasSelection());

    // A search started with the mouse leaves the focus on the window itself, clears the marks,
    // and each list reads only its own rows.
    form.Edit1->setEditText(u"cirrhose"_qs);
    QTest::mouseClick(form.BtnFind, Qt::LeftButton);
    QCOMPARE(window.Beeps->count(), 1);
    QCOMPARE(form.focusWidget(), &form);
    // Enter and R alone on the window start the next search.
    QTest::keyClick(&form, Qt::Key_Return);
    QTest::keyClick(&form, Qt::Key_R);
    QCOMPARE(window.Beeps->count(), 3);
    ClickEmptyArea(form.ListViewCIM);
    ClickEmptyArea(form.ListViewCDAM);
    QCOMPARE(answerer.Seen.size(), 2u);
    ClickRow(form.ListViewCIM, 1);
    ClickRow(form.ListViewCDAM, 0);
    ClickEmptyArea(form.ListViewCDAM);
    QCOMPARE(answerer.Seen.size(), 5u);
    QCOMPARE(answerer.Seen[2].Text, Utf8("Cirrhoses du foie, autres et sans précision"));
    QCOMPARE(answerer.Seen[3].Text, Utf8("Cirrhose : biopsie du foie"));
    QCOMPARE(answerer.Seen[4].Text, Utf8("Cirrhose : biopsie du foie"));
}

void MainFormTest::clickDuringSearchHoldsTheSearch() {
    OpenWindow window(LargeFile(30000));
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    std::int64_t linesWhenClicked = 0;
    std::int64_t linesAfterBox = 0;
    Queued clickFirstRow([&] {
        if (form.ListViewCIM->model()->rowCount() == 0 || !form.IsSearching()) {
            return false;
        }
        linesWhenClicked = window.Run->LineCount();
        ClickRow(form.ListViewCIM, 0);
        linesAfterBox = window.Run->LineCount();
        return true;
    });
    window.Search(u"cirrhose"_qs);
    QVERIFY(clickFirstRow.Done());
    QVERIFY(linesWhenClicked < 30002);
    // The box was open and answered inside the click; the search did not move meanwhile.
    QCOMPARE(linesAfterBox, linesWhenClicked);
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Text, u"Cirrhose du foie n 0"_qs);
    QVERIFY(answerer.Seen[0].SearchRunning);
    QVERIFY(answerer.Seen[0].AnimationRunning);
    // Then the search went on to the end of the file.
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 30000);
    QCOMPARE(window.Beeps->count(), 1);
}

void MainFormTest::labelsShownAsPlainText_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ampersand_is_not_a_mnemonic")
        << u"Tumeur T&N && co"_qs << u"Tumeur T&N && co"_qs;
    QTest::newRow("markup_is_text")
        << u"<b>gras</b> <img src=x.png>"_qs << u"<b>gras</b> <img src=x.png>"_qs;
    const QString long300 = u"mot "_qs.repeated(75);
    QTest::newRow("past_255_characters_whole") << long300 << long300;
    const QString huge = u"cirrhose "_qs + QString(6000, u'x');
    QTest::newRow("display_cut_at_4096") << huge << huge.left(4096);
    QTest::newRow("line_feed_kept_in_box") << u"un\ndeux"_qs << u"un\ndeux"_qs;
    // In the box a TAB reaches the next tab stop, every eight characters.
    QTest::newRow("tab_to_the_next_stop_in_box")
        << u"cirrhose\tdu\tfoie"_qs << u"cirrhose        du      foie"_qs;
}

void MainFormTest::labelsShownAsPlainText() {
    QFETCH(QString, label);
    QFETCH(QString, shown);
    OpenWindow window(ReferenceFixture().Line("C C02\t" + label.toStdString()).Bytes());
    BoxAnswerer answerer(*window);
    window.Search(label.left(3));
    QCOMPARE(window->DiagnosisModel()->EntryCount(), 1);
    QCOMPARE(QByteArray::fromStdString(std::string(window->DiagnosisModel()->Label(0))),
             QByteArray::fromStdString(Text::ToAnsi(label)));
    // A cell shows every control character as one space.
    QString cell = label.left(Text::DisplayLimit);
    cell.replace(u'\n', u' ').replace(u'\t', u' ');
    QCOMPARE(Cell(window->ListViewCIM, 0, 2), cell);
    ClickRow(window->ListViewCIM, 0);
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Text, shown);
}

void MainFormTest::versionLineStaysOneLine() {
    // Line 1 can hold no line end of the file's own; a vertical tab stands for the other
    // control characters.
    OpenWindow window(ReferenceFixture()
                          .Version("<b>v2024</b>\vsuite & fin " + std::string(200, 'v'))
                          .Diagnosis("C01", "cirrhose")
                          .Bytes());
    window.Search(u"rien"_qs);
    const QString version = window->LblVersionName->text();
    QVERIFY(version.startsWith(u"<b>v2024</b> suite & fin vvv"_qs));
    QCOMPARE(window->LblVersionName->textFormat(), Qt::PlainText);
    QCOMPARE(window->LblVersionName->size(), QSize(425, 13));
    QVERIFY(!window->LblVersionName->wordWrap());
    QCOMPARE(window->LblCountCIM->text(), Utf8("CIM: 0 trouvés"));
}

void MainFormTest::messageBoxShape_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("widerThanHalfScreen");
    QTest::newRow("short_text_enter") << u"Court."_qs << int(BoxAnswer::PressEnter) << false;
    QTest::newRow("long_text_broken_at_words_escape")
        << u"Fracture du col du fémur "_qs.repeated(40) << int(BoxAnswer::PressEscape) << false;
    QTest::newRow("single_long_word_widens_the_box")
        << QString(300, u'W') << int(BoxAnswer::ClickOk) << true;
}

void MainFormTest::messageBoxShape() {
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(bool, widerThanHalfScreen);
    OpenWindow window(SmallFile());
    BoxAnswerer answerer(*window, BoxAnswer(answer));
    window->ShowMessage(Text::ToAnsi(text));
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Title, Title);
    QCOMPARE(answerer.Seen[0].Text, text);
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    QCOMPARE(answerer.Seen[0].Width > halfScreen + 60, widerThanHalfScreen);
}

void MainFormTest::closingDuringSearch() {
    OpenWindow window(LargeFile(20000));
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    bool stayedOpen = false;
    Queued closeAt100([&] {
        if (form.DiagnosisModel()->EntryCount() < 100) {
            return false;
        }
        form.close();
        stayedOpen = form.isVisible() && form.IsEnding() && window.Ends->count() == 0;
        // A box asked for after the close closes at once.
        ClickRow(form.ListViewCIM, 0);
        return true;
    });
    window.Search(u"cirrhose"_qs);
    QVERIFY(stayedOpen);
    QCOMPARE(answerer.Seen.size(), 0u);
    // The search ran to the end and finished its closing steps; then the program may end.
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 20000);
    QCOMPARE(form.LblCountCIM->text(), Utf8("CIM: 20000 trouvés"));
    QCOMPARE(window.Beeps->count(), 1);
    QCOMPARE(window.Ends->count(), 1);
    QVERIFY(form.isVisible());
}

void MainFormTest::closingWhileIdle() {
    OpenWindow window(SmallFile());
    window->close();
    QCOMPARE(window.Ends->count(), 1);
    // The window is neither hidden nor destroyed by the close itself.
    QVERIFY(window->isVisible());
}

void MainFormTest::missingFile() {
    OpenWindow window(std::nullopt);
    BoxAnswerer answerer(*window);
    window.Search(u"cirrhose"_qs);
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Text, Utf8("Fichier référence introuvable."));
    QCOMPARE(answerer.Seen[0].Title, Title);
    // Shown while the window has its searching look.
    QVERIFY(answerer.Seen[0].StopVisible);
    QVERIFY(answerer.Seen[0].AnimationRunning);
    QCOMPARE(window->ListViewCIM->model()->rowCount(), 0);
    QCOMPARE(window->LblCountCIM->text(), Utf8("CIM: 0 trouvés"));
    QCOMPARE(window->LblCountCDAM->text(), Utf8("CDAM: 0 trouvés"));
    QCOMPARE(window.Beeps->count(), 1);
    QVERIFY(window->BtnFind->isVisible());
    QCOMPARE(window->Edit1->count(), 1);
}

void MainFormTest::readErrorLeavesWindowIdle() {
    ReferenceFixture file;
    for (int i = 0; i < 50; ++i) {
        file.Diagnosis("K70" + std::to_string(i), "Cirrhose");
    }
    // Lines of 18 bytes through a 16-byte buffer: read 40 comes part-way through the file.
    FailingReader reader(40, 5);
    OpenWindow window(file.Bytes(), &reader.Reader);
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    window.Search(u"cirrhose"_qs);

    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Kind, MessageBox::Kind::Error);
    QVERIFY(answerer.Seen[0].HasStopIcon);
    QCOMPARE(answerer.Seen[0].Title, Title);
    QCOMPARE(answerer.Seen[0].Text, Utf8("Accès au fichier refusé."));
    const std::int64_t found = form.DiagnosisModel()->EntryCount();
    QVERIFY(found > 0 && found < 50);
    QCOMPARE(form.LblCountCIM->text(), Utf8("CIM: %1 trouvés").arg(found));
    QCOMPARE(form.LblCountCDAM->text(), Utf8("CDAM: 0 trouvés"));
    QCOMPARE(form.ListViewCIM->model()->rowCount(), found);
    QCOMPARE(window.Beeps->count(), 0);
    QVERIFY(form.BtnFind->isVisible());
    QVERIFY(!form.BtnSTOP->isVisible());
    QVERIFY(!form.FindCartoon->isVisible());
    QVERIFY(!form.FindCartoon->IsRunning());

    // The window is idle again: the next search starts and reads the whole file.
    window.Search(u"cirrhose"_qs);
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(form.DiagnosisModel()->EntryCount(), 50);
    QCOMPARE(window.Beeps->count(), 1);
}

void MainFormTest::emptyProgressRangeShowsEmptyBar() {
    // Under 128 bytes: no whole block, so the range is 0 to 0 for the first search.
    OpenWindow window(ReferenceFixture().Diagnosis("C01", "cirrhose").Bytes());
    QCOMPARE(window.Run->BlockCount(), 0);
    window.Search(u"cirrhose"_qs);
    // An empty bar, not Qt's busy bar: the position stays at the bottom of a real range.
    QVERIFY(window->ProgressBar1->maximum() > window->ProgressBar1->minimum());
    QCOMPARE(window->ProgressBar1->value(), 0);
    QCOMPARE(window.Run->BlockCount(), 3);
    // The next search has the line count as its range, and the bar fills.
    window.Search(u"cirrhose"_qs);
    QCOMPARE(window->ProgressBar1->maximum(), 3);
    QCOMPARE(window->ProgressBar1->value(), 3);
}

// How a search ends in progressEndsAtTheLineCount.
enum class SearchEnd { WholeFile, Escape, ReadError };

void MainFormTest::progressEndsAtTheLineCount_data() {
    QTest::addColumn<int>("dataLines");
    QTest::addColumn<int>("labelLength");
    QTest::addColumn<SearchEnd>("end");
    // Long lines make the range of 128-byte blocks much wider than the line count, so that the
    // last lines read move the bar's fill by less than a pixel.
    QTest::newRow("whole_file") << 998 << 300 << SearchEnd::WholeFile;
    QTest::newRow("four_lines_of_long_labels") << 2 << 200000 << SearchEnd::WholeFile;
    QTest::newRow("stopped_by_escape") << 5000 << 200 << SearchEnd::Escape;
    QTest::newRow("read_error") << 1000 << 200 << SearchEnd::ReadError;
}

void MainFormTest::progressEndsAtTheLineCount() {
    QFETCH(int, dataLines);
    QFETCH(int, labelLength);
    QFETCH(SearchEnd, end);
    ReferenceFixture file;
    for (int i = 0; i < dataLines; ++i) {
        file.Diagnosis("K" + std::to_string(1000 + i), "Cirrhose " + std::string(labelLength, 'x'));
    }
    FailingReader reader(200, 5);
    OpenWindow window(file.Bytes(), end == SearchEnd::ReadError ? &reader.Reader : nullptr);
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    Queued escapeAt100([&] {
        if (end != SearchEnd::Escape) {
            return true;
        }
        if (form.DiagnosisModel()->EntryCount() < 100) {
            return false;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return true;
    });
    window.Search(u"cirrhose"_qs);
    const std::int64_t lines = window.Run->LineCount();
    QCOMPARE(lines < dataLines + 2, end != SearchEnd::WholeFile);
    QCOMPARE(answerer.Seen.size(), end == SearchEnd::ReadError ? 1u : 0u);
    // A range wider than the lines read: the bar is not simply full.
    QVERIFY(lines < form.ProgressBar1->maximum());
    // What the bar reads out after the search is the number of lines read.
    QCOMPARE(form.ProgressBar1->value(), lines);
}

void MainFormTest::hoverSelectsRestingRow() {
    OpenWindow window(SmallFile());
    ResultListView* list = window->ListViewCIM;
    const QPoint onRow = list->visualRect(list->model()->index(0, 2)).center();
    QTest::mouseMove(list->viewport(), onRow);
    QCOMPARE(list->HotRow(), 0);
    QTRY_VERIFY(list->selectionModel()->isRowSelected(0, {}));
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(window.Beeps->count(), 0);
}

void MainFormTest::selectingARowNeverScrollsSideways_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("hover") << int(Selecting::Hover);
    QTest::newRow("click_then_hover_once_the_box_is_closed") << int(Selecting::ClickThenHover);
    QTest::newRow("arrow_keys") << int(Selecting::ArrowKeys);
    QTest::newRow("hover_during_a_search") << int(Selecting::HoverDuringSearch);
}

void MainFormTest::selectingARowNeverScrollsSideways() {
    QFETCH(int, way);
    const auto selecting = Selecting(way);
    // Enough rows for the vertical scroll bar, which leaves the label column wider than the
    // list's view and so brings the horizontal one.
    const int rows = selecting == Selecting::HoverDuringSearch ? 20000 : 23;
    ReferenceFixture file;
    for (int i = 0; i < rows; ++i) {
        file.Diagnosis("S72" + std::to_string(i),
                       "Fracture du col du fémur n " + std::to_string(i));
    }
    OpenWindow window(file.Bytes());
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    ResultListView* list = form.ListViewCIM;
    const auto onLabel = [&](int row) {
        return list->visualRect(list->model()->index(row, 2)).center();
    };
    const auto hoverSelects = [&](int row) {
        QTest::mouseMove(list->viewport(), onLabel(row));
        return QTest::qWaitFor([&] { return list->SelectedRow() == row; });
    };
    QList<int> offsets; // the horizontal scroll position after each selection
    if (selecting == Selecting::HoverDuringSearch) {
        bool hovered = false;
        Queued duringSearch([&] {
            if (!form.IsSearching() || list->horizontalScrollBar()->maximum() == 0) {
                return false;
            }
            hovered = hoverSelects(2);
            offsets << list->horizontalScrollBar()->value();
            return true;
        });
        window.Search(u"fémur"_qs);
        QVERIFY2(duringSearch.Done(), "no horizontal scroll bar during the search");
        QVERIFY(hovered);
        QCOMPARE(form.DiagnosisModel()->EntryCount(), rows);
    } else {
        window.Search(u"fémur"_qs);
        QCOMPARE(form.DiagnosisModel()->EntryCount(), rows);
        // The list lays its rows out from the event loop.
        QTRY_VERIFY2(list->horizontalScrollBar()->maximum() > 0, "no horizontal scroll bar");
        QCOMPARE(list->horizontalScrollBar()->value(), 0);
        switch (selecting) {
        case Selecting::Hover:
            QVERIFY(hoverSelects(1));
            offsets << list->horizontalScrollBar()->value();
            break;
        case Selecting::ClickThenHover:
            ClickRow(list, 1);
            QCOMPARE(answerer.Seen.size(), 1u);
            offsets << list->horizontalScrollBar()->value();
            QVERIFY(hoverSelects(3));
            offsets << list->horizontalScrollBar()->value();
            break;
        case Selecting::ArrowKeys:
            list->setFocus();
            for (int row = 0; row < rows; ++row) {
                QTest::keyClick(list, Qt::Key_Down);
                offsets << list->horizontalScrollBar()->value();
            }
            QCOMPARE(list->SelectedRow(), rows - 1);
            // The row the keys reached is brought into view, down the list.
            QVERIFY(list->verticalScrollBar()->value() > 0);
            QVERIFY(list->viewport()->rect().contains(onLabel(rows - 1)));
            break;
        case Selecting::HoverDuringSearch:
            break;
        }
    }
    QVERIFY(!offsets.isEmpty());
    QCOMPARE(offsets, QList<int>(offsets.size(), 0));
}

void MainFormTest::categoryEditChangesOnlyTheCell() {
    OpenWindow window(SmallFile());
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    ResultListView* list = form.ListViewCIM;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 2));

    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(list->IsEditing());
    QTest::keyClicks(QApplication::focusWidget(), u"Z"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The delegate closes its editor from the event loop.
    QTRY_VERIFY(!list->IsEditing());
    QCOMPARE(Cell(list, 0, 0), u"Z"_qs);

    QTest::keyClick(list, Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), u"Q"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!list->IsEditing());
    QCOMPARE(Cell(list, 0, 0), u"Z"_qs);

    // Neither key reached Find or STOP, and the entry itself is unchanged.
    QCOMPARE(window.Beeps->count(), 0);
    ClickRow(list, 0);
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(answerer.Seen[0].Text, u"Version du 19/01/2001"_qs);
}

// A code typed with its dot finds the code written without it, in the window as on the
// command line; accents still count there, as the query box's hint tells.
void MainFormTest::dottedCodeFindsTheCodeAndAccentsCount_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("dotted_code") << u"k70.3"_qs << QStringList{u"K703"_qs, u"K7030"_qs, u"K74"_qs};
    QTest::newRow("dotted_code_and_a_word")
        << u"K70.3 cirrhose"_qs << QStringList{u"K703"_qs, u"K7030"_qs};
    QTest::newRow("dot_elsewhere") << u"K7.03"_qs << QStringList{};
    QTest::newRow("accents_count") << u"hepatite"_qs << QStringList{u"B17"_qs};
    QTest::newRow("accented_word") << Utf8("hépatite") << QStringList{u"B15"_qs};
}

void MainFormTest::dottedCodeFindsTheCodeAndAccentsCount() {
    QFETCH(QString, query);
    QFETCH(QStringList, codes);
    OpenWindow window(ReferenceFixture()
                          .Diagnosis("K703", "Cirrhose alcoolique")
                          .Diagnosis("K7030", "Cirrhose alcoolique, sans ascite")
                          .Diagnosis("K704", "Autre")
                          .Diagnosis("K74", "Fibrose (voir K70.3)")
                          .Diagnosis("B15", "Hépatite aiguë A")
                          .Diagnosis("B17", "hepatite, sans accent")
                          .Bytes());
    window.Search(query);
    QStringList found;
    for (int row = 0; row < window->DiagnosisModel()->EntryCount(); ++row) {
        found << Cell(window->ListViewCIM, row, 1);
    }
    QCOMPARE(found, codes);
}

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"

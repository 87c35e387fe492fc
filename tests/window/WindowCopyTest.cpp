// Copying from the real window, offscreen: Ctrl+C in a result list, the list's menu on a right
// click, and the text of a box. The clipboard is the offscreen platform's own, in the process;
// each case puts a marker on it first, so that a copy that did not happen shows. A menu, like a
// box, is found open and answered by a callback queued before the action that opens it.

#include "MessageBox.h"
#include "OpenWindow.h"
#include "ReferenceFixture.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "Text.h"
#include "WindowDriver.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>

#include <optional>

namespace {

const QString Marker = QStringLiteral("presse-papiers d'avant");
const QString CopyCode = QStringLiteral("Copier le code");
const QString CopyCodeAndLabel = QStringLiteral("Copier le code et le libellé");

std::string SmallFile() {
    return ReferenceFixture()
        .Diagnosis("K703", "Cirrhose alcoolique (du foie)")
        .Diagnosis("K746", "Cirrhoses du foie, autres et sans précision")
        .Procedure("HLQM001", "Cirrhose : biopsie du foie")
        .Diagnosis("S720", "Fracture du col du fémur")
        .Bytes();
}

QString Clipboard() {
    return QGuiApplication::clipboard()->text();
}

void MarkClipboard() {
    QGuiApplication::clipboard()->setText(Marker);
}

QPoint OnRow(const ResultListView* list, int row) {
    return list->visualRect(list->model()->index(row, 2)).center();
}

QPoint BelowTheRows(const ResultListView* list) {
    return {100, list->viewport()->height() - 4};
}

void LeftClick(ResultListView* list, QPoint at) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Through the window, as the platform delivers it: the press, then the menu it asks for.
void RightClick(ResultListView* list, QPoint at) {
    QWidget* window = list->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                      list->viewport()->mapTo(window, at));
}

// The menu key or Shift+F10: the menu event goes to the list itself.
void MenuKey(ResultListView* list) {
    const QPoint centre = list->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, list->mapToGlobal(centre));
    QApplication::sendEvent(list, &event);
}

struct SeenMenu {
    QStringList Actions;
    QList<bool> Enabled;
};

// Runs an action that should open a menu: a callback queued before it finds the menu open,
// notes its actions and chooses the one named, or closes the menu with Escape. Nothing when the
// action opened no menu.
std::optional<SeenMenu> ChooseFromMenuOpenedBy(const QString& choice,
                                               const std::function<void()>& action) {
    std::optional<SeenMenu> seen;
    QObject pending;
    std::function<void()> look = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            QTimer::singleShot(0, &pending, look);
            return;
        }
        seen.emplace();
        QAction* chosen = nullptr;
        for (QAction* item : menu->actions()) {
            seen->Actions << item->text();
            seen->Enabled << item->isEnabled();
            if (item->text() == choice) {
                chosen = item;
            }
        }
        if (chosen != nullptr) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    };
    QTimer::singleShot(0, &pending, look);
    action();
    return seen;
}

enum class Trigger { RightClick, MenuKey };

} // namespace

class WindowCopyTest : public QObject {
    Q_OBJECT

private slots:
    void copyKeyCopiesTheSelectedCode_data();
    void copyKeyCopiesTheSelectedCode();
    void copyKeyWithoutSelectionCopiesNothing_data();
    void copyKeyWithoutSelectionCopiesNothing();
    void menuOnTheRowUnderThePointer_data();
    void menuOnTheRowUnderThePointer();
    void menuCopiesExactText_data();
    void menuCopiesExactText();
    void boxTextCanBeSelectedAndCopied();
};

void WindowCopyTest::copyKeyCopiesTheSelectedCode_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("code");
    QTest::newRow("diagnosis_list") << u"ListViewCIM"_qs << 1 << u"K746"_qs;
    QTest::newRow("procedure_list") << u"ListViewCDAM"_qs << 0 << u"HLQM001"_qs;
}

void WindowCopyTest::copyKeyCopiesTheSelectedCode() {
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QString, code);
    OpenWindow window(SmallFile());
    BoxAnswerer answerer(*window);
    window.Search(u"cirrhose"_qs);
    ResultListView* view = window.List(list);
    // As a coder does: a click shows the entry, the box is closed, Ctrl+C takes its code.
    LeftClick(view, OnRow(view, row));
    QCOMPARE(answerer.Seen.size(), 1u);
    MarkClipboard();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard(), code);
    QCOMPARE(answerer.Seen.size(), 1u);
    QCOMPARE(window.Beeps->count(), 1);
}

void WindowCopyTest::copyKeyWithoutSelectionCopiesNothing_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("clickRowThenBelow");
    QTest::newRow("nothing_selected_after_search") << u"cirrhose"_qs << u"ListViewCIM"_qs << false;
    // The focus mark stays on the row, but it is no selection.
    QTest::newRow("selection_cleared_below_the_rows")
        << u"cirrhose"_qs << u"ListViewCIM"_qs << true;
    QTest::newRow("empty_list") << u"fémur"_qs << u"ListViewCDAM"_qs << false;
}

void WindowCopyTest::copyKeyWithoutSelectionCopiesNothing() {
    QFETCH(QString, query);
    QFETCH(QString, list);
    QFETCH(bool, clickRowThenBelow);
    OpenWindow window(SmallFile());
    BoxAnswerer answerer(*window);
    window.Search(query);
    ResultListView* view = window.List(list);
    if (clickRowThenBelow) {
        LeftClick(view, OnRow(view, 0));
        LeftClick(view, BelowTheRows(view));
        QVERIFY(view->currentIndex().isValid());
    }
    QVERIFY(!view->selectionModel()->hasSelection());
    MarkClipboard();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard(), Marker);
}

void WindowCopyTest::menuOnTheRowUnderThePointer_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("selectedBefore"); // -1: none
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("pointedRow"); // -1: the empty area below the rows
    QTest::addColumn<int>("menuRow");    // -1: no menu
    QTest::newRow("right_click_selects_its_row")
        << u"ListViewCIM"_qs << -1 << int(Trigger::RightClick) << 1 << 1;
    QTest::newRow("right_click_moves_the_selection")
        << u"ListViewCIM"_qs << 0 << int(Trigger::RightClick) << 1 << 1;
    QTest::newRow("right_click_in_procedures")
        << u"ListViewCDAM"_qs << -1 << int(Trigger::RightClick) << 0 << 0;
    // Below the rows there is nothing to copy.
    QTest::newRow("right_click_below_the_rows_opens_no_menu")
        << u"ListViewCIM"_qs << 0 << int(Trigger::RightClick) << -1 << -1;
    QTest::newRow("menu_key_on_the_selected_row")
        << u"ListViewCIM"_qs << 1 << int(Trigger::MenuKey) << -1 << 1;
    QTest::newRow("menu_key_without_selection_opens_no_menu")
        << u"ListViewCIM"_qs << -1 << int(Trigger::MenuKey) << -1 << -1;
}

void WindowCopyTest::menuOnTheRowUnderThePointer() {
    QFETCH(QString, list);
    QFETCH(int, selectedBefore);
    QFETCH(int, trigger);
    QFETCH(int, pointedRow);
    QFETCH(int, menuRow);
    OpenWindow window(SmallFile());
    BoxAnswerer answerer(*window);
    window.Search(u"cirrhose"_qs);
    ResultListView* view = window.List(list);
    if (selectedBefore >= 0) {
        LeftClick(view, OnRow(view, selectedBefore));
    }
    const std::size_t boxes = answerer.Seen.size();
    MarkClipboard();

    const std::optional<SeenMenu> menu = ChooseFromMenuOpenedBy({}, [&] {
        if (Trigger(trigger) == Trigger::MenuKey) {
            MenuKey(view);
        } else {
            RightClick(view, pointedRow >= 0 ? OnRow(view, pointedRow) : BelowTheRows(view));
        }
    });

    if (menuRow < 0) {
        QVERIFY(!menu);
    } else {
        QVERIFY(menu);
        QCOMPARE(menu->Actions, QStringList({CopyCode, CopyCodeAndLabel}));
        QCOMPARE(menu->Enabled, QList<bool>({true, true}));
        QCOMPARE(view->SelectedRow(), menuRow);
        QCOMPARE(view->currentIndex().row(), menuRow);
    }
    // A right click is no click: no box, no search, and a menu closed unused copies nothing.
    QCOMPARE(answerer.Seen.size(), boxes);
    QCOMPARE(window.Beeps->count(), 1);
    QCOMPARE(Clipboard(), Marker);
}

void WindowCopyTest::menuCopiesExactText_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("copied");
    const QString accented = u"Œdème – col du fémur, côté « droit » ’"_qs;
    QTest::newRow("code_alone") << u"C"_qs << accented << CopyCode << u"Z99"_qs;
    // Œ, the dash and the quote are where Windows-1252 and Latin-1 part.
    QTest::newRow("accented_label")
        << u"C"_qs << accented << CopyCodeAndLabel << u"Z99\t"_qs + accented;
    QTest::newRow("procedure") << u"A"_qs << u"Cirrhose : biopsie du foie"_qs << CopyCodeAndLabel
                               << u"Z99\tCirrhose : biopsie du foie"_qs;
    const QString past255 = u"mot "_qs.repeated(75);
    QTest::newRow("label_past_255_whole")
        << u"C"_qs << past255 << CopyCodeAndLabel << u"Z99\t"_qs + past255;
    // The cell and the box show 4,096 characters; the copy is the entry's whole label.
    const QString past4096 = u"début "_qs + QString(6000, u'x') + u" fin"_qs;
    QTest::newRow("label_past_4096_whole")
        << u"C"_qs << past4096 << CopyCodeAndLabel << u"Z99\t"_qs + past4096;
    QTest::newRow("markup_and_ampersands_as_is")
        << u"C"_qs << u"<b>gras</b> Tumeur T&N && co"_qs << CopyCodeAndLabel
        << u"Z99\t<b>gras</b> Tumeur T&N && co"_qs;
    QTest::newRow("tabs_after_the_first_stay_in_the_label")
        << u"C"_qs << u"avant\taprès"_qs << CopyCodeAndLabel << u"Z99\tavant\taprès"_qs;
    QTest::newRow("line_feed_stays_in_the_label")
        << u"C"_qs << u"un\ndeux"_qs << CopyCodeAndLabel << u"Z99\tun\ndeux"_qs;
}

void WindowCopyTest::menuCopiesExactText() {
    QFETCH(QString, category);
    QFETCH(QString, label);
    QFETCH(QString, choice);
    QFETCH(QString, copied);
    // A decoy in the other list, found by the same word: each list copies its own entry.
    const QString decoy = category == u"A"_qs ? u"C"_qs : u"A"_qs;
    OpenWindow window(ReferenceFixture()
                          .Line((decoy + u" Y11\tleurre Z99"_qs).toStdString())
                          .Line((category + u" Z99\t"_qs + label).toStdString())
                          .Bytes());
    BoxAnswerer answerer(*window);
    window.Search(u"Z99"_qs);
    ResultListView* view =
        window.List(category == u"A"_qs ? u"ListViewCDAM"_qs : u"ListViewCIM"_qs);
    QCOMPARE(view->model()->rowCount(), 1);
    MarkClipboard();

    const std::optional<SeenMenu> menu =
        ChooseFromMenuOpenedBy(choice, [&] { RightClick(view, OnRow(view, 0)); });
    QVERIFY(menu);
    QCOMPARE(Clipboard().size(), copied.size());
    QCOMPARE(Clipboard(), copied);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(!data->hasHtml());
    QCOMPARE(data->data(u"text/plain"_qs), copied.toUtf8());
    QCOMPARE(answerer.Seen.size(), 0u);
}

void WindowCopyTest::boxTextCanBeSelectedAndCopied() {
    OpenWindow window(SmallFile());
    const QString text = u"Fémur & <b>col</b>\nseconde ligne"_qs;
    bool checked = false;
    QObject pending;
    std::function<void()> inBox = [&] {
        MessageBox* box = OpenBox();
        if (box == nullptr) {
            QTimer::singleShot(0, &pending, inBox);
            return;
        }
        // Whatever fails below, the box closes, so that the test ends.
        struct Closer {
            MessageBox* Box;
            ~Closer() {
                if (Box->isVisible()) {
                    Box->OkButton()->click();
                }
            }
        } closer{box};
        auto* label = box->findChild<QLabel*>(u"MessageText"_qs);
        QVERIFY(label != nullptr);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->textInteractionFlags(),
                 Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

        // A double click takes a word, and Ctrl+C copies it.
        MarkClipboard();
        QTest::mouseDClick(label, Qt::LeftButton, {},
                           QPoint(label->fontMetrics().horizontalAdvance(u"Fé"_qs),
                                  label->fontMetrics().height() / 2));
        QCOMPARE(label->selectedText(), u"Fémur"_qs);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), u"Fémur"_qs);

        // The keys take it all, line feed included.
        MarkClipboard();
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), text);

        // Its menu speaks French, and copies as the keys do.
        label->setSelection(0, 0);
        const QPoint centre = label->rect().center();
        const auto rightClick = [&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, centre, label->mapToGlobal(centre));
            QApplication::sendEvent(label, &event);
        };
        std::optional<SeenMenu> menu = ChooseFromMenuOpenedBy(u"Tout sélectionner"_qs, rightClick);
        QVERIFY(menu);
        QCOMPARE(menu->Actions, QStringList({u"Copier"_qs, u"Tout sélectionner"_qs}));
        QCOMPARE(menu->Enabled, QList<bool>({false, true}));
        MarkClipboard();
        menu = ChooseFromMenuOpenedBy(u"Copier"_qs, rightClick);
        QVERIFY(menu);
        QCOMPARE(menu->Enabled, QList<bool>({true, true}));
        QCOMPARE(Clipboard(), text);

        // Enter still answers the box, the text having the focus.
        label->setFocus();
        QCOMPARE(box->focusWidget(), label);
        QTest::keyClick(label, Qt::Key_Return);
        QVERIFY(!box->isVisible());
        checked = true;
    };
    QTimer::singleShot(0, &pending, inBox);
    window->ShowMessage(Text::ToAnsi(text));
    QVERIFY(checked);
}

QTEST_MAIN(WindowCopyTest)
#include "WindowCopyTest.moc"

// The result lists' columns under each style the program meets: Linux's Fusion, and the
// Windows styles of the Windows build. The "?" and code columns keep their widths and the label
// takes the rest of the list's inside, so that a few rows, however long their labels, show no
// horizontal scroll bar. A vertical scroll bar takes its width from the view, not from the
// label, which then runs under it by that much: the horizontal bar shows the rest.

#include "Main.h"
#include "OpenWindow.h"
#include "ReferenceFixture.h"
#include "ResultListView.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <string>

namespace {

// Longer than the label column can show.
constexpr const char* LongLabel =
    "Reconstruction de la paroi thoracique antérieure par lambeau musculocutané pédiculé de "
    "grand dorsal, avec pose d'une prothèse, par thoracotomie";

std::string FewRows() {
    return ReferenceFixture()
        .Diagnosis("J860", "Pyothorax avec fistule de la paroi")
        .Procedure("LEMA002", LongLabel)
        .Procedure("LEMA003", "Réparation de la paroi thoracique")
        .Bytes();
}

// Enough rows of each kind for both lists' vertical scroll bars.
std::string ManyRows() {
    ReferenceFixture file;
    for (int i = 0; i < 30; ++i) {
        file.Diagnosis("J86" + std::to_string(i), "Abcès de la paroi n " + std::to_string(i));
        file.Procedure("LEMA" + std::to_string(100 + i), LongLabel);
    }
    return file.Bytes();
}

} // namespace

class ListColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnsFitTheView_data();
    void columnsFitTheView();
    void draggedWidthsOutlastTheScrollBars();

private:
    QString StyleBefore_;
};

void ListColumnsTest::init() {
    StyleBefore_ = QApplication::style()->name();
}

void ListColumnsTest::cleanup() {
    QApplication::setStyle(StyleBefore_);
}

void ListColumnsTest::columnsFitTheView_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("styleOnceOpen"); // empty: the window keeps its style
    QTest::addColumn<bool>("manyRows");
    // Fusion and Windows come with Qt everywhere; the Windows build also has the one that
    // its program takes on Windows.
    QStringList styles{QStringLiteral("Fusion"), QStringLiteral("Windows")};
    if (QStyleFactory::keys().contains(QStringLiteral("windowsvista"), Qt::CaseInsensitive)) {
        styles << QStringLiteral("windowsvista");
    }
    for (const QString& style : styles) {
        const QByteArray name = style.toLatin1();
        QTest::newRow(name + "/few_rows_show_no_horizontal_bar") << style << QString() << false;
        QTest::newRow(name + "/a_vertical_bar_covers_the_label_by_its_width")
            << style << QString() << true;
    }
    // The Windows style's frame is wider than Fusion's.
    QTest::newRow("Fusion_then_Windows/the_label_follows_the_frame")
        << QStringLiteral("Fusion") << QStringLiteral("Windows") << false;
    QTest::newRow("Windows_then_Fusion/the_label_follows_the_frame")
        << QStringLiteral("Windows") << QStringLiteral("Fusion") << false;
}

void ListColumnsTest::columnsFitTheView() {
    QFETCH(QString, style);
    QFETCH(QString, styleOnceOpen);
    QFETCH(bool, manyRows);
    // The style is the application's before the window is made, as in the program.
    QVERIFY(QApplication::setStyle(style) != nullptr);
    OpenWindow window(manyRows ? ManyRows() : FewRows());
    TMainForm& form = *window;
    BoxAnswerer answerer(form);
    if (!styleOnceOpen.isEmpty()) {
        QVERIFY(QApplication::setStyle(styleOnceOpen) != nullptr);
    }
    window.Search(u"paroi"_qs);
    for (ResultListView* list : {form.ListViewCIM, form.ListViewCDAM}) {
        const QByteArray name = list->objectName().toLatin1();
        QScrollBar* down = list->verticalScrollBar();
        QScrollBar* across = list->horizontalScrollBar();
        const auto columnsWidth = [list] { return list->horizontalHeader()->length(); };
        QCOMPARE(list->columnWidth(0), 20);
        QCOMPARE(list->columnWidth(1), 70);
        // The list lays its rows out from the event loop.
        QTRY_COMPARE(down->isVisible(), manyRows);
        if (manyRows) {
            QTRY_COMPARE(columnsWidth(), list->viewport()->width() + down->width());
            QTRY_COMPARE(across->maximum(), down->width());
        } else {
            QTRY_COMPARE(columnsWidth(), list->viewport()->width());
            QTRY_VERIFY2(!across->isVisible(), name);
        }
    }
    QVERIFY(answerer.Seen.empty());
}

// The columns are fixed again only when the list's inside changes, not when a search brings or
// takes away the vertical scroll bar.
void ListColumnsTest::draggedWidthsOutlastTheScrollBars() {
    OpenWindow window(ManyRows());
    TMainForm& form = *window;
    ResultListView* list = form.ListViewCDAM;
    QHeaderView* columns = list->horizontalHeader();
    columns->resizeSection(1, 90);
    columns->resizeSection(2, 300);
    window.Search(u"paroi"_qs);
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    window.Search(u"pleurésie"_qs); // found nowhere: the list empties
    QTRY_VERIFY(!list->verticalScrollBar()->isVisible());
    QCOMPARE(list->columnWidth(0), 20);
    QCOMPARE(list->columnWidth(1), 90);
    QCOMPARE(list->columnWidth(2), 300);
}

QTEST_MAIN(ListColumnsTest)
#include "ListColumnsTest.moc"

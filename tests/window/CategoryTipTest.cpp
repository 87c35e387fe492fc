// What the "?" cell says of a diagnosis's type in the real window, offscreen: the tooltip the
// list shows over it, and the description a screen reader gets from the cell's accessible
// interface, the one that the platform's bridge (AT-SPI, UI Automation) reads. Only the five
// types say anything, and only in the "?" cell.

#include "OpenWindow.h"
#include "ReferenceFixture.h"
#include "ResultListView.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>

namespace {

const QString Diagnoses = QStringLiteral("ListViewCIM");
const QString Procedures = QStringLiteral("ListViewCDAM");
constexpr int CategoryColumn = 0;

// The tooltip the list shows for a pointer resting on the cell, or nothing.
QString ShownTip(ResultListView* list, int row, int column) {
    QToolTip::hideText();
    // A tip hides a moment after it is told to.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) {
        return u"(the last tip stays)"_qs;
    }
    const QPoint at = list->visualRect(list->model()->index(row, column)).center();
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What a screen reader is told of the cell: its name and its description.
QStringList AccessibleCell(ResultListView* list, int row, int column) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    if (table == nullptr || table->tableInterface() == nullptr) {
        return {u"(no accessible table)"_qs};
    }
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
    if (cell == nullptr || cell->role() != QAccessible::Cell) {
        return {u"(no accessible cell)"_qs};
    }
    return {cell->text(QAccessible::Name), cell->text(QAccessible::Description)};
}

} // namespace

class CategoryTipTest : public QObject {
    Q_OBJECT

private slots:
    void categoryCellExplainsTheType_data();
    void categoryCellExplainsTheType();
    void editedCategoryKeepsTheFilesExplanation();
};

void CategoryTipTest::categoryCellExplainsTheType_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("explanation");
    // The five types of a diagnosis, each in its own words.
    QTest::newRow("type_0_has_no_restriction")
        << u"0 A000\tCholéra à Vibrio cholerae 01, biovar cholerae"_qs << u"vibrio"_qs << Diagnoses
        << u"Type 0 : pas de restriction"_qs;
    QTest::newRow("type_1_is_neither_principal_nor_related")
        << u"1 B962\tEscherichia coli, cause de maladies classées dans d'autres chapitres"_qs
        << u"coli"_qs << Diagnoses
        << u"Type 1 : interdit en diagnostic principal (DP) et en diagnostic relié (DR)"_qs;
    QTest::newRow("type_2_is_an_external_cause")
        << u"2 W010\tChute de plain-pied, domicile"_qs << u"chute"_qs << Diagnoses
        << u"Type 2 : interdit en diagnostic principal (DP) et en diagnostic relié (DR), "
           "cause externe de morbidité"_qs;
    QTest::newRow("type_3_is_not_to_be_coded")
        << u"3 A00\tCholéra"_qs << u"choléra"_qs << Diagnoses
        << u"Type 3 : ne doit pas être codé (code père ou code non utilisable)"_qs;
    QTest::newRow("type_4_is_not_principal")
        << u"4 Z370\tNaissance unique, enfant vivant"_qs << u"naissance"_qs << Diagnoses
        << u"Type 4 : interdit en diagnostic principal (DP)"_qs;
    // Every other category explains nothing: the files without types show as before.
    QTest::newRow("c_category_says_nothing")
        << u"C K703\tCirrhose alcoolique"_qs << u"cirrhose"_qs << Diagnoses << QString();
    QTest::newRow("star_category_says_nothing")
        << u"* *\tVersion du 19/01/2001"_qs << u"version"_qs << Diagnoses << QString();
    QTest::newRow("other_letter_says_nothing")
        << u"B K703\tCirrhose alcoolique"_qs << u"cirrhose"_qs << Diagnoses << QString();
    QTest::newRow("digit_past_the_types_says_nothing")
        << u"5 K703\tCirrhose alcoolique"_qs << u"cirrhose"_qs << Diagnoses << QString();
    QTest::newRow("procedure_says_nothing")
        << u"A HLQM001\tBiopsie du foie"_qs << u"biopsie"_qs << Procedures << QString();
    // A label that looks like markup stays out of every tip.
    QTest::newRow("markup_in_the_label_stays_out")
        << u"3 A01\t<b>Fièvres</b> typhoïde et paratyphoïde"_qs << u"typhoïde"_qs << Diagnoses
        << u"Type 3 : ne doit pas être codé (code père ou code non utilisable)"_qs;
}

void CategoryTipTest::categoryCellExplainsTheType() {
    QFETCH(QString, line);
    QFETCH(QString, query);
    QFETCH(QString, list);
    QFETCH(QString, explanation);
    OpenWindow window(ReferenceFixture().Line(line.toStdString()).Bytes());
    window.Search(query);
    ResultListView* view = window.List(list);
    QCOMPARE(view->model()->rowCount(), 1);

    // The cell still shows its category as it is.
    const QString category = line.left(1);
    QCOMPARE(view->model()->index(0, CategoryColumn).data().toString(), category);
    QCOMPARE(ShownTip(view, 0, CategoryColumn), explanation);
    QCOMPARE(AccessibleCell(view, 0, CategoryColumn), QStringList({category, explanation}));
    // The code and the label explain nothing.
    for (int column = CategoryColumn + 1; column < view->model()->columnCount(); ++column) {
        QCOMPARE(ShownTip(view, 0, column), QString());
        QCOMPARE(AccessibleCell(view, 0, column).value(1), QString());
    }
}

void CategoryTipTest::editedCategoryKeepsTheFilesExplanation() {
    // An edit changes only what the cell shows: the code's type is still the file's.
    OpenWindow window(ReferenceFixture().Line("3 A00\tCholéra").Bytes());
    window.Search(u"choléra"_qs);
    ResultListView* view = window.List(Diagnoses);
    QVERIFY(view->model()->setData(view->model()->index(0, CategoryColumn), u"C"_qs));
    QCOMPARE(view->model()->index(0, CategoryColumn).data().toString(), u"C"_qs);
    const QString explanation =
        u"Type 3 : ne doit pas être codé (code père ou code non utilisable)"_qs;
    QCOMPARE(ShownTip(view, 0, CategoryColumn), explanation);
    QCOMPARE(AccessibleCell(view, 0, CategoryColumn), QStringList({u"C"_qs, explanation}));
}

QTEST_MAIN(CategoryTipTest)
#include "CategoryTipTest.moc"

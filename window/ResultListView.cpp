#include "ResultListView.h"

#include "ResultModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int CategoryWidth = 20;
constexpr int CodeWidth = 70;
constexpr int CodeColumn = 1;

// Underlines every row but the one under the pointer, as a list with hover selection does.
class ColdRowDelegate : public QStyledItemDelegate {
public:
    explicit ColdRowDelegate(ResultListView* view) : QStyledItemDelegate(view), View_(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setUnderline(index.row() != View_->HotRow());
    }

private:
    ResultListView* View_;
};

} // namespace

ResultListView::ResultListView(ResultModel* model, QWidget* parent) : QTableView(parent) {
    setModel(model);
    setItemDelegate(new ColdRowDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);

    // A fixed row height lets the view place any row without measuring the others.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setHighlightSections(false);
    columns->setSortIndicatorShown(false);
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // The header holds every column to its minimum, which comes from the style and the font
    // (19 pixels with Fusion, 23 to 28 with the Windows styles): above the category's width, it
    // would widen that column and push the label past the view.
    columns->setMinimumSectionSize(CategoryWidth);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Hover_.setSingleShot(true);
    Hover_.setInterval(HoverMilliseconds);
    connect(&Hover_, &QTimer::timeout, this, &ResultListView::SelectRestingRow);
    // A cleared list has no row under the pointer any more.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { HotRow_ = -1; });
}

void ResultListView::FixColumnWidths() {
    // Not the viewport's width: a vertical scroll bar takes its room from the view, and the
    // label runs on under it, as in a list view of Windows.
    FixedForWidth_ = maximumViewportSize().width();
    setColumnWidth(0, CategoryWidth);
    setColumnWidth(1, CodeWidth);
    setColumnWidth(2, FixedForWidth_ - CategoryWidth - CodeWidth);
}

void ResultListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The inside changes with the list's size and with the style's frame, which another style
    // or Windows' theme can change once the list is made. The scroll bars coming and going
    // leave it as it was, and with it the widths the user may have dragged.
    if (FixedForWidth_ >= 0 && maximumViewportSize().width() != FixedForWidth_) {
        FixColumnWidths();
    }
}

void ResultListView::mousePressEvent(QMouseEvent* event) {
    LeftPressed_ = event->button() == Qt::LeftButton;
    QTableView::mousePressEvent(event);
}

void ResultListView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const bool completed = LeftPressed_ && event->button() == Qt::LeftButton &&
                           viewport()->rect().contains(event->position().toPoint());
    LeftPressed_ = false;
    if (!completed) {
        return;
    }
    if (!indexAt(event->position().toPoint()).isValid()) {
        // The focus mark stays on its row, so that this click shows that row again.
        selectionModel()->clearSelection();
    }
    emit Clicked();
}

void ResultListView::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    RestingAt_ = event->position().toPoint();
    SetHotRow(indexAt(RestingAt_).row());
    if (event->buttons() == Qt::NoButton) {
        Hover_.start();
    }
}

void ResultListView::leaveEvent(QEvent* event) {
    QTableView::leaveEvent(event);
    Hover_.stop();
    SetHotRow(-1);
}

void ResultListView::focusInEvent(QFocusEvent* event) {
    // The base view would put the focus mark on the first row; a list here gets one only
    // from a click, the hover or the keys.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid()) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

void ResultListView::keyPressEvent(QKeyEvent* event) {
    // The base view would copy the current cell, even with no row selected.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        if (SelectedRow() >= 0) {
            emit CodeCopyRequested();
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultListView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    QModelIndex row;
    QPoint at;
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A mouse menu comes through the viewport, in the viewport's coordinates.
        row = indexAt(event->pos());
        at = event->globalPos();
    } else if (const int selected = SelectedRow(); selected >= 0) {
        row = model()->index(selected, CodeColumn);
        scrollTo(row);
        at = viewport()->mapToGlobal(visualRect(row).center());
    }
    // Below the rows there is nothing to copy, so no menu.
    if (!row.isValid()) {
        return;
    }
    // The pointer rests on the menu now, not on a row.
    Hover_.stop();
    // The row stays where the pointer found it, as on a left press.
    const bool autoScroll = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    setAutoScroll(autoScroll);

    QMenu menu(this);
    QAction* code = menu.addAction(QStringLiteral("Copier le code"));
    QAction* codeAndLabel = menu.addAction(QStringLiteral("Copier le code et le libellé"));
    // The request goes out once the menu has closed, outside its event loop.
    const QAction* chosen = menu.exec(at);
    if (chosen == code) {
        emit CodeCopyRequested();
    } else if (chosen == codeAndLabel) {
        emit CodeAndLabelCopyRequested();
    }
}

int ResultListView::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

bool ResultListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Only the category can be edited, whichever cell of the row holds the focus mark.
    if (index.isValid() && index.column() != 0) {
        return QTableView::edit(model()->index(index.row(), 0), trigger, event);
    }
    return QTableView::edit(index, trigger, event);
}

void ResultListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QScrollBar* across = horizontalScrollBar();
    const int offset = across->value();
    QTableView::scrollTo(index, hint);
    across->setValue(offset);
}

void ResultListView::SetHotRow(int row) {
    if (row == HotRow_) {
        return;
    }
    HotRow_ = row;
    viewport()->update();
}

void ResultListView::SelectRestingRow() {
    const QModelIndex index = indexAt(RestingAt_);
    if (!index.isValid()) {
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

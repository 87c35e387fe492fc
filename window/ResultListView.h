#pragma once

// One result list as the user handles it: a grid of whole-row selections over a ResultModel,
// with the list's own mouse rules. It raises Clicked() for every completed left click in its
// item area (a click on the empty area clears the selection but keeps the focus mark), selects
// the row under a resting pointer after the hover time, underlines the rows not under the
// pointer, and lets F2 edit the category of the current row. Ctrl+C asks for the selected
// row's code; a right click on a row (or the menu key on the selected row) selects it and
// offers its code, or its code and label. What a click means and what a copy puts on the
// clipboard are the window's business.

#include <QPoint>
#include <QTableView>
#include <QTimer>

class ResultModel;

class ResultListView : public QTableView {
    Q_OBJECT

public:
    // Windows' default hover time, used because the system here gives none.
    static constexpr int HoverMilliseconds = 400;

    ResultListView(ResultModel* model, QWidget* parent = nullptr);

    // Fixes the column widths from the list's inside without a vertical scroll bar: the label
    // takes what is left. The list fixes them again whenever that inside changes.
    void FixColumnWidths();
    // True while the in-place editor of a category is open.
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    // The row under the pointer, or -1.
    int HotRow() const { return HotRow_; }
    // The selected row, or -1: the focus mark alone does not count.
    int SelectedRow() const;
    // Brings the row into view up or down the list only, never moving the columns: once the
    // vertical scroll bar shows, the label cell is wider than the view, and scrolling to it
    // would slide the "?" column out of sight at every selection.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void Clicked();
    // Ctrl+C, or "Copier le code" in the row's menu.
    void CodeCopyRequested();
    // "Copier le code et le libellé" in the row's menu.
    void CodeAndLabelCopyRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetHotRow(int row);
    void SelectRestingRow();

    QTimer Hover_;
    QPoint RestingAt_;
    int HotRow_ = -1;
    // The inside width that the columns were last fixed for, or -1.
    int FixedForWidth_ = -1;
    bool LeftPressed_ = false;
};

/*
 * Keeps one result list's entries in an EntryStore but shows the view only the first Announced_ of
 * them, and each AnnounceAppended call moves that count up in one insertion. Category edits are
 * kept apart, in a hash keyed by row, and are laid over the file's category for the display and
 * edit roles only. Clear drops the entries, the edits and the count inside one model reset. data
 * is the only way into Cell, so a failed allocation while building a cell's text is caught before
 * it reaches Qt.
 */
#include "ResultModel.h"

#include "CategoryExplanation.h"
#include "Text.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

namespace {

enum Column { CategoryColumn, CodeColumn, LabelColumn, ColumnCount };

} // namespace

ResultModel::ResultModel(QString labelHeader, QObject* parent)
    : QAbstractTableModel(parent), LabelHeader_(std::move(labelHeader)) {}

void ResultModel::Append(const CodeEntry& entry) {
    Rows_.Append(entry);
}

void ResultModel::AnnounceAppended() {
    // Qt's models count rows in int, so a store past INT_MAX is announced only up to it. With 100
    // rows announced and 250 stored, the view is told of rows 100 to 249 in one insertion.
    const int total = static_cast<int>(std::min<std::size_t>(Rows_.Size(), INT_MAX));
    if (total == Announced_) {
        return;
    }
    beginInsertRows(QModelIndex(), Announced_, total - 1);
    Announced_ = total;
    endInsertRows();
}

void ResultModel::AppendingDone() {
    // Given back first: the view may need memory to take in the new rows.
    Rows_.ReleaseUnused();
    AnnounceAppended();
}

void ResultModel::Clear() {
    // The edits go too: they are keyed by row, and a kept edit would show on whatever entry later
    // takes that row.
    beginResetModel();
    Rows_.Clear();
    EditedCategories_.clear();
    Announced_ = 0;
    endResetModel();
}

std::string_view ResultModel::Code(int row) const {
    // This is checked against every stored entry, not only the announced ones, so a row that is
    // found but not yet shown can still be read.
    if (row < 0 || static_cast<std::size_t>(row) >= Rows_.Size()) {
        throw std::out_of_range("ResultModel::Code");
    }
    return Rows_.Code(static_cast<std::size_t>(row));
}

std::string_view ResultModel::Label(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= Rows_.Size()) {
        throw std::out_of_range("ResultModel::Label");
    }
    return Rows_.Label(static_cast<std::size_t>(row));
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Announced_;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    // Asked while the view paints, inside Qt's event handling, which no exception may cross:
    // a cell without memory for its text shows empty, and the next paint asks again.
    try {
        return Cell(index, role);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

QVariant ResultModel::Cell(const QModelIndex& index, int role) const {
    // The view has not been told of these rows, so they answer nothing even though the store
    // already holds them.
    if (!index.isValid() || index.row() >= Announced_) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        if (index.column() != CategoryColumn) {
            return {};
        }
        // The file's category, not an edit's: the edit changes only what the cell shows. A
        // tooltip that looks like markup is taken as markup; this text is the program's own.
        const std::string_view explanation = CategoryExplanation(Rows_.Category(row));
        return explanation.empty() ? QVariant() : Text::FromAnsi(explanation);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    switch (index.column()) {
    case CategoryColumn:
        // An edit, if there is one, is shown in place of the file's one-character category.
        if (const auto edited = EditedCategories_.constFind(index.row());
            edited != EditedCategories_.cend()) {
            return *edited;
        }
        {
            const char category = Rows_.Category(row);
            return Text::OneLine({&category, 1});
        }
    case CodeColumn:
        return Text::OneLine(Rows_.Code(row));
    case LabelColumn:
        return Text::OneLine(Rows_.Label(row));
    default:
        return {};
    }
}

bool ResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Any other column, any other role and any unannounced row get false, and the cell stays as it
    // was.
    if (!index.isValid() || index.column() != CategoryColumn || role != Qt::EditRole ||
        index.row() >= Announced_) {
        return false;
    }
    // The edit is cut to DisplayLimit and its control characters become spaces, much as OneLine
    // treats file text, so a typed line break cannot split a one-line cell.
    QString shown = value.toString().left(Text::DisplayLimit);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control) {
            c = u' ';
        }
    }
    EditedCategories_.insert(index.row(), shown);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == CategoryColumn) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case CategoryColumn:
        return QStringLiteral("?");
    case CodeColumn:
        return QStringLiteral("Code");
    case LabelColumn:
        return LabelHeader_;
    default:
        return {};
    }
}

#include "ResultModel.h"

#include "Text.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Blocks above glibc's mmap threshold go back to the system when a list is cleared.
constexpr std::size_t BlockSize = 256 * 1024;
// About one painted frame at 60 Hz.
constexpr int FrameMilliseconds = 16;

enum Column { CategoryColumn, CodeColumn, LabelColumn, ColumnCount };

} // namespace

ResultModel::ResultModel(QString labelHeader, QObject* parent)
    : QAbstractTableModel(parent), LabelHeader_(std::move(labelHeader)) {
    Frame_.setSingleShot(true);
    Frame_.setInterval(FrameMilliseconds);
    connect(&Frame_, &QTimer::timeout, this, &ResultModel::AnnounceAppended);
}

char* ResultModel::Store(std::size_t size) {
    if (size > BlockSize / 4) {
        // A long label gets a block of its own, so that it wastes no space in a shared one.
        Blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        return Blocks_.back().get();
    }
    if (size > FreeSize_) {
        Blocks_.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
        Free_ = Blocks_.back().get();
        FreeSize_ = BlockSize;
    }
    char* into = Free_;
    Free_ += size;
    FreeSize_ -= size;
    return into;
}

void ResultModel::Append(const CodeEntry& entry) {
    const std::size_t size = 1 + entry.Code.size() + entry.Label.size();
    char* into = Store(size);
    into[0] = entry.Category.empty() ? ' ' : entry.Category.front();
    std::memcpy(into + 1, entry.Code.data(), entry.Code.size());
    std::memcpy(into + 1 + entry.Code.size(), entry.Label.data(), entry.Label.size());
    Rows_.push_back(Row{into, entry.Code.size(), entry.Label.size()});
    if (!Frame_.isActive()) {
        Frame_.start();
    }
}

void ResultModel::AnnounceAppended() {
    Frame_.stop();
    const int total = static_cast<int>(std::min<std::size_t>(Rows_.size(), INT_MAX));
    if (total == Announced_) {
        return;
    }
    beginInsertRows(QModelIndex(), Announced_, total - 1);
    Announced_ = total;
    endInsertRows();
}

void ResultModel::Clear() {
    Frame_.stop();
    beginResetModel();
    Rows_.clear();
    Rows_.shrink_to_fit();
    Blocks_.clear();
    Blocks_.shrink_to_fit();
    Free_ = nullptr;
    FreeSize_ = 0;
    EditedCategories_.clear();
    Announced_ = 0;
    endResetModel();
}

std::string_view ResultModel::Label(int row) const {
    const Row& r = Rows_.at(static_cast<std::size_t>(row));
    return {r.Bytes + 1 + r.CodeSize, r.LabelSize};
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Announced_;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Announced_ ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    const Row& row = Rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case CategoryColumn:
        if (const auto edited = EditedCategories_.constFind(index.row());
            edited != EditedCategories_.cend()) {
            return *edited;
        }
        return Text::OneLine({row.Bytes, 1});
    case CodeColumn:
        return Text::OneLine({row.Bytes + 1, row.CodeSize});
    case LabelColumn:
        return Text::OneLine({row.Bytes + 1 + row.CodeSize, row.LabelSize});
    default:
        return {};
    }
}

bool ResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != CategoryColumn || role != Qt::EditRole ||
        index.row() >= Announced_) {
        return false;
    }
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

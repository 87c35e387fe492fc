#pragma once

// The rows of one result list: a growing store of code entries that a QTableView shows in
// three columns (category, code, label). Append() and EntryCount() are exact at once, but the
// view learns of appended rows in batches, at most once per painted frame: announcing every
// row while a search pumps events after each line would repaint the list at every line.
// It matches nothing and parses nothing; it only keeps and shows what the search gives it.

#include "CodeEntry.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class ResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ResultModel(QString labelHeader, QObject* parent = nullptr);

    void Append(const CodeEntry& entry);
    void Clear();
    // Every appended entry, announced to the view or not yet.
    std::int64_t EntryCount() const { return static_cast<std::int64_t>(Rows_.size()); }
    // The whole label of a row, as the file holds it.
    std::string_view Label(int row) const;
    // Tells the view of every row appended so far, now rather than at the next frame.
    void AnnounceAppended();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Only the category can be edited, and an edit changes only what the cell shows.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // One entry's bytes lie together in the store: the category byte, the code, the label.
    struct Row {
        const char* Bytes;
        std::size_t CodeSize;
        std::size_t LabelSize;
    };

    char* Store(std::size_t size);

    QString LabelHeader_;
    std::vector<Row> Rows_;
    // Large blocks that hold the rows' bytes, freed all at once by Clear(): a block per row
    // would cost more than the text itself.
    std::vector<std::unique_ptr<char[]>> Blocks_;
    char* Free_ = nullptr;
    std::size_t FreeSize_ = 0;
    QHash<int, QString> EditedCategories_;
    int Announced_ = 0;
    QTimer Frame_;
};

#pragma once

// The rows of one result list: a growing store of code entries that a QTableView shows in
// three columns (category, code, label). Append() and EntryCount() are exact at once, but the
// view learns of appended rows only when AnnounceAppended() tells it, in batches: announcing
// every row while a search pumps events would lay out and repaint the list at every line.
// When to tell is ScreenPacing's to decide. The category's cell of a diagnosis whose type has
// a meaning (CategoryExplanation) gives it as its tooltip and its accessible description. It
// matches nothing and parses nothing; it only keeps and shows what the search gives it.

#include "CodeEntry.h"
#include "EntryStore.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <cstdint>
#include <string_view>

class ResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ResultModel(QString labelHeader, QObject* parent = nullptr);

    void Append(const CodeEntry& entry);
    void Clear();
    // Every appended entry, announced to the view or not yet.
    std::int64_t EntryCount() const { return static_cast<std::int64_t>(Rows_.Size()); }
    // The whole code and label of a row, as the file holds them.
    std::string_view Code(int row) const;
    std::string_view Label(int row) const;
    // Tells the view of every row appended so far.
    void AnnounceAppended();
    // The same once no more rows are coming, and gives back the memory a longer list held
    // before the last Clear().
    void AppendingDone();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Only the category can be edited, and an edit changes only what the cell shows.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVariant Cell(const QModelIndex& index, int role) const;

    QString LabelHeader_;
    EntryStore Rows_;
    QHash<int, QString> EditedCategories_;
    int Announced_ = 0;
};

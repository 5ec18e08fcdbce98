// A Qt table model over a row set and its columns. Screen, export and print all read the
// display text from here, so masking and formats reach them alike.
#pragma once

#include "columnspec.h"
#include "rowset.h"

#include <QAbstractTableModel>
#include <functional>

namespace tamsa {

class RowSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RowSetModel(QObject *parent = nullptr);

    void setRowSet(RowSet rows);
    // The row set was changed in place: views read it again. `shownRows` is the row count the views last saw;
    // when rows were only appended or changed, the views are told just that instead of being reset.
    void refresh(int shownRows = -1);
    RowSet &rowSet() { return m_rows; }
    const RowSet &rowSet() const { return m_rows; }
    void setColumns(const QList<ColumnSpec> &columns);
    const QList<ColumnSpec> &columns() const { return m_columns; }
    QList<ColumnSpec> &columnsForUpdate() { return m_columns; }
    // Single cells that may not be typed in though their column may (a return line's price kept from its source).
    void setCellLocked(std::function<bool(int row, const QString &field)> locked) { m_locked = std::move(locked); }
    // The text a cell shows: formatted, or "******" when its column is masked.
    QString displayText(int row, int column) const;
    void sortBy(const QList<RowSet::SortKey> &keys);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    // A cell was typed (setData). Unlike dataChanged, which every refresh of the rows emits too, this is an edit.
    void cellEdited(const QModelIndex &index);

private:
    RowSet m_rows;
    QList<ColumnSpec> m_columns;
    std::function<bool(int row, const QString &field)> m_locked;
};

} // namespace tamsa

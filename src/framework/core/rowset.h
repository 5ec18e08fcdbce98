// An in-memory row set: what windows edit, sort, filter, sum, print and export.
// Field names are found without regard to case; rows remember their state for batch saving.
#pragma once

#include "connection.h"
#include "sqlvalue.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <vector>

namespace tamsa {

class RowSet
{
public:
    enum RowState { Unchanged, Inserted, Modified, Deleted };
    struct SortKey
    {
        QString field;
        bool descending = false;
    };
    // Decides whether a row is visible from its values (find fields with columnIndex()).
    using Filter = std::function<bool(const RowSet &, const std::vector<SqlValue> &)>;

    RowSet() = default;
    explicit RowSet(const QStringList &columns);
    static RowSet fromResult(const Result &result);

    int columnCount() const { return static_cast<int>(m_columns.size()); }
    QString columnName(int column) const { return m_columns.value(column); }
    const QStringList &columnNames() const { return m_columns; }
    int columnIndex(const QString &name) const; // -1 when absent
    bool hasColumn(const QString &name) const { return columnIndex(name) >= 0; }
    // Adds a column (calculated or lookup fields of a window); existing rows get null.
    int addColumn(const QString &name);

    // Visible rows: not deleted, passing the filter, in sort order.
    int rowCount() const { return static_cast<int>(m_view.size()); }
    SqlValue value(int row, int column) const;
    SqlValue value(int row, const QString &name) const;
    QString text(int row, const QString &name) const { return toText(value(row, name)); }
    SqlValue originalValue(int row, int column) const;
    RowState state(int row) const;
    void setValue(int row, int column, const SqlValue &value);
    void setValue(int row, const QString &name, const SqlValue &value);

    int appendRow(); // returns its visible index
    void removeRow(int row); // marked deleted; an inserted row simply goes
    const std::vector<std::vector<SqlValue>> &deletedRows() const { return m_deletedOriginals; }
    // All rows are now as stored: states cleared, deleted rows forgotten.
    void acceptChanges();
    void clear();

    void setFilter(Filter filter);
    void clearFilter() { setFilter({}); }
    // Stable sort by several keys; numbers by value, texts in Chinese order.
    void sort(const QList<SortKey> &keys);
    const QList<SortKey> &sortKeys() const { return m_sortKeys; }

    Decimal sum(const QString &name) const;

    int currentRow() const { return m_current; }
    void setCurrentRow(int row) { m_current = row; }

private:
    struct Row
    {
        std::vector<SqlValue> values, original; // original: empty until the row changes
        RowState state = Unchanged;
    };
    int physical(int row) const;
    void rebuildView();
    int requireColumn(const QString &name) const;

    QStringList m_columns;
    std::vector<Row> m_rows;
    std::vector<int> m_view;
    std::vector<std::vector<SqlValue>> m_deletedOriginals;
    Filter m_filter;
    QList<SortKey> m_sortKeys;
    int m_current = -1;
};

// Compares two field values for sorting: nulls first, numbers by value, dates by time, texts in Chinese order.
int compareValues(const SqlValue &a, const SqlValue &b);

} // namespace tamsa

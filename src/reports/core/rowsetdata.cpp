/*
 * Copies a RowSet into the report engine's memory data as a set named by the caller, with the same
 * column names, then one row per source row in order.
 */
#include "rowsetdata.h"

namespace tamsa::reports {

MemoryDataSet &AddRowSet(MemoryReportData &data, const QString &name, const RowSet &rows)
{
    MemoryDataSet &set = data.add(name, rows.columnNames());
    for (int r = 0; r < rows.rowCount(); ++r) {
        std::vector<SqlValue> values;
        values.reserve(size_t(rows.columnCount()));
        for (int c = 0; c < rows.columnCount(); ++c)
            values.push_back(rows.value(r, c));
        set.addRow(std::move(values));
    }
    return set;
}

} // namespace tamsa::reports

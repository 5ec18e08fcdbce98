// A grid's rows as a data set of the report engine, for printing what a window or the CLI shows.
#pragma once

#include "reportdata.h"
#include "rowset.h"

namespace tamsa::reports {

// Adds a data set NAME to DATA with the rows' columns and values, and returns it.
MemoryDataSet &AddRowSet(MemoryReportData &data, const QString &name, const RowSet &rows);

} // namespace tamsa::reports

// The two colour/size display modes: every goods line followed by one row per size (colours across) or per
// colour (sizes across), its quantities in the columns F1…Fn whose headings the line's first row carries, and an
// empty separator row. Read-only: the bill is edited in the totals mode.
#pragma once

#include "billdocument.h"

namespace tamsa::bills {

struct LinePivot
{
    RowSet rows; // the line columns, CSName, F1…Fn
    int columns = 0; // n
};

LinePivot pivotLines(BillDocument &doc, bool colorsAcross);

} // namespace tamsa::bills

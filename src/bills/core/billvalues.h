// The values a bill may be saved with. Every value must reach its column as given: a number within the column's
// range and with no more decimals than it keeps, an integer where the column holds integers, a calendar date (and
// a time of day where the column has one; never "infinity", "now" or "epoch"), text without a NUL character. Money
// (two decimals) is the one exception: it is rounded half away from zero to the cent, once, as it is entered.
// A refusal names where the value is (the head, or the line by its place in the bill) and its column.
#pragma once

#include "bill.h"
#include "connection.h"

namespace tamsa::bills {

struct BillKind;

// The refusal of the first value of `bill` that the kind's tables cannot hold as given; empty when every value
// fits. Lines without the kind's line key take no part; colour-size rows only `withCS`. `statements` counts the
// catalogue reads.
QString checkColumnValues(Connection &c, const BillKind &kind, const Bill &bill, int *statements, bool withCS);

// Where a line is, for refusals: "第 n 行" by its 1-based place among the lines given.
QString lineAt(size_t index);

} // namespace tamsa::bills

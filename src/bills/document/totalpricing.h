// A sale priced from the total the operator wants to charge. Each line's price becomes its cost price marked up by
// the ratio of that total to the bill's cost, to a whole number (a half to the even one); the first line then takes
// what the whole prices left over, so that the bill comes to the total to the cent as the save stores it (each
// line's amount rounded to the cent). Cost prices are kept per first unit; a second-unit line is priced per its own.
#pragma once

#include "billdocument.h"

namespace tamsa::bills {

// Reprices the lines with goods of `doc` to `total` (money, to the cent) and sets the head's Amount. Nothing
// changes for a total of 0, a bill without goods lines, or a bill whose cost is 0 or of the other sign than the
// total (no mark-up reaches it). A line of quantity 0 changes nothing either and is the notice returned; empty
// otherwise.
QString PriceToTotal(BillDocument &doc, const Decimal &total);

} // namespace tamsa::bills

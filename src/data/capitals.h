// Amounts in Chinese capital numerals, as printed on invoices and receipts.
#pragma once

#include "decimal.h"

#include <QString>

namespace tamsa {

// Money form: 123.45 -> 壹佰贰拾叁元肆角伍分, 100 -> 壹佰元整. Rounds to 2 decimals half away
// from zero first; the sign is applied after rounding. This is the report function "DToCC".
QString DToCC(const Decimal &amount);

// Number form: 3.14 -> 叁点壹肆, 12 -> 拾贰.
QString NumberToCapitals(const Decimal &value);

} // namespace tamsa

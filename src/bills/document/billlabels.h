// Bar-code labels of a purchase, one per piece: each colour-size row of a line with goods gives as many labels as
// its quantity holds whole pieces in the first unit (none for a negative row or less than one piece), each with
// the colour and size's bar code, the goods' code, name and four sale prices and the colour's and size's codes and
// names. The rows are built through M_PrintBarCode under the session's own key in one transaction: a build clears
// only that session's rows, so workstations printing labels at once never see each other's.
#pragma once

#include "billdocument.h"

namespace tamsa::bills {

// The label columns (BarCode, GoodsCode … SPrice4) with their titles, in the order they print and export.
const QList<QPair<QString, QString>> &LabelColumns();

// More labels than this are refused: no print run or sheet holds them, and a mistyped quantity cannot flood memory.
constexpr qint64 MaxLabels = 100000;

// The labels of the bill on `doc`, one row each in line order; none, with the notice in `refusal`, past MaxLabels.
RowSet BillLabels(const BillDocument &doc, QString *refusal);

// The labels to a spreadsheet at `path` (".xlsx" added when missing), the titles as headers; the file is replaced
// whole or not at all. False with the reason, in Chinese, in `error`.
bool ExportLabels(const RowSet &labels, const QString &path, QString *error);

} // namespace tamsa::bills

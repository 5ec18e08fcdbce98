// Shared data for the report tests: a sales list with groups, and small template builders.
#pragma once

#include "layout.h"
#include "reportdata.h"
#include "reporttemplate.h"

#include <QString>

namespace tamsa::reports::test {

// `rows` sales lines over `goods` goods (GoodsCode G01..), Quantity i % 7 + 1, Amount (i % 50) + 0.25,
// CPrice 1.5 (a cost field); Data1 is sorted by GoodsCode.
void addSales(MemoryReportData &data, int rows, int goods);

ReportObject textObject(
    const QString &name, double x, double width, const QString &text, double y = 0, double height = 5);
Band band(BandType type, const QString &name, double height, QList<ReportObject> objects = {});

// All texts of all pages, each page's list in reading order.
QList<QStringList> texts(const PreparedReport &report);
// Number of pages whose texts contain `text` exactly.
int pagesWith(const PreparedReport &report, const QString &text);

} // namespace tamsa::reports::test

/*
 * Builds the shared fixtures of the report tests. addSales fills a Data1 set in memory, and
 * textObject and band assemble template pieces field by field. texts and pagesWith read a prepared
 * report back, page by page, through pageTexts.
 */
#include "reporttesthelpers.h"

namespace tamsa::reports::test {

void addSales(MemoryReportData &data, int rows, int goods)
{
    MemoryDataSet &set
        = data.add(Data1, {u"GoodsCode"_qs, u"GoodsName"_qs, u"Quantity"_qs, u"Amount"_qs, u"CPrice"_qs});
    for (int i = 0; i < rows; ++i) {
        // g rises with i and never falls, which keeps the rows sorted by code: with rows 10 and
        // goods 3, g is 0 for i 0-3, 1 for i 4-6 and 2 for i 7-9.
        const int g = i * goods / rows;
        set.addRow({u"G%1"_qs.arg(g + 1, 2, 10, QChar(u'0')), u"货品%1"_qs.arg(g + 1), qint64(i % 7 + 1),
            *Decimal::parse(u"%1.25"_qs.arg(i % 50)), *Decimal::parse(u"1.5"_qs)});
    }
}

ReportObject textObject(const QString &name, double x, double width, const QString &text, double y, double height)
{
    ReportObject o;
    o.name = name;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    o.text = text;
    return o;
}

Band band(BandType type, const QString &name, double height, QList<ReportObject> objects)
{
    Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.objects = std::move(objects);
    return b;
}

QList<QStringList> texts(const PreparedReport &report)
{
    QList<QStringList> out;
    for (int i = 0; i < report.pages.size(); ++i)
        out << report.pageTexts(i);
    return out;
}

int pagesWith(const PreparedReport &report, const QString &text)
{
    int n = 0;
    for (int i = 0; i < report.pages.size(); ++i)
        n += report.pageTexts(i).contains(text) ? 1 : 0;
    return n;
}

} // namespace tamsa::reports::test

// Report speed and memory: a 1,000-row, 40-page report laid out and written to PDF, and the
// time until the preview shows its first page. Prints figures; run by hand:
//   QT_QPA_PLATFORM=offscreen build/bin/reports_bench
#include "frmreportpreview.h"
#include "layout.h"
#include "painter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace tamsa;
using namespace tamsa::reports;

namespace {

// Reads the process's high-water mark of resident memory, not its current size. A later reading
// only rises if layout or PDF goes past the peak already reached.
long peakRssKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Every cell is 6 high and framed on all sides. x and w are in the template's page units.
ReportObject cell(const QString &name, double x, double w, const QString &text)
{
    ReportObject o;
    o.name = name;
    o.x = x;
    o.width = w;
    o.height = 6;
    o.text = text;
    o.frameSides = FrameAll;
    return o;
}

Band band(BandType type, const QString &name, double h, QList<ReportObject> objects)
{
    Band b;
    b.type = type;
    b.name = name;
    b.height = h;
    b.objects = std::move(objects);
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MemoryReportData data;
    MemoryDataSet &set = data.add(
        Data1, {u"GoodsCode"_qs, u"GoodsName"_qs, u"ColorName"_qs, u"Quantity"_qs, u"Price"_qs, u"Amount"_qs});
    // Every 20 rows share one code: i / 20 + 1 yields G001 to G050, so there are 50 groups. For i
    // = 3 the quantity is 4 and the amount text is 356.50.
    for (int i = 0; i < 1000; ++i)
        set.addRow(
            {u"G%1"_qs.arg(i / 20 + 1, 3, 10, QChar(u'0')), u"男式休闲衬衫 %1 号款"_qs.arg(i / 20 + 1), u"藏青"_qs,
                qint64(i % 9 + 1), *Decimal::parse(u"89.50"_qs), *Decimal::parse(u"%1.50"_qs.arg(89 * (i % 9 + 1)))});
    ReportTemplate t;
    t.page.landscape = true;
    t.bands << band(BandType::PageHeader, u"PH"_qs, 10, {cell(u"T"_qs, 0, 277, u"商品销售明细表  [Date]"_qs)});
    Band gh = band(BandType::GroupHeader, u"GH"_qs, 6, {cell(u"G"_qs, 0, 277, u"[GoodsCode] [GoodsName]"_qs)});
    // The group header repeats each time GoodsCode changes, which here is every 20 rows.
    gh.condition = u"GoodsCode"_qs;
    // The column widths run 0+40, 40+100, up to 235+42 = 277, matching the full-width cells.
    Band md = band(BandType::MasterData, u"MD"_qs, 6,
        {cell(u"A"_qs, 0, 40, u"[Line]"_qs), cell(u"B"_qs, 40, 100, u"[GoodsName]"_qs),
            cell(u"C"_qs, 140, 30, u"[ColorName]"_qs), cell(u"D"_qs, 170, 30, u"[Quantity]"_qs),
            cell(u"E"_qs, 200, 35, u"[FormatFloat('0.00', Price)]"_qs), cell(u"F"_qs, 235, 42, u"[Amount]"_qs)});
    md.dataSet = Data1;
    Band gf = band(
        BandType::GroupFooter, u"GF"_qs, 6, {cell(u"S"_qs, 0, 277, u"小计 [SUM(Amount)] [DToCC(SUM(Amount))]"_qs)});
    // Ties the footer to its header by band name, so each subtotal closes one group.
    gf.group = u"GH"_qs;
    t.bands << gh << md << gf << band(BandType::Summary, u"SU"_qs, 6, {cell(u"X"_qs, 0, 277, u"合计 [SUM(Amount)]"_qs)})
            << band(
                   BandType::PageFooter, u"PF"_qs, 8, {cell(u"P"_qs, 0, 277, u"第 [Page] 页 / 共 [TotalPages] 页"_qs)});

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"bench.pdf"_qs);
    // Taken after the 1,000 rows are built, so the figure includes the data but not the report.
    const long rssBefore = peakRssKb();
    QElapsedTimer timer;
    timer.start();
    const PreparedReport report = layoutReport(t, data);
    const qint64 layoutMs = timer.elapsed();
    writePdf(report, pdf);
    const qint64 totalMs = timer.elapsed();
    std::printf("rows=1000 pages=%lld\n", report.pages.size());
    std::printf("layout (two passes for the page count): %lld ms\n", static_cast<long long>(layoutMs));
    std::printf("layout + PDF: %lld ms, PDF %lld KB\n", static_cast<long long>(totalMs), QFileInfo(pdf).size() / 1024);
    std::printf("peak RSS: %ld KB (before rendering %ld KB)\n", peakRssKb(), rssBefore);

    // The first layout is timed again so the preview figure counts layout from scratch.
    timer.restart();
    const PreparedReport again = layoutReport(t, data);
    // The timer stops when the constructor returns; no event loop runs in between.
    TfrmReportPreview preview(again);
    const qint64 firstPageMs = timer.elapsed();
    std::printf(
        "time to first preview page (layout + first page drawn): %lld ms\n", static_cast<long long>(firstPageMs));
    return 0;
}

// Real output: PDFs rendered through the command-line seam and read back with pdftotext,
// bar codes rendered to images and read back with zbarimg.
#include "filewatch.h"
#include "layout.h"
#include "painter.h"
#include "rendercommand.h"
#include "reporttesthelpers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::reports;
using namespace tamsa::reports::test;

namespace {

// Returns the program's standard output decoded as UTF-8; standard error is not read. After 60000
// ms without finishing it returns an empty string, so a hung tool shows up as failed expectations
// instead of a stuck test.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// ASSERT_TRUE here ends only this helper when the open fails: the calling test is marked failed
// but keeps running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A delivery list: page header, lines grouped by goods, group sums, a summary with the amount
// in capitals and a page footer with the page count.
ReportTemplate deliveryTemplate()
{
    ReportTemplate t;
    t.title = u"送货单"_qs;
    t.bands << band(
        BandType::PageHeader, u"PH"_qs, 10, {textObject(u"H"_qs, 0, 190, u"送货单 [Master.CompanyName]"_qs)});
    Band gh = band(BandType::GroupHeader, u"GH"_qs, 6, {textObject(u"G"_qs, 0, 100, u"货品 [GoodsCode]"_qs)});
    // The group header breaks each time GoodsCode changes, so rows must arrive grouped by code, as
    // the data built below does.
    gh.condition = u"GoodsCode"_qs;
    Band md = band(BandType::MasterData, u"MD"_qs, 5,
        {textObject(u"L"_qs, 10, 30, u"行[Line]"_qs), textObject(u"A"_qs, 40, 40, u"[Amount]"_qs)});
    md.dataSet = Data1;
    Band gf
        = band(BandType::GroupFooter, u"GF"_qs, 6, {textObject(u"S"_qs, 0, 120, u"小计[GoodsCode]=[SUM(Amount)]"_qs)});
    // The footer names its header band, which ties its SUM(Amount) to the rows of one GoodsCode
    // group.
    gf.group = u"GH"_qs;
    Band su = band(BandType::Summary, u"SU"_qs, 12,
        {textObject(u"T"_qs, 0, 120, u"合计=[FormatFloat('0.00', SUM(Amount))]"_qs),
            textObject(u"C"_qs, 0, 190, u"大写：[DToCC(SUM(Amount))]"_qs, 6)});
    t.bands << gh << md << gf << su
            << band(BandType::PageFooter, u"PF"_qs, 8, {textObject(u"P"_qs, 0, 190, u"第[Page]页共[TotalPages]页"_qs)});
    return t;
}

TEST(PdfOutput, RenderedPdfShowsHeadersBreaksAndTotalsThatEqualTheData)
{
    QTemporaryDir dir;
    const QString tpl = dir.filePath(u"delivery.json"_qs), data = dir.filePath(u"data.json"_qs),
                  pdf = dir.filePath(u"out.pdf"_qs);
    writeFile(tpl, serializeTemplate(deliveryTemplate()));
    QJsonArray rows;
    QMap<QString, int> cents;
    int total = 0;
    // i / 50 + 1 puts rows 0-49 in G1, 50-99 in G2 and 100-149 in G3. Amounts stay in integer
    // cents so expected sums have no rounding: G1 is 50*1000 + 37*1225 = 95325 cents.
    for (int i = 0; i < 150; ++i) {
        const QString code = u"G%1"_qs.arg(i / 50 + 1);
        const int c = 1000 + i * 37; // cents
        rows.append(QJsonObject {{u"GoodsCode"_qs, code}, {u"Amount"_qs, c / 100.0}});
        cents[code] += c;
        total += c;
    }
    const QJsonObject root {
        {u"Data1"_qs, rows}, {u"Master"_qs, QJsonArray {QJsonObject {{u"CompanyName"_qs, u"塔姆萨服装"_qs}}}}};
    writeFile(data, QJsonDocument(root).toJson());
    ASSERT_EQ(renderCommand({u"--template"_qs, tpl, u"--data"_qs, data, u"--pdf"_qs, pdf}), 0);

    // pdftotext ends each page with a form feed, which the split below uses to count pages; '-'
    // sends the text to standard output.
    const QString text = run(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs});
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 4);
    // Formats cents with two-digit cents, e.g. 95325 -> 953.25 and 1005 -> 10.05.
    const auto money = [](int c) { return u"%1.%2"_qs.arg(c / 100).arg(c % 100, 2, 10, QChar(u'0')); };
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains(u"送货单 塔姆萨服装"_qs)) << "page header on page " << p + 1;
        // Each page carries its own number and a total equal to the number of pages read back.
        EXPECT_TRUE(pages[p].contains(u"第%1页共%2页"_qs.arg(p + 1).arg(pages.size()))) << p + 1;
    }
    for (auto it = cents.begin(); it != cents.end(); ++it) {
        QString sum = money(*it);
        // Group sums print without trailing zeros, so the expected text drops them: 1878.50 would
        // become 1878.5 and 1878.00 would become 1878. Each sum must occur exactly once in the
        // whole text.
        while (sum.endsWith(u'0') && sum.contains(u'.'))
            sum.chop(1);
        if (sum.endsWith(u'.'))
            sum.chop(1);
        EXPECT_EQ(text.count(u"小计%1=%2"_qs.arg(it.key(), sum)), 1) << it.key().toStdString();
    }
    // The summary formats with '0.00', so the total keeps both decimals: 563475 cents -> 5634.75.
    EXPECT_TRUE(pages.last().contains(u"合计="_qs + money(total)));
    // 1000*150 + 37*(0+...+149) cents = 563,475 cents.
    EXPECT_EQ(total, 563475);
    EXPECT_TRUE(pages.last().contains(u"大写：伍仟陆佰叁拾肆元柒角伍分"_qs)) << pages.last().toStdString();
}

TEST(PdfOutput, RenderCommandRefusesBadInputWithoutWritingAnything)
{
    QTemporaryDir dir;
    const QString tpl = dir.filePath(u"bad.frf"_qs), pdf = dir.filePath(u"out.pdf"_qs);
    // Content the command cannot read as a template; it must return 2 and leave no PDF behind.
    writeFile(tpl, QByteArray("FRF\x01\x02 binary stream", 20));
    EXPECT_EQ(renderCommand({u"--template"_qs, tpl, u"--pdf"_qs, pdf}), 2);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(renderCommand({u"--template"_qs}), 2);
}

TEST(PdfOutput, AnExistingFileIsReplacedWhole)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"out.pdf"_qs);
    writeFile(pdf, "an older report");
    // The watch starts after the old file exists. An empty change list means writePdf put a new
    // file in place of out.pdf instead of rewriting its bytes.
    tamsa::test::InPlaceWatch watch(dir.path());
    // Even an empty PreparedReport must give a whole PDF, starting with %PDF.
    ASSERT_TRUE(writePdf(PreparedReport(), pdf));
    EXPECT_EQ(watch.changedInPlace(), QStringList());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

TEST(PdfOutput, PrintedBarcodesScanBackToTheirValues)
{
    QTemporaryDir dir;
    MemoryReportData data;
    MemoryDataSet &labels = data.add(Data3, {u"BarCode"_qs, u"GoodsName"_qs});
    labels.addRow({u"690123456789"_qs, u"衬衫"_qs});
    labels.addRow({u"G01-ABC-XL"_qs, u"裤子"_qs});
    ReportObject bar;
    bar.type = ObjectType::Barcode;
    bar.name = u"Bar"_qs;
    bar.expression = u"BarCode"_qs;
    bar.x = 5;
    bar.y = 6;
    bar.width = 60;
    bar.height = 22;
    ReportTemplate t;
    // Two columns put both label rows on one page, so both bar codes must read from the same
    // image.
    t.page.columns = 2;
    t.page.columnGap = 10;
    Band md = band(BandType::MasterData, u"MD"_qs, 32, {textObject(u"N"_qs, 5, 60, u"[GoodsName]"_qs), bar});
    md.dataSet = Data3;
    t.bands << md;
    const PreparedReport r = layoutReport(t, data);
    ASSERT_EQ(r.pages.size(), 1);
    const QString png = dir.filePath(u"page.png"_qs);
    ASSERT_TRUE(renderPage(r.pages[0], 300).save(png));
    // --raw prints only the decoded values, one per line, and -q drops the summary; sorting makes
    // the check independent of scan order.
    QStringList decoded = run(u"zbarimg"_qs, {u"--raw"_qs, u"-q"_qs, png}).split(u'\n', Qt::SkipEmptyParts);
    decoded.sort();
    // The 12-digit value comes back as 13 digits, with a check digit appended; the other value
    // comes back unchanged.
    EXPECT_EQ(decoded, (QStringList {u"6901234567892"_qs, u"G01-ABC-XL"_qs}));
}

} // namespace

// The engine without drawing: expressions, template reading, and the pages the layout makes.
#include "expression.h"
#include "layout.h"
#include "messages.h"
#include "reporttesthelpers.h"
#include "standardtemplate.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::reports;
using namespace tamsa::reports::test;

namespace {

// Builds a one-row Master data set, puts `text` into a single text object of a report-title band,
// lays the report out and returns the first text on page 0; QStringList::value(0) gives an empty
// string when the page has no items.
QString evalText(const QString &text, const ReportVariables &vars = {})
{
    MemoryReportData data;
    MemoryDataSet &m = data.add(MasterSet, {u"Amount"_qs, u"Name"_qs, u"Day"_qs});
    // The cases below depend on these three values: Amount 123.45, Name O'Brien and the Day value.
    m.addRow({*Decimal::parse(u"123.45"_qs), u"O'Brien"_qs, QDate(2026, 3, 5)});
    ReportTemplate t;
    // A band height of 10 and an object width of 180 keep each case to one object on one page,
    // which is why `[Page] / [TotalPages#]` yields "1 / 1".
    t.bands << band(BandType::ReportTitle, u"T"_qs, 10, {textObject(u"X"_qs, 0, 180, text)});
    const PreparedReport r = layoutReport(t, data, vars);
    return r.pageTexts(0).value(0);
}

TEST(Expressions, EvaluateAsDocumented)
{
    ReportVariables vars;
    vars.setText(u"查询条件"_qs, u"[ 时间段: 2026-01-01至2026-01-31 ]"_qs);
    // Each case pairs template text with the printed result. For example, `-Master.Amount + 0.55`
    // traces as -123.45 + 0.55 = -122.9. Division by zero and overflowing products print as empty
    // text instead of failing the layout. `[[` prints a literal bracket, and both `Master.[Name]`
    // and `[Name]` resolve to the same field.
    const struct
    {
        const char16_t *text, *expected;
    } cases[] = {
        {u"[1+2*3]", u"7"},
        {u"[(1+2)*3]", u"9"},
        {u"[10/4]", u"2.5"},
        {u"[-Master.Amount + 0.55]", u"-122.9"},
        {u"['A' & 1]", u"A1"},
        {u"['A' + 'B']", u"AB"},
        {u"金额：[Master.Amount]元", u"金额：123.45元"},
        {u"[IIF(Master.Amount > 100, '大', '小')]", u"大"},
        {u"[DToCC(Master.Amount)]", u"壹佰贰拾叁元肆角伍分"},
        {u"[DToCC(100)]", u"壹佰元整"},
        {u"[FormatFloat('#,##0.00', 1234567.5)]", u"1,234,567.50"},
        {u"[FormatFloat('0.##', 2.5)]", u"2.5"},
        {u"[FormatFloat('#.00', 0.5)]", u".50"},
        {u"[FormatFloat('0.00', -0.001)]", u"0.00"},
        {u"[FormatFloat('0.0000000000', 99999999999999999999999999999999999999)]",
            u"99999999999999999999999999999999999999.0000000000"},
        {u"[FormatDateTime('yyyy年mm月dd日', Master.Day)]", u"2026年03月05日"},
        {u"[Copy('ABCDEF', 2, 3)]", u"BCD"},
        {u"[not (1 = 2) and 'a' <> 'b']", u"True"},
        {u"[1/0]", u""},
        {u"[99999999999999999999 * 99999999999999999999]", u""},
        {u"[SUM(Amount * 99999999999999999999999999999999999)]", u""},
        {u"[Master.[Name]]", u"O'Brien"},
        {u"[Name]", u"O'Brien"},
        {u"[Round(2.345, 2)]", u"2.35"},
        {u"[查询条件]", u"[ 时间段: 2026-01-01至2026-01-31 ]"},
        {u"[[不是表达式]", u"[不是表达式]"},
        {u"[Page] / [TotalPages#]", u"1 / 1"},
    };
    // The input text is streamed with each failure so the failing case can be identified in the
    // table.
    for (const auto &c : cases)
        EXPECT_EQ(evalText(QString::fromUtf16(c.text), vars), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

// compileExpression must return nullptr and set the reason to the exact message; a partial match
// would not pass.
TEST(Expressions, MalformedOnesAreRefusedWithAReason)
{
    const struct
    {
        const char16_t *text, *reason;
    } cases[] = {
        {u"1 +", u"表达式不完整"},
        {u"SUM(SUM(Amount))", u"聚合函数不能嵌套"},
        {u"Shell('rm -rf /')", u"未知函数“Shell”"},
        {u"'abc", u"缺少“'”"},
        {u"(1", u"缺少“)”"},
        {u"Copy(1)", u"函数“Copy”的参数个数不对"},
        {u"1 $ 2", u"无法理解“$”"},
    };
    for (const auto &c : cases) {
        // A fresh `why` for each case keeps a reason left over from an earlier case from
        // satisfying this one.
        QString why;
        EXPECT_EQ(compileExpression(QString::fromUtf16(c.text), &why), nullptr);
        EXPECT_EQ(why, QString::fromUtf16(c.reason)) << QString::fromUtf16(c.text).toStdString();
    }
    QString why;
    // Nesting 100 parentheses deep must be refused as too complex, not as a syntax error.
    EXPECT_EQ(compileExpression(QString(100, u'(') + u'1' + QString(100, u')'), &why), nullptr);
    EXPECT_EQ(why, msg::ExprTooComplex);
    // Cleared so that the next check cannot pass on the reason already stored.
    why.clear();
    // A 20001-character input gets the same too-complex refusal, so length is checked as well as
    // depth.
    EXPECT_EQ(compileExpression(QString(20001, u'1'), &why), nullptr);
    EXPECT_EQ(why, msg::ExprTooComplex);
}

TEST(Expressions, DToCCIsRegisteredAsAnExtensionFunction)
{
    // The lookup uses the lower-case name but the stored name keeps its capitals, so find is
    // expected to ignore case.
    const FunctionInfo *f = FunctionRegistry::instance().find(u"dtocc"_qs);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, u"DToCC");
    EXPECT_EQ(f->category, u"扩展函数");
    EXPECT_EQ(f->description, u"DToCC(<float>)/将金额转换成人民币大写");
}

// Each case checks only that the message contains the fragment, so the surrounding wording can
// change without breaking the test.
TEST(TemplateFormat, MalformedInputIsRefusedWithAChineseReason)
{
    // A valid header prefix, so the cases built on it fail only on the part that follows.
    const QByteArray head = R"({"format":"tamsa-report","version":1,)";
    const struct
    {
        // The first case passes an explicit length of 13, which keeps the bytes after the embedded
        // zero byte.
        QByteArray bytes;
        const char16_t *contains;
    } cases[] = {
        {QByteArray("TfrxReport\x00\x01\x02", 13), u"报表模板格式无法识别"},
        {"{not json", u"不是有效的 JSON"},
        {R"({"format":"other","version":1})", u"报表模板格式无法识别"},
        {R"({"format":"tamsa-report","version":99})", u"版本 99"},
        {head + R"("bands":[{"type":"bogus","name":"B"}]})", u"类型“bogus”无法识别"},
        {head + R"("bands":[{"type":"summary","name":"B","objects":[{"type":"text","text":"[1 +]"}]}]})",
            u"表达式有错误"},
        {head + R"("bands":[{"type":"summary","name":"B","objects":[{"type":"picture","picture":"!!"}]}]})",
            u"图片无法读取"},
        {head + R"("bands":[{"type":"groupFooter","name":"F","group":"Nope"}]})", u"不存在的带区“Nope”"},
        {head + R"("bands":[{"type":"summary","name":"B","objects":[{"width":"wide"}]}]})",
            u"bands[0].objects[0].width 的值无效"},
        {head + R"("bands":[{"type":"summary","name":"B"},{"type":"summary","name":"b"}]})", u"名称“b”重复"},
        {head + R"("page":{"marginLeft":150,"marginRight":150}})", u"page.margins"},
    };
    for (const auto &c : cases) {
        TemplateError error;
        // Every case must produce no template and must fill `error`.
        EXPECT_FALSE(parseTemplate(c.bytes, &error).has_value());
        EXPECT_TRUE(error.message.contains(QString::fromUtf16(c.contains)))
            << error.message.toStdString() << " / " << c.bytes.constData();
    }
}

// The round trip serializes the template, parses it back and serializes again. Equal bytes show
// that parsing keeps everything the serializer writes.
TEST(TemplateFormat, WritingAndReadingBackKeepsEverything)
{
    StandardTemplateSpec spec;
    spec.title = u"商品销售汇总表"_qs;
    spec.columns = {{u"GoodsCode"_qs, u"货品代码"_qs, 25, {}, false, HAlign::Left},
        {u"Quantity"_qs, u"数量|合计"_qs, 20, u"0.##"_qs, true, HAlign::Right}};
    ReportTemplate t = makeStandardTemplate(spec);
    ReportObject bar;
    bar.type = ObjectType::Barcode;
    bar.name = u"Bar1"_qs;
    bar.expression = u"Data1.GoodsCode"_qs;
    // A barcode object is added to the first band so that barcode fields are covered by the round
    // trip as well.
    t.bands[0].objects << bar;
    const QByteArray bytes = serializeTemplate(t);
    TemplateError error;
    const auto back = parseTemplate(bytes, &error);
    ASSERT_TRUE(back.has_value()) << error.message.toStdString();
    EXPECT_EQ(serializeTemplate(*back), bytes);
}

// A grouped sales list over several pages.
ReportTemplate groupedTemplate()
{
    // The bands run page header, column header, group header, master data, group footer, summary
    // and page footer, which the Layout test checks page by page.
    ReportTemplate t;
    t.title = u"销售"_qs;
    t.bands << band(BandType::PageHeader, u"PH"_qs, 8, {textObject(u"H"_qs, 0, 100, u"报表页头"_qs)});
    Band ch = band(BandType::ColumnHeader, u"CH"_qs, 6,
        {textObject(u"C1"_qs, 0, 40, u"货品"_qs), textObject(u"C2"_qs, 40, 30, u"金额"_qs)});
    ch.repeatOnEveryPage = true;
    t.bands << ch;
    Band gh = band(BandType::GroupHeader, u"GH"_qs, 6, {textObject(u"G"_qs, 0, 100, u"组:[Data1.GoodsName]"_qs)});
    // The group header takes its value from GoodsCode.
    gh.condition = u"Data1.GoodsCode"_qs;
    t.bands << gh;
    Band md = band(BandType::MasterData, u"MD"_qs, 6,
        {textObject(u"D1"_qs, 0, 40, u"[Line]"_qs), textObject(u"D2"_qs, 40, 30, u"[Data1.Amount]"_qs)});
    md.dataSet = Data1;
    t.bands << md;
    Band gf = band(BandType::GroupFooter, u"GF"_qs, 6,
        {textObject(u"S"_qs, 0, 100, u"小计:[Data1.GoodsCode]:[SUM(Data1.Amount)]:[COUNT()]"_qs)});
    gf.group = u"GH"_qs;
    t.bands << gf;
    t.bands << band(BandType::Summary, u"SU"_qs, 6, {textObject(u"T"_qs, 0, 100, u"总计:[SUM(Amount)]"_qs)});
    t.bands << band(
        BandType::PageFooter, u"PF"_qs, 8, {textObject(u"P"_qs, 0, 100, u"第 [Page] 页 / 共 [TotalPages] 页"_qs)});
    return t;
}

TEST(Layout, GroupsBreakPagesRepeatHeadersAndTotalTheData)
{
    MemoryReportData data;
    addSales(data, 200, 5);
    const ReportTemplate t = groupedTemplate();
    const PreparedReport r = layoutReport(t, data);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    const int n = int(r.pages.size());
    ASSERT_GE(n, 4);

    const ReportDataSet *set = data.dataSet(Data1);
    QMap<QString, Decimal> sums;
    QMap<QString, int> counts;
    Decimal total;
    // The expected sums are recomputed by column index, with column 0 as the group key and column
    // 3 as the amount. This follows the column order addSales creates.
    for (int i = 0; i < set->rowCount(); ++i) {
        const QString g = toText(set->value(i, 0));
        sums[g] = sums[g] + toDecimal(set->value(i, 3));
        ++counts[g];
        total = total + toDecimal(set->value(i, 3));
    }
    QStringList expectedFooters, footers;
    for (auto it = sums.begin(); it != sums.end(); ++it)
        expectedFooters << u"小计:%1:%2:%3"_qs.arg(it.key(), it->normalized().toString()).arg(counts[it.key()]);
    int rowsPrinted = 0;
    // The lowest allowed bottom is 297 - 10 - 8 = 279, which subtracts the page footer's height of
    // 8 from the layout area.
    const double bottom = 297 - 10 - 8;
    for (int p = 0; p < n; ++p) {
        const QStringList page = r.pageTexts(p);
        EXPECT_EQ(page.first(), u"报表页头") << p;
        EXPECT_TRUE(page.contains(u"金额"_qs)) << "column header repeated on page " << p;
        // The footer's TotalPages must equal the final page count, so totals are only known after
        // the whole layout.
        EXPECT_EQ(page.last(), u"第 %1 页 / 共 %2 页"_qs.arg(p + 1).arg(n));
        for (const QString &s : page)
            if (s.startsWith(u"小计:"))
                footers << s;
        // This tracks the non-footer item with the greatest top, which is the last body item
        // placed on the page.
        const PreparedItem *lastBody = nullptr;
        for (const PreparedItem &item : r.pages[p].items) {
            // One D1 object is printed per data row, so the sum over all pages counts the rows
            // printed.
            rowsPrinted += item.objectName == u"D1" ? 1 : 0;
            if (item.bandName != u"PF") {
                EXPECT_LE(item.rect.bottom(), bottom + 0.001) << item.text().toStdString();
                if (!lastBody || item.rect.top() >= lastBody->rect.top())
                    lastBody = &item;
            }
        }
        // The last body item on a page must not belong to a group header, so a header is never
        // stranded without its rows.
        EXPECT_NE(lastBody->bandName, u"GH") << "a group header left alone at the foot of page " << p;
    }
    EXPECT_EQ(rowsPrinted, 200);
    EXPECT_EQ(footers, expectedFooters);
    EXPECT_EQ(pagesWith(r, u"总计:"_qs + total.normalized().toString()), 1);
    EXPECT_TRUE(r.pageTexts(n - 1).contains(u"总计:"_qs + total.normalized().toString()));
}

TEST(Layout, DetailRowsFollowTheirMasterWithTheirOwnTotals)
{
    MemoryReportData data;
    MemoryDataSet &bills = data.add(Data1, {u"BillNo"_qs});
    bills.addRow({u"B1"_qs});
    bills.addRow({u"B2"_qs});
    // The detail rows are added out of master order (B2 first), so the output shows that details
    // are picked by link value and not by position.
    MemoryDataSet &lines = data.add(Data2, {u"BillNo"_qs, u"Amount"_qs});
    lines.addRow({u"B2"_qs, qint64(5)});
    lines.addRow({u"B1"_qs, qint64(1)});
    lines.addRow({u"B1"_qs, qint64(2)});
    ReportTemplate t;
    t.bands << band(BandType::MasterData, u"M"_qs, 6, {textObject(u"A"_qs, 0, 50, u"单据[BillNo]"_qs)});
    Band d = band(BandType::DetailData, u"D"_qs, 6, {textObject(u"B"_qs, 10, 50, u"[Line]:[Amount]"_qs)});
    d.dataSet = Data2;
    d.masterBand = u"M"_qs;
    d.linkField = u"BillNo"_qs;
    d.masterField = u"BillNo"_qs;
    t.bands << d << band(BandType::DataFooter, u"DF"_qs, 6, {textObject(u"C"_qs, 10, 50, u"小计[SUM(Amount)]"_qs)});
    const PreparedReport r = layoutReport(t, data);
    // Line numbers restart for each master row. B1 gets "1:1" and "2:2" with subtotal 1 + 2 = 3,
    // then B2 gets "1:5" with subtotal 5.
    EXPECT_EQ(r.pageTexts(0),
        (QStringList {u"单据B1"_qs, u"1:1"_qs, u"2:2"_qs, u"小计3"_qs, u"单据B2"_qs, u"1:5"_qs, u"小计5"_qs}));
}

TEST(Layout, GroupByStrSortsTheDataSetTheWindowMayOverride)
{
    MemoryReportData data;
    MemoryDataSet &set = data.add(Data1, {u"Code"_qs});
    for (const char16_t *c : {u"B", u"C", u"A"})
        set.addRow({QString::fromUtf16(c)});
    ReportTemplate t;
    // The template's value is an expression, a quoted string, and 'Code DESC' sorts the rows C, B,
    // A.
    t.setVariable(u"GroupByStr1"_qs, u"'Code DESC'"_qs);
    t.bands << band(BandType::MasterData, u"M"_qs, 6, {textObject(u"A"_qs, 0, 50, u"[Code]"_qs)});
    EXPECT_EQ(layoutReport(t, data).pageTexts(0), (QStringList {u"C"_qs, u"B"_qs, u"A"_qs}));
    ReportVariables vars;
    // A run-time variable of the same name replaces the template's value. It is plain text here,
    // and "Code" sorts the rows ascending.
    vars.setText(u"GroupByStr1"_qs, u"Code"_qs);
    EXPECT_EQ(layoutReport(t, data, vars).pageTexts(0), (QStringList {u"A"_qs, u"B"_qs, u"C"_qs}));
}

TEST(Layout, CrossTableSumsColourBySizeForTheCurrentLine)
{
    MemoryReportData data;
    MemoryDataSet &lines = data.add(Data1, {u"ItemNo"_qs, u"GoodsName"_qs});
    lines.addRow({qint64(1), u"衬衫"_qs});
    MemoryDataSet &cs = data.add(Data2, {u"ItemNo"_qs, u"ColorName"_qs, u"SizeName"_qs, u"Quantity"_qs});
    cs.addRow({qint64(1), u"红"_qs, u"S"_qs, qint64(1)});
    cs.addRow({qint64(1), u"红"_qs, u"M"_qs, qint64(2)});
    cs.addRow({qint64(1), u"蓝"_qs, u"M"_qs, qint64(4)});
    // This ItemNo 2 row must not appear, because only rows linked to the current master line
    // (ItemNo 1) are tabulated.
    cs.addRow({qint64(2), u"蓝"_qs, u"M"_qs, qint64(100)});
    ReportObject x;
    x.type = ObjectType::CrossTab;
    x.name = u"X"_qs;
    x.y = 6;
    x.dataSet = Data2;
    x.linkField = x.masterField = u"ItemNo"_qs;
    x.rowField = u"ColorName"_qs;
    x.columnField = u"SizeName"_qs;
    x.valueField = u"Quantity"_qs;
    x.columnTitle = u"颜色"_qs;
    ReportTemplate t;
    t.bands << band(BandType::MasterData, u"M"_qs, 6, {textObject(u"N"_qs, 0, 50, u"[GoodsName]"_qs), x});
    const PreparedReport r = layoutReport(t, data);
    // The expected texts are read row by row. First come the title, the sizes and 合计. The 红 row is
    // 1, 2 with total 3. The 蓝 row has an empty S cell, then 4 and total 4. The final 合计 row is 1,
    // 6 and 7.
    EXPECT_EQ(r.pageTexts(0),
        (QStringList {u"衬衫"_qs, u"颜色"_qs, u"S"_qs, u"M"_qs, u"合计"_qs, u"红"_qs, u"1"_qs, u"2"_qs, u"3"_qs,
            u"蓝"_qs, u""_qs, u"4"_qs, u"4"_qs, u"合计"_qs, u"1"_qs, u"6"_qs, u"7"_qs}));
}

TEST(Layout, LabelSheetsFlowAcrossColumns)
{
    MemoryReportData data;
    MemoryDataSet &set = data.add(Data3, {u"BarCode"_qs});
    // Seven labels over three columns fill three rows (3 + 3 + 1), giving three distinct lefts and
    // three distinct tops on page 0.
    for (int i = 0; i < 7; ++i)
        set.addRow({u"69%1"_qs.arg(i)});
    ReportTemplate t;
    t.page.columns = 3;
    t.page.columnGap = 5;
    Band md = band(BandType::MasterData, u"M"_qs, 20, {textObject(u"A"_qs, 0, 50, u"[BarCode]"_qs)});
    md.dataSet = Data3;
    t.bands << md;
    const PreparedReport r = layoutReport(t, data);
    QSet<double> xs, ys;
    for (const PreparedItem &i : r.pages[0].items) {
        xs.insert(i.rect.left());
        ys.insert(i.rect.top());
    }
    EXPECT_EQ(xs.size(), 3);
    EXPECT_EQ(ys.size(), 3);
    // The second column starts at 10 + (190 - 10) / 3 + 5 = 75, which is the left edge plus one
    // column width plus the gap.
    EXPECT_TRUE(xs.contains(10 + (190 - 10) / 3.0 + 5));
}

TEST(Layout, CostFieldsStayMaskedWithoutTheCostRight)
{
    MemoryReportData data;
    addSales(data, 3, 1);
    ReportObject bar;
    bar.type = ObjectType::Barcode;
    bar.name = u"Bar"_qs;
    bar.symbology = u"Code128"_qs;
    bar.expression = u"Data1.CPrice"_qs;
    bar.x = 100;
    bar.width = 40;
    bar.height = 12;
    ReportTemplate t;
    t.bands << band(BandType::MasterData, u"M"_qs, 14,
        {textObject(u"A"_qs, 0, 30, u"[CPrice]"_qs), textObject(u"B"_qs, 30, 30, u"[IIF(CPrice > 1, 'x', 'y')]"_qs),
            bar});
    t.bands << band(BandType::Summary, u"S"_qs, 6, {textObject(u"C"_qs, 0, 60, u"[SUM(Data1.CPrice * Quantity)]"_qs)});
    // Without the CPrice right, every object that reads CPrice must print MaskText. This includes
    // the expression inside IIF, the barcode and the summary.
    data.setRight(u"CPrice"_qs, false);
    PreparedReport r = layoutReport(t, data);
    // The expected 10 matches three masked objects on each of three rows plus the summary.
    EXPECT_EQ(r.pageTexts(0).count(MaskText), 10);
    for (const PreparedItem &i : r.pages[0].items)
        EXPECT_TRUE(i.bars.isEmpty());
    data.setRight(u"CPrice"_qs, true);
    r = layoutReport(t, data);
    EXPECT_EQ(r.pageTexts(0).count(MaskText), 0);
    EXPECT_TRUE(r.pageTexts(0).contains(u"1.5"_qs));
    EXPECT_TRUE(r.pageTexts(0).contains(u"9"_qs)); // 1.5 * (1 + 2 + 3)
}

TEST(Layout, BarcodesCarryTheValueTheyEncode)
{
    MemoryReportData data;
    const struct
    {
        const char16_t *symbology, *data, *encoded;
    } cases[] = {
        {u"Auto", u"690123456789", u"6901234567892"},
        {u"Auto", u"G01-ABC", u"G01-ABC"},
        {u"EAN13", u"6901234567892", u"6901234567892"},
        {u"QRCode", u"https://example.com/商品", u"https://example.com/商品"},
    };
    for (const auto &c : cases) {
        ReportObject bar;
        bar.type = ObjectType::Barcode;
        bar.name = u"Bar"_qs;
        bar.symbology = QString::fromUtf16(c.symbology);
        // quoteString turns the data into a string literal, so the expression evaluates to exactly
        // that text.
        bar.expression = quoteString(QString::fromUtf16(c.data));
        bar.width = 50;
        bar.height = 20;
        ReportTemplate t;
        t.bands << band(BandType::ReportTitle, u"T"_qs, 25, {bar});
        const PreparedReport r = layoutReport(t, data);
        ASSERT_FALSE(r.pages[0].items.isEmpty());
        const PreparedItem &item = r.pages[0].items.first();
        // In Auto mode, 12 digits are encoded as 13 digits with a check digit, while non-digit
        // data such as G01-ABC is kept as it is.
        EXPECT_EQ(item.barcodeText, QString::fromUtf16(c.encoded));
        // More than 10 bars shows that a real symbol was drawn and not just empty output.
        EXPECT_GT(item.bars.size(), 10);
    }
}

TEST(StandardTemplate, PrintsTheGridWithTitleConditionAndSums)
{
    MemoryReportData data;
    addSales(data, 60, 3);
    StandardTemplateSpec spec;
    spec.title = u"商品销售明细表"_qs;
    spec.columns = {{u"GoodsCode"_qs, u"货品代码"_qs, 30, {}, false, HAlign::Left},
        {u"GoodsName"_qs, u"货品名称"_qs, 40, {}, false, HAlign::Left},
        {u"Quantity"_qs, u"数量"_qs, 20, u"0.##"_qs, true, HAlign::Right},
        {u"Amount"_qs, u"金额"_qs, 25, u"0.00"_qs, true, HAlign::Right},
        {u"CPrice"_qs, u"成本价"_qs, 25, u"0.00"_qs, false, HAlign::Right}};
    ReportVariables vars;
    vars.setText(u"查询条件"_qs, u"[ 时间段: 2026-01-01至2026-01-31 ]"_qs);
    vars.setText(u"操作员"_qs, u"张三"_qs);
    data.setRight(u"CPrice"_qs, false);
    const PreparedReport r = layoutReport(makeStandardTemplate(spec), data, vars);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    const QStringList first = r.pageTexts(0);
    // The first texts are the title, then the two header variables, each with its label.
    EXPECT_EQ(first.mid(0, 3),
        (QStringList {u"商品销售明细表"_qs, u"查询条件：[ 时间段: 2026-01-01至2026-01-31 ]"_qs, u"操作员：张三"_qs}));
    EXPECT_EQ(first.mid(3, 5), (QStringList {u"货品代码"_qs, u"货品名称"_qs, u"数量"_qs, u"金额"_qs, u"成本价"_qs}));
    EXPECT_EQ(first.mid(8, 5), (QStringList {u"G01"_qs, u"货品1"_qs, u"1"_qs, u"0.25"_qs, MaskText}));
    const QStringList last = r.pageTexts(int(r.pages.size()) - 1);
    Decimal amount;
    const ReportDataSet *set = data.dataSet(Data1);
    // The expected total recomputes column 3 (Amount) over all rows and formats it with the
    // column's "0.00" pattern, as the template's sum row is expected to.
    for (int i = 0; i < set->rowCount(); ++i)
        amount = amount + toDecimal(set->value(i, 3));
    EXPECT_TRUE(last.contains(u"合计"_qs));
    EXPECT_TRUE(last.contains(formatNumber(u"0.00"_qs, amount)));
    EXPECT_TRUE(last.contains(u"234"_qs)); // quantities 1..7 cycling over 60 rows
}

} // namespace

// A purchase's bar-code labels: one per whole piece of each colour-size row of a line with goods, in line order, in
// pieces for a second-unit line; each workstation's rows kept under its own session so that a build elsewhere never
// touches them; too many labels refused with the session's rows left as they were; the labels as the purchase's
// third print data set and as a spreadsheet.
#include "accounttemplate.h"
#include "billlabels.h"
#include "billreport.h"
#include "billtestdata.h"
#include "messages.h"
#include "spreadsheet.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

class Labels : public testing::Test
{
protected:
    Labels()
    {
        seedBillMasters(c);
        // Goods 2 comes in two colours and two sizes, each with its bar code ("TX" + colour + size); goods 1's own
        // bar code has leading zeros; goods 3 has none and comes in boxes of 3.
        c.execScript(u"update B_Goods set BarCode = 'TX', SPrice1 = 59, SPrice2 = 55.5, SPrice3 = 50, SPrice4 = 45 "
                     "where GoodsId = 2;"
                     "update B_Goods set BarCode = '00012', SPrice1 = 9.9 where GoodsId = 1;"
                     "update B_Goods set Unit1 = '件', Unit2 = '箱', UnitRate = 3 where GoodsId = 3;"
                     "insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode) values (1, -1, -1, '00012');"_qs);
        c.exec(u"insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode) select 2, x.ColorId, z.SizeId, "
               "'TX' || x.Code || z.Code from B_Color x, B_Size z where x.ColorId > 0 and z.SizeId > 0"_qs);
    }

    // A line of `goods` with the colour-size rows (colour, size, quantity); a plain line when `cs` is empty.
    static void addLine(BillDocument &doc, qint64 goods, const char *code, const char *quantity,
        const std::vector<CsQty> &cs = {}, qint64 unit = 1)
    {
        RowSet &lines = doc.lines();
        const int row = doc.appendLine();
        lines.setValue(row, u"GoodsId"_qs, goods);
        lines.setValue(row, u"Code"_qs, QString::fromLatin1(code));
        lines.setValue(row, u"CSOptions"_qs, qint64(cs.empty() ? 0 : 3));
        lines.setValue(row, u"Quantity"_qs, *Decimal::parse(QString::fromLatin1(quantity)));
        lines.setValue(row, u"Unit"_qs, unit);
        lines.setValue(row, u"UnitRate"_qs, Decimal(unit == 2 ? 3 : 1));
        for (const CsQty &q : cs) {
            const int r = doc.cs().appendRow();
            doc.cs().setValue(r, u"ItemNo"_qs, lines.value(row, u"ItemNo"_qs));
            doc.cs().setValue(r, u"GoodsId"_qs, goods);
            doc.cs().setValue(r, u"ColorId"_qs, q.color);
            doc.cs().setValue(r, u"SizeId"_qs, q.size);
            doc.cs().setValue(r, u"Quantity"_qs, *Decimal::parse(QString::fromLatin1(q.quantity)));
        }
        doc.syncPlainCS(row);
    }
    static QStringList describe(const RowSet &labels)
    {
        QStringList out;
        for (int r = 0; r < labels.rowCount(); ++r)
            out << QStringList {labels.text(r, u"BarCode"_qs), labels.text(r, u"GoodsCode"_qs),
                labels.text(r, u"ColorName"_qs), labels.text(r, u"SizeName"_qs),
                toDecimal(labels.value(r, u"SPrice2"_qs)).normalized().toString()}
                       .join(u'|');
        return out;
    }
    static RowSet labelsOf(const BillDocument &doc)
    {
        QString refusal;
        RowSet labels = BillLabels(doc, &refusal);
        EXPECT_EQ(refusal, QString());
        return labels;
    }
    QString ownRows(Connection &asked, Connection &session)
    {
        return scalar(asked,
            u"select count(*) || ':' || coalesce(trim_scale(sum(Quantity))::text, '') from M_PrintBarCode "
            "where SessionId = $1"_qs,
            {scalar(session, u"select pg_backend_pid()"_qs).toLongLong()});
    }
    const BillWindowKind &buy = *findBillWindowKind(u"frmBuy"_qs);
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
};

} // namespace

TEST_F(Labels, OnePerWholePieceInLineOrder)
{
    BillDocument doc(c, buy);
    // 2 and 2.5 give two labels each; 0, -1 and a row whose line is gone give none.
    addLine(doc, 2, "00002", "3.5", {{1, 1, "2"}, {1, 2, "0"}, {2, 1, "2.5"}, {2, 2, "-1"}});
    addLine(doc, 1, "00001", "3");
    addLine(doc, 3, "00003", "1", {}, 2); // a box of 3
    doc.pad();
    const int stray = doc.cs().appendRow();
    doc.cs().setValue(stray, u"ItemNo"_qs, qint64(99));
    doc.cs().setValue(stray, u"Quantity"_qs, Decimal(5));
    EXPECT_EQ(describe(labelsOf(doc)),
        (QStringList {u"TX0101|00002|黑色|M|55.5"_qs, u"TX0101|00002|黑色|M|55.5"_qs, u"TX0201|00002|白色|M|55.5"_qs,
            u"TX0201|00002|白色|M|55.5"_qs, u"00012|00001|无颜色|无尺码|0"_qs, u"00012|00001|无颜色|无尺码|0"_qs,
            u"00012|00001|无颜色|无尺码|0"_qs, u"|00003|无颜色|无尺码|0"_qs, u"|00003|无颜色|无尺码|0"_qs,
            u"|00003|无颜色|无尺码|0"_qs}));

    // The purchase prints them as its third data set; a sale has none.
    const auto data = BillReportData(doc, BillPrinting {});
    ASSERT_NE(data->dataSet(reports::Data3), nullptr);
    EXPECT_EQ(data->dataSet(reports::Data3)->rowCount(), 10);
    EXPECT_EQ(
        BillReportData(BillDocument(c, *findBillWindowKind(u"frmSale1"_qs)), BillPrinting {})->dataSet(reports::Data3),
        nullptr);
}

// Two workstations: each build replaces only its own session's rows, committed or not yet read by the other.
TEST_F(Labels, EachSessionKeepsItsOwnRows)
{
    Connection other;
    db.openSecond(other);
    BillDocument here(c, buy);
    addLine(here, 1, "00001", "2");
    BillDocument there(other, buy);
    addLine(there, 1, "00001", "5");

    EXPECT_EQ(labelsOf(here).rowCount(), 2);
    EXPECT_EQ(labelsOf(there).rowCount(), 5);
    EXPECT_EQ(ownRows(other, c), u"1:2"_qs); // the other's build left this session's rows alone
    here.lines().setValue(0, u"Quantity"_qs, Decimal(4));
    here.syncPlainCS(0);
    EXPECT_EQ(labelsOf(here).rowCount(), 4);
    EXPECT_EQ(ownRows(c, c), u"1:4"_qs);
    EXPECT_EQ(ownRows(c, other), u"1:5"_qs);

    // Too many labels: refused, and this session's rows stay as they were.
    here.lines().setValue(0, u"Quantity"_qs, Decimal(MaxLabels + 1));
    here.syncPlainCS(0);
    QString refusal;
    EXPECT_EQ(BillLabels(here, &refusal).rowCount(), 0);
    EXPECT_EQ(refusal, msg::LabelsTooMany.arg(MaxLabels));
    EXPECT_EQ(ownRows(c, c), u"1:4"_qs);
}

TEST_F(Labels, ExportedWithTheirTitles)
{
    BillDocument doc(c, buy);
    addLine(doc, 2, "00002", "1", {{2, 2, "1"}});
    addLine(doc, 1, "00001", "1");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    ASSERT_TRUE(ExportLabels(labelsOf(doc), dir.filePath(u"labels"_qs), &error)) << qPrintable(error);
    const auto sheets = ReadSpreadsheet(dir.filePath(u"labels.xlsx"_qs), &error);
    ASSERT_TRUE(sheets.has_value()) << qPrintable(error);
    QStringList rows;
    for (const SheetRow &row : sheets->first().rows)
        rows << row.cells.join(u'|');
    EXPECT_EQ(rows,
        (QStringList {
            u"条形码|货品代码|货品名称|颜色代码|颜色名称|尺码代码|尺码名称|销售价1|销售价2|销售价3|销售价4"_qs,
            u"TX0202|00002|T恤|02|白色|02|L|59|55.5|50|45"_qs, u"00012|00001|袜子|00|无颜色|00|无尺码|9.9|0|0|0"_qs}));

    const QString nowhere = dir.filePath(u"missing/labels.xlsx"_qs);
    EXPECT_FALSE(ExportLabels(labelsOf(doc), nowhere, &error));
    EXPECT_EQ(error, msg::ExportCannotCreate.arg(nowhere));
}

// The report windows offscreen on the demo set: every declared report opens from its menu item and shows the rows
// and totals of its statement (and the purchase and sales reports the amounts of the stored bills); a summary row
// opens its detail narrowed to the row and a detail row its bill; the standard template prints rows, totals and
// condition, also from the category trees and the stock alarm settings; without the cost right cost and profit print
// and export as "******"; a chart of a report's totals draws its points and prints to PDF.
#include "accountdb.h"
#include "accounttemplate.h"
#include "billdemo.h"
#include "datagrid.h"
#include "demoseasonwindows.h"
#include "filedialogs.h"
#include "frmbill.h"
#include "frmbillbase.h"
#include "frmcondition.h"
#include "frminputcs.h"
#include "frmreportbase.h"
#include "frmreportchart.h"
#include "frmstorealarm.h"
#include "frmtreeeditbase.h"
#include "gridprinting.h"
#include "masterwindows.h"
#include "menutable.h"
#include "messages.h"
#include "nextdialog.h"
#include "operators.h"
#include "painter.h"
#include "spreadsheet.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::reports;
using namespace tamsa::test;

namespace {

// The SQL periods in these tests write the day after SeasonTo with '<', so the last day counts in
// full.
const QDate SeasonFrom(2024, 3, 4), SeasonTo(2024, 5, 20);

// The constructor installs two callbacks in ctx, so opening a bill from a detail row, or
// quantities by colour and size, builds the real windows of this context.
class ReportWindows : public DemoSeasonWindows
{
protected:
    ReportWindows()
    {
        ctx.billWindow = [this](QWidget *owner, const QString &module, const QString &billNo) {
            return CreateStoredBillWindow(ctx, module, billNo, owner);
        };
        ctx.colorSizeView = [this](QWidget *owner, qint64 goodsId, const RowSet &quantities, const QString &title) {
            return TfrmInputCS::viewOf(ctx, owner, goodsId, quantities, title);
        };
    }

    // The report's window as its menu item makes it, over the demo season.
    std::unique_ptr<TfrmReportBase> open(const QString &module)
    {
        // find_if takes the first entry with the module code. An absent module fails the
        // expectation and, like a disabled item, returns null.
        const auto item = std::find_if(
            menuTable().begin(), menuTable().end(), [&](const MenuItem &m) { return m.moduleCode == module; });
        EXPECT_NE(item, menuTable().end()) << qPrintable(module);
        if (item == menuTable().end() || !item->enabled())
            return nullptr;
        std::unique_ptr<TfrmReportBase> w(qobject_cast<TfrmReportBase *>(item->factory(ctx, nullptr)));
        if (w) {
            // The SQL comes from the report's own declaration, which for a function report is an
            // argument list, not a where clause; the shown text comes from the generic date range.
            const QueryCondition range = DateRangeCondition(u"BillDate"_qs, SeasonFrom, SeasonTo);
            w->Condition = PeriodCondition(w->declaration(), SeasonFrom, SeasonTo).sql;
            w->ConditionText = range.text;
        }
        return w;
    }
    static QString footer(TfrmReportBase &w, const QString &field)
    {
        // Matches the field regardless of case. An unknown field yields a 'no column' text, so a
        // misspelt field fails with a readable value.
        const QList<ColumnSpec> columns = w.gdResult->model()->columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
                return w.gdResult->footerText(i);
        return u"no column %1"_qs.arg(field);
    }
    // Text that does not parse becomes a default Decimal. Every value compared passes through
    // normalized(), so footer text and database values meet in the same form.
    static Decimal number(const QString &text) { return Decimal::parse(text).value_or(Decimal()).normalized(); }
    static QAction *standardItem(QMenu *menu)
    {
        for (QAction *a : menu->actions())
            if (a->text() == msg::RptStandardName)
                return a;
        return nullptr;
    }
    // Only the current index changes; the drill, bill and quantity windows below act on that
    // current row.
    static void selectRow(TfrmReportBase &w, int row)
    {
        w.gdResult->view()->setCurrentIndex(w.gdResult->view()->model()->index(row, 0));
    }
    // First row whose text equals value, or -1 when none does.
    static int rowWhere(const RowSet &rows, const QString &field, const QString &value)
    {
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.text(r, field) == value)
                return r;
        return -1;
    }
};

} // namespace

// Every declared report opens from its menu, and its rows and footer totals are those of its dictionary statement
// run bare; the sales and purchase reports total the amounts of the stored bills (returns taken off).
TEST_F(ReportWindows, EveryReportShowsTheRowsAndTotalsOfItsStatement)
{
    const QString period = u"BillDate >= '2024-03-04' and BillDate < '2024-05-21'"_qs;
    // Sums the detail amounts of the bills whose master date lies in the period. coalesce turns a
    // kind with no bills into 0, since a null term would make the whole expression null.
    const auto lines = [&](const char *master, const char *detail) {
        return u"(select coalesce(sum(d.Amount), 0) from %1 m join %2 d on d.BillNo = m.BillNo where m.%3)"_qs.arg(
            QLatin1String(master), QLatin1String(detail), period);
    };
    // Sales are both sale kinds less sales returns, and purchases are buys less buy returns. Both
    // must be positive, or the Amount_T check below would prove nothing.
    const Decimal sales = number(scalar(c,
        u"select "_qs + lines("O_Sale1", "O_Sale1Detail") + u" + "_qs + lines("O_Sale2", "O_Sale2Detail") + u" - "_qs
            + lines("O_SReturn", "O_SReturnDetail")));
    const Decimal purchases = number(
        scalar(c, u"select "_qs + lines("I_Buy", "I_BuyDetail") + u" - "_qs + lines("I_BReturn", "I_BReturnDetail")));
    ASSERT_GT(sales, Decimal(0));
    ASSERT_GT(purchases, Decimal(0));

    int reports = 0, withRows = 0;
    for (const ReportDeclaration &d : reportDeclarations()) {
        // Skipped entries are not counted, so the 29 below covers only the rest.
        if (d.billList || d.moduleCode == u"frmHistoryBill")
            continue;
        SCOPED_TRACE(d.moduleCode.toStdString());
        auto w = open(d.moduleCode);
        ASSERT_NE(w, nullptr);
        // Shown modally with nothing to do, then closed; the checks below read the rows the window
        // kept.
        runModal(*w, [] {});
        ++reports;
        // scalar returns text, so the row count is compared as a string.
        const QString bare = ReportStatement(c, d.vTableId, w->Condition);
        ASSERT_FALSE(bare.isEmpty());
        EXPECT_EQ(
            QString::number(w->gdResult->rows().rowCount()), scalar(c, u"select count(*) from (%1) a"_qs.arg(bare)));
        withRows += w->gdResult->rows().rowCount() > 0;
        // The first sum field shows the total caption. Each further field's footer must equal the
        // database sum over the same statement.
        if (!d.sumFields.isEmpty()) {
            EXPECT_EQ(footer(*w, d.sumFields.value(0)), msg::FooterTotal);
        }
        for (const QString &field : d.sumFields.mid(1))
            EXPECT_EQ(number(footer(*w, field)), number(scalar(c, u"select sum(%1) from (%2) a"_qs.arg(field, bare))))
                << qPrintable(field);
        EXPECT_EQ(w->lblCondition->text(), u"[ 时间段: 2024-03-04至2024-05-20 ]"_qs);
        if (d.sumFields.contains(u"Amount_T"_qs)) {
            // Reports whose view name mentions Supplier or Buy total purchases; every other
            // Amount_T report totals sales.
            const bool bought = d.vTableId.contains(u"Supplier"_qs) || d.vTableId.contains(u"Buy"_qs);
            EXPECT_EQ(number(footer(*w, u"Amount_T"_qs)), bought ? purchases : sales);
        }
    }
    // Exactly 29 reports opened, at least 24 of them with rows on the demo set, and the sink
    // captured no message text.
    EXPECT_EQ(reports, 29);
    EXPECT_GE(withRows, 24);
    EXPECT_EQ(sink.texts(), QStringList {});
}

// A summary row opens the detail narrowed to its key with the summary's period; a detail row opens its bill in
// the window of its kind, and a kind no window handles is refused.
TEST_F(ReportWindows, SummaryOpensItsDetailAndDetailItsBill)
{
    auto summary = open(u"frmRptGoodsSale_T"_qs);
    ASSERT_NE(summary, nullptr);
    runModal(*summary, [&] {
        const RowSet &rows = summary->gdResult->rows();
        ASSERT_GT(rows.rowCount(), 0);
        // Its templates also read the quantities by colour and size.
        const ReportDataSet *sizes = summary->printing().reportData().dataSet(Data2);
        ASSERT_NE(sizes, nullptr);
        // The Data2 row count must equal the distinct goods, colour and size groups in vSaleCS
        // under the summary's condition.
        EXPECT_EQ(QString::number(sizes->rowCount()),
            scalar(c,
                u"select count(*) from (select 1 from vSaleCS where %1 group by GoodsId, ColorId, SizeId) a"_qs.arg(
                    summary->Condition)));
        selectRow(*summary, 0);
        auto detail = summary->createDrillWindow();
        ASSERT_NE(detail, nullptr);
        const QString goodsId = rows.text(0, u"GoodsId"_qs);
        // The detail keeps the summary's whole condition and adds the row's key, with a null key
        // read as 0.
        EXPECT_EQ(detail->Condition, u"isnull(GoodsId,0)=%1 and %2"_qs.arg(goodsId, summary->Condition));
        EXPECT_EQ(detail->ConditionText,
            u"[货品：%1   时间段: 2024-03-04至2024-05-20 ]"_qs.arg(rows.text(0, u"GoodsName"_qs)));
        const QString quantity = footer(*summary, u"Quantity"_qs);
        runModal(*detail, [&] {
            const RowSet &lines = detail->gdResult->rows();
            ASSERT_GT(lines.rowCount(), 0);
            for (int r = 0; r < lines.rowCount(); ++r)
                EXPECT_EQ(lines.text(r, u"GoodsId"_qs), goodsId);
            // Every detail line has the row's goods, and the detail's quantity footer equals that
            // row's quantity.
            EXPECT_EQ(number(footer(*detail, u"Quantity"_qs)), toDecimal(rows.value(0, u"Quantity"_qs)).normalized());
            EXPECT_NE(number(quantity), Decimal());

            // Each sale kind found among the lines must open a bill window of its module showing
            // that line's bill; a kind absent from the lines is skipped.
            for (const auto &[type, module] :
                {std::pair {u"销售开单"_qs, u"frmSale1"_qs}, {u"现款销售"_qs, u"frmSale2"_qs}}) {
                const int r = rowWhere(lines, u"BillType"_qs, type);
                if (r < 0)
                    continue;
                selectRow(*detail, r);
                const auto bill = detail->createDocumentWindow();
                auto *window = qobject_cast<TfrmBillBase *>(bill.get());
                ASSERT_NE(window, nullptr) << qPrintable(type);
                EXPECT_EQ(window->ModuleCode, module);
                EXPECT_EQ(window->CurrentBillNo, lines.text(r, u"BillNo"_qs));
            }
        });
        // A kind no window handles, and a row without a bill.
        detail->gdResult->setRows(
            RowSet::fromResult(c.exec(u"select 'X-1'::text as BillNo, '调价单'::text as BillType union all "
                                      "select ''::text, '销售开单'::text"_qs)));
        // Rows 0 and 1 both open nothing, and only row 0 raises RptUnknownBillType, so the
        // captured texts still hold one message after row 1.
        selectRow(*detail, 0);
        EXPECT_EQ(detail->createDocumentWindow(), nullptr);
        EXPECT_EQ(sink.texts(), QStringList {msg::RptUnknownBillType});
        selectRow(*detail, 1);
        EXPECT_EQ(detail->createDocumentWindow(), nullptr);
        EXPECT_EQ(sink.texts(), QStringList {msg::RptUnknownBillType});
    });

    // A null key reads as 0, or opens nothing where the report says so; the key is always an integer.
    const RowSet nulls = RowSet::fromResult(
        c.exec(u"select null::integer as ClientId, null::integer as SupplierId, '无'::text as ClientName, "
               "'无'::text as SupplierName"_qs));
    // The current text's brackets merge into the key's text, and its SQL is appended as it stands,
    // hence the two spaces in the expected SQL.
    const QueryCondition current {u" 1=1 "_qs, u"[ 全部 ]"_qs};
    // The client report opens nothing for a null key; the supplier report reads it as 0.
    EXPECT_FALSE(DrillCondition(*findReportDeclaration(u"frmRptClientSale_T"_qs), nulls, 0, current));
    const auto supplier = DrillCondition(*findReportDeclaration(u"frmRptSupplier_T"_qs), nulls, 0, current);
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->sql, u"isnull(SupplierId,0)=0 and  1=1 "_qs);
    EXPECT_EQ(supplier->text, u"[供应商：无   全部 ]"_qs);
}

// The standard template of a report prints its rows, its totals and its condition; without the cost right the
// profit report prints and exports cost and profit as "******" and no total of them.
TEST_F(ReportWindows, PrintsAndMasksCost)
{
    // Collects the reports that would be shown, so their PDFs can be read back.
    CapturedPrompts prompts;
    {
        auto w = open(u"frmRptClientSale_T"_qs);
        ASSERT_NE(w, nullptr);
        w->printing().prompts = &prompts;
        runModal(*w, [&] {
            // The standard item is found by its text. Its object name is one leading character
            // followed by the number that PrintMenuClick takes below.
            QAction *standard = standardItem(w->printing().menu());
            ASSERT_NE(standard, nullptr);
            // Through the common base, as any window's print item goes.
            static_cast<TfrmCommonBase &>(*w).PrintMenuClick(standard->objectName().mid(1).toInt());
        });
        ASSERT_EQ(prompts.reports.size(), 1);
        const QString text = pdfText(prompts.reports[0]);
        EXPECT_TRUE(text.contains(u"时间段: 2024-03-04至2024-05-20"_qs)) << qPrintable(text);
        EXPECT_TRUE(text.contains(u"合计"_qs));
        const RowSet &rows = w->gdResult->rows();
        ASSERT_GT(rows.rowCount(), 0);
        EXPECT_TRUE(text.contains(rows.text(0, u"ClientName"_qs))) << qPrintable(text);
        // The printed total is the footer's value in normalized form.
        EXPECT_TRUE(text.contains(number(footer(*w, u"Amount_T"_qs)).toString())) << qPrintable(text);
    }

    // An operator who may open and print the profit report but not see cost.
    c.exec(u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (2, '02', '店员', $1, 0)"_qs,
        {HashOperatorPassword(QString())});
    // Operator 02 has SysManager 0 and only these two right codes on the profit report; the test
    // expects that set to lack the cost right.
    c.exec(u"insert into S_UserRight (UserCode, ModuleCode, RightCode) values ('02', 'frmRptSaleProfit_T', '01'), "
           "('02', 'frmRptSaleProfit_T', '06')"_qs);
    // The session switches before open(), so the window is built under this operator's rights.
    session.operatorCode = u"02"_qs;
    session.operatorName = u"店员"_qs;
    auto w = open(u"frmRptSaleProfit_T"_qs);
    ASSERT_NE(w, nullptr);
    w->printing().prompts = &prompts;
    QString xlsx = dir.filePath(u"profit.xlsx"_qs);
    // The export asks for its file name through this chooser. It is swapped to return the
    // temporary path and restored once the window closes.
    const SaveFileChooser previous
        = setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return xlsx; });
    QString amount;
    runModal(*w, [&] {
        QAction *standard = standardItem(w->printing().menu());
        ASSERT_NE(standard, nullptr);
        w->printing().print(standard);
        w->exportRows();
        amount = number(footer(*w, u"Amount"_qs)).toString();
        // The cost footer shows the mask text instead of a sum.
        EXPECT_EQ(footer(*w, u"CostAmount"_qs), msg::Masked);
    });
    setSaveFileChooser(previous);
    // Index 0 is the print from the first block, since the same prompts collect both, so the
    // profit report is index 1.
    ASSERT_EQ(prompts.reports.size(), 2);
    const QString text = pdfText(prompts.reports[1]);
    EXPECT_TRUE(text.contains(u"******"_qs)) << qPrintable(text);
    EXPECT_TRUE(text.contains(amount)) << qPrintable(text);
    const QString bare = ReportStatement(c, u"frmRptSaleProfit_T"_qs, w->Condition);
    // Neither the cost total nor the profit total, as computed from the bare statement, may appear
    // anywhere in the PDF.
    for (const char *field : {"CostAmount", "ProfitAmount"}) {
        const QString total
            = number(scalar(c, u"select sum(%1) from (%2) a"_qs.arg(QLatin1String(field), bare))).toString();
        EXPECT_FALSE(text.contains(total)) << field << ' ' << qPrintable(total);
    }
    const auto sheets = ReadSpreadsheet(xlsx);
    ASSERT_TRUE(sheets && !sheets->isEmpty());
    const QList<SheetRow> &cells = sheets->first().rows;
    ASSERT_GT(cells.size(), 1);
    // Columns are found by header text in the first row; every later row must hold the mask text
    // in both.
    const qsizetype cost = cells[0].cells.indexOf(u"成本金额"_qs), profit = cells[0].cells.indexOf(u"毛利"_qs);
    ASSERT_GE(cost, 0);
    ASSERT_GE(profit, 0);
    for (qsizetype r = 1; r < cells.size(); ++r) {
        EXPECT_EQ(cells[r].cells.value(cost), msg::Masked);
        EXPECT_EQ(cells[r].cells.value(profit), msg::Masked);
    }
}

// A detail report charts its amounts per day (the points add up to the footer) and the chart prints to PDF with
// the caption and the condition; a summary charts per name.
TEST_F(ReportWindows, ChartsTotalsAndPrintsThem)
{
    auto w = open(u"frmRptGoodsSale_D"_qs);
    ASSERT_NE(w, nullptr);
    // The chart action is visible for a detail report.
    EXPECT_TRUE(w->acChart->isVisible());
    runModal(*w, [&] {
        TfrmReportChart chart(w.get(), w->declaration(), w->gdResult->rows(), w->gdResult->columns(), w->ConditionText);
        // The value defaults to Amount. The points add up to the Amount footer within half a cent,
        // since point values are doubles.
        EXPECT_EQ(chart.cmbValue->currentData().toString(), u"Amount"_qs);
        const QList<ChartPoint> points = chart.points();
        ASSERT_GT(points.size(), 1);
        double total = 0;
        for (const ChartPoint &p : points)
            total += p.value;
        EXPECT_NEAR(total, number(footer(*w, u"Amount"_qs)).toString().toDouble(), 0.005);
        // Labels strictly increase: one point per label, in ascending order.
        for (qsizetype i = 1; i < points.size(); ++i)
            EXPECT_LT(points[i - 1].label, points[i].label);
        // Both chart kinds, index 0 and 1, must print with the report caption and the period.
        for (const int kind : {0, 1}) {
            chart.cmbKind->setCurrentIndex(kind);
            const QString path = dir.filePath(u"chart%1.pdf"_qs.arg(kind));
            ASSERT_TRUE(chart.writePdf(path));
            const QString text = pdfText(path);
            EXPECT_TRUE(text.contains(u"商品销售明细表"_qs)) << qPrintable(text);
            EXPECT_TRUE(text.contains(u"时间段: 2024-03-04至2024-05-20"_qs)) << qPrintable(text);
        }
    });
    const ReportDeclaration &clients = *findReportDeclaration(u"frmRptClientSale_T"_qs);
    EXPECT_EQ(clients.chartField, u"ClientName"_qs);
    EXPECT_EQ(sink.texts(), QStringList {});
}

// A category tree prints its categories in tree order and the stock alarm settings their rows with the store.
TEST_F(ReportWindows, TreesAndAlarmsPrint)
{
    CapturedPrompts prompts;
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmGoodsType"_qs, nullptr));
    auto *tree = qobject_cast<TfrmTreeEditBase *>(window.get());
    ASSERT_NE(tree, nullptr);
    tree->printing().prompts = &prompts;
    runModal(*tree, [&] {
        // The print menu is rebuilt before the standard item is looked up in it.
        tree->printing().rebuild();
        QAction *standard = standardItem(tree->printing().menu());
        ASSERT_NE(standard, nullptr);
        tree->printing().print(standard);
    });
    ASSERT_EQ(prompts.reports.size(), 1);
    QString text = pdfText(prompts.reports[0]);
    // The names of the first two categories by code must appear in the printed text.
    const Result types = c.exec(u"select Code, Name from B_GoodsType order by Code limit 2"_qs);
    ASSERT_GT(types.rowCount(), 0);
    for (int r = 0; r < types.rowCount(); ++r)
        EXPECT_TRUE(text.contains(types.text(r, 1))) << qPrintable(text);

    // One alarm row, with upper limit 40 and lower limit 5, for the lowest store, colour and size
    // ids and the lowest goods id.
    c.exec(u"insert into B_StoreAlarm (StoreId, GoodsId, ColorId, SizeId, UpperLimit, LowerLimit) "
           "select (select min(StoreId) from B_Store), min(GoodsId), (select min(ColorId) from B_Color), "
           "(select min(SizeId) from B_Size), 40, 5 from B_Goods"_qs);
    const Result store = c.exec(u"select StoreId, Name from B_Store order by StoreId limit 1"_qs);
    TfrmStoreAlarm alarm(ctx);
    alarm.printing().prompts = &prompts;
    runModal(alarm, [&] {
        // The grid must show exactly the one row inserted above.
        alarm.setStore(toInt(store.value(0, 0)), store.text(0, 1));
        ASSERT_EQ(alarm.grdStoreAlarm->rows().rowCount(), 1);
        alarm.printing().rebuild();
        QAction *standard = standardItem(alarm.printing().menu());
        ASSERT_NE(standard, nullptr);
        alarm.printing().print(standard);
    });
    ASSERT_EQ(prompts.reports.size(), 2);
    text = pdfText(prompts.reports[1]);
    EXPECT_TRUE(text.contains(store.text(0, 1))) << qPrintable(text);
    // The printed alarm carries the store's name and the name of the goods with the lowest id.
    EXPECT_TRUE(text.contains(scalar(c, u"select Name from B_Goods order by GoodsId limit 1"_qs))) << qPrintable(text);
    EXPECT_EQ(sink.texts(), QStringList {});
}

// "数量明细" shows the goods of the current row by colour and size, each cell the quantity sold under the report's
// condition (and in the row's store on the store report); a goods without colours and sizes shows nothing, and
// reports without it hide the button.
TEST_F(ReportWindows, QuantityDetailShowsTheRowsGoodsByColourAndSize)
{
    const QString period = u"BillDate >= '2024-03-04' and BillDate < '2024-05-21'"_qs;
    // The second flag marks the store report, whose cells also count only the row's store.
    for (const auto &report : {std::pair {u"frmRptGoodsSale_T"_qs, false}, {u"frmRptStoreGoods_ST"_qs, true}}) {
        const QString &module = report.first;
        const bool byStore = report.second;
        SCOPED_TRACE(module.toStdString());
        auto w = open(module);
        ASSERT_NE(w, nullptr);
        runModal(*w, [&] {
            EXPECT_TRUE(w->ToolButton2->isVisible());
            EXPECT_EQ(w->ToolButton2->text(), msg::RptQuantityDetail);
            const RowSet &rows = w->gdResult->rows();
            int row = 0;
            // Skips rows whose goods has CSOptions of 0 or less; at least one row must have
            // colours and sizes.
            while (row < rows.rowCount()
                && scalar(c, u"select CSOptions from B_Goods where GoodsId = $1"_qs,
                       {toInt(rows.value(row, u"GoodsId"_qs))})
                        .toInt()
                    <= 0)
                ++row;
            ASSERT_LT(row, rows.rowCount());
            selectRow(*w, row);
            const qint64 goodsId = toInt(rows.value(row, u"GoodsId"_qs));
            // When byStore is false, 'not $3' is true and the store filter drops out, so the 0
            // passed as $2 is only a placeholder.
            const Result sold = c.exec(u"select ColorId, SizeId, sum(Quantity) from vSaleCS where GoodsId = $1 and "
                                       "(StoreId = $2 or not $3) and "_qs
                    + period + u" group by ColorId, SizeId"_qs,
                {goodsId, byStore ? toInt(rows.value(row, u"StoreId"_qs)) : 0, byStore});
            ASSERT_GT(sold.rowCount(), 0);
            const auto window = w->createQuantityWindow();
            auto *matrix = qobject_cast<TfrmInputCS *>(window.get());
            ASSERT_NE(matrix, nullptr);
            EXPECT_EQ(matrix->windowTitle(), u"货品明细-〖货品: %1〗"_qs.arg(rows.text(row, u"GoodsName"_qs)));
            runModal(*matrix, [&] {
                // Mode 0 with a hidden stock panel. Each sold colour and size has a cell holding
                // its normalized quantity, and Total equals their sum.
                EXPECT_EQ(matrix->Mode, 0);
                EXPECT_FALSE(matrix->pnlStock->isVisible());
                Decimal total;
                for (int r = 0; r < sold.rowCount(); ++r) {
                    const QPoint cell = matrix->cellOf(toInt(sold.value(r, 0)), toInt(sold.value(r, 1)));
                    ASSERT_GE(cell.x(), 0);
                    const Decimal quantity = toDecimal(sold.value(r, 2));
                    EXPECT_EQ(matrix->grdEditQty->item(cell.y(), cell.x())->text(), quantity.normalized().toString());
                    total = total + quantity;
                }
                EXPECT_EQ(matrix->Total.normalized(), total.normalized());
            });

            // The same goods without colours and sizes.
            c.exec(u"update B_Goods set CSOptions = 0 where GoodsId = $1"_qs, {goodsId});
            // Once the goods has no colour and size option, the same row opens no window.
            EXPECT_EQ(w->createQuantityWindow(), nullptr);
        });
    }
    auto other = open(u"frmRptClientSale_T"_qs);
    ASSERT_NE(other, nullptr);
    runModal(*other, [&] {
        // A report without quantity detail hides the button and opens nothing.
        EXPECT_FALSE(other->ToolButton2->isVisible());
        EXPECT_EQ(other->createQuantityWindow(), nullptr);
    });
    EXPECT_EQ(sink.texts(), QStringList {});
}

// The sales by category total vSaleReport per category over the period; its condition is the function's argument
// list, each value a literal or a number: a store alone means today, the last row on a field wins.
TEST_F(ReportWindows, SalesByCategoryTotalThePeriodsSales)
{
    auto w = open(u"frmRptGoodsType_T"_qs);
    ASSERT_NE(w, nullptr);
    // The arguments run from, to, bill type, store id and client id; as the cases below show,
    // unset ids are 0 and an unset bill type is empty.
    EXPECT_EQ(w->Condition, u"'2024-03-04','2024-05-20','',0,0"_qs);
    const QString period = u"BillDate >= '2024-03-04' and BillDate < '2024-05-21'"_qs;
    runModal(*w, [&] {
        const RowSet &rows = w->gdResult->rows();
        ASSERT_GT(rows.rowCount(), 1);
        // One row per category, with a null TypeCode folded into '' so that it counts as one
        // category.
        EXPECT_EQ(QString::number(rows.rowCount()),
            scalar(c, u"select count(distinct coalesce(TypeCode, '')) from vSaleReport where "_qs + period));
        for (int r = 0; r < rows.rowCount(); ++r) {
            // 'is not distinct from' lets a row with a null TypeCode match the view rows whose
            // TypeCode is null.
            const Result expected = c.exec(u"select sum(Quantity), sum(Amount) from vSaleReport where "_qs + period
                    + u" and TypeCode is not distinct from $1"_qs,
                {rows.value(r, u"TypeCode"_qs)});
            EXPECT_EQ(
                toDecimal(rows.value(r, u"Quantity"_qs)).normalized(), toDecimal(expected.value(0, 0)).normalized());
            EXPECT_EQ(
                toDecimal(rows.value(r, u"Amount"_qs)).normalized(), toDecimal(expected.value(0, 1)).normalized());
        }

        // A store alone: today's sales of that store.
        ConditionRow store;
        store.eName = u"StoreId"_qs;
        store.cName = u"仓库"_qs;
        store.dType = CondExactKey;
        store.rType = 13;
        store.op = msg::CondEquals;
        store.cValue1 = scalar(c, u"select min(StoreId) from B_Store"_qs);
        store.cValue = u"总仓"_qs;
        w->conditionRows = {store};
        // The condition dialog that search() opens is accepted as it stands.
        onNextDialog<TfrmCondition>([](TfrmCondition &d) { d.accept(); });
        w->search();
        const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_qs);
        // With only a store given, both dates become today.
        EXPECT_EQ(w->Condition, u"'%1','%1','',%2,0"_qs.arg(today, store.cValue1));
        EXPECT_EQ(QString::number(w->gdResult->rows().rowCount()),
            scalar(c,
                u"select count(distinct coalesce(TypeCode, '')) from vSaleReport where BillDate >= current_date "
                "and BillDate < current_date + 1 and StoreId = $1"_qs,
                {store.cValue1}));
    });

    // A fixed today, so the expected argument lists do not depend on the clock.
    const QDate today(2024, 6, 1);
    const auto row = [](const char *field, const QString &value, const QString &end = {}) {
        ConditionRow r;
        r.eName = QString::fromLatin1(field);
        r.cValue1 = value;
        r.cValue2 = end;
        return r;
    };
    struct Case
    {
        QList<ConditionRow> rows;
        QString arguments;
    };
    // No rows give today twice, and a client fills the fifth argument. BillDate sets both dates,
    // the later StoreId 5 wins over 2, and GoodsCode is ignored. A quote inside a value is
    // doubled, and a store that is not a number goes in as a quoted literal.
    const QList<Case> cases {
        {{}, u"'2024-06-01','2024-06-01','',0,0"_qs},
        {{row("ClientId", u"7"_qs)}, u"'2024-06-01','2024-06-01','',0,7"_qs},
        {{row("BillDate", u"2024-03-01"_qs, u"2024-03-31"_qs), row("StoreId", u"2"_qs), row("StoreId", u"5"_qs),
             row("BillType", u"现款销售"_qs), row("GoodsCode", u"X"_qs)},
            u"'2024-03-01','2024-03-31','现款销售',5,0"_qs},
        {{row("BillType", u"x','y"_qs), row("StoreId", u"1 or 1=1"_qs)},
            u"'2024-06-01','2024-06-01','x'',''y','1 or 1=1',0"_qs},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ConditionArguments(k.rows, today), k.arguments);
    // The database rejects that quoted store argument, so the call throws DbError.
    EXPECT_THROW(c.exec(u"select * from GoodsTypeSale("_qs + cases[3].arguments + u")"_qs), DbError);
    // tamsa-cli's period and FIELD=VALUE become the same arguments.
    QString error;
    // The command line takes the season and FIELD=VALUE pairs; StoreId=2 lands in the store
    // argument, the same list a window builds.
    const auto cli = CommandLineCondition(
        c, *findReportDeclaration(u"frmRptGoodsType_T"_qs), SeasonFrom, SeasonTo, {u"StoreId=2"_qs}, &error);
    ASSERT_TRUE(cli) << qPrintable(error);
    EXPECT_EQ(cli->sql, u"'2024-03-04','2024-05-20','',2,0"_qs);
    EXPECT_EQ(sink.texts(), QStringList {});
}

// A detail report prints its rows in the order of its print column, whatever order the grid shows.
TEST_F(ReportWindows, DetailPrintsInItsPrintOrder)
{
    CapturedPrompts prompts;
    auto w = open(u"frmRptClientSale_D"_qs);
    ASSERT_NE(w, nullptr);
    // The declaration's print column is ClientCode.
    ASSERT_EQ(w->declaration().printSort, u"ClientCode"_qs);
    w->printing().prompts = &prompts;
    QStringList printed;
    runModal(*w, [&] {
        // The grid is resorted before printing, and Data1 is read back from the print data, not
        // from the grid.
        w->gdResult->model()->sortBy({{u"ClientCode"_qs, true}});
        QAction *standard = standardItem(w->printing().menu());
        ASSERT_NE(standard, nullptr);
        w->printing().print(standard);
        const ReportDataSet *set = w->printing().reportData().dataSet(Data1);
        ASSERT_NE(set, nullptr);
        for (int r = 0; r < set->rowCount(); ++r)
            printed << toText(set->value(r, set->fieldIndex(u"ClientCode"_qs)));
    });
    ASSERT_EQ(prompts.reports.size(), 1);
    QStringList codes = printed;
    codes.removeDuplicates();
    // At least two distinct codes are needed so the order check can fail; the printed list must
    // equal its own sorted copy.
    ASSERT_GT(codes.size(), 1);
    QStringList sorted = printed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(printed, sorted);
}

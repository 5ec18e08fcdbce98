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
#include "frmreportbase.h"
#include "frmreportchart.h"
#include "frmstorealarm.h"
#include "frmtreeeditbase.h"
#include "gridprinting.h"
#include "masterwindows.h"
#include "menutable.h"
#include "messages.h"
#include "operators.h"
#include "painter.h"
#include "spreadsheet.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::reports;
using namespace tamsa::test;

namespace {

const QDate SeasonFrom(2024, 3, 4), SeasonTo(2024, 5, 20);

class ReportWindows : public DemoSeasonWindows
{
protected:
    ReportWindows()
    {
        ctx.billWindow = [this](QWidget *owner, const QString &module, const QString &billNo) {
            return CreateStoredBillWindow(ctx, module, billNo, owner);
        };
    }

    // The report's window as its menu item makes it, over the demo season.
    std::unique_ptr<TfrmReportBase> open(const QString &module)
    {
        const auto item = std::find_if(
            menuTable().begin(), menuTable().end(), [&](const MenuItem &m) { return m.moduleCode == module; });
        EXPECT_NE(item, menuTable().end()) << qPrintable(module);
        if (item == menuTable().end() || !item->enabled())
            return nullptr;
        std::unique_ptr<TfrmReportBase> w(qobject_cast<TfrmReportBase *>(item->factory(ctx, nullptr)));
        if (w) {
            const QueryCondition range = DateRangeCondition(u"BillDate"_qs, SeasonFrom, SeasonTo);
            w->Condition = range.sql;
            w->ConditionText = range.text;
        }
        return w;
    }
    static QString footer(TfrmReportBase &w, const QString &field)
    {
        const QList<ColumnSpec> columns = w.gdResult->model()->columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
                return w.gdResult->footerText(i);
        return u"no column %1"_qs.arg(field);
    }
    static Decimal number(const QString &text) { return Decimal::parse(text).value_or(Decimal()).normalized(); }
    static QAction *standardItem(QMenu *menu)
    {
        for (QAction *a : menu->actions())
            if (a->text() == msg::RptStandardName)
                return a;
        return nullptr;
    }
    static void selectRow(TfrmReportBase &w, int row)
    {
        w.gdResult->view()->setCurrentIndex(w.gdResult->view()->model()->index(row, 0));
    }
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
    const auto lines = [&](const char *master, const char *detail) {
        return u"(select coalesce(sum(d.Amount), 0) from %1 m join %2 d on d.BillNo = m.BillNo where m.%3)"_qs.arg(
            QLatin1String(master), QLatin1String(detail), period);
    };
    const Decimal sales = number(scalar(c,
        u"select "_qs + lines("O_Sale1", "O_Sale1Detail") + u" + "_qs + lines("O_Sale2", "O_Sale2Detail") + u" - "_qs
            + lines("O_SReturn", "O_SReturnDetail")));
    const Decimal purchases = number(
        scalar(c, u"select "_qs + lines("I_Buy", "I_BuyDetail") + u" - "_qs + lines("I_BReturn", "I_BReturnDetail")));
    ASSERT_GT(sales, Decimal(0));
    ASSERT_GT(purchases, Decimal(0));

    int reports = 0, withRows = 0;
    for (const ReportDeclaration &d : reportDeclarations()) {
        if (d.billList || d.moduleCode == u"frmHistoryBill")
            continue;
        SCOPED_TRACE(d.moduleCode.toStdString());
        auto w = open(d.moduleCode);
        ASSERT_NE(w, nullptr);
        runModal(*w, [] {});
        ++reports;
        const QString bare = ReportStatement(c, d.vTableId, w->Condition);
        ASSERT_FALSE(bare.isEmpty());
        EXPECT_EQ(
            QString::number(w->gdResult->rows().rowCount()), scalar(c, u"select count(*) from (%1) a"_qs.arg(bare)));
        withRows += w->gdResult->rows().rowCount() > 0;
        EXPECT_EQ(footer(*w, d.sumFields.value(0)), msg::FooterTotal);
        for (const QString &field : d.sumFields.mid(1))
            EXPECT_EQ(number(footer(*w, field)), number(scalar(c, u"select sum(%1) from (%2) a"_qs.arg(field, bare))))
                << qPrintable(field);
        EXPECT_EQ(w->lblCondition->text(), u"[ 时间段: 2024-03-04至2024-05-20 ]"_qs);
        if (d.sumFields.contains(u"Amount_T"_qs)) {
            const bool bought = d.vTableId.contains(u"Supplier"_qs) || d.vTableId.contains(u"Buy"_qs);
            EXPECT_EQ(number(footer(*w, u"Amount_T"_qs)), bought ? purchases : sales);
        }
    }
    EXPECT_EQ(reports, 28);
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
        EXPECT_EQ(QString::number(sizes->rowCount()),
            scalar(c,
                u"select count(*) from (select 1 from vSaleCS where %1 group by GoodsId, ColorId, SizeId) a"_qs.arg(
                    summary->Condition)));
        selectRow(*summary, 0);
        auto detail = summary->createDrillWindow();
        ASSERT_NE(detail, nullptr);
        const QString goodsId = rows.text(0, u"GoodsId"_qs);
        EXPECT_EQ(detail->Condition, u"isnull(GoodsId,0)=%1 and %2"_qs.arg(goodsId, summary->Condition));
        EXPECT_EQ(detail->ConditionText,
            u"[货品：%1   时间段: 2024-03-04至2024-05-20 ]"_qs.arg(rows.text(0, u"GoodsName"_qs)));
        const QString quantity = footer(*summary, u"Quantity"_qs);
        runModal(*detail, [&] {
            const RowSet &lines = detail->gdResult->rows();
            ASSERT_GT(lines.rowCount(), 0);
            for (int r = 0; r < lines.rowCount(); ++r)
                EXPECT_EQ(lines.text(r, u"GoodsId"_qs), goodsId);
            EXPECT_EQ(number(footer(*detail, u"Quantity"_qs)), toDecimal(rows.value(0, u"Quantity"_qs)).normalized());
            EXPECT_NE(number(quantity), Decimal());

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
    const QueryCondition current {u" 1=1 "_qs, u"[ 全部 ]"_qs};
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
    CapturedPrompts prompts;
    {
        auto w = open(u"frmRptClientSale_T"_qs);
        ASSERT_NE(w, nullptr);
        w->printing().prompts = &prompts;
        runModal(*w, [&] {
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
        EXPECT_TRUE(text.contains(number(footer(*w, u"Amount_T"_qs)).toString())) << qPrintable(text);
    }

    // An operator who may open and print the profit report but not see cost.
    c.exec(u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (2, '02', '店员', $1, 0)"_qs,
        {HashOperatorPassword(QString())});
    c.exec(u"insert into S_UserRight (UserCode, ModuleCode, RightCode) values ('02', 'frmRptSaleProfit_T', '01'), "
           "('02', 'frmRptSaleProfit_T', '06')"_qs);
    session.operatorCode = u"02"_qs;
    session.operatorName = u"店员"_qs;
    auto w = open(u"frmRptSaleProfit_T"_qs);
    ASSERT_NE(w, nullptr);
    w->printing().prompts = &prompts;
    QString xlsx = dir.filePath(u"profit.xlsx"_qs);
    const SaveFileChooser previous
        = setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return xlsx; });
    QString amount;
    runModal(*w, [&] {
        QAction *standard = standardItem(w->printing().menu());
        ASSERT_NE(standard, nullptr);
        w->printing().print(standard);
        w->exportRows();
        amount = number(footer(*w, u"Amount"_qs)).toString();
        EXPECT_EQ(footer(*w, u"CostAmount"_qs), msg::Masked);
    });
    setSaveFileChooser(previous);
    ASSERT_EQ(prompts.reports.size(), 2);
    const QString text = pdfText(prompts.reports[1]);
    EXPECT_TRUE(text.contains(u"******"_qs)) << qPrintable(text);
    EXPECT_TRUE(text.contains(amount)) << qPrintable(text);
    const QString bare = ReportStatement(c, u"frmRptSaleProfit_T"_qs, w->Condition);
    for (const char *field : {"CostAmount", "ProfitAmount"}) {
        const QString total
            = number(scalar(c, u"select sum(%1) from (%2) a"_qs.arg(QLatin1String(field), bare))).toString();
        EXPECT_FALSE(text.contains(total)) << field << ' ' << qPrintable(total);
    }
    const auto sheets = ReadSpreadsheet(xlsx);
    ASSERT_TRUE(sheets && !sheets->isEmpty());
    const QList<SheetRow> &cells = sheets->first().rows;
    ASSERT_GT(cells.size(), 1);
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
    EXPECT_TRUE(w->acChart->isVisible());
    runModal(*w, [&] {
        TfrmReportChart chart(w.get(), w->declaration(), w->gdResult->rows(), w->gdResult->columns(), w->ConditionText);
        EXPECT_EQ(chart.cmbValue->currentData().toString(), u"Amount"_qs);
        const QList<ChartPoint> points = chart.points();
        ASSERT_GT(points.size(), 1);
        double total = 0;
        for (const ChartPoint &p : points)
            total += p.value;
        EXPECT_NEAR(total, number(footer(*w, u"Amount"_qs)).toString().toDouble(), 0.005);
        for (qsizetype i = 1; i < points.size(); ++i)
            EXPECT_LT(points[i - 1].label, points[i].label);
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
        tree->printing().rebuild();
        QAction *standard = standardItem(tree->printing().menu());
        ASSERT_NE(standard, nullptr);
        tree->printing().print(standard);
    });
    ASSERT_EQ(prompts.reports.size(), 1);
    QString text = pdfText(prompts.reports[0]);
    const Result types = c.exec(u"select Code, Name from B_GoodsType order by Code limit 2"_qs);
    ASSERT_GT(types.rowCount(), 0);
    for (int r = 0; r < types.rowCount(); ++r)
        EXPECT_TRUE(text.contains(types.text(r, 1))) << qPrintable(text);

    c.exec(u"insert into B_StoreAlarm (StoreId, GoodsId, ColorId, SizeId, UpperLimit, LowerLimit) "
           "select (select min(StoreId) from B_Store), min(GoodsId), (select min(ColorId) from B_Color), "
           "(select min(SizeId) from B_Size), 40, 5 from B_Goods"_qs);
    const Result store = c.exec(u"select StoreId, Name from B_Store order by StoreId limit 1"_qs);
    TfrmStoreAlarm alarm(ctx);
    alarm.printing().prompts = &prompts;
    runModal(alarm, [&] {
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
    EXPECT_TRUE(text.contains(scalar(c, u"select Name from B_Goods order by GoodsId limit 1"_qs))) << qPrintable(text);
    EXPECT_EQ(sink.texts(), QStringList {});
}

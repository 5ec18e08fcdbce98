// The bill lists and the business history offscreen on the demo set, and printing from a list window: every bill
// list shows exactly the stored bills of its period, a condition value is matched literally whatever it holds,
// the bill window's "查找" opens the chosen bill, and the standard template prints the rows, the total and the
// condition, with cost prices masked for an operator without the right.
#include "accountdb.h"
#include "accounttemplate.h"
#include "billdemo.h"
#include "billkind.h"
#include "billwindowkind.h"
#include "datagrid.h"
#include "demoseasonwindows.h"
#include "frmbasedatabase.h"
#include "frmbill.h"
#include "frmbilllist.h"
#include "frmcondition.h"
#include "gridprinting.h"
#include "masterwindows.h"
#include "menutable.h"
#include "messages.h"
#include "nextdialog.h"
#include "operators.h"
#include "painter.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsa;
using tamsa::test::onNextDialog;
using namespace tamsa::reports;
using namespace tamsa::test;

namespace {

const QDate SeasonFrom(2024, 3, 4), SeasonTo(2024, 4, 20);

class BillLists : public DemoSeasonWindows
{
protected:
    QString count(const QString &table, const QDate &from, const QDate &to)
    {
        return scalar(c, u"select count(*) from %1 where BillDate >= $1 and BillDate < $2::date + 1"_qs.arg(table),
            {from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
    }
    static QString standardItem(QMenu *menu, QAction **found)
    {
        for (QAction *a : menu->actions())
            if (a->text() == msg::RptStandardName)
                *found = a;
        return *found ? QString() : u"no standard template"_qs;
    }
};

} // namespace

// Every kind with a window and a search has its list (both read the kind's dictionary entry), and each list shows the
// stored bills of the period: the default (the last 30 days) and one inside the demo season.
TEST_F(BillLists, EveryListShowsTheStoredBillsOfItsPeriod)
{
    int listsWithRows = 0;
    for (const bills::BillKind &kind : bills::billKinds()) {
        const bills::BillWindowKind *window = bills::findBillWindowKind(kind.moduleCode);
        if (!window || window->searchHidden)
            continue;
        const ReportDeclaration *declaration = billListOf(kind.moduleCode);
        ASSERT_NE(declaration, nullptr) << qPrintable(kind.moduleCode);
        for (const bool season : {false, true}) {
            TfrmBillList list(ctx, *declaration);
            if (season) {
                const QueryCondition range = DateRangeCondition(u"BillDate"_qs, SeasonFrom, SeasonTo);
                list.Condition = range.sql;
                list.ConditionText = range.text;
            }
            runModal(list, [] {});
            const QDate today = QDate::currentDate();
            const QString expected = season ? count(kind.masterTable, SeasonFrom, SeasonTo)
                                            : count(kind.masterTable, today.addDays(-30), today);
            EXPECT_EQ(QString::number(list.gdResult->rows().rowCount()), expected) << qPrintable(kind.moduleCode);
            if (!season) {
                EXPECT_EQ(list.lblCondition->text(),
                    u"[ 时间段: %1至%2 ]"_qs.arg(
                        today.addDays(-30).toString(Qt::ISODate), today.toString(Qt::ISODate)));
            }
            listsWithRows += season && expected != u"0";
        }
    }
    EXPECT_GE(listsWithRows, 8); // the demo season has bills of every kind but the price adjustment
    EXPECT_EQ(sink.texts(), QStringList {});
}

// Quotes, backslashes, "%" and "_" in a condition value are matched as typed and never change the statement.
TEST_F(BillLists, ConditionValuesMatchLiterally)
{
    const Result bills = c.exec(u"select BillNo from I_Buy order by BillNo limit 3"_qs);
    ASSERT_EQ(bills.rowCount(), 3);
    const QString memo = u"a'b\\c%d_e"_qs;
    c.exec(u"update I_Buy set Memo = $2 where BillNo = $1"_qs, {bills.text(0, 0), memo});
    c.exec(u"update I_Buy set Memo = $2 where BillNo = $1"_qs, {bills.text(1, 0), u"a'b\\cXdYe"_qs});
    c.exec(u"update I_Buy set Memo = $2 where BillNo = $1"_qs, {bills.text(2, 0), u"ab\\\\c%d_e"_qs});
    struct Case
    {
        QString op, value;
        QStringList found;
    };
    const QList<Case> cases {
        {msg::CondContains, u"'b\\c%d_"_qs, {bills.text(0, 0)}},
        {msg::CondEquals, memo, {bills.text(0, 0)}},
        {msg::CondContains, u"%"_qs, {bills.text(0, 0), bills.text(2, 0)}},
        {msg::CondContains, u"x' or '1'='1"_qs, {}},
        {msg::CondEquals, u"') or 1=1 --"_qs, {}},
    };
    for (const Case &k : cases) {
        TfrmBillList list(ctx, *billListOf(u"frmBuy"_qs));
        ConditionRow row;
        row.eName = u"Memo"_qs;
        row.cName = u"备注"_qs;
        row.dType = CondText;
        row.rType = 1;
        row.op = k.op;
        row.cValue1 = row.cValue = k.value;
        list.conditionRows = {row};
        runModal(list, [&] {
            onNextDialog<TfrmCondition>([](TfrmCondition &d) { d.accept(); });
            list.search();
        });
        QStringList found;
        for (int r = 0; r < list.gdResult->rows().rowCount(); ++r)
            found << list.gdResult->rows().text(r, u"BillNo"_qs);
        found.sort();
        EXPECT_EQ(found, k.found) << qPrintable(k.value);
        EXPECT_TRUE(list.lblCondition->text().contains(k.value)) << qPrintable(list.lblCondition->text());
    }
    EXPECT_EQ(sink.texts(), QStringList {});
}

// "查找" in a purchase window opens the list with the last condition and shows the chosen bill; cancelling leaves
// no bill on show. The history opens a purchase in its own window and refuses a kind it cannot open.
TEST_F(BillLists, SearchFromTheBillWindowAndTheHistory)
{
    std::unique_ptr<TfrmBillBase> w(static_cast<TfrmBillBase *>(CreateBillWindow(ctx, u"frmBuy"_qs)));
    w->show();
    const QueryCondition range = DateRangeCondition(u"BillDate"_qs, SeasonFrom, SeasonTo);
    w->ListCondition = range.sql;
    w->ListConditionText = range.text;
    QString chosen;
    onNextDialog<TfrmBillList>([&](TfrmBillList &list) {
        list.gdResult->view()->setCurrentIndex(list.gdResult->view()->model()->index(1, 0));
        chosen = list.gdResult->rows().text(1, u"BillNo"_qs);
        list.btnOK->click();
    });
    w->action(CommonAction::acSearch)->trigger();
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(w->CurrentBillNo, chosen);
    EXPECT_EQ(w->ListCondition, range.sql);
    QString shownCondition;
    onNextDialog<TfrmBillList>([&](TfrmBillList &list) {
        shownCondition = list.lblCondition->text();
        list.btnCancel->click();
    });
    w->action(CommonAction::acSearch)->trigger();
    EXPECT_EQ(shownCondition, range.text);
    EXPECT_EQ(w->CurrentBillNo, QString());

    // The history: the menu item opens it; a purchase row opens the purchase window on that bill.
    const auto item = std::find_if(
        menuTable().begin(), menuTable().end(), [](const MenuItem &m) { return m.moduleCode == u"frmHistoryBill"; });
    ASSERT_NE(item, menuTable().end());
    ASSERT_TRUE(item->enabled());
    std::unique_ptr<QDialog> window(item->factory(ctx, nullptr));
    auto *history = qobject_cast<TfrmHistoryBill *>(window.get());
    ASSERT_NE(history, nullptr);
    history->Condition = DateRangeCondition(u"BillDate"_qs, SeasonFrom, SeasonTo, RangeText::Plain).sql;
    QStringList counts;
    for (const char *table : {"I_BOrder", "I_Buy", "I_BReturn", "I_Pay", "O_SOrder", "O_Sale1", "O_Sale2", "O_SReturn",
             "O_Charge", "D_Check", "D_Move", "D_Combine", "D_InOut", "C_Expense", "C_Income", "C_BankInOut",
             "D_DrawItem", "D_MMaterial", "D_PPlan"})
        counts << u"(select count(*) from %1 where BillDate >= '2024-03-04' and BillDate < '2024-04-21')"_qs.arg(
            QLatin1String(table));
    const QString historyCount = u"select "_qs + counts.join(u" + "_qs);
    runModal(*history, [&] {
        const RowSet &rows = history->gdResult->rows();
        EXPECT_EQ(QString::number(rows.rowCount()), scalar(c, historyCount));
        for (const QString &type : {u"进货单"_qs, u"收款单"_qs}) {
            int row = 0;
            while (row < rows.rowCount() && rows.text(row, u"BillType"_qs) != type)
                ++row;
            ASSERT_LT(row, rows.rowCount());
            history->gdResult->view()->setCurrentIndex(history->gdResult->view()->model()->index(row, 0));
            const std::unique_ptr<QDialog> bill(history->createBillWindow());
            if (type == u"进货单") {
                auto *purchase = qobject_cast<TfrmBillBase *>(bill.get());
                ASSERT_NE(purchase, nullptr);
                EXPECT_EQ(purchase->ModuleCode, u"frmBuy"_qs);
                EXPECT_EQ(purchase->CurrentBillNo, rows.text(row, u"BillNo"_qs));
            } else if (!bill) {
                // No receipt window in this build: the history says it cannot open the kind.
                EXPECT_EQ(sink.texts(), QStringList {msg::HistoryUnknownType});
            }
        }
    });
}

// The standard template prints a bill list's rows, its total and its condition; a master list prints its rows
// with the cost prices masked, and no total of them, for an operator without the cost right.
TEST_F(BillLists, PrintsTheStandardTemplate)
{
    CapturedPrompts prompts;
    {
        TfrmBillList list(ctx, *billListOf(u"frmBuy"_qs));
        const QueryCondition range = DateRangeCondition(u"BillDate"_qs, SeasonFrom, SeasonTo);
        list.Condition = range.sql;
        list.ConditionText = range.text;
        list.printing().prompts = &prompts;
        runModal(list, [&] {
            QAction *standard = nullptr;
            ASSERT_EQ(standardItem(list.printing().menu(), &standard), QString());
            list.printing().print(standard);
        });
        ASSERT_EQ(prompts.reports.size(), 1);
        const QString text = pdfText(prompts.reports[0]);
        EXPECT_TRUE(text.contains(u"时间段: 2024-03-04至2024-04-20"_qs)) << qPrintable(text);
        const Result r = c.exec(u"select min(BillNo), max(BillNo), sum(Amount) from I_Buy where BillDate >= "
                                "'2024-03-04' and BillDate < '2024-04-21'"_qs);
        EXPECT_TRUE(text.contains(r.text(0, 0))) << qPrintable(text);
        EXPECT_TRUE(text.contains(r.text(0, 1))) << qPrintable(text);
        const QString sum = toDecimal(r.value(0, 2)).normalized().toString();
        EXPECT_TRUE(text.contains(sum)) << qPrintable(sum) << qPrintable(text);
        EXPECT_TRUE(text.contains(u"合计"_qs));
    }

    // An operator who may print goods but not see their cost.
    c.exec(u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (2, '02', '店员', $1, 0)"_qs,
        {HashOperatorPassword(QString())});
    c.exec(u"insert into S_UserRight (UserCode, ModuleCode, RightCode) values ('02', 'frmGoods', '01'), "
           "('02', 'frmGoods', '06')"_qs);
    session.operatorCode = u"02"_qs;
    session.operatorName = u"店员"_qs;
    c.exec(u"delete from M_Report where ModuleId = 'frmGoods'"_qs);
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmGoods"_qs, nullptr));
    auto *goods = qobject_cast<TfrmBaseDataBase *>(window.get());
    ASSERT_NE(goods, nullptr);
    goods->printing().prompts = &prompts;
    goods->printing().sumFields = {u"Code"_qs, u"CPrice"_qs};
    runModal(*goods, [&] {
        // A few columns, so each prints whole: the standard template follows the grid while none is stored.
        const QList<ColumnSpec> columns = goods->gdBaseData->columns();
        for (int i = 0; i < columns.size(); ++i)
            goods->gdBaseData->setColumnVisible(i,
                QStringList {u"Code"_qs, u"Name"_qs, u"CPrice"_qs, u"LastBuyPrice"_qs}.contains(
                    columns[i].field, Qt::CaseInsensitive));
        c.exec(u"delete from M_Report where ModuleId = 'frmGoods'"_qs);
        goods->printing().rebuild();
        QAction *standard = nullptr;
        ASSERT_EQ(standardItem(goods->printing().menu(), &standard), QString());
        goods->printing().print(standard);
    });
    ASSERT_EQ(prompts.reports.size(), 2);
    const QString text = pdfText(prompts.reports[1]);
    const Result first = c.exec(u"select Code, Name from B_Goods order by Code limit 1"_qs);
    EXPECT_TRUE(text.contains(first.text(0, 1))) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"******"_qs)) << qPrintable(text);
    const QString costSum = toDecimal(scalar(c, u"select sum(CPrice) from B_Goods"_qs)).normalized().toString();
    EXPECT_FALSE(text.contains(costSum)) << qPrintable(costSum);
    EXPECT_EQ(sink.texts(), QStringList {});
}

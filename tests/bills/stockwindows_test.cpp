// The stock, production, cash and bank windows offscreen on an account database, as the administrator: each opens
// from its menu item and saves a small bill that reads back as typed; the count window starts, saves and audits a
// count; a transfer takes the open lines of a distribution; and the windows' own refusals.
#include "accounttemplate.h"
#include "billengine.h"
#include "billtestdata.h"
#include "cellbutton.h"
#include "datagrid.h"
#include "frmcheckstock.h"
#include "frminputcs.h"
#include "frmmoveshop.h"
#include "frmselect.h"

#include "frmselectcombinemodel.h"
#include "frmsourcelist.h"
#include "frmtreeeditbase.h"
#include "menutable.h"
#include "messages.h"
#include "nextdialog.h"
#include "questions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

class StockWindows : public testing::Test
{
protected:
    StockWindows()
        : ctx {db.connection(), session}
    {
        // The variable points into this test's own temporary directory, so nothing read through it
        // comes from outside the test.
        qputenv("TAMSA_CONNECTION_INI", dir.filePath(u"Connection.ini"_qs).toUtf8());
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        session.loginTime = QDateTime::currentDateTime();
        // The script below updates goods 1, so the seeded masters must be in place first; goods 5
        // (no colour or size groups) is the finished goods of the assembly tests, type 91 is an
        // incoming in/out type, and employee 91 belongs to department 91.
        seedBillMasters(c);
        c.execScript(u"insert into B_Goods (GoodsId, Code, Name, CSOptions, IsStock) values (5, '00005', '礼盒', 0, 1);"
                     "update B_Goods set CPrice = 2.5, SPrice1 = 4 where GoodsId = 1;"
                     "insert into B_SIOType (TypeId, Code, Name, IsIn) values (91, '91', '借进测试', 1);"
                     "insert into B_IEType (Code, Name) values ('T1', '房租');"
                     "insert into B_Department (DptId, Code, Name) values (91, 'D91', '车间');"
                     "insert into B_Employ (EmployId, Code, Name, DptId) values (91, 'E91', '张三', 91);"_qs);
        // Every question the windows ask is answered yes, so no test blocks on a confirmation; the
        // answerer in force before is kept to be put back.
        previousAnswerer = setQuestionAnswerer([](QWidget *, const QString &, const QString &, int) { return true; });
    }
    // Restores the answerer saved in the constructor, so no later test inherits the always-yes
    // one.
    ~StockWindows() override { setQuestionAnswerer(previousAnswerer); }

    // The window of `module` as its menu item opens it.
    // Opening stock of `lines` in `store`, saved through the engine.
    void initialStock(qint64 store, std::vector<BillLine> lines)
    {
        // billHead builds the head for the store; SupplierId is dropped so the InitStock bill is
        // saved with only the store and the lines given.
        Bill init = billHead(0, store);
        init.head.remove(u"SupplierId"_qs);
        init.lines = std::move(lines);
        BillContext context;
        context.operatorName = session.operatorName;
        // A fatal assertion here only leaves this helper, which is why every caller wraps it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(SaveBill(c, *findBillKind(u"InitStock"_qs), init, context).ok);
    }

    // Returns an empty pointer when the module has no menu item, and a null one when the factory's
    // window is not a TfrmBill; EXPECT is used because the helper must still return, and callers
    // assert on the result. The window is shown, not activated.
    std::unique_ptr<TfrmBill> fromMenu(const QString &module)
    {
        const MenuItem *item = findMenuItem(module);
        EXPECT_NE(item, nullptr) << qPrintable(module);
        if (!item)
            return {};
        EXPECT_TRUE(item->enabled()) << qPrintable(module);
        std::unique_ptr<TfrmBill> w(qobject_cast<TfrmBill *>(item->factory(ctx, nullptr)));
        EXPECT_NE(w, nullptr) << qPrintable(module);
        if (w)
            w->show();
        return w;
    }
    // Finds a grid column by its field, ignoring case ("code" matches "Code"); -1 when no column
    // has that field.
    static int columnOf(DataGrid *grid, const QString &field)
    {
        const auto &columns = grid->model()->columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // The text goes through the model's setData in the edit role, as a finished cell edit would,
    // and pending events are then processed so what the window does in reply has run before the
    // caller checks.
    static void typeCell(TfrmBill &w, int row, const QString &field, const QString &text)
    {
        const int column = columnOf(w.gdDetail, field);
        ASSERT_GE(column, 0) << qPrintable(field);
        const QModelIndex index = w.gdDetail->model()->index(row, column);
        ASSERT_TRUE(w.gdDetail->model()->setData(index, text, Qt::EditRole)) << qPrintable(field);
        QCoreApplication::processEvents();
    }
    // Only the control's text is set: no editingFinished is emitted, so no look-up runs; tests
    // that need the look-up emit the signal themselves.
    static void typeHead(TfrmBill &w, const QString &column, const QString &text)
    {
        auto *edit = qobject_cast<QLineEdit *>(w.headControls.value(column));
        ASSERT_NE(edit, nullptr) << qPrintable(column);
        edit->setText(text);
    }
    // Decimals are normalized so trailing zeros drop (7.50 reads "7.5", 25.00 reads "25"); any
    // other value is trimmed so padded text compares equal.
    static QString text(const SqlValue &v)
    {
        return std::holds_alternative<Decimal>(v) ? std::get<Decimal>(v).normalized().toString() : toText(v).trimmed();
    }
    // The first value of the query as text, for the direct database checks.
    QString value(const QString &sql, const Params &params = {}) { return scalar(c, sql, params); }

    // Declaration order matters: ctx is built from the connection and the session, and c refers
    // into db, so these members must stay above ctx.
    QTemporaryDir dir;
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    Session session;
    AppContext ctx;
    // Collects every message the windows show; tests clear sink.messages just before the step
    // whose messages they compare.
    RecordingSink sink;
    QuestionAnswerer previousAnswerer;
};

using Values = QList<QPair<QString, QString>>;

} // namespace

// Each window from its menu item: a new bill with its head and one line, saved without a message, reads back from
// the database with the values typed, and shows the names of what its lines store.
TEST_F(StockWindows, EveryDocumentOpensFromItsMenuItemAndSavesABill)
{
    // Builds a step that types goods 00001 in the first line and the given quantity in the named
    // quantity column.
    const auto goodsLine = [](const QString &quantityField, const QString &quantity) {
        return [=](TfrmBill &w) {
            typeCell(w, 0, u"Code"_qs, u"00001"_qs);
            typeCell(w, 0, quantityField, quantity);
        };
    };
    // storedHead and storedLine are compared with the bill loaded back; an empty storedLine means
    // the saved bill must have no lines. shownLine is read from the window after the save.
    struct Case
    {
        QString module;
        std::function<void(TfrmBill &)> head, lines;
        Values storedHead, storedLine; // column, expected text ("" for none)
        Values shownLine {};
    };
    // Writes the ids straight into the document's head as integers, bypassing the head controls
    // and their look-ups.
    const auto set = [](const Values &ids) {
        return [ids](TfrmBill &w) {
            for (const auto &[column, id] : ids)
                w.document().head().set(column, id.toLongLong());
        };
    };
    // Worked amounts at goods 1's cost 2.5 and sale price 4: 10 × 2.5 = 25 opening stock; a
    // transfer of 3 costs 7.5 and sells for 3 × 4 = 12; an assembly of 2 from 4 parts costs 10, a
    // price of 10 / 2 = 5; a plan of 5 is 12.5.
    const Case cases[] = {
        {u"frmInitStock"_qs, set({{u"StoreId"_qs, u"1"_qs}}),
            [&](TfrmBill &w) {
                // The price is typed after the quantity, so the amount 25 rests on both.
                goodsLine(u"Quantity"_qs, u"10"_qs)(w);
                typeCell(w, 0, u"Price"_qs, u"2.5"_qs);
            },
            {{u"StoreId"_qs, u"1"_qs}, {u"Amount"_qs, u"25"_qs}},
            {{u"Quantity"_qs, u"10"_qs}, {u"Amount"_qs, u"25"_qs}}},
        {u"frmMove"_qs, set({{u"OutStoreId"_qs, u"1"_qs}, {u"InStoreId"_qs, u"2"_qs}}),
            goodsLine(u"Quantity"_qs, u"3"_qs), {{u"InStoreId"_qs, u"2"_qs}, {u"Amount"_qs, u"7.5"_qs}},
            {{u"Quantity"_qs, u"3"_qs}, {u"CPrice"_qs, u"2.5"_qs}, {u"SAmount"_qs, u"12"_qs}}},
        {u"frmStockInOut"_qs,
            [&](TfrmBill &w) {
                set({{u"TypeId"_qs, u"91"_qs}, {u"StoreId"_qs, u"1"_qs}, {u"EmployId"_qs, u"91"_qs}})(w);
                // The other party is free text, read from the control at the save.
                typeHead(w, u"RSUnit"_qs, u"甲厂"_qs);
            },
            goodsLine(u"Quantity"_qs, u"2"_qs), {{u"RSUnit"_qs, u"甲厂"_qs}, {u"IsIn"_qs, u"1"_qs}},
            {{u"Quantity"_qs, u"2"_qs}}},
        {u"frmMMaterial"_qs,
            [&](TfrmBill &w) {
                set({{u"GoodsId"_qs, u"5"_qs}})(w);
                // The model's head quantity and own code are typed; the finished goods 5 are set
                // by id.
                typeHead(w, u"Quantity"_qs, u"1"_qs);
                typeHead(w, u"SelfCode"_qs, u"M-1"_qs);
            },
            goodsLine(u"Quantity"_qs, u"2"_qs), {{u"GoodsId"_qs, u"5"_qs}, {u"SelfCode"_qs, u"M-1"_qs}},
            {{u"Quantity"_qs, u"2"_qs}}},
        {u"frmCombine"_qs,
            [&](TfrmBill &w) {
                set({{u"StoreId"_qs, u"1"_qs}, {u"GoodsId"_qs, u"5"_qs}})(w);
                // Two finished goods are made from the line's 4 parts, so the stored head price is
                // the amount divided by 2.
                typeHead(w, u"Quantity"_qs, u"2"_qs);
            },
            goodsLine(u"Quantity"_qs, u"4"_qs),
            {{u"IsCombine"_qs, u"1"_qs}, {u"Amount"_qs, u"10"_qs}, {u"Price"_qs, u"5"_qs}},
            {{u"Quantity"_qs, u"4"_qs}, {u"Price"_qs, u"2.5"_qs}}},
        {u"frmPPlan"_qs, [&](TfrmBill &w) { typeHead(w, u"SelfCode"_qs, u"P-1"_qs); },
            [&](TfrmBill &w) {
                goodsLine(u"Quantity"_qs, u"5"_qs)(w);
                // The department goes straight into the line; only its name, 车间, is expected to be
                // shown after the save.
                w.document().lines().setValue(0, u"DptId"_qs, qint64(91));
            },
            {{u"SelfCode"_qs, u"P-1"_qs}},
            {{u"Quantity"_qs, u"5"_qs}, {u"Amount"_qs, u"12.5"_qs}, {u"DptId"_qs, u"91"_qs}},
            {{u"DptName"_qs, u"车间"_qs}}},
        {u"frmDrawItem"_qs, set({{u"StoreId"_qs, u"1"_qs}, {u"DptId"_qs, u"91"_qs}}),
            goodsLine(u"Quantity"_qs, u"1"_qs), {{u"DptId"_qs, u"91"_qs}},
            {{u"Quantity"_qs, u"1"_qs}, {u"CPrice"_qs, u"2.5"_qs}}},
        {u"frmMoveShop"_qs,
            [&](TfrmBill &w) {
                set({{u"OutStoreId"_qs, u"1"_qs}})(w);
                // The receiving shop is given by store code; the stored line keeps ColorId -1
                // since goods 1 has no colours.
                typeHead(w, u"ToShopStoreCode"_qs, u"02"_qs);
            },
            [](TfrmBill &w) { typeCell(w, 0, u"Code"_qs, u"00001"_qs); },
            {{u"ToShopStoreCode"_qs, u"02"_qs}, {u"SelectType"_qs, u"0"_qs}},
            {{u"GoodsId"_qs, u"1"_qs}, {u"ColorId"_qs, u"-1"_qs}, {u"OutStoreId"_qs, u"1"_qs}},
            {{u"OutStoreName"_qs, u"总仓"_qs}}},
        {u"frmExpense"_qs, set({{u"BankId"_qs, u"1"_qs}}),
            [](TfrmBill &w) {
                // The category code is set in the line directly, since the window chooses
                // categories from a tree and not from typing.
                w.document().lines().setValue(0, u"IETypeCode"_qs, u"T1"_qs);
                typeCell(w, 0, u"Amount"_qs, u"30"_qs);
            },
            {{u"BankId"_qs, u"1"_qs}, {u"Amount"_qs, u"30"_qs}},
            {{u"IETypeCode"_qs, u"T1"_qs}, {u"Amount"_qs, u"30"_qs}}, {{u"IETypeName"_qs, u"房租"_qs}}},
        {u"frmIncome"_qs, set({{u"BankId"_qs, u"2"_qs}}),
            [](TfrmBill &w) {
                w.document().lines().setValue(0, u"IETypeCode"_qs, u"T1"_qs);
                typeCell(w, 0, u"Amount"_qs, u"20"_qs);
            },
            {{u"Amount"_qs, u"20"_qs}}, {{u"Amount"_qs, u"20"_qs}}, {{u"IETypeName"_qs, u"房租"_qs}}},
        {u"frmBankInOut"_qs,
            [&](TfrmBill &w) {
                set({{u"OutBankId"_qs, u"1"_qs}, {u"InBankId"_qs, u"2"_qs}})(w);
                // A bank transfer has its amount in the head and no lines, hence the empty
                // storedLine below.
                typeHead(w, u"Amount"_qs, u"100"_qs);
            },
            [](TfrmBill &) {}, {{u"Amount"_qs, u"100"_qs}, {u"InBankId"_qs, u"2"_qs}}, {}},
    };
    // Each module gets a fresh window; SCOPED_TRACE names the module in any failure inside the
    // loop.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.module.toStdString());
        auto w = fromMenu(k.module);
        ASSERT_NE(w, nullptr);
        // Only goods lines have the colour-size display and bar-code entry.
        const bool goods = w->document().kind().goodsLines;
        // The colour-size button is found through the toolbar action that carries it, since the
        // action's visibility, not the button's, is what the toolbar shows.
        for (QAction *a : w->toolBar()->actions())
            if (w->toolBar()->widgetForAction(a) == w->tbShowStyle) {
                EXPECT_EQ(a->isVisible(), goods);
            }
        EXPECT_EQ(w->mnuBarCodeInput->isVisible(), goods);
        // A new bill, then the case's head and lines; the sink is cleared after typing so only the
        // save's messages are compared.
        w->action(CommonAction::acNew)->trigger();
        k.head(*w);
        k.lines(*w);
        sink.messages.clear();
        w->action(CommonAction::acSave)->trigger();
        EXPECT_EQ(sink.texts(), QStringList {});
        // Browsing after the save means the save went through; CurrentBillNo then names the stored
        // bill.
        ASSERT_EQ(w->state(), TfrmBillBase::Browsing);
        // The bill is read back through the engine with the window's own kind, not from the
        // window's document.
        const auto stored = LoadBill(c, w->document().kind(), w->CurrentBillNo);
        ASSERT_TRUE(stored.has_value());
        for (const auto &[column, expected] : k.storedHead)
            EXPECT_EQ(text(stored->head.get(column)), expected) << qPrintable(column);
        // One expected line value means exactly one stored line; none means the bill was saved
        // with no lines.
        ASSERT_EQ(stored->lines.size(), k.storedLine.isEmpty() ? 0U : 1U);
        for (const auto &[column, expected] : k.storedLine)
            EXPECT_EQ(text(stored->lines.front().row.get(column)), expected) << qPrintable(column);
        // Names such as DptName and IETypeName are only in the window's lines, so they are read
        // from the document, not the stored bill.
        for (const auto &[column, expected] : k.shownLine)
            EXPECT_EQ(text(w->document().lines().value(0, column)), expected) << qPrintable(column);
    }
    // After all the saves replayMismatches must report nothing.
    EXPECT_EQ(replayMismatches(c), QStringList {});
}

// The count window: start (the new button) over store 1, a count typed and saved without touching stock, the
// unaudited count refused for delete, the audit posting the difference, and a second start allowed again.
TEST_F(StockWindows, CountStartsSavesAndAudits)
{
    // Ten of goods 1 at 2.5 in store 1: the book quantity the count is compared against.
    ASSERT_NO_FATAL_FAILURE(initialStock(1, {billLine(1, "10", "2.5")}));

    auto w = fromMenu(u"frmCheck"_qs);
    auto *count = qobject_cast<TfrmCheckStock *>(w.get());
    ASSERT_NE(count, nullptr);
    // Before any count, a new count may start and the audit button is off.
    EXPECT_TRUE(count->NoOpenCheck);
    EXPECT_TRUE(count->action(CommonAction::acNew)->isEnabled());
    EXPECT_FALSE(count->tbBB->isEnabled());
    // The handler is registered before the trigger because the new action opens the store chooser;
    // it picks 总仓 (store 1) and confirms.
    onNextDialog<TfrmSelectCheck>([](TfrmSelectCheck &d) {
        d.lkcmbStore->setCurrentIndex(d.lkcmbStore->findText(u"总仓"_qs));
        d.btnOK->click();
    });
    count->action(CommonAction::acNew)->trigger();
    ASSERT_EQ(count->state(), TfrmBillBase::Editing);
    EXPECT_FALSE(count->NoOpenCheck);
    EXPECT_TRUE(count->lblStatus->isVisibleTo(count));
    typeCell(*count, 0, u"Code"_qs, u"00001"_qs);
    // Seven counted against a book quantity of 10.
    typeCell(*count, 0, u"RealQty"_qs, u"7"_qs);
    count->action(CommonAction::acSave)->trigger();
    EXPECT_EQ(sink.texts(), QStringList {});
    ASSERT_EQ(count->state(), TfrmBillBase::Browsing);
    // Saving a count leaves the stock as it was: still 10.
    EXPECT_EQ(value(u"select trim_scale(Quantity) from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"10"_qs);
    EXPECT_EQ(text(count->document().lines().value(0, u"AccountQty"_qs)), u"10"_qs);
    // The difference is counted minus book, 7 − 10 = −3.
    EXPECT_EQ(text(count->document().lines().value(0, u"Quantity"_qs)), u"-3"_qs);
    // While the count is open no second one may start, and it may be audited.
    EXPECT_FALSE(count->action(CommonAction::acNew)->isEnabled());
    EXPECT_TRUE(count->tbBB->isEnabled());

    // A second window opens on the open count.
    auto again = fromMenu(u"frmCheck"_qs);
    // A second window opens on the same open count instead of offering a new one.
    EXPECT_EQ(again->CurrentBillNo, count->CurrentBillNo);
    EXPECT_FALSE(again->action(CommonAction::acNew)->isEnabled());
    // The second window is closed before the audit.
    again.reset();

    // The audit asks through this options dialog, confirmed as it is.
    onNextDialog<TfrmOptionsB_Chk>([](TfrmOptionsB_Chk &d) { d.btnOK->click(); });
    count->tbBB->click();
    EXPECT_EQ(sink.texts(), QStringList {});
    // The audit posts the difference: 10 + (−3) = 7.
    EXPECT_EQ(value(u"select trim_scale(Quantity) from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"7"_qs);
    EXPECT_EQ(value(u"select IsFinish from D_Check where BillNo = $1"_qs, {count->CurrentBillNo}), u"1"_qs);
    // With the count finished a new one may start again and the status label hides.
    EXPECT_TRUE(count->NoOpenCheck);
    EXPECT_TRUE(count->action(CommonAction::acNew)->isEnabled());
    EXPECT_FALSE(count->lblStatus->isVisibleTo(count));
    EXPECT_EQ(replayMismatches(c), QStringList {});
}

// An open count is cancelled, never deleted; an audited one is deleted with its difference taken back.
TEST_F(StockWindows, CountCancelAndDelete)
{
    auto w = fromMenu(u"frmCheck"_qs);
    auto *count = qobject_cast<TfrmCheckStock *>(w.get());
    ASSERT_NE(count, nullptr);
    // startCount opens a count over store 1 without the store chooser; no opening stock here, so
    // the book quantity is 0.
    count->startCount(1, QString());
    typeCell(*count, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*count, 0, u"RealQty"_qs, u"4"_qs);
    count->action(CommonAction::acSave)->trigger();
    const QString open = count->CurrentBillNo;
    ASSERT_FALSE(open.isEmpty());
    // The delete action is off while a count is open; the engine refuses it all the same.
    EXPECT_FALSE(count->action(CommonAction::acDel)->isEnabled());
    // Called directly, past the disabled action, to reach the engine's own refusal.
    count->deleteBill();
    EXPECT_EQ(sink.texts(), QStringList {msg::CheckNotAuditedNoDelete});
    sink.messages.clear();
    // Cancelling removes the count and its snapshot rows instead of deleting a bill.
    count->cancelCount();
    EXPECT_EQ(value(u"select count(*) from D_Check"_qs), u"0"_qs);
    EXPECT_EQ(value(u"select count(*) from D_TmpStock"_qs), u"0"_qs);
    EXPECT_TRUE(count->NoOpenCheck);

    // A second count of 4 against 0, audited without a save first.
    count->startCount(1, QString());
    typeCell(*count, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*count, 0, u"RealQty"_qs, u"4"_qs);
    count->auditCount(false);
    // The audit posts 0 + 4 = 4.
    EXPECT_EQ(value(u"select trim_scale(Quantity) from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"4"_qs);
    // Deleting the audited count takes its difference back, leaving 0.
    count->deleteBill();
    EXPECT_EQ(sink.texts(), QStringList {});
    EXPECT_EQ(value(u"select trim_scale(Quantity) from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"0"_qs);
    EXPECT_EQ(replayMismatches(c), QStringList {});
}

// "配货单" in a transfer: refused unless editing with both stores; otherwise the chosen distribution's open lines
// for the receiving shop become lines, and saving records what was taken.
TEST_F(StockWindows, TransferTakesADistribution)
{
    // The context names the operator for the engine save.
    BillContext context;
    context.operatorName = session.operatorName;
    // Store 1 holds 10 of goods 1, so the transfer below can cost its lines at 2.5.
    ASSERT_NO_FATAL_FAILURE(initialStock(1, {billLine(1, "10", "2.5")}));
    // A distribution from store 1 to shop 02, with one line of goods 1 without colour or size and
    // one per-shop row giving store 2 a quantity of 4.
    Bill plan;
    plan.head.set(u"BillDate"_qs, QDate::currentDate());
    plan.head.set(u"OutStoreId"_qs, qint64(1));
    plan.head.set(u"ToShopStoreCode"_qs, u"02"_qs);
    BillLine line;
    line.row.set(u"GoodsId"_qs, qint64(1));
    line.row.set(u"ColorId"_qs, qint64(-1));
    line.row.set(u"SizeId"_qs, qint64(-1));
    Row shop;
    shop.set(u"StoreId"_qs, qint64(2));
    shop.set(u"MoveQuantity"_qs, *Decimal::parse(u"4"_qs));
    line.cs.push_back(shop);
    plan.lines.push_back(line);
    const BillOutcome saved = SaveBill(c, *findBillKind(u"MoveShop"_qs), plan, context);
    ASSERT_TRUE(saved.ok) << qPrintable(saved.message);

    auto w = fromMenu(u"frmMove"_qs);
    // Pressed while browsing, the pick is refused.
    w->tbAA->click();
    EXPECT_EQ(sink.texts(), QStringList {msg::MoveNotEditingNoPick});
    sink.messages.clear();
    w->action(CommonAction::acNew)->trigger();
    // Editing with only the sending store still refuses the pick.
    w->document().head().set(u"OutStoreId"_qs, qint64(1));
    w->tbAA->click();
    EXPECT_EQ(sink.texts(), QStringList {msg::MoveStoresFirst});
    sink.messages.clear();
    w->document().head().set(u"InStoreId"_qs, qint64(2));
    QString listed;
    // The handler records the first offered distribution and its quantity, then takes it.
    onNextDialog<TfrmMoveShopList>([&](TfrmMoveShopList &d) {
        listed = d.grdList->rows().text(0, u"BillNo"_qs) + u' ' + text(d.grdList->rows().value(0, u"MoveQuantity"_qs));
        d.btnOK->click();
    });
    w->tbAA->click();
    EXPECT_EQ(listed, saved.billNo + u" 4"_qs);
    EXPECT_EQ(w->document().lines().text(0, u"PhBillNo"_qs), saved.billNo);
    EXPECT_EQ(text(w->document().lines().value(0, u"Quantity"_qs)), u"4"_qs);
    // The picked 4 cost 4 × 2.5 = 10.
    EXPECT_EQ(text(w->document().lines().value(0, u"Amount"_qs)), u"10"_qs);
    w->action(CommonAction::acSave)->trigger();
    EXPECT_EQ(sink.texts(), QStringList {});
    // Saving the transfer records the 4 taken on the distribution's per-shop row.
    EXPECT_EQ(
        value(u"select trim_scale(TakeQty) from D_MoveShopCSDetail where BillNo = $1"_qs, {saved.billNo}), u"4"_qs);
    // Taken in full, it is offered no more.
    w->action(CommonAction::acNew)->trigger();
    w->document().head().set(u"OutStoreId"_qs, qint64(1));
    w->document().head().set(u"InStoreId"_qs, qint64(2));
    // -1 tells a list that never opened apart from an empty one.
    int offered = -1;
    onNextDialog<TfrmMoveShopList>([&](TfrmMoveShopList &d) { offered = d.grdList->rows().rowCount(); });
    w->tbAA->click();
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(replayMismatches(c), QStringList {});
}

// The windows' own refusals come from the engine's checks, as the operator sees them.
TEST_F(StockWindows, Refusals)
{
    // An empty amount leaves the head amount untouched; ids go straight into the head.
    struct Case
    {
        QString module;
        Values ids;
        QString amount;
        QString message;
    };
    const Case cases[] = {
        {u"frmMove"_qs, {{u"OutStoreId"_qs, u"1"_qs}, {u"InStoreId"_qs, u"1"_qs}}, {}, msg::MoveSameStore},
        {u"frmMove"_qs, {{u"InStoreId"_qs, u"1"_qs}}, {}, msg::MoveOutStoreEmpty},
        {u"frmBankInOut"_qs, {{u"OutBankId"_qs, u"1"_qs}, {u"InBankId"_qs, u"2"_qs}}, u"0"_qs, msg::BankAmountZero},
        {u"frmBankInOut"_qs, {{u"OutBankId"_qs, u"1"_qs}, {u"InBankId"_qs, u"1"_qs}}, u"5"_qs, msg::BankSameAccount},
        {u"frmExpense"_qs, {}, {}, msg::ExpenseBankEmpty},
        {u"frmStockInOut"_qs, {{u"StoreId"_qs, u"1"_qs}}, {}, msg::InOutTypeEmpty},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message.toStdString());
        auto w = fromMenu(k.module);
        ASSERT_NE(w, nullptr);
        w->action(CommonAction::acNew)->trigger();
        for (const auto &[column, id] : k.ids)
            w->document().head().set(column, id.toLongLong());
        // Only the bank cases type an amount: 0 for the zero refusal, 5 so the same-account check
        // is reached.
        if (!k.amount.isEmpty())
            typeHead(*w, u"Amount"_qs, k.amount);
        sink.messages.clear();
        w->action(CommonAction::acSave)->trigger();
        EXPECT_EQ(sink.texts(), QStringList {k.message});
        // A refused save keeps the window editing.
        EXPECT_EQ(w->state(), TfrmBillBase::Editing);
    }
}

// A draw above the store's stock warns with what is available and keeps the quantity; an in/out bill shows its
// type's direction.
TEST_F(StockWindows, DrawWarningAndInOutDirection)
{
    // Five of goods 1 in store 1, the limit the draw is checked against.
    ASSERT_NO_FATAL_FAILURE(initialStock(1, {billLine(1, "5", "2.5")}));

    auto draw = fromMenu(u"frmDrawItem"_qs);
    draw->action(CommonAction::acNew)->trigger();
    draw->document().head().set(u"StoreId"_qs, qint64(1));
    typeCell(*draw, 0, u"Code"_qs, u"00001"_qs);
    // Drawing exactly the stock, 5, gives no warning.
    typeCell(*draw, 0, u"Quantity"_qs, u"5"_qs);
    EXPECT_EQ(sink.texts(), QStringList {});
    // Eight is over the 5 held: the warning names 5 and the typed 8 stays in the line.
    typeCell(*draw, 0, u"Quantity"_qs, u"8"_qs);
    EXPECT_EQ(sink.texts(), QStringList {msg::DrawOverStock.arg(u"5"_qs)});
    EXPECT_EQ(text(draw->document().lines().value(0, u"Quantity"_qs)), u"8"_qs);

    auto inout = fromMenu(u"frmStockInOut"_qs);
    inout->action(CommonAction::acNew)->trigger();
    inout->document().head().set(u"TypeId"_qs, qint64(91));
    inout->document().head().set(u"StoreId"_qs, qint64(1));
    typeHead(*inout, u"RSUnit"_qs, u"甲厂"_qs);
    typeCell(*inout, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*inout, 0, u"Quantity"_qs, u"1"_qs);
    inout->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(inout->state(), TfrmBillBase::Browsing);
    EXPECT_EQ(qobject_cast<QLineEdit *>(inout->headControls.value(u"IOType"_qs))->text(), msg::InOutIncoming);
    // Turning type 91 outgoing and opening the bill again shows outgoing, so the direction shown
    // comes from the type when the bill is opened.
    c.exec(u"update B_SIOType set IsIn = 0 where TypeId = 91"_qs);
    inout->openBill(inout->CurrentBillNo);
    EXPECT_EQ(qobject_cast<QLineEdit *>(inout->headControls.value(u"IOType"_qs))->text(), msg::InOutOutgoing);
}

// The distribution window: the shops of "02,99,01" are two (99 is no store), "查询" proposes what the distributing
// store holds with each shop's stock, the quantity typed for a shop is stored as its per-shop row and shown again.
TEST_F(StockWindows, DistributionShopsAndProposal)
{
    ASSERT_NO_FATAL_FAILURE(initialStock(1, {billLine(1, "10", "2.5")}));

    auto w = fromMenu(u"frmMoveShop"_qs);
    auto *shop = qobject_cast<TfrmMoveShop *>(w.get());
    ASSERT_NE(shop, nullptr);
    shop->action(CommonAction::acNew)->trigger();
    shop->document().head().set(u"OutStoreId"_qs, qint64(1));
    // Three shop codes; 99 is no store and is dropped when the shops are resolved.
    typeHead(*shop, u"ToShopStoreCode"_qs, u"02,99,01"_qs);
    qobject_cast<QDateEdit *>(shop->headControls.value(u"SStarDate"_qs))->setDate(QDate::currentDate().addDays(-30));
    qobject_cast<QDateEdit *>(shop->headControls.value(u"SEndDate"_qs))->setDate(QDate::currentDate());
    // The shops keep the order typed: 02 (门店) first, then 01 (总仓).
    shop->resolveShops();
    ASSERT_EQ(shop->Shops.size(), 2);
    EXPECT_EQ(shop->Shops.at(0).name, u"门店"_qs);
    EXPECT_EQ(shop->Shops.at(1).name, u"总仓"_qs);
    shop->chkStockQty->setChecked(true);
    shop->chkSaleQty->setChecked(true);
    // Both stock and sales figures ticked select type 3.
    EXPECT_EQ(shop->selectType(), 3);
    shop->chkSaleQty->setChecked(false);
    // Button1 proposes the goods the distributing store holds.
    shop->Button1->click();
    EXPECT_EQ(shop->document().lines().text(0, u"Code"_qs), u"00001"_qs);
    // Shop 2 is 01, store 1, holding 10; shop 1 is 02, store 2, holding none.
    EXPECT_EQ(text(shop->document().lines().value(0, u"Shop2StockQty"_qs)), u"10"_qs);
    EXPECT_EQ(text(shop->document().lines().value(0, u"Shop1StockQty"_qs)), u"0"_qs);
    // Only goods 1 has stock in store 1, so the proposal has one line.
    EXPECT_FALSE(shop->document().lineHasGoods(1));
    // The 4 typed for shop 1 is stored below on the per-shop row of store 2.
    typeCell(*shop, 0, u"Shop1MoveQty"_qs, u"4"_qs);
    shop->action(CommonAction::acSave)->trigger();
    EXPECT_EQ(sink.texts(), QStringList {});
    ASSERT_EQ(shop->state(), TfrmBillBase::Browsing);
    EXPECT_EQ(value(u"select trim_scale(MoveQuantity) from D_MoveShopCSDetail where BillNo = $1 and StoreId = 2"_qs,
                  {shop->CurrentBillNo}),
        u"4"_qs);
    // Store 1's row keeps its stock of 10 at the time of the proposal.
    EXPECT_EQ(value(u"select trim_scale(StoreQty) from D_MoveShopCSDetail where BillNo = $1 and StoreId = 1"_qs,
                  {shop->CurrentBillNo}),
        u"10"_qs);
    EXPECT_EQ(text(shop->document().lines().value(0, u"Shop1MoveQty"_qs)), u"4"_qs);
}

// The other in/out bill's party is the one who delivers for an incoming type and who receives for an outgoing one;
// its label follows the type chosen, and the stored bill shows it again.
TEST_F(StockWindows, InOutPartyLabelFollowsTheDirection)
{
    auto w = fromMenu(u"frmStockInOut"_qs);
    ASSERT_NE(w, nullptr);
    QLabel *label = w->headLabels.value(u"RSUnit"_qs);
    ASSERT_NE(label, nullptr);
    // Without a type the label names either party, and still does after New.
    EXPECT_EQ(label->text(), msg::InOutEither);
    w->action(CommonAction::acNew)->trigger();
    EXPECT_EQ(label->text(), msg::InOutEither);
    auto *type = qobject_cast<QLineEdit *>(w->headControls.value(u"SIOName"_qs));
    ASSERT_NE(type, nullptr);
    const struct
    {
        QString code, direction, label;
    } cases[] = {
        {u"001"_qs, msg::InOutIncoming, msg::InOutDeliverer}, // 借进
        {u"003"_qs, msg::InOutOutgoing, msg::InOutReceiver}, // 借出
        {u"91"_qs, msg::InOutIncoming, msg::InOutDeliverer},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.code.toStdString());
        // setText alone runs no look-up; emitting editingFinished makes the window read the type.
        type->setText(k.code);
        emit type->editingFinished();
        EXPECT_EQ(qobject_cast<QLineEdit *>(w->headControls.value(u"IOType"_qs))->text(), k.direction);
        EXPECT_EQ(label->text(), k.label);
    }
    // After cancelling, type 91 is made outgoing; a new bill reading it again gets the receiver
    // label.
    w->action(CommonAction::acCancel)->trigger();
    c.exec(u"update B_SIOType set IsIn = 0 where TypeId = 91"_qs);
    w->action(CommonAction::acNew)->trigger();
    type->setText(u"91"_qs);
    emit type->editingFinished();
    EXPECT_EQ(label->text(), msg::InOutReceiver);
}

// The employee who draws brings his department into the draw; one without a department leaves it empty.
TEST_F(StockWindows, DrawDepartmentComesFromTheEmployee)
{
    // Employee 92 has no department.
    c.exec(u"insert into B_Employ (EmployId, Code, Name) values (92, 'E92', '李四')"_qs);
    auto w = fromMenu(u"frmDrawItem"_qs);
    ASSERT_NE(w, nullptr);
    w->action(CommonAction::acNew)->trigger();
    auto *employ = qobject_cast<QLineEdit *>(w->headControls.value(u"EmployName"_qs));
    auto *department = qobject_cast<QLineEdit *>(w->headControls.value(u"DptName"_qs));
    ASSERT_NE(employ, nullptr);
    ASSERT_NE(department, nullptr);
    const struct
    {
        QString code, employ, departmentId, department;
    } cases[] = {
        {u"E91"_qs, u"张三"_qs, u"91"_qs, u"车间"_qs},
        {u"E92"_qs, u"李四"_qs, QString(), QString()},
        {u"E91"_qs, u"张三"_qs, u"91"_qs, u"车间"_qs},
    };
    // E91 again after E92 checks that the department, cleared by E92, is brought back.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.code.toStdString());
        employ->setText(k.code);
        emit employ->editingFinished();
        EXPECT_EQ(employ->text(), k.employ);
        EXPECT_EQ(text(w->document().head().get(u"DptId"_qs)), k.departmentId);
        EXPECT_EQ(department->text(), k.department);
    }
    // The store is the only other head value the save needs here; the department stored is E91's
    // 91.
    w->document().head().set(u"StoreId"_qs, qint64(1));
    w->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing) << qPrintable(sink.texts().join(u' '));
    EXPECT_EQ(value(u"select DptId from D_DrawItem where BillNo = $1"_qs, {w->CurrentBillNo}), u"91"_qs);
}

// An expense or income line's category is chosen, never typed, from the category tree: the space bar in its cell,
// the cell's button and a double-click open it; a cancelled tree leaves the category as it was.
TEST_F(StockWindows, CategoryComesFromTheTreeChooser)
{
    // Each module is checked with each way of opening the chooser.
    enum Opening { Space, Button, DoubleClick };
    for (const QString &module : {u"frmExpense"_qs, u"frmIncome"_qs})
        for (const Opening opening : {Space, Button, DoubleClick}) {
            SCOPED_TRACE(module.toStdString() + " " + std::to_string(opening));
            auto w = fromMenu(module);
            ASSERT_NE(w, nullptr);
            w->action(CommonAction::acNew)->trigger();
            // The second line, row 1, is used.
            QTableView *view = w->gdDetail->view();
            const QModelIndex index = w->gdDetail->model()->index(1, columnOf(w->gdDetail, u"IETypeName"_qs));
            // Scrolled into view so the cell's rectangle is on screen for the mouse.
            view->scrollTo(index);
            const auto open = [&] {
                const QPoint cell = view->visualRect(index).center();
                if (opening == Space) {
                    view->setCurrentIndex(index);
                    QTest::keyClick(view, Qt::Key_Space);
                } else if (opening == Button) {
                    // Clicks the centre of the cell's button, as CellButtonDelegate places it in
                    // the cell.
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                        CellButtonDelegate::buttonRect(view->visualRect(index)).center());
                } else {
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
                }
            };
            // The seeded expense category "002".
            QString chooserTitle;
            // Registered before opening: the handler selects the tree item whose user data is 002
            // and chooses it.
            onNextDialog<TfrmTreeEditBase>([&](TfrmTreeEditBase &d) {
                chooserTitle = d.windowTitle();
                for (QTreeWidgetItemIterator it(d.tvType); *it; ++it)
                    if ((*it)->data(0, Qt::UserRole).toString() == u"002")
                        d.tvType->setCurrentItem(*it);
                d.choose();
            });
            open();
            // Waits up to 10 seconds for the chosen name to reach the line.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return w->document().lines().text(1, u"IETypeName"_qs) == u"支出类"; }, 10000));
            EXPECT_EQ(w->document().lines().text(1, u"IETypeCode"_qs), u"002"_qs);
            EXPECT_FALSE(chooserTitle.isEmpty());
            // A second opening is rejected; the category chosen before must stay 002.
            bool cancelled = false;
            onNextDialog<TfrmTreeEditBase>([&](TfrmTreeEditBase &d) {
                cancelled = true;
                d.reject();
            });
            open();
            EXPECT_TRUE(QTest::qWaitFor([&] { return cancelled; }, 10000));
            QCoreApplication::processEvents();
            EXPECT_EQ(w->document().lines().text(1, u"IETypeCode"_qs), u"002"_qs);
            // The edit is cancelled before the next window.
            w->action(CommonAction::acCancel)->trigger();
        }
}

// A double-click in a distribution's lines wants the distributing store, the shops and the sales period first;
// on a line's colour (size) it offers the colours (sizes) of the line's goods only, and the choice brings the
// shops' figures of that colour and size.
TEST_F(StockWindows, DistributionChoosesColoursAndSizesOfTheGoods)
{
    // Group 7 has colours 1 and 2 but only size 2; goods 2 takes both groups.
    c.execScript(u"insert into B_CGroup (CGroupId, Name) values (7, '两色');"
                 "insert into B_CGroupDetail values (7, 1), (7, 2);"
                 "insert into B_SGroup (SGroupId, Name) values (7, '一码');"
                 "insert into B_SGroupDetail values (7, 2);"
                 "update B_Goods set CGroupId = 7, SGroupId = 7 where GoodsId = 2;"_qs);
    // Store 2 holds 6 of goods 2, all in colour 2, size 2.
    ASSERT_NO_FATAL_FAILURE(initialStock(2, {billLine(2, "6", "10", {{2, 2, "6"}})}));

    auto w = fromMenu(u"frmMoveShop"_qs);
    auto *shop = qobject_cast<TfrmMoveShop *>(w.get());
    ASSERT_NE(shop, nullptr);
    shop->action(CommonAction::acNew)->trigger();
    typeCell(*shop, 0, u"Code"_qs, u"00002"_qs);
    QTableView *view = shop->gdDetail->view();
    const auto doubleClick = [&](const QString &field) {
        const QModelIndex index = shop->gdDetail->model()->index(0, columnOf(shop->gdDetail, field));
        view->scrollTo(index);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    };
    // Refused, with a warning titled "提示", until the store and the shops are given.
    for (const bool store : {false, true}) {
        sink.messages.clear();
        if (store)
            shop->document().head().set(u"OutStoreId"_qs, qint64(1));
        doubleClick(u"ColorName"_qs);
        ASSERT_EQ(sink.messages.size(), 1);
        EXPECT_EQ(sink.messages.at(0).text, msg::MoveShopChooseStores);
        EXPECT_EQ(sink.messages.at(0).title, msg::TitleNotice);
        EXPECT_EQ(sink.messages.at(0).kind, MsgWarning);
    }
    // Shop 02 and a sales period of the last 30 days make the double-click go through.
    typeHead(*shop, u"ToShopStoreCode"_qs, u"02"_qs);
    shop->resolveShops();
    qobject_cast<QDateEdit *>(shop->headControls.value(u"SStarDate"_qs))->setDate(QDate::currentDate().addDays(-30));
    qobject_cast<QDateEdit *>(shop->headControls.value(u"SEndDate"_qs))->setDate(QDate::currentDate());
    const struct
    {
        QString field, chosen;
        QStringList offered;
    } cases[] = {
        {u"ColorName"_qs, u"白色"_qs, {u"黑色"_qs, u"白色"_qs}},
        {u"SizeName"_qs, u"L"_qs, {u"L"_qs}},
    };
    // Each column offers only the members of goods 2's group; the handler records them and chooses
    // the named one.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.field.toStdString());
        sink.messages.clear();
        QStringList offered;
        onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
            const RowSet &rows = d.grdSelect->rows();
            for (int r = 0; r < rows.rowCount(); ++r) {
                offered << rows.text(r, u"Name"_qs);
                if (rows.text(r, u"Name"_qs) == k.chosen)
                    d.grdSelect->view()->setCurrentIndex(d.grdSelect->model()->index(r, 0));
            }
            d.choose();
        });
        doubleClick(k.field);
        EXPECT_EQ(offered, k.offered);
        EXPECT_EQ(shop->document().lines().text(0, k.field), k.chosen);
        EXPECT_EQ(sink.texts(), QStringList {});
    }
    // White and L are ids 2 and 2; shop 1 (store 2) holds the 6 of that colour and size.
    EXPECT_EQ(text(shop->document().lines().value(0, u"ColorId"_qs)), u"2"_qs);
    EXPECT_EQ(text(shop->document().lines().value(0, u"SizeId"_qs)), u"2"_qs);
    EXPECT_EQ(text(shop->document().lines().value(0, u"Shop1StockQty"_qs)), u"6"_qs);
}

namespace {

// Goods 2 and 4 in two colours and two sizes.
void colourSizeGroups(Connection &c)
{
    // Group 1 has colours 1 and 2 and sizes 1 and 2.
    c.execScript(u"insert into B_CGroup (CGroupId, Name) values (1, '两色');"
                 "insert into B_CGroupDetail values (1, 1), (1, 2);"
                 "insert into B_SGroup (SGroupId, Name) values (1, '两码');"
                 "insert into B_SGroupDetail values (1, 1), (1, 2);"
                 "update B_Goods set CGroupId = 1, SGroupId = 1 where GoodsId in (2, 4);"_qs);
}

// "code:quantity" of each line with goods, and "colour/size=quantity" of their colour-size rows, sorted.
QString describe(BillDocument &doc, const QString &quantity)
{
    // Lines keep their order; colour-size rows with a colour id of 0 or less (-1 for none) are
    // skipped and the rest sorted, e.g. "00002:5 1/1=3 2/2=2".
    QStringList lines, rows;
    for (int row = 0; row < doc.lines().rowCount(); ++row)
        if (doc.lineHasGoods(row))
            lines << doc.lines().text(row, u"Code"_qs) + u':'
                    + toDecimal(doc.lines().value(row, quantity)).normalized().toString();
    for (int r = 0; r < doc.cs().rowCount(); ++r)
        if (toInt(doc.cs().value(r, u"ColorId"_qs)) > 0)
            rows << u"%1/%2=%3"_qs.arg(doc.cs().text(r, u"ColorId"_qs), doc.cs().text(r, u"SizeId"_qs),
                toDecimal(doc.cs().value(r, quantity)).normalized().toString());
    rows.sort();
    return (lines + rows).join(u' ');
}

// Answers the same-goods question opened next: 0 adds up, 1 overwrites, negative cancels; adding
// must be the preset choice.
void answerSameGoods(int choice)
{
    onNextDialog<TfrmOptionsA_Chk>([choice](TfrmOptionsA_Chk &d) {
        EXPECT_TRUE(d.rbAdd->isChecked());
        if (choice < 0) {
            d.btnCancel->click();
            return;
        }
        (choice == 0 ? d.rbAdd : d.rbReplace)->setChecked(true);
        d.btnOK->click();
    });
}

// Types the matrix cells ((colour, size, text)…) of the dialog that opens next and confirms them; `then` runs
// just before the confirmation (a dialog the confirmation opens).
void typeMatrix(const QList<std::tuple<qint64, qint64, QString>> &cells, const std::function<void()> &then = {})
{
    // The matrix must edit RealQty in an editable mode; cellOf gives the column in x and the row
    // in y, and a column below 1 means the colour and size were not found.
    onNextDialog<TfrmInputCS>([cells, then](TfrmInputCS &d) {
        EXPECT_EQ(d.QtyField, u"RealQty"_qs);
        EXPECT_NE(d.Mode, 0);
        for (const auto &[color, size, text] : cells) {
            const QPoint at = d.cellOf(color, size);
            ASSERT_GE(at.x(), 1);
            d.grdEditQty->item(at.y(), at.x())->setText(text);
        }
        // Runs before confirm so a handler for the dialog the confirmation opens is in place in
        // time.
        if (then)
            then();
        d.confirm();
    });
}

} // namespace

// A count by colour and size: the matrix edits what was counted, the book quantity and the difference only show;
// every colour and size differs by its own count, and the audit posts exactly those differences.
TEST_F(StockWindows, CountMatrixEditsTheCountedQuantity)
{
    colourSizeGroups(c);
    // Goods 2 in store 1: 3 in colour 1, size 1 and 2 in colour 2, size 2, 5 in all.
    ASSERT_NO_FATAL_FAILURE(initialStock(1, {billLine(2, "5", "2", {{1, 1, "3"}, {2, 2, "2"}})}));

    auto w = fromMenu(u"frmCheck"_qs);
    auto *count = qobject_cast<TfrmCheckStock *>(w.get());
    ASSERT_NE(count, nullptr);
    count->startCount(1, QString());
    typeCell(*count, 0, u"Code"_qs, u"00002"_qs);
    BillDocument &doc = count->document();
    EXPECT_EQ(describe(doc, u"AccountQty"_qs), u"00002:5 1/1=3 2/2=2"_qs);
    struct View
    {
        QString column;
        qint64 color, size;
        QString shown;
    };
    // The book and difference matrices open in mode 0, only showing; before counting, 2/2 shows 0
    // − 2 = −2.
    for (const View &v : {View {u"AccountQty"_qs, 1, 1, u"3"_qs}, View {u"Quantity"_qs, 2, 2, u"-2"_qs}}) {
        SCOPED_TRACE(v.column.toStdString());
        QString shown;
        onNextDialog<TfrmInputCS>([&](TfrmInputCS &d) {
            EXPECT_EQ(d.Mode, 0);
            const QPoint at = d.cellOf(v.color, v.size);
            shown = d.grdEditQty->item(at.y(), at.x())->text();
        });
        count->OpenMatrix(0, v.column);
        EXPECT_EQ(shown, v.shown);
    }
    // Counts 5 of 1/1 and 1 of 1/2; 2/2 is left uncounted.
    typeMatrix({{1, 1, u"5"_qs}, {1, 2, u"1"_qs}});
    count->OpenMatrix(0, u"RealQty"_qs);
    // The line's count is the sum, 5 + 1 = 6, and 2/2 gets a row of 0.
    EXPECT_EQ(describe(doc, u"RealQty"_qs), u"00002:6 1/1=5 1/2=1 2/2=0"_qs);
    // Each difference is counted minus book: 5 − 3 = 2, 1 − 0 = 1, 0 − 2 = −2, and 6 − 5 = 1 for
    // the line.
    EXPECT_EQ(describe(doc, u"Quantity"_qs), u"00002:1 1/1=2 1/2=1 2/2=-2"_qs);
    EXPECT_EQ(text(doc.lines().value(0, u"AccountQty"_qs)), u"5"_qs);

    count->auditCount(false);
    EXPECT_EQ(sink.texts(), QStringList {});
    // After the audit the stock per colour and size is what was counted; zero rows are left out.
    EXPECT_EQ(value(u"select string_agg(ColorId || '/' || SizeId || '=' || trim_scale(Quantity), ' ' "
                    "order by ColorId, SizeId) from D_StockDetail where GoodsId = 2 and Quantity <> 0"_qs),
        u"1/1=5 1/2=1"_qs);
    EXPECT_EQ(replayMismatches(c), QStringList {});
}

// A goods counted on a second line: "累加" leaves the later line with both counts (colour by colour), "覆盖" keeps
// only the later count, cancelling drops the later line; a second line left without a count asks at the save.
TEST_F(StockWindows, CountSameGoodsTwice)
{
    colourSizeGroups(c);
    auto w = fromMenu(u"frmCheck"_qs);
    auto *count = qobject_cast<TfrmCheckStock *>(w.get());
    ASSERT_NE(count, nullptr);
    struct Case
    {
        // Plain goods: 4 then 3 give 7 added up, 3 overwritten, or 4 when the later line is
        // dropped. By colour: 1/1=2 then 1/1=1, 2/2=3 give 3 and 3 added up.
        int choice; // 0 add up, 1 overwrite, -1 cancel
        bool colours;
        QString counted;
    };
    const Case cases[] = {
        {0, false, u"00001:7"_qs},
        {1, false, u"00001:3"_qs},
        {-1, false, u"00001:4"_qs},
        {0, true, u"00002:6 1/1=3 2/2=3"_qs},
        {1, true, u"00002:4 1/1=1 2/2=3"_qs},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.counted.toStdString());
        count->startCount(1, QString());
        ASSERT_EQ(count->state(), TfrmBillBase::Editing);
        BillDocument &doc = count->document();
        if (k.colours) {
            typeCell(*count, 0, u"Code"_qs, u"00002"_qs);
            typeMatrix({{1, 1, u"2"_qs}});
            count->OpenMatrix(0);
            typeCell(*count, 1, u"Code"_qs, u"00002"_qs);
            // The question opens when the second matrix is confirmed, so its answer is registered
            // inside that dialog.
            typeMatrix({{1, 1, u"1"_qs}, {2, 2, u"3"_qs}}, [&] { answerSameGoods(k.choice); });
            count->OpenMatrix(1);
        } else {
            typeCell(*count, 0, u"Code"_qs, u"00001"_qs);
            typeCell(*count, 0, u"RealQty"_qs, u"4"_qs);
            typeCell(*count, 1, u"Code"_qs, u"00001"_qs);
            // The answer is registered before the second count is typed, since that edit raises
            // the question.
            answerSameGoods(k.choice);
            typeCell(*count, 1, u"RealQty"_qs, u"3"_qs);
        }
        EXPECT_EQ(describe(doc, u"RealQty"_qs), k.counted);
        // Each case cancels its count so the next can start over store 1.
        count->cancelCount();
    }

    count->startCount(1, QString());
    typeCell(*count, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*count, 0, u"RealQty"_qs, u"4"_qs);
    typeCell(*count, 1, u"Code"_qs, u"00001"_qs);
    answerSameGoods(0);
    count->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(count->state(), TfrmBillBase::Browsing);
    EXPECT_EQ(value(u"select string_agg(GoodsId || ':' || trim_scale(RealQty), ' ') from D_CheckDetail"_qs), u"1:4"_qs);
}

// "有盈亏的货品列表" lists the lines with a difference; "显示未盘点货品" the snapshot goods the saved count lacks;
// without the right to see cost prices, the cost and the amount are masked.
TEST_F(StockWindows, CountLists)
{
    // Goods 1, 10 at 2.5, and goods 5, 3 at 4; only goods 1 is counted below.
    ASSERT_NO_FATAL_FAILURE(initialStock(1, {billLine(1, "10", "2.5"), billLine(5, "3", "4")}));
    auto w = fromMenu(u"frmCheck"_qs);
    auto *count = qobject_cast<TfrmCheckStock *>(w.get());
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->N4->text(), msg::CheckUncounted);
    EXPECT_EQ(count->N16->text(), msg::CheckDifferences);
    count->startCount(1, QString());
    typeCell(*count, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*count, 0, u"RealQty"_qs, u"7"_qs);
    count->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(count->state(), TfrmBillBase::Browsing);

    struct Case
    {
        std::function<QDialog *()> open;
        QString caption, rows;
    };
    // Differences: 10 book, 7 counted, −3 × 2.5 = −7.5. Uncounted: goods 5 with 3 at 4 = 12 and no
    // count or difference.
    const Case cases[] = {
        {[&] { return count->differencesList(); }, msg::CheckDifferences, u"00001 10 7 -3 -7.5"_qs},
        {[&] { return count->uncountedList(); }, msg::CheckUncountedCaption, u"00005 3   12"_qs},
    };
    for (const Case &k : cases) {
        std::unique_ptr<QDialog> dialog(k.open());
        auto *list = qobject_cast<TfrmStockList *>(dialog.get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), k.caption);
        QStringList rows;
        const RowSet &r = list->grdList->rows();
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList row;
            for (const QString &column : {u"Code"_qs, u"AccountQty"_qs, u"RealQty"_qs, u"Quantity"_qs, u"Amount"_qs})
                row << (r.hasColumn(column) && !isNull(r.value(i, column)) ? text(r.value(i, column)) : QString());
            rows << row.join(u' ');
        }
        EXPECT_EQ(rows.join(u'|'), k.rows);
    }
    // A list built by hand; the false argument is the case without the right to see cost prices.
    RowSet rows({u"Code"_qs, u"CPrice"_qs, u"Amount"_qs});
    const int only = rows.appendRow();
    rows.setValue(only, u"CPrice"_qs, Decimal(2));
    rows.setValue(only, u"Amount"_qs, Decimal(6));
    TfrmStockList masked(msg::CheckDifferences, rows, false);
    const auto &columns = masked.grdList->model()->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).field == u"CPrice" || columns.at(i).field == u"Amount") {
            // Both the cost and the amount cells show the mask instead of 2 and 6.
            EXPECT_EQ(masked.grdList->model()->index(0, i).data().toString(), u"******"_qs);
        }
}

// The finished goods of an assembly model are typed by name: they bring their unit and quantity 1, and the colour
// and size boxes list the members of the goods' groups, keep a colour or size that is a member and take the first
// otherwise, and are disabled while -1 (goods without colours or sizes); a name not found clears the goods.
TEST_F(StockWindows, AssemblyModelTakesItsFinishedGoods)
{
    colourSizeGroups(c);
    // Goods 2 and 4 get a unit so the unit box has something to show.
    c.exec(u"update B_Goods set Unit1 = '件' where GoodsId in (2, 4)"_qs);
    auto w = fromMenu(u"frmMMaterial"_qs);
    ASSERT_NE(w, nullptr);
    w->action(CommonAction::acNew)->trigger();
    auto *goods = qobject_cast<QLineEdit *>(w->headControls.value(u"GoodsName"_qs));
    auto *colour = w->pnlHead->findChild<QComboBox *>(u"cmbColor"_qs);
    auto *size = w->pnlHead->findChild<QComboBox *>(u"cmbSize"_qs);
    auto *unit = w->pnlHead->findChild<QLineEdit *>(u"dbeUnit1"_qs);
    ASSERT_TRUE(goods && colour && size && unit);
    // On a new model the colour box and the unit are disabled until goods are chosen.
    EXPECT_FALSE(colour->isEnabled());
    EXPECT_FALSE(unit->isEnabled());
    // Renders a box as "items>current", with " off" when disabled, e.g. "黑色 白色>黑色".
    const auto items = [](QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts.join(u' ') + u'>' + box->currentText() + (box->isEnabled() ? QString() : u" off"_qs);
    };
    struct Case
    {
        QString typed;
        int colourPicked; // the colour box's row chosen before the goods, -1 for none
        QString head; // GoodsId GoodsName Unit1 Unit Quantity ColorId SizeId
        QString colour, size; // the boxes: items>current, " off" when disabled
    };
    const Case cases[] = {
        {u"T恤"_qs, -1, u"2 T恤 件 1 1 1 1"_qs, u"黑色 白色>黑色"_qs, u"M L>M"_qs},
        // White is a member of the jacket's colours too: it stays.
        {u"夹克"_qs, 1, u"4 夹克 件 1 1 2 1"_qs, u"黑色 白色>白色"_qs, u"M L>M"_qs},
        {u"礼盒"_qs, -1, u"5 礼盒  1 1 -1 -1"_qs, u"无颜色>无颜色 off"_qs, u"无尺码>无尺码 off"_qs},
        // Only the goods, its name and unit are cleared.
        {u"无此货品"_qs, -1, u"   1 1 -1 -1"_qs, u"> off"_qs, u"> off"_qs},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        if (k.colourPicked >= 0) {
            colour->setCurrentIndex(k.colourPicked);
            emit colour->activated(k.colourPicked);
        }
        // A name not found opens the chooser, closed here without a choice.
        bool chooser = false;
        // A leading space in the expected head marks the name that is not found, whose GoodsId
        // stays empty.
        if (k.head.startsWith(u' '))
            onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
                chooser = true;
                d.reject();
            });
        // The look-up runs on editingFinished, emitted by hand after the text.
        goods->setText(k.typed);
        emit goods->editingFinished();
        EXPECT_EQ(chooser, k.head.startsWith(u' '));
        QStringList head;
        for (const QString &column :
            {u"GoodsId"_qs, u"GoodsName"_qs, u"Unit1"_qs, u"Unit"_qs, u"Quantity"_qs, u"ColorId"_qs, u"SizeId"_qs})
            head << text(w->document().head().get(column));
        EXPECT_EQ(head.join(u' '), k.head);
        EXPECT_EQ(goods->text(), w->document().head().text(u"GoodsName"_qs));
        EXPECT_EQ(unit->text(), w->document().head().text(u"Unit1"_qs));
        EXPECT_EQ(items(colour), k.colour);
        EXPECT_EQ(items(size), k.size);
    }
    // A colour chosen in the box is the one saved.
    goods->setText(u"T恤"_qs);
    emit goods->editingFinished();
    colour->setCurrentIndex(1);
    emit colour->activated(1);
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*w, 0, u"Quantity"_qs, u"2"_qs);
    sink.messages.clear();
    w->action(CommonAction::acSave)->trigger();
    EXPECT_EQ(sink.texts(), QStringList {});
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing);
    EXPECT_EQ(value(u"select GoodsId || ' ' || ColorId || ' ' || SizeId from D_MMaterial"_qs), u"2 2 1"_qs);
    // After the save the window browses and the box is disabled, keeping white.
    EXPECT_EQ(items(colour), u"黑色 白色>白色 off"_qs);
    // The unit is the goods', read again when the model is opened.
    auto reopened = fromMenu(u"frmMMaterial"_qs);
    // A second window opens the saved model and must show the goods' unit.
    reopened->openBill(value(u"select BillNo from D_MMaterial"_qs));
    auto *reopenedUnit = reopened->pnlHead->findChild<QLineEdit *>(u"dbeUnit1"_qs);
    ASSERT_NE(reopenedUnit, nullptr);
    EXPECT_EQ(reopenedUnit->text(), u"件"_qs);
}

// The finished goods of an assembly are chosen with the stock of the bill's store; a model has no store and shows
// the stock of every store. The goods chosen bring their unit.
TEST_F(StockWindows, FinishedGoodsChooserShowsTheStockOfTheStore)
{
    // Goods 5 with unit 盒, 3 in store 1 and 4 in store 2.
    c.exec(u"update B_Goods set Unit1 = '盒' where GoodsId = 5"_qs);
    ASSERT_NO_FATAL_FAILURE(initialStock(1, {billLine(5, "3", "1")}));
    ASSERT_NO_FATAL_FAILURE(initialStock(2, {billLine(5, "4", "1")}));
    // The assembly shows store 1's 3; the model has no store and shows 3 + 4 = 7.
    for (const auto &[module, stock] :
        {std::pair {u"frmCombine"_qs, u"3"_qs}, std::pair {u"frmMMaterial"_qs, u"7"_qs}}) {
        SCOPED_TRACE(module.toStdString());
        auto w = fromMenu(module);
        w->action(CommonAction::acNew)->trigger();
        w->document().head().set(u"StoreId"_qs, qint64(1));
        QString shown;
        onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
            const RowSet &rows = d.grdSelect->rows();
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.text(r, u"Name"_qs).trimmed() == u"礼盒") {
                    shown = text(rows.value(r, u"SQty"_qs));
                    d.grdSelect->view()->setCurrentIndex(d.grdSelect->model()->index(r, 0));
                }
            d.choose();
        });
        auto *goods = qobject_cast<QLineEdit *>(w->headControls.value(u"GoodsName"_qs));
        // A partial name opens the goods chooser, where 礼盒 is picked.
        goods->setText(u"礼"_qs);
        emit goods->editingFinished();
        EXPECT_EQ(shown, stock);
        EXPECT_EQ(w->document().head().text(u"GoodsId"_qs), u"5"_qs);
        EXPECT_EQ(qobject_cast<QLineEdit *>(w->headControls.value(u"Unit1"_qs))->text(), u"盒"_qs);
    }
}

// The finished goods of an assembly bring the parts of their model: one model at once, several through the
// chooser (where "取消" takes the highlighted one too), none leaving the parts and quantity 1 at the goods' cost;
// the colour and size become members of the goods' groups.
TEST_F(StockWindows, AssemblyFillsPartsFromItsModel)
{
    colourSizeGroups(c);
    c.exec(u"update B_Goods set CPrice = 10 where GoodsId = 2"_qs);
    BillContext context;
    context.operatorName = session.operatorName;
    // Saves an assembly model of the goods with the given quantity and parts, without colour or
    // size.
    const auto model = [&](qint64 goods, const char *quantity, std::vector<BillLine> parts) {
        Bill m;
        m.head.set(u"BillDate"_qs, QDate::currentDate());
        m.head.set(u"GoodsId"_qs, goods);
        m.head.set(u"Quantity"_qs, *Decimal::parse(QString::fromLatin1(quantity)));
        m.head.set(u"ColorId"_qs, qint64(-1));
        m.head.set(u"SizeId"_qs, qint64(-1));
        m.lines = std::move(parts);
        const BillOutcome o = SaveBill(c, *findBillKind(u"MMaterial"_qs), m, context);
        EXPECT_TRUE(o.ok) << qPrintable(o.message);
    };
    // 礼盒 has one model; 夹克 has two, so only 夹克 opens the model chooser.
    model(5, "2", {billLine(1, "2", "0"), billLine(2, "2", "0", {{1, 1, "1"}, {2, 2, "1"}})});
    model(4, "1", {billLine(1, "3", "0")});
    model(4, "0", {billLine(1, "4", "0")});

    struct Case
    {
        QString goods;
        int pick; // the chooser's row, -1 when no chooser opens
        QString parts; // "code:quantity…" of the lines and their colour-size rows
        QString head; // Quantity Price Amount ColorId SizeId
    };
    const Case cases[] = {
        {u"礼盒"_qs, -1, u"00001:2 00002:2 1/1=1 2/2=1"_qs, u"2 12.5 25 -1 -1"_qs},
        {u"夹克"_qs, 1, u"00001:4"_qs, u"1 10 10 1 1"_qs},
        {u"袜子"_qs, -1, u"00003:0"_qs, u"1 2.5  -1 -1"_qs},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.goods.toStdString());
        auto w = fromMenu(u"frmCombine"_qs);
        w->action(CommonAction::acNew)->trigger();
        w->document().head().set(u"StoreId"_qs, qint64(1));
        // A part line is typed first, so the goods without a model can show it kept.
        typeCell(*w, 0, u"Code"_qs, u"00003"_qs);
        bool chooser = false;
        if (k.pick >= 0)
            onNextDialog<TfrmSelectCombineModel>([&](TfrmSelectCombineModel &d) {
                chooser = true;
                // Both 夹克 models are listed; the highlighted row is taken although the dialog is
                // cancelled.
                EXPECT_EQ(d.DBGridEh1->rows().rowCount(), 2);
                d.DBGridEh1->view()->setCurrentIndex(d.DBGridEh1->model()->index(k.pick, 0));
                d.btnCancel->click();
            });
        auto *goods = qobject_cast<QLineEdit *>(w->headControls.value(u"GoodsName"_qs));
        goods->setText(k.goods);
        emit goods->editingFinished();
        EXPECT_EQ(chooser, k.pick >= 0);
        EXPECT_EQ(describe(w->document(), u"Quantity"_qs), k.parts);
        QStringList head;
        for (const QString &column : {u"Quantity"_qs, u"Price"_qs, u"Amount"_qs, u"ColorId"_qs, u"SizeId"_qs})
            head << text(w->document().head().get(column));
        EXPECT_EQ(head.join(u' '), k.head);
    }
}

// The finished quantity scales every part and colour-size row from the quantity last seen; 0 is refused and
// leaves the parts and the quantity remembered. The title and labels follow assembly or dismantling, and the
// assembly saves with the parts' cost.
TEST_F(StockWindows, AssemblyScalesPartsAndFollowsItsDirection)
{
    colourSizeGroups(c);
    c.exec(u"update B_Goods set CPrice = 10 where GoodsId = 2"_qs);
    BillContext context;
    context.operatorName = session.operatorName;
    // Store 1 holds enough of both parts, 100 each, for the assembly to save.
    ASSERT_NO_FATAL_FAILURE(
        initialStock(1, {billLine(1, "100", "2.5"), billLine(2, "100", "10", {{1, 1, "50"}, {2, 2, "50"}})}));
    // The model: 2 of goods 5 from 2 of goods 1 and 2 of goods 2 split 1/1 and 2/2.
    Bill m;
    m.head.set(u"BillDate"_qs, QDate::currentDate());
    m.head.set(u"GoodsId"_qs, qint64(5));
    m.head.set(u"Quantity"_qs, Decimal(2));
    m.head.set(u"ColorId"_qs, qint64(-1));
    m.head.set(u"SizeId"_qs, qint64(-1));
    m.lines = {billLine(1, "2", "0"), billLine(2, "2", "0", {{1, 1, "1"}, {2, 2, "1"}})};
    ASSERT_TRUE(SaveBill(c, *findBillKind(u"MMaterial"_qs), m, context).ok);

    auto w = fromMenu(u"frmCombine"_qs);
    w->action(CommonAction::acNew)->trigger();
    w->document().head().set(u"StoreId"_qs, qint64(1));
    auto *goods = qobject_cast<QLineEdit *>(w->headControls.value(u"GoodsName"_qs));
    goods->setText(u"礼盒"_qs);
    // Choosing 礼盒 brings the model's parts for a quantity of 2.
    emit goods->editingFinished();
    auto *quantity = qobject_cast<QLineEdit *>(w->headControls.value(u"Quantity"_qs));
    struct Step
    {
        QString typed, message, parts, amount;
    };
    // 5 scales from 2 by 2.5: 5, 5, 2.5 and 2.5, costing 5 × 2.5 + 5 × 10 = 62.5. 0 is refused and
    // keeps 5, so 10 scales by 2, costing 125.
    const Step steps[] = {
        {u"5"_qs, {}, u"00001:5 00002:5 1/1=2.5 2/2=2.5"_qs, u"62.5"_qs},
        {u"0"_qs, msg::CombineQtyZero, u"00001:5 00002:5 1/1=2.5 2/2=2.5"_qs, u"62.5"_qs},
        {u"10"_qs, {}, u"00001:10 00002:10 1/1=5 2/2=5"_qs, u"125"_qs},
    };
    for (const Step &k : steps) {
        SCOPED_TRACE(k.typed.toStdString());
        sink.messages.clear();
        quantity->setText(k.typed);
        emit quantity->editingFinished();
        EXPECT_EQ(sink.texts(), k.message.isEmpty() ? QStringList {} : QStringList {k.message});
        EXPECT_EQ(describe(w->document(), u"Quantity"_qs), k.parts);
        EXPECT_EQ(toDecimal(w->document().head().get(u"Amount"_qs)).normalized().toString(), k.amount);
    }

    // Head labels are found by the name "lbl" followed by the column.
    const auto label = [&](const QString &column) { return w->pnlHead->findChild<QLabel *>(u"lbl"_qs + column); };
    auto *isCombine = qobject_cast<QCheckBox *>(w->headControls.value(u"IsCombine"_qs));
    ASSERT_NE(isCombine, nullptr);
    struct Direction
    {
        bool ticked;
        QString title, quantityLabel;
    };
    // The box is clicked only when it differs, ending ticked so the bill saved below is an
    // assembly.
    for (const Direction &d : {Direction {false, msg::CombineDismantle, msg::CombineDismantleQty},
             Direction {true, msg::CombineAssemble, msg::CombineAssembleQty}}) {
        if (isCombine->isChecked() != d.ticked)
            isCombine->click();
        EXPECT_EQ(w->Label3->text(), d.title);
        EXPECT_EQ(label(u"GoodsName"_qs)->text(), d.title + u"："_qs);
        EXPECT_EQ(label(u"Quantity"_qs)->text(), d.quantityLabel + u"："_qs);
    }
    sink.messages.clear();
    w->action(CommonAction::acSave)->trigger();
    EXPECT_EQ(sink.texts(), QStringList {});
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing);
    // The stored head keeps the last quantity, 10, and its cost, 125.
    EXPECT_EQ(value(u"select trim_scale(Quantity) || ' ' || trim_scale(Amount) from D_Combine"_qs), u"10 125"_qs);
    // Store 1 had no goods 5, so the 10 assembled are all its stock.
    EXPECT_EQ(value(u"select trim_scale(Quantity) from D_Stock where GoodsId = 5 and StoreId = 1"_qs), u"10"_qs);
    EXPECT_EQ(replayMismatches(c), QStringList {});
}

// Bills entered at the keyboard alone, one test per family of documents: the window is shown and active, every key
// goes to the widget that has the focus, and the stored bill must be what was typed. Head fields are reached and
// left with Enter, goods are typed by code into the grid, colour and size quantities go through the matrix, bar
// codes through the footer's field, and F4 saves. A purchase's labels go to a spreadsheet and a sale is priced from
// its total as an operator does it.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "datagrid.h"
#include "filedialogs.h"
#include "frmbill.h"
#include "frmbillbase.h"
#include "frminputcs.h"
#include "frmselectgoods.h"
#include "keyboard.h"
#include "menutable.h"
#include "messages.h"
#include "questions.h"
#include "spreadsheet.h"
#include "windowplace.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

class KeyboardBills : public testing::Test
{
protected:
    KeyboardBills()
        : ctx {db.connection(), session}
    {
        qputenv("TAMSA_CONNECTION_INI", dir.filePath(u"Connection.ini"_qs).toUtf8());
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        session.loginTime = QDateTime::currentDateTime();
        seedBillMasters(c);
        // Goods 2 comes in two colours and two sizes with composed bar codes ("TX" + colour code + size code).
        c.execScript(u"insert into B_CGroup (CGroupId, Name) values (1, '两色');"
                     "insert into B_CGroupDetail values (1, 1), (1, 2);"
                     "insert into B_SGroup (SGroupId, Name) values (1, '两码');"
                     "insert into B_SGroupDetail values (1, 1), (1, 2);"
                     "update B_Goods set CGroupId = 1, SGroupId = 1, BarCode = 'TX' where GoodsId = 2;"
                     "insert into B_Employ (EmployId, Code, Name, IsExeMan) values (1, 'E1', '张三', 1);"_qs);
        c.exec(u"insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode) select g.GoodsId, x.ColorId, z.SizeId, "
               "g.BarCode || x.Code || z.Code from B_Goods g, B_Color x, B_Size z where g.GoodsId = 2"_qs);
        ctx.chooseGoods = [this](QWidget *owner, const QString &text, const QString &store, const auto &picked) {
            ChooseGoods(ctx, owner, text, store, picked);
        };
        previousAnswerer = setQuestionAnswerer([](QWidget *, const QString &, const QString &, int) { return true; });
    }
    ~KeyboardBills() override { setQuestionAnswerer(previousAnswerer); }

    // The window of `module` from its menu item, shown and active.
    std::unique_ptr<TfrmBill> open(const QString &module)
    {
        const MenuItem *item = findMenuItem(module);
        EXPECT_NE(item, nullptr) << qPrintable(module);
        std::unique_ptr<TfrmBill> w(item ? qobject_cast<TfrmBill *>(item->factory(ctx, nullptr)) : nullptr);
        EXPECT_NE(w, nullptr) << qPrintable(module);
        if (w) {
            EXPECT_TRUE(showActive(*w));
        }
        return w;
    }
    static QString focused()
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    // The field of the grid's current cell.
    static QString currentField(TfrmBill &w)
    {
        const QModelIndex at = w.gdDetail->view()->currentIndex();
        return at.isValid() ? w.gdDetail->model()->columns().at(at.column()).field : QString();
    }
    // Enter until the current cell is `field` of the next line (at most a line's worth of cells).
    static void enterToField(TfrmBill &w, const QString &field)
    {
        for (int i = 0; i < 30 && currentField(w).compare(field, Qt::CaseInsensitive) != 0; ++i)
            press(Qt::Key_Return);
        EXPECT_EQ(currentField(w), field);
    }
    QStringList storedLines(const QString &table, const QString &billNo)
    {
        QStringList out;
        const Result r = c.exec(u"select d.ItemNo, g.Code, d.Quantity, d.Price, d.Amount from %1 d join B_Goods g "
                                "on g.GoodsId = d.GoodsId where d.BillNo = $1 order by d.ItemNo"_qs.arg(table),
            {billNo});
        for (int i = 0; i < r.rowCount(); ++i)
            out << u"%1 %2×%3@%4=%5"_qs.arg(
                r.text(i, 0), r.text(i, 1), number(r.value(i, 2)), number(r.value(i, 3)), number(r.value(i, 4)));
        return out;
    }
    QStringList storedCS(const QString &table, const QString &billNo)
    {
        QStringList out;
        const Result r = c.exec(u"select ItemNo, ColorId, SizeId, Quantity from %1 where BillNo = $1 "
                                "order by ItemNo, ColorId, SizeId"_qs.arg(table),
            {billNo});
        for (int i = 0; i < r.rowCount(); ++i)
            out << u"%1:%2/%3=%4"_qs.arg(r.text(i, 0), r.text(i, 1), r.text(i, 2), number(r.value(i, 3)));
        return out;
    }
    // Opening stock of goods 1 (10) and of goods 2 (5 of colour 1 and size 1) in store 1.
    void openingStock()
    {
        Bill init = billHead(0, 1);
        init.head.remove(u"SupplierId"_qs);
        init.lines = {billLine(1, "10", "2"), billLine(2, "5", "20", {{1, 1, "5"}})};
        BillContext context;
        context.operatorName = session.operatorName;
        ASSERT_TRUE(SaveBill(c, *findBillKind(u"InitStock"_qs), init, context).ok);
    }
    // F2, then Enter from the date: the first head field has the focus.
    static void newBill(TfrmBill &w, const QString &firstField)
    {
        press(Qt::Key_F2);
        EXPECT_EQ(focused(), u"dbeBillDate"_qs);
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), firstField);
    }
    // Enter through the head's remaining fields into the grid's first line.
    static void enterToGrid(TfrmBill &w)
    {
        for (int i = 0; i < 10 && QApplication::focusWidget() != w.gdDetail->view(); ++i)
            press(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), w.gdDetail->view());
    }
    static QString number(const SqlValue &v) { return toDecimal(v).normalized().toString(); }
    QString value(const QString &sql, const Params &params = {}) { return scalar(c, sql, params); }

    QTemporaryDir dir;
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    Session session;
    AppContext ctx;
    RecordingSink sink;
    QuestionAnswerer previousAnswerer;
    StrayDialogGuard strays;
};

} // namespace

// A purchase: supplier, store and salesman by code, a plain line typed in the grid, a colour-size line through
// the matrix, two scans of a colour-size bar code, an unknown scan, and F4.
TEST_F(KeyboardBills, Purchase)
{
    auto w = open(u"frmBuy"_qs);
    ASSERT_TRUE(w);
    press(Qt::Key_F2);
    EXPECT_EQ(focused(), u"dbeBillDate"_qs);
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), u"dbeSupplierName"_qs);
    typeEnter(u"01"_qs);
    EXPECT_EQ(focused(), u"dbeStoreName"_qs);
    typeEnter(u"01"_qs);
    typeEnter(u"E1"_qs);
    typeEnter(u"键入"_qs);
    ASSERT_EQ(QApplication::focusWidget(), w->gdDetail->view());
    EXPECT_EQ(currentField(*w), u"Code"_qs);

    // 00001: quantity 3 at 12.5.
    typeEnter(u"00001"_qs);
    EXPECT_EQ(w->document().lines().text(0, u"Name"_qs), u"袜子"_qs);
    enterToField(*w, u"Quantity"_qs);
    typeEnter(u"3"_qs);
    enterToField(*w, u"Price"_qs);
    typeEnter(u"12.5"_qs);
    // 00002 by colour and size: the matrix opens on Enter in its quantity; Enter moves from size to size and
    // colour to colour, Alt+A confirms.
    enterToField(*w, u"Code"_qs);
    typeEnter(u"00002"_qs);
    enterToField(*w, u"Quantity"_qs);
    QStringList matrixFocus;
    whenActive<TfrmInputCS>([&](TfrmInputCS &m) {
        for (const char *q : {"1", "2", "3"}) {
            matrixFocus << QString::number(m.grdEditQty->currentRow()) + u","_qs
                    + QString::number(m.grdEditQty->currentColumn());
            typeEnter(QString::fromLatin1(q));
        }
        press(Qt::Key_A, Qt::AltModifier);
    });
    press(Qt::Key_Return);
    EXPECT_EQ(matrixFocus, (QStringList {u"1,1"_qs, u"1,2"_qs, u"2,1"_qs}));
    EXPECT_EQ(currentField(*w), u"Price"_qs);
    typeEnter(u"50"_qs);

    // Bar codes: Alt+B shows the footer's field; code, Enter, quantity, Enter.
    press(Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(focused(), u"edtBarCode"_qs);
    for (int scan = 0; scan < 2; ++scan) {
        typeEnter(u"TX0202"_qs);
        EXPECT_EQ(focused(), u"edtQty"_qs);
        typeEnter(u"2"_qs);
        EXPECT_EQ(focused(), u"edtBarCode"_qs);
    }
    typeEnter(u"NOSUCH"_qs);
    typeEnter(u"1"_qs);
    EXPECT_EQ(sink.texts(), QStringList {u"没有找到该条形码！"_qs});
    EXPECT_EQ(focused(), u"edtBarCode"_qs);
    EXPECT_EQ(w->edtBarCode->selectedText(), u"NOSUCH"_qs);

    press(Qt::Key_F4);
    const QString billNo = w->document().billNo();
    ASSERT_FALSE(billNo.isEmpty()) << qPrintable(sink.texts().join(u'\n'));
    EXPECT_EQ(value(u"select s.Code || ' ' || t.Code || ' ' || e.Code || ' ' || b.Memo from I_Buy b join B_Supplier s "
                    "on s.SupplierId = b.SupplierId join B_Store t on t.StoreId = b.StoreId join B_Employ e on "
                    "e.EmployId = b.ExeManId where b.BillNo = $1"_qs,
                  {billNo}),
        u"01 01 E1 键入"_qs);
    EXPECT_EQ(
        storedLines(u"I_BuyDetail"_qs, billNo), (QStringList {u"1 00001×3@12.5=37.5"_qs, u"2 00002×10@50=500"_qs}));
    EXPECT_EQ(storedCS(u"I_BuyDetailCS"_qs, billNo),
        (QStringList {u"1:-1/-1=3"_qs, u"2:1/1=1"_qs, u"2:1/2=2"_qs, u"2:2/1=3"_qs, u"2:2/2=4"_qs}));
}

// A purchase's bar-code labels from the grid's menu (Ctrl+B): one row per piece of the bill on screen into the
// spreadsheet named; a file the chooser was not asked about (".xlsx" added) is replaced only when the operator says
// so; a place that cannot be written is said in Chinese.
TEST_F(KeyboardBills, PurchaseLabelsToSpreadsheet)
{
    auto w = open(u"frmBuy"_qs);
    ASSERT_TRUE(w);
    QString chosen = dir.filePath(u"labels"_qs);
    const SaveFileChooser previousChooser
        = setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return chosen; });
    const auto restore = qScopeGuard([&] { setSaveFileChooser(previousChooser); });
    QStringList questions;
    bool replace = true;
    setQuestionAnswerer([&](QWidget *, const QString &, const QString &text, int) {
        questions << text;
        return replace;
    });
    const QString file = dir.filePath(u"labels.xlsx"_qs);
    const auto barCodes = [&file] {
        QStringList codes;
        const auto sheets = ReadSpreadsheet(file);
        if (sheets)
            for (const SheetRow &row : sheets->first().rows)
                codes << row.cells.value(0);
        return codes;
    };

    newBill(*w, u"dbeSupplierName"_qs);
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(sink.texts(), QStringList {msg::BaseNoExportData});
    for (const QString &code : {u"01"_qs, u"01"_qs, u"E1"_qs})
        typeEnter(code);
    ASSERT_NO_FATAL_FAILURE(enterToGrid(*w));
    typeEnter(u"00002"_qs);
    enterToField(*w, u"Quantity"_qs);
    whenActive<TfrmInputCS>([](TfrmInputCS &) {
        for (const char *q : {"1", "2", "3", "4"})
            typeEnter(QString::fromLatin1(q));
        press(Qt::Key_A, Qt::AltModifier);
    });
    press(Qt::Key_Return);
    press(Qt::Key_B, Qt::ControlModifier);
    const QStringList labels {u"条形码"_qs, u"TX0101"_qs, u"TX0102"_qs, u"TX0102"_qs, u"TX0201"_qs, u"TX0201"_qs,
        u"TX0201"_qs, u"TX0202"_qs, u"TX0202"_qs, u"TX0202"_qs, u"TX0202"_qs};
    EXPECT_EQ(barCodes(), labels);
    EXPECT_EQ(questions, QStringList());

    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("old");
    old.close();
    replace = false;
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(questions, QStringList {msg::FileExistsReplace.arg(u"labels.xlsx"_qs)});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();
    replace = true;
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(barCodes(), labels);

    chosen = dir.filePath(u"missing/labels"_qs);
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(sink.texts().value(1), msg::ExportFailed.arg(msg::ExportCannotCreate.arg(chosen + u".xlsx"_qs)));
    EXPECT_EQ(sink.texts().size(), 2);
}

// A sale priced from its total: a double click on "总金额：" opens the total, the total typed reprices the lines
// from their cost prices and the saved bill comes to it to the cent; while browsing the total stays shut; a line of
// quantity 0 is said and no price changes, the grid at hand again.
TEST_F(KeyboardBills, SalePricedFromItsTotal)
{
    ASSERT_NO_FATAL_FAILURE(openingStock());
    c.execScript(
        u"update B_Goods set CPrice = 5 where GoodsId = 1; update B_Goods set CPrice = 20 where GoodsId = 3;"_qs);
    auto w = open(u"frmSale1"_qs);
    ASSERT_TRUE(w);
    ASSERT_NE(w->Label11, nullptr);
    EXPECT_EQ(w->Label11->text(), u"总金额："_qs);
    const auto enterSale = [&](const std::vector<std::pair<const char *, const char *>> &lines) {
        newBill(*w, u"dbeClientName"_qs);
        for (const QString &text : {u"02"_qs, u"01"_qs, u"30"_qs, u"E1"_qs})
            typeEnter(text);
        ASSERT_NO_FATAL_FAILURE(enterToGrid(*w));
        for (const auto &[code, quantity] : lines) {
            enterToField(*w, u"Code"_qs);
            typeEnter(QString::fromLatin1(code));
            enterToField(*w, u"Quantity"_qs);
            typeEnter(QString::fromLatin1(quantity));
        }
    };
    const auto prices = [&] {
        QStringList out;
        for (int row = 0; row < 2; ++row)
            out << number(w->document().lines().value(row, u"Price"_qs));
        return out;
    };
    const auto priceToTotal = [&](const QString &total) {
        EXPECT_FALSE(w->dbeAmount->isEnabled());
        QTest::mouseDClick(w->Label11, Qt::LeftButton);
        settle();
        EXPECT_EQ(focused(), u"dbeAmount"_qs);
        typeEnter(total);
        EXPECT_FALSE(w->dbeAmount->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), w->gdDetail->view());
        EXPECT_EQ(w->gdDetail->view()->currentIndex().row(), 0);
    };

    // Cost 5 × 4 + 20 × 2 = 60, to 82.5: 6.875 → 7 and 27.5 → 28; the first line takes the rest, 26.5.
    ASSERT_NO_FATAL_FAILURE(enterSale({{"00001", "4"}, {"00003", "2"}}));
    ASSERT_NO_FATAL_FAILURE(priceToTotal(u"82.5"_qs));
    EXPECT_EQ(prices(), (QStringList {u"6.625"_qs, u"28"_qs}));
    EXPECT_EQ(w->dbeAmount->text(), u"82.50"_qs);
    press(Qt::Key_F4);
    const QString billNo = w->document().billNo();
    ASSERT_FALSE(billNo.isEmpty()) << qPrintable(sink.texts().join(u'\n'));
    EXPECT_EQ(
        storedLines(u"O_Sale1Detail"_qs, billNo), (QStringList {u"1 00001×4@6.625=26.5"_qs, u"2 00003×2@28=56"_qs}));
    EXPECT_EQ(value(u"select Amount::text from O_Sale1 where BillNo = $1"_qs, {billNo}), u"82.50"_qs);
    QTest::mouseDClick(w->Label11, Qt::LeftButton);
    settle();
    EXPECT_FALSE(w->dbeAmount->isEnabled());

    ASSERT_NO_FATAL_FAILURE(enterSale({{"00003", "2"}, {"00001", "0"}}));
    const QStringList before = prices();
    ASSERT_NO_FATAL_FAILURE(priceToTotal(u"100"_qs));
    EXPECT_EQ(prices(), before);
    EXPECT_EQ(sink.texts(), QStringList {msg::SaleTotalZeroQuantity});

    // The cash sale has the same total under its own caption.
    std::unique_ptr<QDialog> cash(CreateBillWindow(ctx, u"frmSale2"_qs));
    auto *cashSale = qobject_cast<TfrmBill *>(cash.get());
    ASSERT_TRUE(cashSale && cashSale->Label11 && cashSale->dbeAmount);
    EXPECT_EQ(cashSale->Label11->text(), u"总 金 额："_qs);
}

// A sale on account: client, store and salesman by code, two lines by code with quantities and prices.
TEST_F(KeyboardBills, Sale)
{
    ASSERT_NO_FATAL_FAILURE(openingStock());
    auto w = open(u"frmSale1"_qs);
    ASSERT_TRUE(w);
    newBill(*w, u"dbeClientName"_qs);
    typeEnter(u"02"_qs);
    typeEnter(u"01"_qs);
    typeEnter(u"30"_qs); // days to pay
    typeEnter(u"E1"_qs);
    ASSERT_NO_FATAL_FAILURE(enterToGrid(*w));
    for (const auto &[code, quantity, price] : {std::tuple {"00001", "4", "9.9"}, std::tuple {"00003", "1", "15"}}) {
        enterToField(*w, u"Code"_qs);
        typeEnter(QString::fromLatin1(code));
        enterToField(*w, u"Quantity"_qs);
        typeEnter(QString::fromLatin1(quantity));
        enterToField(*w, u"Price"_qs);
        press(Qt::Key_F2); // edit what is there: the proposed price, all selected
        type(QString::fromLatin1(price));
        press(Qt::Key_Return);
    }
    press(Qt::Key_F4);
    const QString billNo = w->document().billNo();
    ASSERT_FALSE(billNo.isEmpty()) << qPrintable(sink.texts().join(u'\n'));
    EXPECT_EQ(value(u"select c.Code || ' ' || b.TermDays from O_Sale1 b join B_Client c on c.ClientId = b.ClientId "
                    "where b.BillNo = $1"_qs,
                  {billNo}),
        u"02 30"_qs);
    EXPECT_EQ(
        storedLines(u"O_Sale1Detail"_qs, billNo), (QStringList {u"1 00001×4@9.9=39.6"_qs, u"2 00003×1@15=15"_qs}));
    EXPECT_EQ(value(u"select trim_scale(Quantity) from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"6"_qs);
}

// A transfer: both stores by code, a plain line and a colour-size line whose matrix Tab walks cell by cell.
TEST_F(KeyboardBills, Transfer)
{
    ASSERT_NO_FATAL_FAILURE(openingStock());
    auto w = open(u"frmMove"_qs);
    ASSERT_TRUE(w);
    newBill(*w, u"dbeOutStoreName"_qs);
    typeEnter(u"01"_qs);
    typeEnter(u"02"_qs);
    ASSERT_NO_FATAL_FAILURE(enterToGrid(*w));
    typeEnter(u"00001"_qs);
    enterToField(*w, u"Quantity"_qs);
    typeEnter(u"6"_qs);
    enterToField(*w, u"Code"_qs);
    typeEnter(u"00002"_qs);
    enterToField(*w, u"Quantity"_qs);
    QStringList visited;
    whenActive<TfrmInputCS>([&](TfrmInputCS &m) {
        type(u"2"_qs);
        for (int i = 0; i < 4; ++i) { // Tab stops only at quantities, never at headings or totals
            press(Qt::Key_Tab);
            visited << QString::number(m.grdEditQty->currentRow()) + u","_qs
                    + QString::number(m.grdEditQty->currentColumn());
        }
        press(Qt::Key_Escape); // drops nothing: the typed 2 was committed by Tab
        press(Qt::Key_A, Qt::AltModifier);
    });
    press(Qt::Key_Return);
    EXPECT_EQ(visited, (QStringList {u"1,2"_qs, u"2,1"_qs, u"2,2"_qs, u"2,2"_qs}));
    press(Qt::Key_F4);
    const QString billNo = w->document().billNo();
    ASSERT_FALSE(billNo.isEmpty()) << qPrintable(sink.texts().join(u'\n'));
    EXPECT_EQ(storedCS(u"D_MoveDetailCS"_qs, billNo), (QStringList {u"1:-1/-1=6"_qs, u"2:1/1=2"_qs}));
    EXPECT_EQ(value(u"select string_agg(StoreId || ':' || trim_scale(Quantity), ' ' order by StoreId) from D_Stock "
                    "where GoodsId = 2"_qs),
        u"1:3 2:2"_qs);
}

// A stock count: F2 asks for the store (arrows, Enter), a plain goods is counted in the grid, a colour-size goods
// is scanned twice; F4 saves what was counted.
TEST_F(KeyboardBills, Count)
{
    ASSERT_NO_FATAL_FAILURE(openingStock());
    auto w = open(u"frmCheck"_qs);
    ASSERT_TRUE(w);
    whenActive<QDialog>([](QDialog &) {
        press(Qt::Key_Down); // 总仓
        press(Qt::Key_Return);
    });
    press(Qt::Key_F2);
    ASSERT_EQ(w->state(), TfrmBillBase::Editing);
    ASSERT_NO_FATAL_FAILURE(enterToGrid(*w));
    typeEnter(u"00001"_qs);
    enterToField(*w, u"RealQty"_qs);
    typeEnter(u"8"_qs);
    press(Qt::Key_B, Qt::AltModifier);
    for (int scan = 0; scan < 2; ++scan) {
        typeEnter(u"TX0101"_qs);
        typeEnter(u"1"_qs);
    }
    press(Qt::Key_F4);
    const QString billNo = w->document().billNo();
    ASSERT_FALSE(billNo.isEmpty()) << qPrintable(sink.texts().join(u'\n'));
    EXPECT_EQ(value(u"select string_agg(g.Code || ':' || trim_scale(d.AccountQty) || '/' || trim_scale(d.RealQty), ' ' "
                    "order by d.ItemNo) from D_CheckDetail d join B_Goods g on g.GoodsId = d.GoodsId "
                    "where d.BillNo = $1"_qs,
                  {billNo}),
        u"00001:10/8 00002:5/2"_qs);
}

// An expense: pay type, account and handler by code, a category chosen from the tree by Enter on its empty cell,
// an amount; the head's total follows the lines.
TEST_F(KeyboardBills, Cash)
{
    auto w = open(u"frmExpense"_qs);
    ASSERT_TRUE(w);
    newBill(*w, u"dbePayTypeName"_qs);
    typeEnter(u"01"_qs);
    typeEnter(u"01"_qs);
    EXPECT_EQ(focused(), u"dbeCheckNo"_qs); // the total is the lines' sum: Enter passes it by
    typeEnter(u"A-17"_qs);
    typeEnter(u"E1"_qs);
    ASSERT_NO_FATAL_FAILURE(enterToGrid(*w));
    EXPECT_EQ(currentField(*w), u"IETypeName"_qs);
    whenActive<QDialog>([](QDialog &) {
        press(Qt::Key_Down); // from the tree's root to 收入类
        press(Qt::Key_Down); // 支出类
        press(Qt::Key_Return);
    });
    press(Qt::Key_Return);
    EXPECT_EQ(currentField(*w), u"Amount"_qs);
    typeEnter(u"120.5"_qs);
    press(Qt::Key_F4);
    const QString billNo = w->document().billNo();
    ASSERT_FALSE(billNo.isEmpty()) << qPrintable(sink.texts().join(u'\n'));
    EXPECT_EQ(value(u"select p.Code || ' ' || k.Code || ' ' || trim_scale(b.Amount) from C_Expense b "
                    "join B_PayType p on p.PayTypeId = b.PayTypeId join B_Bank k on k.BankId = b.BankId "
                    "where b.BillNo = $1"_qs,
                  {billNo}),
        u"01 01 120.5"_qs);
    EXPECT_EQ(
        value(u"select IETypeCode || ' ' || trim_scale(Amount) from C_ExpenseDetail where BillNo = $1"_qs, {billNo}),
        u"002 120.5"_qs);
}

// Every bill window laid out on a 1024×768 screen: the head's fields are at least a line of their font high, the
// window stays on the screen, and a window that has lines shows them.
TEST_F(KeyboardBills, EveryKindLaysOutOn1024x768)
{
    for (const BillWindowKind &kind : billWindowKinds()) {
        SCOPED_TRACE(kind.moduleCode().toStdString());
        std::unique_ptr<QDialog> w(CreateBillWindow(ctx, kind.moduleCode()));
        ASSERT_NE(w, nullptr);
        auto *bill = qobject_cast<TfrmBillBase *>(w.get());
        ASSERT_NE(bill, nullptr);
        w->show();
        w->resize(1024, 740); // the screen less a window manager's title bar
        QCoreApplication::processEvents();
        for (auto it = bill->headControls.cbegin(); it != bill->headControls.cend(); ++it) {
            const QWidget *control = it.value();
            if (!control->isVisibleTo(w.get()))
                continue;
            EXPECT_GE(control->height(), control->fontMetrics().height()) << qPrintable(it.key());
            EXPECT_GE(control->width(), control->fontMetrics().averageCharWidth() * 4) << qPrintable(it.key());
        }
        for (QLabel *label : bill->pnlHead->findChildren<QLabel *>())
            if (label->isVisibleTo(w.get()) && !label->text().isEmpty())
                EXPECT_GE(label->width(), label->sizeHint().width()) << qPrintable(label->text());
        if (!kind.detailKey.isEmpty())
            EXPECT_GE(bill->gdDetail->view()->height(), bill->gdDetail->view()->fontMetrics().height() * 5);
    }
}

// A window opens where its operator left it; another operator's opens wide enough for its grid, within the screen.
TEST_F(KeyboardBills, WindowsOpenWhereTheirOperatorLeftThem)
{
    int contentWidth = 0;
    const auto openClose = [&](const QRect &leaveAt) {
        std::unique_ptr<QDialog> w(CreateBillWindow(ctx, u"frmSale1"_qs));
        w->show();
        QCoreApplication::processEvents();
        const QRect opened = w->geometry();
        contentWidth = gridsContentWidth(*w);
        if (leaveAt.isValid())
            w->setGeometry(leaveAt);
        w->close();
        return opened;
    };
    const QRect first = openClose(QRect(40, 30, 700, 500));
    const int screenWidth = QApplication::primaryScreen()->availableGeometry().width();
    EXPECT_EQ(first.width(), std::min(std::max(900, contentWidth), screenWidth * 19 / 20));
    EXPECT_EQ(openClose({}), QRect(40, 30, 700, 500));
    session.operatorCode = u"02"_qs;
    EXPECT_EQ(openClose({}).size(), first.size());
}

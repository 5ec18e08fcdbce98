// The purchase windows offscreen on an account database, as the administrator: goods entered by code, chooser
// and bar code, the colour-size matrix with its ids and stock, second-unit lines, the save messages, moving
// between bills and printing with the generated standard template.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "datagrid.h"
#include "frmbill.h"
#include "frminputcs.h"
#include "frmselect.h"
#include "frmsourcelist.h"
#include "menutable.h"
#include "messages.h"
#include "questions.h"
#include "reporthost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

// Previews are captured, never shown.
class CapturedPrompts : public reports::ReportPrompts
{
public:
    void preview(QWidget *, const reports::PreparedReport &report) override { reports << report; }
    QList<reports::PreparedReport> reports;
};

class BillWindows : public testing::Test
{
protected:
    BillWindows()
        : ctx {db.connection(), session}
    {
        qputenv("TAMSA_CONNECTION_INI", dir.filePath(u"Connection.ini"_qs).toUtf8());
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        session.loginTime = QDateTime::currentDateTime();
        seedBillMasters(c);
        // Goods 2 and 4 come in two colours and two sizes with composed bar codes; goods 1 has a bar code and a
        // second unit.
        c.execScript(u"insert into B_CGroup (CGroupId, Name) values (1, '两色');"
                     "insert into B_CGroupDetail values (1, 1), (1, 2);"
                     "insert into B_SGroup (SGroupId, Name) values (1, '两码');"
                     "insert into B_SGroupDetail values (1, 1), (1, 2);"
                     "update B_Goods set CGroupId = 1, SGroupId = 1, BarCode = 'TX' where GoodsId = 2;"
                     "update B_Goods set CGroupId = 1, SGroupId = 1, BarCode = 'JK' where GoodsId = 4;"
                     "update B_Goods set BarCode = '690001', Unit1 = '双', Unit2 = '打', UnitRate = 12 "
                     "where GoodsId = 1;"_qs);
        c.exec(u"insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode) select g.GoodsId, x.ColorId, z.SizeId, "
               "g.BarCode || x.Code || z.Code from B_Goods g, B_Color x, B_Size z where g.GoodsId in (2, 4)"_qs);
        previousAnswerer = setQuestionAnswerer([this](QWidget *, const QString &, const QString &text, int) {
            questions << text;
            return answerYes;
        });
    }
    ~BillWindows() override { setQuestionAnswerer(previousAnswerer); }

    std::unique_ptr<TfrmBill> open(const QString &module)
    {
        std::unique_ptr<TfrmBill> w(static_cast<TfrmBill *>(CreateBillWindow(ctx, module)));
        w->show();
        return w;
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &m : sink.messages)
            t << m.text;
        return t;
    }
    static int columnOf(DataGrid *grid, const QString &field)
    {
        const auto &columns = grid->model()->columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Types into a grid cell as the operator would and lets the window handle it.
    static void typeCell(TfrmBill &w, int row, const QString &field, const QString &text)
    {
        const QModelIndex index = w.gdDetail->model()->index(row, columnOf(w.gdDetail, field));
        ASSERT_TRUE(w.gdDetail->model()->setData(index, text, Qt::EditRole)) << qPrintable(field);
        QCoreApplication::processEvents();
    }
    static QString cell(TfrmBill &w, int row, const QString &field)
    {
        return toDecimalText(w.document().lines().value(row, field));
    }
    static QString toDecimalText(const SqlValue &v)
    {
        if (std::holds_alternative<Decimal>(v))
            return std::get<Decimal>(v).normalized().toString();
        return toText(v);
    }
    // A new purchase with supplier 1 and store 1.
    static void newPurchase(TfrmBill &w)
    {
        w.action(CommonAction::acNew)->trigger();
        w.document().head().set(u"SupplierId"_qs, qint64(1));
        w.document().head().set(u"StoreId"_qs, qint64(1));
    }
    // Runs `body` on the next modal dialog of type D once it is up (it may open after queued work), then closes
    // it if the body left it open.
    template<class D>
    static void onNextDialog(std::function<void(D &)> body, int tries = 500)
    {
        QTimer::singleShot(5, [body, tries] {
            auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!d) {
                if (tries > 0)
                    onNextDialog<D>(body, tries - 1);
                else
                    ADD_FAILURE() << "no dialog";
                return;
            }
            body(*d);
            if (d->isVisible())
                static_cast<QDialog *>(d)->done(QDialog::Rejected);
        });
    }
    QString value(const QString &sql, const Params &params = {}) { return scalar(c, sql, params); }
    QString barCode(qint64 goods, qint64 color, qint64 size)
    {
        return value(u"select BarCode from B_CSBarCode where GoodsId = $1 and ColorId = $2 and SizeId = $3"_qs,
            {goods, color, size});
    }

    QTemporaryDir dir;
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    Session session;
    AppContext ctx;
    RecordingSink sink;
    QStringList questions;
    bool answerYes = true;
    QuestionAnswerer previousAnswerer;
};

} // namespace

TEST_F(BillWindows, EveryPurchaseDocumentOpensFromItsMenuItem)
{
    for (const char *module : {"frmBOrder", "frmBuy", "frmBReturn"}) {
        const MenuItem *item = findMenuItem(QString::fromLatin1(module));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->enabled()) << module;
        std::unique_ptr<QDialog> w(item->factory(ctx, nullptr));
        ASSERT_NE(qobject_cast<TfrmBill *>(w.get()), nullptr) << module;
    }
}

// A typed text is a code, then a bar code, then a name; anything else opens the chooser filtered by it.
TEST_F(BillWindows, GoodsAreEnteredByCodeBarCodeNameOrChooser)
{
    struct Case
    {
        QString typed;
        qint64 goods;
        bool chooser;
    };
    const Case cases[] = {
        {u"00001"_qs, 1, false},
        {u"690001"_qs, 1, false},
        {u"夹克"_qs, 4, false},
        {u"恤"_qs, 2, true},
    };
    auto w = open(u"frmBuy"_qs);
    newPurchase(*w);
    int row = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        bool chosen = false;
        if (k.chooser)
            onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
                chosen = true;
                d.grdSelect->view()->setCurrentIndex(d.grdSelect->model()->index(0, 0));
                d.choose();
            });
        typeCell(*w, row, u"Code"_qs, k.typed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !k.chooser || chosen; }));
        EXPECT_EQ(chosen, k.chooser);
        EXPECT_EQ(cell(*w, row, u"GoodsId"_qs), QString::number(k.goods));
        ++row;
    }
    EXPECT_EQ(cell(*w, 0, u"Name"_qs), u"袜子"_qs);
    EXPECT_EQ(cell(*w, 0, u"Unit1"_qs), u"双"_qs);
}

// Composed colour-size bar codes add to their goods' line and colour-size row; unknown ones are refused.
TEST_F(BillWindows, BarCodesAddToTheirColourAndSize)
{
    auto w = open(u"frmBuy"_qs);
    newPurchase(*w);
    w->mnuBarCodeInput->setChecked(true);
    w->chkNoInputQty->setChecked(true);
    struct Scan
    {
        QString code;
        QString message; // empty: taken
    };
    const Scan scans[] = {
        {barCode(2, 2, 1), {}},
        {barCode(2, 2, 1), {}},
        {barCode(2, 1, 2), {}},
        {barCode(2, 2, 1), {}},
        {u"690001"_qs, {}},
        {u"NOSUCH"_qs, msg::BillBarCodeNotFound},
    };
    for (const Scan &s : scans) {
        sink.messages.clear();
        w->edtBarCode->setText(s.code);
        QTest::keyClick(w->edtBarCode, Qt::Key_Return);
        EXPECT_EQ(texts(), s.message.isEmpty() ? QStringList() : QStringList {s.message}) << qPrintable(s.code);
    }
    BillDocument &doc = w->document();
    EXPECT_EQ(cell(*w, 0, u"GoodsId"_qs), u"2"_qs);
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"4"_qs);
    EXPECT_EQ(cell(*w, 1, u"GoodsId"_qs), u"1"_qs);
    QStringList rows;
    for (int r = 0; r < doc.cs().rowCount(); ++r)
        rows << u"%1 %2/%3=%4"_qs.arg(doc.cs().text(r, u"ItemNo"_qs), doc.cs().text(r, u"ColorId"_qs),
            doc.cs().text(r, u"SizeId"_qs), toDecimalText(doc.cs().value(r, u"Quantity"_qs)));
    EXPECT_EQ(rows, (QStringList {u"1 2/1=3"_qs, u"1 1/2=1"_qs, u"2 -1/-1=1"_qs}));

    // Not while browsing.
    w->action(CommonAction::acCancel)->trigger();
    sink.messages.clear();
    w->edtBarCode->setText(barCode(2, 1, 1));
    QTest::keyClick(w->edtBarCode, Qt::Key_Return);
    EXPECT_EQ(texts(), QStringList {msg::BillNotEditingGoods});
}

// The matrix writes by each heading's id in either orientation, and shows the stock of each cell beside it.
TEST_F(BillWindows, MatrixWritesByIdsAndShowsStock)
{
    c.execScript(u"insert into B_Color (ColorId, Code, Name) values (3, '03', '红色');"
                 "insert into B_CGroupDetail values (1, 3);"_qs);
    Bill stock = billHead(1, 1);
    stock.lines.push_back(billLine(2, "0", "10", {{3, 2, "7"}, {1, 1, "4"}}));
    ASSERT_TRUE(SaveBill(c, *findBillKind(u"Buy"_qs), stock, {u"系统管理员"_qs, false}).ok);

    struct Case
    {
        bool sizeHor;
        qint64 color, size;
        const char *quantity;
    };
    const Case cases[] = {{true, 3, 2, "5"}, {false, 3, 1, "2"}, {true, 1, 2, "1"}};
    auto w = open(u"frmBuy"_qs);
    newPurchase(*w);
    typeCell(*w, 0, u"Code"_qs, u"00002"_qs);
    for (const Case &k : cases) {
        onNextDialog<TfrmInputCS>([&](TfrmInputCS &d) {
            d.chkSizeHor->setChecked(k.sizeHor);
            const QPoint at = d.cellOf(k.color, k.size);
            ASSERT_GE(at.x(), 1);
            d.grdEditQty->item(at.y(), at.x())->setText(QString::fromLatin1(k.quantity));
            const QPoint stocked = d.cellOf(3, 2);
            EXPECT_EQ(d.grdEditQty->item(stocked.y(), stocked.x())->data(Qt::UserRole + 1).toString(), u"7"_qs);
            EXPECT_EQ(d.grdStock->item(stocked.y(), stocked.x())->text(), u"7"_qs);
            d.confirm();
        });
        w->OpenMatrix(0);
    }
    BillDocument &doc = w->document();
    QStringList rows;
    for (int r = 0; r < doc.cs().rowCount(); ++r)
        rows << u"%1/%2=%3"_qs.arg(doc.cs().text(r, u"ColorId"_qs), doc.cs().text(r, u"SizeId"_qs),
            toDecimalText(doc.cs().value(r, u"Quantity"_qs)));
    rows.sort();
    EXPECT_EQ(rows, (QStringList {u"1/2=1"_qs, u"3/1=2"_qs, u"3/2=5"_qs}));
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"8"_qs);

    // Clearing a cell removes its row; the line is the sum of the rest.
    onNextDialog<TfrmInputCS>([&](TfrmInputCS &d) {
        const QPoint at = d.cellOf(3, 2);
        d.grdEditQty->item(at.y(), at.x())->setText(QString());
        d.confirm();
    });
    w->OpenMatrix(0);
    EXPECT_EQ(doc.csRowCount(toInt(doc.lines().value(0, u"ItemNo"_qs))), 2);
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"3"_qs);
    w->action(CommonAction::acSave)->trigger();
    EXPECT_EQ(value(u"select string_agg(ColorId || '/' || SizeId || '=' || Quantity::numeric(9,0), ' ' order by "
                    "ColorId, SizeId) from I_BuyDetailCS where BillNo = $1"_qs,
                  {w->CurrentBillNo}),
        u"1/2=1 3/1=2"_qs);
}

// A second-unit line is stored in the first unit and shown again as entered; one wrong rate refuses the whole
// save and leaves every line on screen as it was.
TEST_F(BillWindows, SecondUnitLinesConvertAllOrNothing)
{
    c.exec(u"update B_Goods set Unit1 = '件', Unit2 = '箱', UnitRate = 6 where GoodsId = 3"_qs);
    struct Case
    {
        bool spoilRate;
        QString message;
    };
    const Case cases[] = {{true, msg::BillUnitRateWrong.arg(u"运费"_qs)}, {false, QString()}};
    for (const Case &k : cases) {
        auto w = open(u"frmBuy"_qs);
        newPurchase(*w);
        typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
        typeCell(*w, 1, u"Code"_qs, u"00003"_qs);
        for (int row : {0, 1}) {
            ASSERT_TRUE(w->document().setLineUnit(row, 2));
            typeCell(*w, row, u"Quantity"_qs, u"2"_qs);
            typeCell(*w, row, u"Price"_qs, u"240"_qs);
        }
        if (k.spoilRate)
            c.exec(u"update B_Goods set UnitRate = 0 where GoodsId = 3"_qs);
        sink.messages.clear();
        w->action(CommonAction::acSave)->trigger();
        EXPECT_EQ(texts(), k.message.isEmpty() ? QStringList() : QStringList {k.message});
        EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"2"_qs);
        EXPECT_EQ(cell(*w, 0, u"Price"_qs), u"240"_qs);
        EXPECT_EQ(cell(*w, 0, u"Unit1"_qs), u"打"_qs);
        if (k.spoilRate) {
            EXPECT_EQ(value(u"select count(*) from I_Buy"_qs), u"0"_qs);
            c.exec(u"update B_Goods set UnitRate = 6 where GoodsId = 3"_qs);
            continue;
        }
        EXPECT_EQ(value(u"select Quantity::numeric(9,0) || '@' || Price::numeric(9,0) from I_BuyDetail where "
                        "GoodsId = 1"_qs),
            u"24@20"_qs);
        EXPECT_EQ(value(u"select Quantity::numeric(9,0) || '@' || Price::numeric(9,0) from I_BuyDetail where "
                        "GoodsId = 3"_qs),
            u"12@40"_qs);
    }
}

// What a save says, in the words of the documents, and what it leaves.
TEST_F(BillWindows, SaveMessages)
{
    struct Case
    {
        QString module;
        std::function<void(TfrmBill &)> prepare;
        QStringList messages;
        QStringList questions;
        bool answer = true;
        bool saved = false;
    };
    const auto line = [](TfrmBill &w) {
        typeCell(w, 0, u"Code"_qs, u"00001"_qs);
        typeCell(w, 0, u"Quantity"_qs, u"3"_qs);
        typeCell(w, 0, u"Price"_qs, u"5"_qs);
    };
    const auto days
        = [](int n) { return [n](TfrmBill &w) { w.dbeBillDate->setDate(QDate::currentDate().addDays(n)); }; };
    const Case cases[] = {
        {u"frmBuy"_qs, [](TfrmBill &w) { w.document().head().remove(u"SupplierId"_qs); }, {msg::BillSupplierEmpty}, {}},
        {u"frmBuy"_qs, [](TfrmBill &w) { w.document().head().remove(u"StoreId"_qs); }, {msg::BillStoreEmpty}, {}},
        {u"frmBuy"_qs, [](TfrmBill &) {}, {msg::BillDetailEmpty}, {}},
        {u"frmBOrder"_qs, [](TfrmBill &w) { w.document().head().remove(u"SupplierId"_qs); },
            {msg::BillOrderSupplierEmpty}, {}},
        {u"frmBReturn"_qs, [](TfrmBill &) {}, {msg::BillSaveFailed + msg::BillNegativeStock.arg(u"袜子"_qs)}, {}, true},
        {u"frmBuy"_qs, days(8), {}, {msg::BillDateFarAhead}, false},
        {u"frmBuy"_qs, days(7), {}, {}, true, true},
        {u"frmBReturn"_qs,
            [](TfrmBill &w) {
                w.document().head().set(u"IsRCash"_qs, qint64(1));
                w.document().head().remove(u"BankId"_qs);
            },
            {msg::BillRCashBankEmpty}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.messages.join(u' ').toStdString() + k.module.toStdString());
        auto w = open(k.module);
        newPurchase(*w);
        w->document().head().set(u"IsRCash"_qs, qint64(0));
        if (k.messages.value(0) != msg::BillDetailEmpty)
            line(*w);
        k.prepare(*w);
        sink.messages.clear();
        questions.clear();
        answerYes = k.answer;
        const int before = value(u"select count(*) from I_Buy"_qs).toInt();
        w->action(CommonAction::acSave)->trigger();
        EXPECT_EQ(texts(), k.messages);
        EXPECT_EQ(questions, k.questions);
        EXPECT_EQ(w->state(), k.saved ? TfrmBillBase::Browsing : TfrmBillBase::Editing);
        if (k.saved) {
            EXPECT_EQ(value(u"select count(*) from I_Buy"_qs).toInt(), before + 1);
            EXPECT_EQ(w->dbeBillNo->text(), w->CurrentBillNo);
            EXPECT_EQ(value(u"select count(*) from M_SystemLog where ExPlain = $1"_qs,
                          {msg::BillLogNew.arg(u"进货开单"_qs, w->CurrentBillNo)}),
                u"1"_qs);
        }
        answerYes = true;
        w->action(CommonAction::acCancel)->trigger();
    }
}

// Bills in number order; with none on show both go to the highest; at either end the action switches off and
// the same bill stays.
TEST_F(BillWindows, PreviousAndNext)
{
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        Bill b = billHead(1, 1);
        b.lines.push_back(billLine(1, "1", "1"));
        const BillOutcome o = SaveBill(c, *findBillKind(u"Buy"_qs), b, {u"系统管理员"_qs, false});
        ASSERT_TRUE(o.ok);
        numbers << o.billNo;
    }
    struct Step
    {
        CommonAction action;
        int shown; // index into numbers
        bool previousOn, nextOn;
    };
    const Step steps[] = {
        {CommonAction::acNext, 2, true, true},
        {CommonAction::acNext, 2, true, false},
        {CommonAction::acPrevious, 1, true, true},
        {CommonAction::acPrevious, 0, true, true},
        {CommonAction::acPrevious, 0, false, true},
        {CommonAction::acNext, 1, true, true},
    };
    auto w = open(u"frmBuy"_qs);
    for (const Step &s : steps) {
        w->action(s.action)->trigger();
        EXPECT_EQ(w->dbeBillNo->text(), numbers[s.shown]);
        EXPECT_EQ(w->action(CommonAction::acPrevious)->isEnabled(), s.previousOn);
        EXPECT_EQ(w->action(CommonAction::acNext)->isEnabled(), s.nextOn);
        EXPECT_EQ(w->document().lines().rowCount(), 20); // one line and 19 empty ones
    }
}

// A fresh account set prints a bill with the generated standard template, without the empty rows.
TEST_F(BillWindows, PrintsWithTheStandardTemplate)
{
    Bill b = billHead(1, 1);
    b.lines.push_back(billLine(1, "3", "2"));
    const BillOutcome o = SaveBill(c, *findBillKind(u"Buy"_qs), b, {u"系统管理员"_qs, false});
    ASSERT_TRUE(o.ok);
    auto w = open(u"frmBuy"_qs);
    CapturedPrompts prompts;
    w->printPrompts = &prompts;
    QAction *standard = nullptr;
    for (QAction *a : w->ppmPrint->actions())
        if (a->text() == msg::RptStandardName)
            standard = a;
    ASSERT_NE(standard, nullptr);
    w->printBill(standard);
    EXPECT_EQ(texts(), QStringList {msg::BillNothingToPrint});
    w->openBill(o.billNo);
    w->printBill(standard);
    ASSERT_EQ(prompts.reports.size(), 1);
    const QString page = prompts.reports[0].pageTexts(0).join(u' ');
    EXPECT_TRUE(page.contains(u"袜子"_qs)) << qPrintable(page);
    EXPECT_EQ(w->document().lines().rowCount(), 20);
}

// The head's partners are found by code (else the chooser); a red reversal negates the lines and saves under a new
// number; deleting asks first and then shows the next bill.
TEST_F(BillWindows, HeadLookupRedAndDelete)
{
    auto w = open(u"frmBuy"_qs);
    w->action(CommonAction::acNew)->trigger();
    for (const auto &[field, code, id] : {std::tuple {u"SupplierName"_qs, u"02"_qs, u"SupplierId"_qs},
             std::tuple {u"StoreName"_qs, u"01"_qs, u"StoreId"_qs}}) {
        auto *edit = qobject_cast<QLineEdit *>(w->headControls.value(field));
        ASSERT_NE(edit, nullptr);
        edit->setText(code);
        emit edit->editingFinished();
        EXPECT_EQ(w->document().head().text(id), code.right(1));
    }
    EXPECT_EQ(qobject_cast<QLineEdit *>(w->headControls.value(u"SupplierName"_qs))->text(), u"乙供应商"_qs);
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*w, 0, u"Quantity"_qs, u"5"_qs);
    typeCell(*w, 0, u"Price"_qs, u"2"_qs);
    EXPECT_EQ(cell(*w, 0, u"Amount"_qs), u"10"_qs);
    w->action(CommonAction::acSave)->trigger();
    const QString original = w->CurrentBillNo;
    ASSERT_FALSE(original.isEmpty());
    EXPECT_EQ(value(u"select Payable::numeric(9,0) from B_Supplier where SupplierId = 2"_qs), u"10"_qs);

    w->action(CommonAction::acMakeRed)->trigger();
    EXPECT_EQ(w->state(), TfrmBillBase::Reversing);
    EXPECT_FALSE(w->action(CommonAction::acDelLine)->isEnabled());
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"-5"_qs);
    w->action(CommonAction::acSave)->trigger();
    EXPECT_NE(w->CurrentBillNo, original);
    EXPECT_EQ(value(u"select RedBillNo from I_Buy where BillNo = $1"_qs, {w->CurrentBillNo}), original);
    EXPECT_EQ(value(u"select Payable::numeric(9,0) from B_Supplier where SupplierId = 2"_qs), u"0"_qs);

    // Declined, nothing happens; accepted, the red bill goes (and with it its reversal) and the next one shows.
    const QString red = w->CurrentBillNo;
    answerYes = false;
    w->action(CommonAction::acDel)->trigger();
    EXPECT_EQ(questions, QStringList {msg::BillAskDelete});
    EXPECT_EQ(value(u"select count(*) from I_Buy"_qs), u"2"_qs);
    answerYes = true;
    w->action(CommonAction::acDel)->trigger();
    EXPECT_EQ(value(u"select count(*) from I_Buy where BillNo = $1"_qs, {red}), u"0"_qs);
    EXPECT_EQ(value(u"select Payable::numeric(9,0) from B_Supplier where SupplierId = 2"_qs), u"10"_qs);
    EXPECT_EQ(texts(), QStringList());
}

// A purchase line's price: nothing unless the account shows cost prices; then the last purchase from the
// supplier (with its discount), else the cost price to two decimals.
TEST_F(BillWindows, DefaultPurchasePrices)
{
    c.exec(u"update B_Goods set CPrice = 3.456 where GoodsId in (1, 3)"_qs);
    Bill earlier = billHead(1, 1);
    earlier.lines.push_back(billLine(3, "1", "5"));
    earlier.lines[0].row.set(u"Discount"_qs, qint64(80));
    ASSERT_TRUE(SaveBill(c, *findBillKind(u"Buy"_qs), earlier, {u"系统管理员"_qs, false}).ok);
    struct Case
    {
        int shown;
        const char *code, *price, *discount;
    };
    const Case cases[] = {{0, "00001", "0", "100"}, {1, "00001", "3.46", "100"}, {1, "00003", "5", "80"}};
    for (const Case &k : cases) {
        c.exec(u"update S_AccountInfo set BuyDispCPrice = $1"_qs, {qint64(k.shown)});
        auto w = open(u"frmBuy"_qs);
        newPurchase(*w);
        typeCell(*w, 0, u"Code"_qs, QString::fromLatin1(k.code));
        EXPECT_EQ(cell(*w, 0, u"Price"_qs), QString::fromLatin1(k.price)) << k.code;
        EXPECT_EQ(cell(*w, 0, u"Discount"_qs), QString::fromLatin1(k.discount)) << k.code;
    }
}

// "选订单" and "选进货单": the guards, the chooser, the open lines appended once (second-unit lines shown in their
// unit, the order's salesman in the head), and what the saved bills post.
TEST_F(BillWindows, TakingOverOrdersAndPurchases)
{
    c.exec(u"insert into B_Employ (EmployId, Code, Name) values (7, '07', '张三')"_qs);
    Bill order = billHead(1, 0);
    order.head.set(u"ExeManId"_qs, qint64(7));
    order.lines = {billLine(2, "10", "10", {{1, 1, "5"}, {2, 2, "5"}}), billLine(1, "24", "2")};
    order.lines[1].row.set(u"Unit"_qs, qint64(2));
    const QString on = SaveBill(c, *findBillKind(u"BOrder"_qs), order, {u"系统管理员"_qs, false}).billNo;
    ASSERT_FALSE(on.isEmpty());

    auto w = open(u"frmBuy"_qs);
    EXPECT_FALSE(w->tbAA->isEnabled());
    EXPECT_TRUE(w->tbBB->isEnabled());
    w->action(CommonAction::acNew)->trigger();
    EXPECT_TRUE(w->tbAA->isEnabled());
    EXPECT_FALSE(w->tbBB->isEnabled());
    w->takeOverSource();
    w->document().head().set(u"SupplierId"_qs, qint64(1));
    w->document().head().set(u"StoreId"_qs, qint64(1));
    typeCell(*w, 0, u"Code"_qs, u"00003"_qs);
    typeCell(*w, 0, u"Quantity"_qs, u"1"_qs);
    for (int pass = 0; pass < 2; ++pass) {
        onNextDialog<TfrmOrderList>([&](TfrmOrderList &d) {
            EXPECT_EQ(d.windowTitle(), msg::OrderListPurchaseCaption);
            ASSERT_EQ(d.grdList->rows().rowCount(), 1);
            d.choose();
        });
        w->tbAA->click();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(texts(), QStringList {msg::BillSupplierFirst});
    QStringList lines;
    for (int r = 0; r < w->document().lines().rowCount() && w->document().lineHasGoods(r); ++r)
        lines << u"%1:%2x%3 %4/%5"_qs.arg(cell(*w, r, u"ItemNo"_qs), cell(*w, r, u"GoodsId"_qs),
            cell(*w, r, u"Quantity"_qs), cell(*w, r, u"OrderBillNo"_qs), cell(*w, r, u"OrderItemNo"_qs));
    // Item numbers handed out while editing (the 20 empty lines) are not reused.
    EXPECT_EQ(lines, (QStringList {u"1:3x1 /"_qs, u"21:2x10 %1/1"_qs.arg(on), u"22:1x2 %1/2"_qs.arg(on)}));
    EXPECT_EQ(cell(*w, 2, u"Unit1"_qs), u"打"_qs);
    EXPECT_EQ(qobject_cast<QLineEdit *>(w->headControls.value(u"ExeManName"_qs))->text(), u"张三"_qs);
    EXPECT_EQ(w->MatrixMode(1), 3);
    w->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing) << qPrintable(texts().join(u'\n'));
    EXPECT_EQ(value(u"select sum(TakeQty)::numeric(9,0) from I_BOrderDetail where BillNo = $1"_qs, {on}), u"34"_qs);

    // "付款": not while editing, not when fully paid.
    sink.messages.clear();
    w->tbBB->click();
    c.exec(u"update I_Buy set TakeAmount = Amount"_qs);
    w->tbBB->click();
    w->action(CommonAction::acEdit)->trigger();
    w->payBill();
    EXPECT_EQ(texts(), (QStringList {msg::BillBuyFullyPaid, msg::BillBuyNotSavedNoPay}));
    w->action(CommonAction::acCancel)->trigger();

    // The return takes over what is left to return of the purchase; not while browsing.
    auto r = open(u"frmBReturn"_qs);
    sink.messages.clear();
    r->takeOverSource();
    EXPECT_EQ(texts(), QStringList {msg::BillNotEditingNoBuy});
    r->action(CommonAction::acNew)->trigger();
    r->document().head().set(u"SupplierId"_qs, qint64(1));
    onNextDialog<TfrmBuyList>([&](TfrmBuyList &d) {
        ASSERT_EQ(d.grdList->rows().rowCount(), 1);
        d.choose();
    });
    r->tbAA->click();
    EXPECT_EQ(cell(*r, 2, u"BuyBillNo"_qs), w->CurrentBillNo);
    EXPECT_EQ(cell(*r, 2, u"Quantity"_qs), u"2"_qs);
}

// "订货": the proposal of a store's stock, the typed quantities onto the order's lines (replacing a colour and
// size's), and the mark of a finished order.
TEST_F(BillWindows, OrderEntryAndTheFinishedMark)
{
    Bill stock = billHead(1, 1);
    stock.lines = {billLine(2, "5", "10", {{1, 1, "2"}, {2, 2, "3"}}), billLine(1, "4", "2")};
    ASSERT_TRUE(SaveBill(c, *findBillKind(u"Buy"_qs), stock, {u"系统管理员"_qs, false}).ok);

    auto w = open(u"frmBOrder"_qs);
    EXPECT_FALSE(w->tbBB->isVisibleTo(w.get()));
    w->action(CommonAction::acNew)->trigger();
    w->document().head().set(u"SupplierId"_qs, qint64(1));
    for (const char *typed : {"7", "6"}) {
        onNextDialog<TfrmBOrderInput>([&](TfrmBOrderInput &d) {
            d.query();
            EXPECT_EQ(texts(), QStringList {msg::OrderInputStore});
            sink.messages.clear();
            d.cmdStore->setCurrentIndex(d.cmdStore->findText(u"总仓"_qs));
            d.query();
            RowSet &rows = d.grdResult->rows();
            ASSERT_EQ(rows.rowCount(), 3);
            EXPECT_EQ(toDecimal(rows.value(2, u"BuyQty"_qs)), Decimal(3));
            rows.setValue(0, u"OrderQty"_qs, u"4"_qs);
            rows.setValue(1, u"OrderQty"_qs, QString::fromLatin1(typed));
            rows.setValue(2, u"OrderQty"_qs, u"4"_qs);
            d.addToOrder();
        });
        w->tbAA->click();
    }
    EXPECT_EQ(cell(*w, 0, u"GoodsId"_qs), u"1"_qs);
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"4"_qs);
    EXPECT_EQ(cell(*w, 1, u"GoodsId"_qs), u"2"_qs);
    EXPECT_EQ(cell(*w, 1, u"Quantity"_qs), u"10"_qs); // 6 replaced 7, and 4
    EXPECT_FALSE(w->imgIsFinish->isVisible());
    w->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing) << qPrintable(texts().join(u'\n'));
    EXPECT_FALSE(w->imgIsFinish->isVisible());
    c.exec(u"update I_BOrderDetail set TakeQty = Quantity"_qs);
    w->action(CommonAction::acEdit)->trigger();
    w->action(CommonAction::acSave)->trigger();
    EXPECT_TRUE(w->imgIsFinish->isVisible());
    w->action(CommonAction::acNew)->trigger();
    EXPECT_FALSE(w->imgIsFinish->isVisible());
}

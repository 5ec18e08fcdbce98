// The purchase windows offscreen on an account database, as the administrator: goods entered by code, chooser
// and bar code, the colour-size matrix with its ids and stock, second-unit lines, the save messages, moving
// between bills and printing with the generated standard template.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "datagrid.h"
#include "frmbill.h"
#include "frmbilllookups.h"
#include "frminputcs.h"
#include "frmselect.h"
#include "frmselectgoods.h"
#include "frmsettlebill.h"
#include "frmsourcelist.h"
#include "menutable.h"
#include "messages.h"
#include "nextdialog.h"
#include "questions.h"
#include "reporthost.h"
#include "spreadsheet.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tamsa;
using tamsa::test::onNextDialog;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

// Previews are captured, never shown.
class CapturedPrompts : public reports::ReportPrompts
{
public:
    // Appends each prepared report instead of showing it, so a test can read the pages that would
    // be previewed; the widget passed in is ignored.
    void preview(QWidget *, const reports::PreparedReport &report) override { reports << report; }
    // Reports are kept in the order preview was called; PrintsWithTheStandardTemplate expects
    // exactly one after a single print of an opened bill.
    QList<reports::PreparedReport> reports;
};

// Each test gets a fresh database built from accountTemplate(), an administrator session, the
// seeded masters plus colour and size groups, and a question answerer that records each question
// and replies with answerYes. Members are declared so that dir, db, c and session exist before ctx
// is initialised from them, and the destructor puts the program's previous answerer back.
class BillWindows : public testing::Test
{
protected:
    // ctx takes the connection and session, both members declared earlier, so they are already
    // constructed at this point.
    BillWindows()
        : ctx {db.connection(), session}
    {
        // Points TAMSA_CONNECTION_INI at a file inside the test's QTemporaryDir, which is removed
        // with the fixture.
        qputenv("TAMSA_CONNECTION_INI", dir.filePath(u"Connection.ini"_qs).toUtf8());
        // The operator name matches the maker passed to SaveBill in the tests and the name
        // expected after the made-by label on the printed page.
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        session.loginTime = QDateTime::currentDateTime();
        // Seeded before the script below, whose updates target goods 1, 2 and 4, which the seed
        // inserts.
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
        // Composes one bar code per goods, colour and size as goods bar code, then colour code,
        // then size code: goods 2 in colour 1 and size 2 gets 'TX' || '01' || '02', that is
        // TX0102. Colours added later by a test get none.
        c.exec(u"insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode) select g.GoodsId, x.ColorId, z.SizeId, "
               "g.BarCode || x.Code || z.Code from B_Goods g, B_Color x, B_Size z where g.GoodsId in (2, 4)"_qs);
        // The goods chooser the program uses.
        ctx.chooseGoods = [this](QWidget *owner, const QString &text, const QString &store, const auto &picked) {
            // Routes the program's goods chooser to ChooseGoods, so typed text that finds no goods
            // opens TfrmSelectGoods_New, which tests intercept with onNextDialog.
            ChooseGoods(ctx, owner, text, store, picked);
        };
        // Each question passed to the answerer is recorded, and the reply is read from answerYes
        // at the moment of asking, so a test sets answerYes just before the action that asks.
        previousAnswerer = setQuestionAnswerer([this](QWidget *, const QString &, const QString &text, int) {
            questions << text;
            return answerYes;
        });
    }
    // Restores the answerer installed before the fixture, so a later test does not reach this
    // destroyed fixture through the lambda's captured this.
    ~BillWindows() override { setQuestionAnswerer(previousAnswerer); }

    // The window is made by module name and cast with static_cast, so only modules that create a
    // TfrmBill may come here; charge and payment windows go through openSettle. Showing the window
    // makes visibility checks meaningful.
    std::unique_ptr<TfrmBill> open(const QString &module)
    {
        std::unique_ptr<TfrmBill> w(static_cast<TfrmBill *>(CreateBillWindow(ctx, module)));
        w->show();
        return w;
    }
    // Matches the field name without regard to case. It returns -1 when the grid has no such
    // column, which gives an invalid index and makes typeCell's setData assertion fail with the
    // field's name.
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
        // Goes through the grid's model with EditRole, the same path an operator's edit takes, so
        // the window's reactions to the edit run.
        const QModelIndex index = w.gdDetail->model()->index(row, columnOf(w.gdDetail, field));
        // A failing ASSERT inside this helper returns only from the helper; the calling test
        // continues with the failure recorded.
        ASSERT_TRUE(w.gdDetail->model()->setData(index, text, Qt::EditRole)) << qPrintable(field);
        // Lets queued work from the edit run, such as a chooser or a lookup, before the test
        // checks the line.
        QCoreApplication::processEvents();
    }
    static QString cell(TfrmBillBase &w, int row, const QString &field)
    {
        // Reads the document's line rather than the view, so columns the grid may not show, such
        // as GoodsId, can be checked too.
        return toDecimalText(w.document().lines().value(row, field));
    }
    static QString toDecimalText(const SqlValue &v)
    {
        // Decimals compare through their normalized text, such as "4" or "7.5"; ids, bill numbers
        // and names go through toText, and an empty cell gives an empty string, as the chooser
        // test's fifth line shows.
        if (std::holds_alternative<Decimal>(v))
            return std::get<Decimal>(v).normalized().toString();
        return toText(v);
    }
    // A new purchase with supplier 1 and store 1.
    static void newPurchase(TfrmBill &w)
    {
        // acNew first puts the window into editing with a fresh document. The head ids are then
        // set directly, bypassing the code lookups that HeadLookupRedAndDelete exercises.
        w.action(CommonAction::acNew)->trigger();
        w.document().head().set(u"SupplierId"_qs, qint64(1));
        w.document().head().set(u"StoreId"_qs, qint64(1));
    }
    // Returns the query's scalar result as text; tests cast numerics with ::numeric(9,0) so the
    // text is a whole number such as "10".
    QString value(const QString &sql, const Params &params = {}) { return scalar(c, sql, params); }
    QString barCode(qint64 goods, qint64 color, qint64 size)
    {
        // With the constructor's composition, barCode(2, 2, 1) is TX0201 and barCode(4, 2, 1) is
        // JK0201, unless a test rewrites the table first.
        return value(u"select BarCode from B_CSBarCode where GoodsId = $1 and ColorId = $2 and SizeId = $3"_qs,
            {goods, color, size});
    }

    // Declared first, so the temporary directory exists before the constructor body points the
    // connection file at it.
    QTemporaryDir dir;
    // A new database per test, created from the account template, so bill numbers, balances and
    // stock start from the seed alone.
    TestDatabase db {accountTemplate()};
    // A reference into db, used by the helpers and tests for direct SQL.
    Connection &c = db.connection();
    Session session;
    // Holds the connection and session and, after the constructor, the goods chooser; windows are
    // created from it.
    AppContext ctx;
    // Messages the program shows collect here; tests clear messages before the step they check and
    // compare texts() with the expected list.
    RecordingSink sink;
    // Question texts in the order asked; tests clear this list before the action whose questions
    // they check.
    QStringList questions;
    // The reply each question gets; SaveMessages and HeadLookupRedAndDelete set it to false to
    // decline and set it back afterwards.
    bool answerYes = true;
    QuestionAnswerer previousAnswerer;
};

} // namespace

// The administrator sees each purchase document's menu item enabled, and its factory builds a
// TfrmBill.
TEST_F(BillWindows, EveryPurchaseDocumentOpensFromItsMenuItem)
{
    for (const char *module : {"frmBOrder", "frmBuy", "frmBReturn"}) {
        const MenuItem *item = findMenuItem(QString::fromLatin1(module));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->enabled()) << module;
        // Created without a parent, so the unique_ptr owns the window and deletes it before the
        // next module.
        std::unique_ptr<QDialog> w(item->factory(ctx, nullptr));
        ASSERT_NE(qobject_cast<TfrmBill *>(w.get()), nullptr) << module;
    }
}

// A typed text is a code, then a bar code, then a name; anything else opens the chooser filtered by it.
TEST_F(BillWindows, GoodsAreEnteredByCodeBarCodeNameOrChooser)
{
    // typed is entered into the Code column of the next line, goods is the GoodsId that line must
    // end with, and chooser says whether the goods chooser has to open.
    struct Case
    {
        QString typed;
        qint64 goods;
        bool chooser;
    };
    // Tried in order: a goods code, goods 1's bar code 690001, a full goods name, and a fragment
    // of goods 2's name that matches no code, bar code or whole name, so it opens the chooser
    // filtered by it.
    const Case cases[] = {
        {u"00001"_qs, 1, false},
        {u"690001"_qs, 1, false},
        {u"夹克"_qs, 4, false},
        {u"恤"_qs, 2, true},
    };
    // One window serves all cases; each case fills its own line, so row follows the case index.
    auto w = open(u"frmBuy"_qs);
    newPurchase(*w);
    int row = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        bool chosen = false;
        // Registered before typing, because the chooser opens while typeCell's edit is handled.
        if (k.chooser)
            onNextDialog<TfrmSelectGoods_New>([&](TfrmSelectGoods_New &d) {
                chosen = true;
                // The list is filtered by the fragment and holds only goods 2, so its first row is
                // taken.
                d.grdSelect->view()->setCurrentIndex(d.grdSelect->model()->index(0, 0));
                d.btnOKClick();
            });
        typeCell(*w, row, u"Code"_qs, k.typed);
        // qWaitFor returns at once when no chooser is expected; otherwise it waits until the
        // dialog handler has run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !k.chooser || chosen; }));
        EXPECT_EQ(chosen, k.chooser);
        EXPECT_EQ(cell(*w, row, u"GoodsId"_qs), QString::number(k.goods));
        ++row;
    }
    // The code lookup fills the rest of the line from goods 1: its name and the Unit1 set by the
    // fixture.
    EXPECT_EQ(cell(*w, 0, u"Name"_qs), u"袜子"_qs);
    EXPECT_EQ(cell(*w, 0, u"Unit1"_qs), u"双"_qs);
}

// The chooser opens filtered by the text and shows the bill's store. "添加(&A)" fills a line for each selected
// goods, in the order selected, and stays open; "选中(&O)" then fills the line at hand and closes.
TEST_F(BillWindows, TheGoodsChooserFillsALineForEachGoodsPicked)
{
    auto w = open(u"frmBuy"_qs);
    newPurchase(*w);
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    QString filter, store;
    int listed = -1;
    bool stayedOpen = false;
    onNextDialog<TfrmSelectGoods_New>([&](TfrmSelectGoods_New &d) {
        filter = d.InitialFilter;
        store = d.StoreIdText;
        // Counted before the search below changes the filter; only goods 2 matches the fragment,
        // so this is 1.
        listed = d.grdSelect->rows().rowCount();
        d.cmbFilterField->setCurrentIndex(0); // by code: a prefix
        // The code prefix "0000" lists goods 1 to 4 in code order: row 1 is 00002, row 2 is 00003
        // and row 3 is 00004.
        d.edtFilter->setText(u"0000"_qs);
        d.btnSearchClick();
        QItemSelectionModel *selection = d.grdSelect->view()->selectionModel();
        selection->clearSelection();
        // Rows are selected 3 then 1, and the lines are filled in that selection order, goods 4
        // before goods 2.
        for (const int row : {3, 1}) // 00004, then 00002
            selection->select(
                d.grdSelect->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        d.btnAddClick();
        stayedOpen = d.isVisible();
        d.grdSelect->view()->setCurrentIndex(d.grdSelect->model()->index(2, 0)); // 00003
        d.btnOKClick();
    });
    // The fragment typed here becomes the chooser's initial filter, and the store passed is the
    // head's store 1.
    typeCell(*w, 1, u"Code"_qs, u"恤"_qs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed >= 0; }));
    EXPECT_EQ(filter, u"恤"_qs);
    EXPECT_EQ(store, u"1"_qs);
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(stayedOpen);
    QStringList goods;
    for (int row = 0; row < 5; ++row)
        goods << cell(*w, row, u"GoodsId"_qs);
    EXPECT_EQ(goods, (QStringList {u"1"_qs, u"4"_qs, u"2"_qs, u"3"_qs, QString()}));
    // The grid's current line is the one OK filled last.
    EXPECT_EQ(w->gdDetail->view()->currentIndex().row(), 3);
}

// Composed colour-size bar codes add to their goods' line and colour-size row; unknown ones are refused.
TEST_F(BillWindows, BarCodesAddToTheirColourAndSize)
{
    auto w = open(u"frmBuy"_qs);
    newPurchase(*w);
    // Bar code input mode is on and no quantity is asked per scan, so each scan of a code adds
    // one, as the three TX0201 scans below show.
    w->mnuBarCodeInput->setChecked(true);
    w->chkNoInputQty->setChecked(true);
    // A scanner sending lower case finds a code stored in upper case.
    c.exec(u"update B_CSBarCode set BarCode = BarCode || 'XL' where GoodsId = 2 and ColorId = 1 and SizeId = 2"_qs);
    struct Scan
    {
        QString code;
        QString message; // empty: taken
    };
    // Three scans of goods 2 in colour 2 and size 1, not all consecutive; one lower-case scan of
    // colour 1 and size 2; goods 1's plain bar code; and a code that matches nothing.
    const Scan scans[] = {
        {barCode(2, 2, 1), {}},
        {barCode(2, 2, 1), {}},
        {barCode(2, 1, 2).toLower(), {}},
        {barCode(2, 2, 1), {}},
        {u"690001"_qs, {}},
        {u"NOSUCH"_qs, msg::BillBarCodeNotFound},
    };
    for (const Scan &s : scans) {
        // Cleared per scan, so each scan's own message, or its silence, is checked.
        sink.messages.clear();
        w->edtBarCode->setText(s.code);
        // Enter in the bar code edit submits the scan.
        QTest::keyClick(w->edtBarCode, Qt::Key_Return);
        EXPECT_EQ(sink.texts(), s.message.isEmpty() ? QStringList() : QStringList {s.message}) << qPrintable(s.code);
    }
    BillDocument &doc = w->document();
    EXPECT_EQ(cell(*w, 0, u"GoodsId"_qs), u"2"_qs);
    // All goods 2 scans go to one line: three of colour 2 and size 1 plus one of colour 1 and size
    // 2 make 4.
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"4"_qs);
    EXPECT_EQ(cell(*w, 1, u"GoodsId"_qs), u"1"_qs);
    QStringList rows;
    for (int r = 0; r < doc.cs().rowCount(); ++r)
        rows << u"%1 %2/%3=%4"_qs.arg(doc.cs().text(r, u"ItemNo"_qs), doc.cs().text(r, u"ColorId"_qs),
            doc.cs().text(r, u"SizeId"_qs), toDecimalText(doc.cs().value(r, u"Quantity"_qs)));
    // Rows read "item colour/size=quantity". Goods 2 has one row per colour and size scanned, and
    // goods 1, which has no colours or sizes, still gets one row on item 2 with colour and size
    // -1.
    EXPECT_EQ(rows, (QStringList {u"1 2/1=3"_qs, u"1 1/2=1"_qs, u"2 -1/-1=1"_qs}));

    // Not while browsing.
    w->action(CommonAction::acCancel)->trigger();
    sink.messages.clear();
    w->edtBarCode->setText(barCode(2, 1, 1));
    // After cancelling, a scan of a known code gives the not-editing message and adds nothing.
    QTest::keyClick(w->edtBarCode, Qt::Key_Return);
    EXPECT_EQ(sink.texts(), QStringList {msg::BillNotEditingGoods});
}

// The matrix writes by each heading's id in either orientation, and shows the stock of each cell beside it.
TEST_F(BillWindows, MatrixWritesByIdsAndShowsStock)
{
    // A third colour in goods 2's colour group gives the matrix three colours against two sizes.
    c.execScript(u"insert into B_Color (ColorId, Code, Name) values (3, '03', '红色');"
                 "insert into B_CGroupDetail values (1, 3);"_qs);
    Bill stock = billHead(1, 1);
    // Stock for the matrix to show: once saved, goods 2 holds 7 in colour 3 and size 2 and 4 in
    // colour 1 and size 1 in store 1.
    stock.lines.push_back(billLine(2, "0", "10", {{3, 2, "7"}, {1, 1, "4"}}));
    // Posted through SaveBill directly, not through a window.
    ASSERT_TRUE(SaveBill(c, *findBillKind(u"Buy"_qs), stock, {u"系统管理员"_qs, false}).ok);

    struct Case
    {
        bool sizeHor;
        qint64 color, size;
        const char *quantity;
    };
    // The orientation alternates, and cellOf finds the cell by colour and size ids in either one,
    // so writes land on the right pair whichever way the headings run.
    const Case cases[] = {{true, 3, 2, "5"}, {false, 3, 1, "2"}, {true, 1, 2, "1"}};
    auto w = open(u"frmBuy"_qs);
    newPurchase(*w);
    typeCell(*w, 0, u"Code"_qs, u"00002"_qs);
    for (const Case &k : cases) {
        // Registered per case, because each OpenMatrix call opens a new dialog.
        onNextDialog<TfrmInputCS>([&](TfrmInputCS &d) {
            d.chkSizeHor->setChecked(k.sizeHor);
            const QPoint at = d.cellOf(k.color, k.size);
            // cellOf has to find the pair at a data column before the cell is written.
            ASSERT_GE(at.x(), 1);
            d.grdEditQty->item(at.y(), at.x())->setText(QString::fromLatin1(k.quantity));
            // Colour 3 and size 2 is checked in every case and orientation: its stock of 7 is both
            // the edit cell's UserRole + 1 data and the text of the stock grid's cell at the same
            // position.
            const QPoint stocked = d.cellOf(3, 2);
            EXPECT_EQ(d.grdEditQty->item(stocked.y(), stocked.x())->data(Qt::UserRole + 1).toString(), u"7"_qs);
            EXPECT_EQ(d.grdStock->item(stocked.y(), stocked.x())->text(), u"7"_qs);
            // confirm writes the matrix back to the line, and a later opening shows what earlier
            // ones wrote, so the three cases add up.
            d.confirm();
        });
        w->OpenMatrix(0);
    }
    BillDocument &doc = w->document();
    QStringList rows;
    for (int r = 0; r < doc.cs().rowCount(); ++r)
        rows << u"%1/%2=%3"_qs.arg(doc.cs().text(r, u"ColorId"_qs), doc.cs().text(r, u"SizeId"_qs),
            toDecimalText(doc.cs().value(r, u"Quantity"_qs)));
    // Sorted, because the order of the colour-size rows is not what is checked.
    rows.sort();
    EXPECT_EQ(rows, (QStringList {u"1/2=1"_qs, u"3/1=2"_qs, u"3/2=5"_qs}));
    // The line quantity is the sum of its rows: 1 + 2 + 5 = 8.
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"8"_qs);

    // Clearing a cell removes its row; the line is the sum of the rest.
    onNextDialog<TfrmInputCS>([&](TfrmInputCS &d) {
        const QPoint at = d.cellOf(3, 2);
        // An empty text clears colour 3 and size 2.
        d.grdEditQty->item(at.y(), at.x())->setText(QString());
        d.confirm();
    });
    w->OpenMatrix(0);
    // Two rows are left for the line's item, and the line is 1 + 2 = 3.
    EXPECT_EQ(doc.csRowCount(toInt(doc.lines().value(0, u"ItemNo"_qs))), 2);
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"3"_qs);
    w->action(CommonAction::acSave)->trigger();
    // The saved rows are read back in colour and size order and cast to whole numbers, so only the
    // two remaining rows are stored.
    EXPECT_EQ(value(u"select string_agg(ColorId || '/' || SizeId || '=' || Quantity::numeric(9,0), ' ' order by "
                    "ColorId, SizeId) from I_BuyDetailCS where BillNo = $1"_qs,
                  {w->CurrentBillNo}),
        u"1/2=1 3/1=2"_qs);
}

// A second-unit line is stored in the first unit and shown again as entered; one wrong rate refuses the whole
// save and leaves every line on screen as it was.
TEST_F(BillWindows, SecondUnitLinesConvertAllOrNothing)
{
    // Goods 3 gets a second unit worth 6 of its first unit; goods 1 has a rate of 12 from the
    // fixture.
    c.exec(u"update B_Goods set Unit1 = '件', Unit2 = '箱', UnitRate = 6 where GoodsId = 3"_qs);
    struct Case
    {
        bool spoilRate;
        QString message;
    };
    // In the first case goods 3's rate is spoilt to 0 after entry and the message names goods 3;
    // in the second case the save goes through.
    const Case cases[] = {{true, msg::BillUnitRateWrong.arg(u"运费"_qs)}, {false, QString()}};
    for (const Case &k : cases) {
        // A fresh window per case, so the first case's refused bill does not carry over.
        auto w = open(u"frmBuy"_qs);
        newPurchase(*w);
        typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
        typeCell(*w, 1, u"Code"_qs, u"00003"_qs);
        for (int row : {0, 1}) {
            // The line is switched to the second unit before quantity and price are typed, so 2
            // and 240 are in the second unit.
            ASSERT_TRUE(w->document().setLineUnit(row, 2));
            typeCell(*w, row, u"Quantity"_qs, u"2"_qs);
            typeCell(*w, row, u"Price"_qs, u"240"_qs);
        }
        // Spoilt in the database after entry, so the refusal comes at save time.
        if (k.spoilRate)
            c.exec(u"update B_Goods set UnitRate = 0 where GoodsId = 3"_qs);
        sink.messages.clear();
        w->action(CommonAction::acSave)->trigger();
        EXPECT_EQ(sink.texts(), k.message.isEmpty() ? QStringList() : QStringList {k.message});
        EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"2"_qs);
        EXPECT_EQ(cell(*w, 0, u"Price"_qs), u"240"_qs);
        EXPECT_EQ(cell(*w, 0, u"Unit1"_qs), u"打"_qs);
        if (k.spoilRate) {
            EXPECT_EQ(value(u"select count(*) from I_Buy"_qs), u"0"_qs);
            c.exec(u"update B_Goods set UnitRate = 6 where GoodsId = 3"_qs);
            continue;
        }
        // Stored in the first unit: goods 1 at rate 12 gives 2 × 12 = 24 at 240 / 12 = 20, and
        // goods 3 at rate 6 gives 12 at 40.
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
    // module is the window opened, and prepare changes the bill after a normal line is entered.
    // messages and questions are the exact lists expected at save, answer is the reply to any
    // question, and saved says whether a purchase was stored and the window went to browsing.
    struct Case
    {
        QString module;
        std::function<void(TfrmBill &)> prepare;
        QStringList messages;
        QStringList questions;
        bool answer = true;
        bool saved = false;
    };
    // Goods 1, three at five, typed as an operator would.
    const auto line = [](TfrmBill &w) {
        typeCell(w, 0, u"Code"_qs, u"00001"_qs);
        typeCell(w, 0, u"Quantity"_qs, u"3"_qs);
        typeCell(w, 0, u"Price"_qs, u"5"_qs);
    };
    // A preparation that moves the bill date n days past today through the date edit.
    const auto days
        = [](int n) { return [n](TfrmBill &w) { w.dbeBillDate->setDate(QDate::currentDate().addDays(n)); }; };
    // The cases are: missing supplier, missing store, no lines, an order without a supplier, a
    // return of goods 1 while nothing is in stock, a date eight days ahead that is declined, seven
    // days ahead saved without a question, and a cash return without a bank.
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
        // IsRCash is cleared on every bill, so only the last case, which sets it, needs a bank.
        w->document().head().set(u"IsRCash"_qs, qint64(0));
        // The no-lines case leaves the lines empty; every other case gets goods 1 first.
        if (k.messages.value(0) != msg::BillDetailEmpty)
            line(*w);
        k.prepare(*w);
        sink.messages.clear();
        questions.clear();
        answerYes = k.answer;
        // Counted before saving; only purchase cases save here, so the count rises by one exactly
        // when saved is true.
        const int before = value(u"select count(*) from I_Buy"_qs).toInt();
        w->action(CommonAction::acSave)->trigger();
        EXPECT_EQ(sink.texts(), k.messages);
        EXPECT_EQ(questions, k.questions);
        // A refused or declined save leaves the window editing; a saved one goes to browsing.
        EXPECT_EQ(w->state(), k.saved ? TfrmBillBase::Browsing : TfrmBillBase::Editing);
        if (k.saved) {
            EXPECT_EQ(value(u"select count(*) from I_Buy"_qs).toInt(), before + 1);
            // The number shown in the head is the one just stored, and one system log entry for it
            // uses the new-bill text with the window's caption.
            EXPECT_EQ(w->dbeBillNo->text(), w->CurrentBillNo);
            EXPECT_EQ(value(u"select count(*) from M_SystemLog where ExPlain = $1"_qs,
                          {msg::BillLogNew.arg(u"进货开单"_qs, w->CurrentBillNo)}),
                u"1"_qs);
        }
        answerYes = true;
        // Back to browsing before the window is destroyed at the end of the iteration.
        w->action(CommonAction::acCancel)->trigger();
    }
}

// Bills in number order; with none on show both go to the highest; at either end the action switches off and
// the same bill stays.
TEST_F(BillWindows, PreviousAndNext)
{
    QStringList numbers;
    // Three purchases saved one after another; numbers holds their bill numbers in save order, and
    // the steps refer to them by index.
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
    // The window opens with no bill shown, and the first Next shows the highest number. A second
    // Next stays there and switches Next off. Previous walks down to the lowest and, tried once
    // more, stays there and switches Previous off; Next then moves up again.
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
        // Each bill shown is padded to 20 lines, whatever it holds.
        EXPECT_EQ(w->document().lines().rowCount(), 20); // one line and 19 empty ones
    }
}

// A fresh account set prints a bill with the generated standard template, without the empty rows.
TEST_F(BillWindows, PrintsWithTheStandardTemplate)
{
    Bill b = billHead(1, 1);
    // The amount is 3 × 2 = 6, which is printed below in capitals.
    b.lines.push_back(billLine(1, "3", "2"));
    const BillOutcome o = SaveBill(c, *findBillKind(u"Buy"_qs), b, {u"系统管理员"_qs, false});
    ASSERT_TRUE(o.ok);
    auto w = open(u"frmBuy"_qs);
    CapturedPrompts prompts;
    // Previews go to the captured list instead of a window.
    w->printPrompts = &prompts;
    QAction *standard = nullptr;
    // The standard template is found among the print menu's actions by its text; the last action
    // with that text is taken.
    for (QAction *a : w->ppmPrint->actions())
        if (a->text() == msg::RptStandardName)
            standard = a;
    ASSERT_NE(standard, nullptr);
    // With no bill shown, printing gives the nothing-to-print message and no report.
    w->printBill(standard);
    EXPECT_EQ(sink.texts(), QStringList {msg::BillNothingToPrint});
    w->openBill(o.billNo);
    w->printBill(standard);
    ASSERT_EQ(prompts.reports.size(), 1);
    // The texts of the first page, joined so each expected piece can be searched for.
    const QString page = prompts.reports[0].pageTexts(0).join(u' ');
    // Goods, supplier and store names, the bill number and maker after their labels, and the
    // amount in capitals.
    for (const QString &printed : {u"袜子"_qs, u"甲供应商"_qs, u"总仓"_qs, msg::BillNoLabel + o.billNo,
             msg::RptMadeByLabel + u"系统管理员"_qs, msg::RptCapitalsLabel + u"陆元整"_qs})
        EXPECT_TRUE(page.contains(printed)) << qPrintable(printed) << ' ' << qPrintable(page);
    // Printing leaves the document's 20 padded lines untouched; the empty ones are only left out
    // of the print.
    EXPECT_EQ(w->document().lines().rowCount(), 20);
}

// The head's partners are found by code (else the chooser); a red reversal negates the lines and saves under a new
// number; deleting asks first and then shows the next bill.
TEST_F(BillWindows, HeadLookupRedAndDelete)
{
    auto w = open(u"frmBuy"_qs);
    w->action(CommonAction::acNew)->trigger();
    // A code typed into a partner's name edit and finished resolves to that partner: supplier code
    // 02 gives id 2 and store code 01 gives id 1, the id being the code's last digit here.
    for (const auto &[field, code, id] : {std::tuple {u"SupplierName"_qs, u"02"_qs, u"SupplierId"_qs},
             std::tuple {u"StoreName"_qs, u"01"_qs, u"StoreId"_qs}}) {
        auto *edit = qobject_cast<QLineEdit *>(w->headControls.value(field));
        ASSERT_NE(edit, nullptr);
        edit->setText(code);
        emit edit->editingFinished();
        EXPECT_EQ(w->document().head().text(id), code.right(1));
    }
    // After resolution the edit shows the partner's name instead of the code.
    EXPECT_EQ(qobject_cast<QLineEdit *>(w->headControls.value(u"SupplierName"_qs))->text(), u"乙供应商"_qs);
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*w, 0, u"Quantity"_qs, u"5"_qs);
    typeCell(*w, 0, u"Price"_qs, u"2"_qs);
    // Amount is quantity times price: 5 × 2 = 10.
    EXPECT_EQ(cell(*w, 0, u"Amount"_qs), u"10"_qs);
    w->action(CommonAction::acSave)->trigger();
    const QString original = w->CurrentBillNo;
    ASSERT_FALSE(original.isEmpty());
    // Saving on account raises supplier 2's Payable by 10.
    EXPECT_EQ(value(u"select Payable::numeric(9,0) from B_Supplier where SupplierId = 2"_qs), u"10"_qs);

    // Making red puts the window in reversing state with the lines negated, and line deletion is
    // off.
    w->action(CommonAction::acMakeRed)->trigger();
    EXPECT_EQ(w->state(), TfrmBillBase::Reversing);
    EXPECT_FALSE(w->action(CommonAction::acDelLine)->isEnabled());
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"-5"_qs);
    w->action(CommonAction::acSave)->trigger();
    // The red bill is saved under its own number and points back to the original through
    // RedBillNo.
    EXPECT_NE(w->CurrentBillNo, original);
    EXPECT_EQ(value(u"select RedBillNo from I_Buy where BillNo = $1"_qs, {w->CurrentBillNo}), original);
    // The reversal takes the 10 back off, so Payable is 0.
    EXPECT_EQ(value(u"select Payable::numeric(9,0) from B_Supplier where SupplierId = 2"_qs), u"0"_qs);

    // Declined, nothing happens; accepted, the red bill goes (and with it its reversal) and the next one shows.
    const QString red = w->CurrentBillNo;
    // Declined: exactly one question is asked and both bills remain.
    answerYes = false;
    w->action(CommonAction::acDel)->trigger();
    EXPECT_EQ(questions, QStringList {msg::BillAskDelete});
    EXPECT_EQ(value(u"select count(*) from I_Buy"_qs), u"2"_qs);
    answerYes = true;
    // Accepted: the red bill is deleted, Payable returns to 10 as the reversal is undone, and no
    // message is shown.
    w->action(CommonAction::acDel)->trigger();
    EXPECT_EQ(value(u"select count(*) from I_Buy where BillNo = $1"_qs, {red}), u"0"_qs);
    EXPECT_EQ(value(u"select Payable::numeric(9,0) from B_Supplier where SupplierId = 2"_qs), u"10"_qs);
    EXPECT_EQ(sink.texts(), QStringList());
}

// A purchase line's price: nothing unless the account shows cost prices; then the last purchase from the
// supplier (with its discount), else the cost price to two decimals.
TEST_F(BillWindows, DefaultPurchasePrices)
{
    // A cost price with three decimals, to show rounding to two.
    c.exec(u"update B_Goods set CPrice = 3.456 where GoodsId in (1, 3)"_qs);
    Bill earlier = billHead(1, 1);
    earlier.lines.push_back(billLine(3, "1", "5"));
    // The earlier purchase of goods 3 from supplier 1 has price 5 and discount 80.
    earlier.lines[0].row.set(u"Discount"_qs, qint64(80));
    ASSERT_TRUE(SaveBill(c, *findBillKind(u"Buy"_qs), earlier, {u"系统管理员"_qs, false}).ok);
    struct Case
    {
        int shown;
        const char *code, *price, *discount;
    };
    // With BuyDispCPrice 0 the price is 0 at discount 100. With 1, goods 1, never bought from
    // supplier 1 here, gets 3.456 rounded to 3.46, and goods 3 gets the earlier price 5 with its
    // discount of 80.
    const Case cases[] = {{0, "00001", "0", "100"}, {1, "00001", "3.46", "100"}, {1, "00003", "5", "80"}};
    for (const Case &k : cases) {
        // One account setting per case, read by a window opened after it is set.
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
    // Employee 7 is the order's salesman, expected later in the purchase head.
    c.exec(u"insert into B_Employ (EmployId, Code, Name) values (7, '07', '张三')"_qs);
    // Store 0, so the order carries no store.
    Bill order = billHead(1, 0);
    order.head.set(u"ExeManId"_qs, qint64(7));
    // Goods 2 for 10 with two colour-size rows of 5, and goods 1 for 24 entered in the second
    // unit, which the purchase later shows as 24 / 12 = 2.
    order.lines = {billLine(2, "10", "10", {{1, 1, "5"}, {2, 2, "5"}}), billLine(1, "24", "2")};
    order.lines[1].row.set(u"Unit"_qs, qint64(2));
    const QString on = SaveBill(c, *findBillKind(u"BOrder"_qs), order, {u"系统管理员"_qs, false}).billNo;
    ASSERT_FALSE(on.isEmpty());

    auto w = open(u"frmBuy"_qs);
    // While browsing, taking over an order is off and tbBB is on; editing reverses both.
    EXPECT_FALSE(w->tbAA->isEnabled());
    EXPECT_TRUE(w->tbBB->isEnabled());
    w->action(CommonAction::acNew)->trigger();
    EXPECT_TRUE(w->tbAA->isEnabled());
    EXPECT_FALSE(w->tbBB->isEnabled());
    // Tried before the supplier is set, so it only yields the supplier-first message checked
    // below.
    w->takeOverSource();
    w->document().head().set(u"SupplierId"_qs, qint64(1));
    w->document().head().set(u"StoreId"_qs, qint64(1));
    // Goods 3 is typed first, so it holds item 1 and the taken lines come after it.
    typeCell(*w, 0, u"Code"_qs, u"00003"_qs);
    typeCell(*w, 0, u"Quantity"_qs, u"1"_qs);
    // The order is chosen twice, but its lines appear once, so the second choice adds nothing.
    for (int pass = 0; pass < 2; ++pass) {
        onNextDialog<TfrmOrderList>([&](TfrmOrderList &d) {
            EXPECT_EQ(d.windowTitle(), msg::OrderListPurchaseCaption);
            ASSERT_EQ(d.grdList->rows().rowCount(), 1);
            d.choose();
        });
        w->tbAA->click();
        QCoreApplication::processEvents();
    }
    // The only message is the supplier-first one from the early attempt.
    EXPECT_EQ(sink.texts(), QStringList {msg::BillSupplierFirst});
    QStringList lines;
    // Lines read item:goodsxquantity followed by order/item; the typed goods 3 has no order link.
    for (int r = 0; r < w->document().lines().rowCount() && w->document().lineHasGoods(r); ++r)
        lines << u"%1:%2x%3 %4/%5"_qs.arg(cell(*w, r, u"ItemNo"_qs), cell(*w, r, u"GoodsId"_qs),
            cell(*w, r, u"Quantity"_qs), cell(*w, r, u"OrderBillNo"_qs), cell(*w, r, u"OrderItemNo"_qs));
    // Item numbers handed out while editing (the 20 empty lines) are not reused.
    EXPECT_EQ(lines, (QStringList {u"1:3x1 /"_qs, u"21:2x10 %1/1"_qs.arg(on), u"22:1x2 %1/2"_qs.arg(on)}));
    // Goods 1's taken line comes back in its second unit.
    EXPECT_EQ(cell(*w, 2, u"Unit1"_qs), u"打"_qs);
    // The order's salesman is copied into the head.
    EXPECT_EQ(qobject_cast<QLineEdit *>(w->headControls.value(u"ExeManName"_qs))->text(), u"张三"_qs);
    EXPECT_EQ(w->MatrixMode(1), 3);
    w->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing) << qPrintable(sink.texts().join(u'\n'));
    // Saving posts the taken quantities onto the order: 10 + 24 = 34.
    EXPECT_EQ(value(u"select sum(TakeQty)::numeric(9,0) from I_BOrderDetail where BillNo = $1"_qs, {on}), u"34"_qs);

    // The return takes over what is left to return of the purchase; not while browsing.
    auto r = open(u"frmBReturn"_qs);
    sink.messages.clear();
    // A return window that is browsing refuses to take over a purchase.
    r->takeOverSource();
    EXPECT_EQ(sink.texts(), QStringList {msg::BillNotEditingNoBuy});
    r->action(CommonAction::acNew)->trigger();
    r->document().head().set(u"SupplierId"_qs, qint64(1));
    // The saved purchase is the supplier's only one with lines left to return.
    onNextDialog<TfrmBuyList>([&](TfrmBuyList &d) {
        ASSERT_EQ(d.grdList->rows().rowCount(), 1);
        d.choose();
    });
    r->tbAA->click();
    // Row 2 is goods 1, after goods 3 and goods 2; it is linked to the purchase and shown as 2 in
    // its second unit.
    EXPECT_EQ(cell(*r, 2, u"BuyBillNo"_qs), w->CurrentBillNo);
    EXPECT_EQ(cell(*r, 2, u"Quantity"_qs), u"2"_qs);
}

// "订货": the proposal of a store's stock, the typed quantities onto the order's lines (replacing a colour and
// size's), and the mark of a finished order.
TEST_F(BillWindows, OrderEntryAndTheFinishedMark)
{
    Bill stock = billHead(1, 1);
    // Stock in store 1: goods 2 with 2 in colour 1 and size 1 and 3 in colour 2 and size 2, and
    // goods 1 with 4.
    stock.lines = {billLine(2, "5", "10", {{1, 1, "2"}, {2, 2, "3"}}), billLine(1, "4", "2")};
    ASSERT_TRUE(SaveBill(c, *findBillKind(u"Buy"_qs), stock, {u"系统管理员"_qs, false}).ok);

    auto w = open(u"frmBOrder"_qs);
    // An order window hides tbBB.
    EXPECT_FALSE(w->tbBB->isVisibleTo(w.get()));
    w->action(CommonAction::acNew)->trigger();
    w->document().head().set(u"SupplierId"_qs, qint64(1));
    // The order entry runs twice, typing 7 and then 6 into its second row.
    for (const char *typed : {"7", "6"}) {
        onNextDialog<TfrmBOrderInput>([&](TfrmBOrderInput &d) {
            // A query before a store is chosen only gives the store message.
            d.query();
            EXPECT_EQ(sink.texts(), QStringList {msg::OrderInputStore});
            sink.messages.clear();
            d.cmdStore->setCurrentIndex(d.cmdStore->findText(u"总仓"_qs));
            d.query();
            RowSet &rows = d.grdResult->rows();
            // Store 1 proposes three rows, and the third shows a bought quantity of 3.
            ASSERT_EQ(rows.rowCount(), 3);
            EXPECT_EQ(toDecimal(rows.value(2, u"BuyQty"_qs)), Decimal(3));
            rows.setValue(0, u"OrderQty"_qs, u"4"_qs);
            rows.setValue(1, u"OrderQty"_qs, QString::fromLatin1(typed));
            rows.setValue(2, u"OrderQty"_qs, u"4"_qs);
            // addToOrder writes the typed quantities onto the order's lines; on the second pass a
            // colour and size already on the order is replaced, not added to.
            d.addToOrder();
        });
        w->tbAA->click();
    }
    // Goods 1 stays at 4 after both passes, because the second pass's 4 replaced the first's.
    EXPECT_EQ(cell(*w, 0, u"GoodsId"_qs), u"1"_qs);
    EXPECT_EQ(cell(*w, 0, u"Quantity"_qs), u"4"_qs);
    EXPECT_EQ(cell(*w, 1, u"GoodsId"_qs), u"2"_qs);
    EXPECT_EQ(cell(*w, 1, u"Quantity"_qs), u"10"_qs); // 6 replaced 7, and 4
    // An unfinished order shows no finished mark, before or after saving.
    EXPECT_FALSE(w->imgIsFinish->isVisible());
    w->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing) << qPrintable(sink.texts().join(u'\n'));
    EXPECT_FALSE(w->imgIsFinish->isVisible());
    // Every order line is marked as fully taken, directly in the database.
    c.exec(u"update I_BOrderDetail set TakeQty = Quantity"_qs);
    w->action(CommonAction::acEdit)->trigger();
    // After an edit and a save the mark shows, and a new bill hides it again.
    w->action(CommonAction::acSave)->trigger();
    EXPECT_TRUE(w->imgIsFinish->isVisible());
    w->action(CommonAction::acNew)->trigger();
    EXPECT_FALSE(w->imgIsFinish->isVisible());
}

// ---- Sales, payments and receipts, sale price adjustments ----------------------------------------------------

namespace {

// Extends BillWindows with a stored purchase of 10 of goods 1 at 4 into store 1 and the sale
// prices 9, 8, 7 and 6 for goods 1, so sales have stock and a cost price of 4.
class SalesWindows : public BillWindows
{
protected:
    SalesWindows()
    {
        // Ten of goods 1 in store 1, bought at 4 a piece.
        c.exec(u"update B_Goods set CPrice = 4, SPrice1 = 9, SPrice2 = 8, SPrice3 = 7, SPrice4 = 6 "
               "where GoodsId = 1"_qs);
        Bill b = billHead(1, 1);
        b.lines.push_back(billLine(1, "10", "4"));
        // Failure is reported without stopping construction.
        EXPECT_TRUE(SaveBill(c, *findBillKind(u"Buy"_qs), b, {u"系统管理员"_qs, false}).ok);
        // CPrice is set back to 4 after posting the purchase, so the cost price every sale line
        // expects is 4, whatever the posting wrote to it.
        c.exec(u"update B_Goods set CPrice = 4 where GoodsId = 1"_qs);
    }
    // A new bill of `module` for client 1 at store 1 and bank 1, refunding in cash.
    static void newSale(TfrmBillBase &w)
    {
        // The same three head ids go on every kind, so one helper serves orders, both sale kinds
        // and returns.
        w.action(CommonAction::acNew)->trigger();
        for (const auto &[column, value] : {std::pair {u"ClientId"_qs, 1}, {u"StoreId"_qs, 1}, {u"BankId"_qs, 1}})
            w.document().head().set(column, qint64(value));
    }
    // A stored sale on account to client `client` of `quantity` of goods 1 at `price`.
    QString storedSale(const char *quantity, const char *price, qint64 client = 1, const QString &kind = u"Sale1"_qs)
    {
        // The head is built by hand because billHead sets a supplier; the date is today, and store
        // and bank are 1.
        Bill b;
        b.head.set(u"BillDate"_qs, QDate::currentDate());
        b.head.set(u"ClientId"_qs, client);
        b.head.set(u"StoreId"_qs, qint64(1));
        b.head.set(u"BankId"_qs, qint64(1));
        b.lines.push_back(billLine(1, quantity, price));
        const BillOutcome o = SaveBill(c, *findBillKind(kind), b, {u"系统管理员"_qs, false});
        // On failure the outcome's message is printed with the failure, and the test goes on.
        EXPECT_TRUE(o.ok) << qPrintable(o.message);
        return o.billNo;
    }
    std::unique_ptr<TfrmSettleBill> openSettle(const QString &module)
    {
        // Charge and payment windows are TfrmSettleBill, not TfrmBill, hence their own opener.
        std::unique_ptr<TfrmSettleBill> w(static_cast<TfrmSettleBill *>(CreateBillWindow(ctx, module)));
        w->show();
        return w;
    }
    static QLineEdit *headEdit(TfrmBillBase &w, const QString &column)
    {
        // Null when the control for the column is missing or is not a QLineEdit.
        return qobject_cast<QLineEdit *>(w.headControls.value(column));
    }
};

} // namespace

TEST_F(SalesWindows, EverySalesDocumentOpensFromItsMenuItem)
{
    for (const char *module :
        {"frmSOrder", "frmSale1", "frmSale2", "frmSReturn", "frmCharge", "frmPay", "frmAdjSalePrice"}) {
        const MenuItem *item = findMenuItem(QString::fromLatin1(module));
        ASSERT_NE(item, nullptr) << module;
        EXPECT_TRUE(item->enabled()) << module;
        std::unique_ptr<QDialog> w(item->factory(ctx, nullptr));
        // Charge and payment open as settlement windows and every other sales module as a
        // TfrmBill, so exactly one of the two casts succeeds for each.
        const bool settles = QByteArray(module) == "frmCharge" || QByteArray(module) == "frmPay";
        EXPECT_EQ(qobject_cast<TfrmSettleBill *>(w.get()) != nullptr, settles) << module;
        EXPECT_EQ(qobject_cast<TfrmBill *>(w.get()) != nullptr, !settles) << module;
    }
}

// A sale line's price by the account's GetPrice: cost × rate, the client's level, or the client's last price with
// its discount; the goods' first sale price when that gives nothing. The line keeps the goods' cost price.
TEST_F(SalesWindows, DefaultSalePrices)
{
    // A sale to client 1 at 7.5, after which its discount is set to 90 in the database.
    storedSale("1", "7.5");
    c.exec(u"update O_Sale1Detail set Discount = 90"_qs);
    struct Case
    {
        int getPrice;
        const char *rate;
        int level;
        qint64 client;
        const char *price, *discount;
    };
    // GetPrice 3 multiplies the cost of 4 by the rate: 1.5 gives 6, while 0 gives nothing and
    // falls back to SPrice1, 9. GetPrice 2 follows the client's price level: level 3 gives 8,
    // level 5 gives 6, and level 1 gives the last price 7.5. GetPrice 1 takes client 1's last
    // price of 7.5 with its discount of 90, while client 2 has no sale and gets SPrice1.
    const Case cases[] = {
        {3, "1.5", 0, 1, "6", "100"}, {3, "0", 0, 1, "9", "100"}, // nothing from the cost: SPrice1
        {2, "1", 3, 1, "8", "100"}, {2, "1", 5, 1, "6", "100"},
        {2, "1", 1, 1, "7.5", "100"}, // the last price without its discount
        {1, "1", 0, 1, "7.5", "90"}, {1, "1", 0, 2, "9", "100"}, // no earlier sale to client 2
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.price);
        // Both settings change per case, and the price level is set on every client.
        c.exec(u"update S_AccountInfo set GetPrice = $1, CPriceRate = $2"_qs,
            {qint64(k.getPrice), *Decimal::parse(QString::fromLatin1(k.rate))});
        c.exec(u"update B_Client set PriceLevel = $1"_qs, {qint64(k.level)});
        auto w = open(u"frmSale1"_qs);
        newSale(*w);
        // The client is replaced after newSale, so client 2 can be tried.
        w->document().head().set(u"ClientId"_qs, k.client);
        typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
        EXPECT_EQ(cell(*w, 0, u"Price"_qs), QString::fromLatin1(k.price));
        EXPECT_EQ(cell(*w, 0, u"Discount"_qs), QString::fromLatin1(k.discount));
        // The line's cost price is 4 in every case, from the fixture.
        EXPECT_EQ(cell(*w, 0, u"CPrice"_qs), u"4"_qs);
    }
}

// What saving a sales document says and asks, in the words of each kind.
TEST_F(SalesWindows, SaveMessagesAndQuestions)
{
    struct Case
    {
        QString module;
        std::function<void(TfrmBill &)> prepare;
        QStringList messages, questions;
        bool answer = true, saved = false;
    };
    // A preparation that removes one head column.
    const auto without = [](const char *column) {
        return [column](TfrmBill &w) { w.document().head().remove(QString::fromLatin1(column)); };
    };
    const auto price
        = [](const char *p) { return [p](TfrmBill &w) { typeCell(w, 0, u"Price"_qs, QString::fromLatin1(p)); }; };
    // A credit of 10 on client 1, less than the line's 2 × 9 = 18.
    const auto credit = [this](TfrmBill &) { c.exec(u"update B_Client set Credit = 10 where ClientId = 1"_qs); };
    // The cases are: missing client, store and bank in the words of each kind; a price below cost,
    // declined on account and accepted for cash; credit exceeded, declined and then accepted;
    // below cost on a sales order; and a plain sales return that saves.
    const Case cases[] = {
        {u"frmSale1"_qs, without("ClientId"), {msg::BillClientEmpty}, {}},
        {u"frmSale1"_qs, without("StoreId"), {msg::BillSaleStoreEmpty}, {}},
        {u"frmSale2"_qs, without("BankId"), {msg::BillSaleBankEmpty}, {}},
        {u"frmSOrder"_qs, without("ClientId"), {msg::BillClientEmpty}, {}},
        {u"frmSReturn"_qs, without("BankId"), {msg::BillSReturnBankEmpty}, {}},
        {u"frmSReturn"_qs, without("ClientId"), {msg::BillReturnClientEmpty}, {}},
        {u"frmSale1"_qs, price("3"), {msg::BillSaleBelowCost}, {msg::BillBelowCost.arg(u"袜子"_qs)}, false},
        {u"frmSale2"_qs, price("3"), {msg::BillSaleBelowCost}, {msg::BillBelowCost.arg(u"袜子"_qs)}, true, true},
        {u"frmSale1"_qs, credit, {}, {msg::BillCreditExceeded}, false},
        {u"frmSale1"_qs, credit, {}, {msg::BillCreditExceeded}, true, true},
        {u"frmSOrder"_qs, price("3"), {msg::BillSaleBelowCost}, {msg::BillBelowCost.arg(u"袜子"_qs)}, true, true},
        {u"frmSReturn"_qs, [](TfrmBill &) {}, {}, {}, true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.module.toStdString() + " " + k.messages.join(u' ').toStdString());
        auto w = open(k.module);
        newSale(*w);
        typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
        typeCell(*w, 0, u"Quantity"_qs, u"2"_qs);
        typeCell(*w, 0, u"Price"_qs, u"9"_qs);
        // Cleared before prepare, so a message raised while typing the price counts along with
        // those raised by saving.
        sink.messages.clear();
        k.prepare(*w);
        questions.clear();
        answerYes = k.answer;
        w->action(CommonAction::acSave)->trigger();
        EXPECT_EQ(sink.texts(), k.messages);
        EXPECT_EQ(questions, k.questions);
        EXPECT_EQ(w->state(), k.saved ? TfrmBillBase::Browsing : TfrmBillBase::Editing);
        if (k.saved) {
            EXPECT_FALSE(w->CurrentBillNo.isEmpty());
        }
        answerYes = true;
        w->action(CommonAction::acCancel)->trigger();
        // The credit is reset, so the next case starts without a limit.
        c.exec(u"update B_Client set Credit = 0"_qs);
    }
    // Everything the cases saved must agree with a replay of the stored documents.
    EXPECT_EQ(replayMismatches(c), QStringList());
}

// A return line taken from a sale warns above what is left to return; the sale's lines warn below what went back.
TEST_F(SalesWindows, ReturnAndSaleQuantityWarnings)
{
    // A sale of 5 on account.
    const QString sale = storedSale("5", "9");
    auto w = open(u"frmSReturn"_qs);
    newSale(*w);
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    // Linked to the sale's item 1 by setting the link columns directly.
    w->document().lines().setValue(0, u"SaleBillNo"_qs, sale);
    w->document().lines().setValue(0, u"SaleItemNo"_qs, qint64(1));
    // 5 equals what is left to return and passes silently; 6 exceeds it and warns.
    for (const auto &[quantity, warned] : {std::pair {"5", false}, {"6", true}}) {
        sink.messages.clear();
        typeCell(*w, 0, u"Quantity"_qs, QString::fromLatin1(quantity));
        EXPECT_EQ(sink.texts(), warned ? QStringList {msg::BillSaleOverReturn} : QStringList()) << quantity;
    }
    typeCell(*w, 0, u"Quantity"_qs, u"2"_qs);
    w->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing);
    // Saving a return of 2 posts 2 as returned on the sale's line.
    EXPECT_EQ(value(u"select ReturnQty::numeric(9,0) from O_Sale1Detail where BillNo = $1"_qs, {sale}), u"2"_qs);

    auto s = open(u"frmSale1"_qs);
    s->openBill(sale);
    s->action(CommonAction::acEdit)->trigger();
    sink.messages.clear();
    // Cutting the sale's line to 1, below the 2 returned, warns.
    typeCell(*s, 0, u"Quantity"_qs, u"1"_qs);
    EXPECT_EQ(sink.texts(), QStringList {msg::BillSaleBelowReturned});
}

// A cash sale the till's day close wrote is neither edited nor deleted, but it can be reversed.
TEST_F(SalesWindows, PosCashSaleIsReversedOnly)
{
    const QString sale = storedSale("2", "9", 1, u"Sale2"_qs);
    // A cash sale of 2 at 9, then marked as written by the till.
    c.exec(u"update O_Sale2 set Checker = 'POS' where BillNo = $1"_qs, {sale});
    auto w = open(u"frmSale2"_qs);
    w->openBill(sale);
    w->action(CommonAction::acEdit)->trigger();
    // Edit leaves the window browsing.
    EXPECT_EQ(w->state(), TfrmBillBase::Browsing);
    w->action(CommonAction::acDel)->trigger();
    // Edit and delete each give their refusal, in that order.
    EXPECT_EQ(sink.texts(), (QStringList {msg::BillPosNoEdit, msg::BillPosNoDelete}));
    w->action(CommonAction::acMakeRed)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Reversing);
    w->action(CommonAction::acSave)->trigger();
    EXPECT_EQ(value(u"select RedBillNo from O_Sale2 where BillNo = $1"_qs, {w->CurrentBillNo}), sale);
    // The cash sale put 18 into bank 1 and the red bill takes it out, leaving 0.
    EXPECT_EQ(value(u"select Amount::numeric(9,0) from B_Bank where BankId = 1"_qs), u"0"_qs);
    EXPECT_EQ(replayMismatches(c), QStringList());
}

// A receipt: the client's open bills are picked, the amount spread from the first, each line held to what is open,
// saved against the bills, refused while the sums differ, and reversed in red.
TEST_F(SalesWindows, ReceiptPicksAllocatesAndSettles)
{
    // Sales on account to client 1 of 2 × 100 = 200 and 5 × 100 = 500.
    const QString first = storedSale("2", "100"), second = storedSale("5", "100");
    // A return on account of one at 50 from the same client, which appears among the open bills.
    Bill ret;
    ret.head.set(u"BillDate"_qs, QDate::currentDate());
    ret.head.set(u"ClientId"_qs, qint64(1));
    ret.head.set(u"StoreId"_qs, qint64(1));
    ret.head.set(u"IsRCash"_qs, qint64(0));
    ret.lines.push_back(billLine(1, "1", "50"));
    ASSERT_TRUE(SaveBill(c, *findBillKind(u"SReturn"_qs), ret, {u"系统管理员"_qs, false}).ok);

    // The only sales return stored.
    const QString returned = value(u"select BillNo from O_SReturn"_qs);
    auto w = openSettle(u"frmCharge"_qs);
    // While browsing, the pick button is off and pickBills gives the not-editing message.
    EXPECT_FALSE(w->tbAA->isEnabled());
    w->pickBills();
    EXPECT_EQ(sink.texts(), QStringList {msg::ChargeNotEditingPick});
    w->action(CommonAction::acNew)->trigger();
    // A new receipt starts with the style 应收款.
    EXPECT_EQ(w->document().head().text(u"ChargeStyle"_qs), u"应收款"_qs);
    sink.messages.clear();
    // Picking without a client only asks for one.
    w->tbAA->click();
    EXPECT_EQ(sink.texts(), QStringList {msg::ChargeEnterClient});
    headEdit(*w, u"ClientName"_qs)->setText(u"01"_qs);
    emit headEdit(*w, u"ClientName"_qs)->editingFinished();
    int listed = 0;
    // The pick lists both sales and the return; everything is selected, then the return is toggled
    // out.
    onNextDialog<TfrmSettlePick>([&](TfrmSettlePick &d) {
        listed = d.grdList->rowCount();
        d.selectAll(true);
        for (int row = 0; row < d.grdList->rowCount(); ++row)
            if (d.grdList->item(row, 1)->text() == returned)
                d.toggle(row); // the return stays out
        d.spbOK->click();
    });
    w->tbAA->click();
    EXPECT_EQ(listed, 3);
    RowSet &lines = w->document().lines();
    EXPECT_EQ(lines.text(0, u"RBillNo"_qs), first);
    EXPECT_EQ(lines.text(1, u"RBillNo"_qs), second);
    // The second sale's open amount is its full 500.
    EXPECT_EQ(toDecimal(lines.value(1, u"NotChargeAmount"_qs)).normalized().toString(), u"500"_qs);

    headEdit(*w, u"Amount"_qs)->setText(u"300"_qs);
    // tbBB spreads 300 from the first bill: 200 fills the first sale and 100 goes to the second.
    w->tbBB->click();
    EXPECT_EQ(cell(*w, 0, u"Amount"_qs), u"200"_qs);
    EXPECT_EQ(cell(*w, 1, u"Amount"_qs), u"100"_qs);

    struct Limit
    {
        int row;
        const char *amount;
        bool allowed;
    };
    // A third line for a return, BillType 2, with −50 open.
    w->addBillLine([&] {
        bills::Row r;
        r.set(u"BillType"_qs, qint64(2));
        r.set(u"BillNo"_qs, u"R"_qs);
        r.set(u"NotChargeAmount"_qs, qint64(-50));
        return r;
    }());
    // A line may take any amount up to what is open on its side. On the line open 200, 200 and −1
    // pass and 201 does not; on the line open −50, −50 and 0 pass and −51 does not.
    for (const Limit &l : {Limit {0, "200", true}, {0, "201", false}, {0, "-1", true}, {2, "-50", true}, {2, "0", true},
             {2, "-51", false}})
        EXPECT_EQ(w->amountAllowed(l.row, *Decimal::parse(QString::fromLatin1(l.amount))), l.allowed) << l.amount;
    // The test line is removed before saving.
    w->document().lines().removeRow(2);

    sink.messages.clear();
    headEdit(*w, u"Amount"_qs)->setText(u"250"_qs);
    // setText does not emit textEdited, so it is emitted by hand for the head amount to reach the
    // window as an operator's edit would.
    emit headEdit(*w, u"Amount"_qs)->textEdited(u"250"_qs);
    w->action(CommonAction::acSave)->trigger();
    // Without a bank, the save is refused first.
    EXPECT_EQ(sink.texts(), QStringList {msg::ChargeBankEmpty});
    w->document().head().set(u"BankId"_qs, qint64(1));
    sink.messages.clear();
    w->action(CommonAction::acSave)->trigger();
    // With a bank, 250 against lines totalling 300 is refused.
    EXPECT_EQ(sink.texts(), QStringList {msg::ChargeAmountMismatch});
    headEdit(*w, u"Amount"_qs)->setText(u"300"_qs);
    emit headEdit(*w, u"Amount"_qs)->textEdited(u"300"_qs);
    sink.messages.clear();
    w->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(sink.texts(), QStringList());
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing);
    // Once saved, the second sale shows 100 taken and bank 1 holds 300.
    EXPECT_EQ(value(u"select TakeAmount::numeric(9,0) from O_Sale1 where BillNo = $1"_qs, {second}), u"100"_qs);
    EXPECT_EQ(value(u"select Amount::numeric(9,0) from B_Bank where BankId = 1"_qs), u"300"_qs);
    // The settled sale can be neither deleted nor reversed.
    auto s = open(u"frmSale1"_qs);
    // The first sale is fully received.
    s->openBill(first);
    sink.messages.clear();
    s->action(CommonAction::acDel)->trigger();
    s->action(CommonAction::acMakeRed)->trigger();
    // Both refusals, delete then red.
    EXPECT_EQ(sink.texts(), (QStringList {msg::BillSaleReceivedNoDelete, msg::BillSaleReceivedNoRed}));

    const QString receipt = w->CurrentBillNo;
    // The receipt is reversed in red, so the takings on the sales and the bank go back to 0.
    w->action(CommonAction::acMakeRed)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Reversing);
    w->action(CommonAction::acSave)->trigger();
    EXPECT_EQ(value(u"select RedBillNo from O_Charge where BillNo = $1"_qs, {w->CurrentBillNo}), receipt);
    EXPECT_EQ(value(u"select sum(TakeAmount)::numeric(9,0) from O_Sale1"_qs), u"0"_qs);
    EXPECT_EQ(value(u"select Amount::numeric(9,0) from B_Bank where BankId = 1"_qs), u"0"_qs);
    EXPECT_EQ(replayMismatches(c), QStringList());
}

// The styles without an account hide it and clear it; advances list no bills.
TEST_F(SalesWindows, PaymentStyles)
{
    auto w = openSettle(u"frmPay"_qs);
    w->action(CommonAction::acNew)->trigger();
    auto *style = qobject_cast<QComboBox *>(w->headControls.value(u"PayStyle"_qs));
    ASSERT_NE(style, nullptr);
    struct Case
    {
        const char16_t *style;
        bool account;
    };
    // Only 应付款, 预付款 and 直接付款 keep a bank; the other two hide the bank control and clear BankId,
    // matching the styles the bank replay counts.
    for (const Case &k : {Case {u"应付款", true}, {u"预付款", true}, {u"预付冲应付", false}, {u"应付转预付", false},
             {u"直接付款", true}}) {
        // BankId is set before every style, so clearing is observed rather than inherited.
        w->document().head().set(u"BankId"_qs, qint64(1));
        style->setCurrentText(QString::fromUtf16(k.style));
        // setCurrentText does not emit activated, so it is emitted by hand as an operator's choice
        // would.
        emit style->activated(style->currentIndex());
        EXPECT_EQ(w->document().head().text(u"PayStyle"_qs), QString::fromUtf16(k.style));
        EXPECT_EQ(w->headControls.value(u"BankName"_qs)->isVisible(), k.account);
        EXPECT_EQ(w->document().head().isEmpty(u"BankId"_qs), !k.account);
    }
    // An advance to supplier 1 through bank 1.
    style->setCurrentText(u"预付款"_qs);
    emit style->activated(style->currentIndex());
    w->document().head().set(u"SupplierId"_qs, qint64(1));
    w->document().head().set(u"BankId"_qs, qint64(1));
    headEdit(*w, u"Amount"_qs)->setText(u"40"_qs);
    emit headEdit(*w, u"Amount"_qs)->textEdited(u"40"_qs);
    // For an advance, picking bills lists none and says nothing.
    w->tbAA->click();
    EXPECT_EQ(sink.texts(), QStringList());
    w->action(CommonAction::acSave)->trigger();
    EXPECT_EQ(sink.texts(), QStringList());
    // An advance of 40 adds to supplier 1's PrePay and takes 40 out of bank 1, which started at 0.
    EXPECT_EQ(value(u"select PrePay::numeric(9,0) from B_Supplier where SupplierId = 1"_qs), u"40"_qs);
    EXPECT_EQ(value(u"select Amount::numeric(9,0) from B_Bank where BankId = 1"_qs), u"-40"_qs);
}

// A sale price adjustment line shows the goods' prices; saving writes the new ones, deleting puts the old back.
TEST_F(SalesWindows, SalePriceAdjustment)
{
    auto w = open(u"frmAdjSalePrice"_qs);
    // Price adjustments cannot be made red.
    EXPECT_FALSE(w->action(CommonAction::acMakeRed)->isVisible());
    w->action(CommonAction::acNew)->trigger();
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    // The line shows the goods' current prices; SPrice2 is 8 from the fixture.
    EXPECT_EQ(cell(*w, 0, u"SPrice2"_qs), u"8"_qs);
    typeCell(*w, 0, u"NewSPrice1"_qs, u"12"_qs);
    w->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing) << qPrintable(sink.texts().join(u' '));
    // Only SPrice1 changes, and SPrice2 keeps 8.
    EXPECT_EQ(value(u"select concat_ws(' ', SPrice1::numeric(9,0), SPrice2::numeric(9,0)) from B_Goods "
                    "where GoodsId = 1"_qs),
        u"12 8"_qs);
    // Deleting the adjustment restores SPrice1 to 9.
    w->action(CommonAction::acDel)->trigger();
    EXPECT_EQ(value(u"select SPrice1::numeric(9,0) from B_Goods where GoodsId = 1"_qs), u"9"_qs);
}

// A data-collector file written from a bill and read into a new one gives the same lines; unknown bar codes are
// reported and skipped, lines without a number skipped quietly, and the good lines stay.
TEST_F(BillWindows, DataCollectorFilesRoundTrip)
{
    auto w = open(u"frmBuy"_qs);
    newPurchase(*w);
    // TX0102 and JK0201 by the constructor's composition.
    const QString tx = barCode(2, 1, 2), jk = barCode(4, 2, 1);
    // Each code is added at the first free line; an empty return means the code was accepted.
    for (const auto &[code, quantity] : {std::pair {tx, "3"}, {barCode(2, 2, 2), "1.5"}, {jk, "2"}})
        ASSERT_EQ(w->document().addBarcodeQty(
                      code, *Decimal::parse(QString::fromLatin1(quantity)), w->document().firstFreeRow()),
            QString());
    // One "code,quantity" text per line in entry order, with 1.5 keeping its fraction.
    const QStringList written = w->document().collectorLines();
    EXPECT_EQ(written, (QStringList {tx + u",3"_qs, barCode(2, 2, 2) + u",1.5"_qs, jk + u",2"_qs}));
    const QString base = dir.filePath(u"bill"_qs);
    // ".txt" is appended to the given base name.
    w->exportCollectorFile(base);
    QFile file(base + u".txt"_qs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the same texts, one per line.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts), written);

    auto r = open(u"frmBuy"_qs);
    newPurchase(*r);
    // Reading the file into a new bill gives the same lines and no message.
    r->importCollectorFile(base + u".txt"_qs);
    EXPECT_EQ(sink.texts(), QStringList());
    EXPECT_EQ(r->document().collectorLines(), written);

    const QString bad = dir.filePath(u"bad.txt"_qs);
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // An unknown code, a code with nothing after the comma, a line with no code, a quantity that
    // is not a number, and one good line whose quantity has a leading space.
    out.write((u"NOSUCH,1\n"_qs + tx + u",\n,4\n"_qs + tx + u",x\n"_qs + jk + u", 3\n"_qs).toUtf8());
    out.close();
    auto b = open(u"frmBuy"_qs);
    newPurchase(*b);
    b->importCollectorFile(bad);
    // Only the unknown code is reported, once, and the good line is read as 3 despite the space.
    EXPECT_EQ(sink.texts(), QStringList {msg::BillBarCodeNotFound});
    EXPECT_EQ(b->document().collectorLines(), QStringList {jk + u",3"_qs});
}

// "付款" on a purchase and "收款" on a sale on account: refused while it is edited or once fully settled; otherwise
// a new payment (receipt) comes up settling that bill, and the bill shows what it settled.
TEST_F(SalesWindows, SettlingTheBillOnShow)
{
    Bill purchase = billHead(1, 1);
    // A purchase of 3 × 10 = 30 on account from supplier 1, and below a sale of 2 × 9 = 18 to
    // client 1.
    purchase.lines.push_back(billLine(1, "3", "10"));
    const QString buy = SaveBill(c, *findBillKind(u"Buy"_qs), purchase, {u"系统管理员"_qs, false}).billNo;
    const QString sale = storedSale("2", "9");
    struct Case
    {
        // partner is the stem of the head columns, used for both partner + "Id" and partner +
        // "Name", and open names the line's outstanding column. button points to the window's
        // settle button, and owedBefore and owedAfter are the client's arrears label before and
        // after the settlement, empty for the purchase.
        QString module, billNo, partner, partnerName, open;
        QToolButton *TfrmBill::*button;
        QString table, notSaved, fullySettled, owedBefore, owedAfter;
    };
    const Case cases[] = {
        {u"frmBuy"_qs, buy, u"Supplier"_qs, u"甲供应商"_qs, u"NotPayAmount"_qs, &TfrmBill::tbBB, u"I_Buy"_qs,
            msg::BillBuyNotSavedNoPay, msg::BillBuyFullyPaid, {}, {}},
        {u"frmSale1"_qs, sale, u"Client"_qs, u"甲客户"_qs, u"NotChargeAmount"_qs, &TfrmBill::tbCC, u"O_Sale1"_qs,
            msg::SaleNotSavedNoCharge, msg::SaleFullyCharged, u"18.00"_qs, u"0.00"_qs},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.module.toStdString());
        auto w = open(k.module);
        // Picks the button through the pointer to member.
        QToolButton *button = (*w).*k.button;
        EXPECT_TRUE(button->isVisibleTo(w.get()));
        w->openBill(k.billNo);
        // The bill's total, which the new settlement must show as open and then settle in full.
        const QString total
            = value(u"select Amount::numeric(9,0) from %1 where BillNo = $1"_qs.arg(k.table), {k.billNo});
        // Only a window that has the arrears label is checked; the sale case expects 18.00 before.
        if (w->lblClientArrear) {
            EXPECT_EQ(w->lblClientArrear->text(), k.owedBefore);
        }
        bool shown = false;
        // The settlement comes up editing, for partner 1, with the shown bill as its first line of
        // BillType 1, its whole total open, and no second line.
        onNextDialog<TfrmSettleBill>([&](TfrmSettleBill &d) {
            shown = true;
            EXPECT_EQ(d.SourceBillNo, k.billNo);
            ASSERT_EQ(d.state(), TfrmBillBase::Editing);
            EXPECT_EQ(d.document().head().integer(k.partner + u"Id"_qs), 1);
            EXPECT_EQ(headEdit(d, k.partner + u"Name"_qs)->text(), k.partnerName);
            EXPECT_EQ(d.document().lines().text(0, u"RBillNo"_qs), k.billNo);
            EXPECT_EQ(d.document().lines().text(0, u"BillType"_qs), u"1"_qs);
            EXPECT_EQ(cell(d, 0, k.open), total);
            EXPECT_TRUE(d.document().lines().text(1, u"RBillNo"_qs).isEmpty());
            // The total is entered and spread, a bank is given, and the settlement is saved from
            // inside the dialog.
            headEdit(d, u"Amount"_qs)->setText(total);
            d.autoAllocate();
            d.document().head().set(u"BankId"_qs, qint64(1));
            d.action(CommonAction::acSave)->trigger();
            EXPECT_EQ(d.state(), TfrmBillBase::Browsing) << qPrintable(sink.texts().join(u' '));
        });
        button->click();
        EXPECT_TRUE(shown);
        // Both the stored bill and the window's head show the total as taken.
        EXPECT_EQ(
            value(u"select TakeAmount::numeric(9,0) from %1 where BillNo = $1"_qs.arg(k.table), {k.billNo}), total);
        EXPECT_EQ(toDecimal(w->document().head().get(u"TakeAmount"_qs)).normalized().toString(), total);
        if (w->lblClientArrear) {
            EXPECT_EQ(w->lblClientArrear->text(), k.owedAfter);
        }
        sink.messages.clear();
        // A second click on the fully settled bill gives its message; while editing, the button is
        // off and settleBill gives the not-saved message.
        button->click();
        w->action(CommonAction::acEdit)->trigger();
        EXPECT_FALSE(button->isEnabled());
        w->settleBill();
        EXPECT_EQ(sink.texts(), (QStringList {k.fullySettled, k.notSaved}));
        w->action(CommonAction::acCancel)->trigger();
    }
    EXPECT_EQ(replayMismatches(c), QStringList());
}

// "取订单" and "选销售单" as in the purchase windows: only while the bill is edited for a partner; an order's open
// lines once per bill, with its salesman and the goods' cost price; a sale's lines not yet returned, from either kind.
TEST_F(SalesWindows, TakingOverOrdersAndSales)
{
    struct Guard
    {
        QString module;
        bool editing;
        QString message;
    };
    // From browsing, each kind says it is not editing, in its own words; when editing with no
    // partner, it asks for the supplier or client first.
    const Guard guards[] = {
        {u"frmBuy"_qs, false, msg::BillNotEditingNoOrder},
        {u"frmBuy"_qs, true, msg::BillSupplierFirst},
        {u"frmBReturn"_qs, false, msg::BillNotEditingNoBuy},
        {u"frmBReturn"_qs, true, msg::BillSupplierFirst},
        {u"frmSale1"_qs, false, msg::BillNotEditingNoOrder},
        {u"frmSale1"_qs, true, msg::BillClientFirst},
        {u"frmSReturn"_qs, false, msg::BillNotEditingNoSale},
        {u"frmSReturn"_qs, true, msg::BillClientFirst},
    };
    for (const Guard &g : guards) {
        SCOPED_TRACE(g.module.toStdString());
        auto w = open(g.module);
        if (g.editing)
            w->action(CommonAction::acNew)->trigger();
        sink.messages.clear();
        w->takeOverSource();
        EXPECT_EQ(sink.texts(), QStringList {g.message});
    }

    // Employee 7 is the order's salesman.
    c.exec(u"insert into B_Employ (EmployId, Code, Name) values (7, '07', '张三')"_qs);
    Bill order;
    order.head.set(u"BillDate"_qs, QDate::currentDate());
    order.head.set(u"ClientId"_qs, qint64(1));
    order.head.set(u"ExeManId"_qs, qint64(7));
    // A sales order of 4 of goods 1 for client 1.
    order.lines.push_back(billLine(1, "4", "9"));
    const QString on = SaveBill(c, *findBillKind(u"SOrder"_qs), order, {u"系统管理员"_qs, false}).billNo;
    ASSERT_FALSE(on.isEmpty());

    auto w = open(u"frmSale1"_qs);
    EXPECT_FALSE(w->tbAA->isEnabled());
    newSale(*w);
    EXPECT_TRUE(w->tbAA->isEnabled());
    // tbCC, which settles a sale, is off while editing.
    EXPECT_FALSE(w->tbCC->isEnabled());
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*w, 0, u"Quantity"_qs, u"1"_qs);
    // The order is chosen twice, but its open lines are added once.
    for (int pass = 0; pass < 2; ++pass) {
        onNextDialog<TfrmOrderList>([&](TfrmOrderList &d) {
            EXPECT_EQ(d.windowTitle(), msg::OrderListSaleCaption);
            ASSERT_EQ(d.grdList->rows().rowCount(), 1);
            d.choose();
        });
        w->tbAA->click();
    }
    // Lines read goodsxquantity, the link's bill number and the cost price, for each line with
    // goods.
    const auto lines = [](TfrmBill &b, const QString &link) {
        QStringList out;
        for (int r = 0; r < b.document().lines().rowCount() && b.document().lineHasGoods(r); ++r)
            out << u"%1x%2 %3 %4"_qs.arg(cell(b, r, u"GoodsId"_qs), cell(b, r, u"Quantity"_qs),
                cell(b, r, link + u"BillNo"_qs), cell(b, r, u"CPrice"_qs));
        return out;
    };
    // The typed line has no order and the taken one carries it; both get a cost price of 4.
    EXPECT_EQ(lines(*w, u"Order"_qs), (QStringList {u"1x1  4"_qs, u"1x4 %1 4"_qs.arg(on)}));
    EXPECT_EQ(cell(*w, 1, u"OrderItemNo"_qs), u"1"_qs);
    EXPECT_EQ(headEdit(*w, u"ExeManName"_qs)->text(), u"张三"_qs);
    EXPECT_EQ(w->MatrixMode(1), 3);
    w->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(w->state(), TfrmBillBase::Browsing) << qPrintable(sink.texts().join(u' '));
    // Saving posts the 4 taken onto the order.
    EXPECT_EQ(value(u"select TakeQty::numeric(9,0) from O_SOrderDetail where BillNo = $1"_qs, {on}), u"4"_qs);

    // The return lists the client's sales of both kinds and takes what is left of the one chosen.
    const QString sale = w->CurrentBillNo, cash = storedSale("3", "9", 1, u"Sale2"_qs);
    auto r = open(u"frmSReturn"_qs);
    newSale(*r);
    // The cash sale is chosen twice, around the sale, but its line is added once.
    for (const QString &chosen : {cash, sale, cash}) {
        onNextDialog<TfrmSaleList>([&](TfrmSaleList &d) {
            EXPECT_EQ(d.windowTitle(), msg::SaleListCaption);
            ASSERT_EQ(d.grdList->rows().rowCount(), 2);
            for (int row = 0; row < 2; ++row)
                if (d.grdList->rows().text(row, u"BillNo"_qs) == chosen)
                    d.grdList->view()->setCurrentIndex(d.grdList->model()->index(row, 0));
            d.choose();
        });
        r->tbAA->click();
    }
    // Return lines carry their sale's number and no cost price.
    EXPECT_EQ(lines(*r, u"Sale"_qs),
        (QStringList {u"1x3 %1 "_qs.arg(cash), u"1x1 %1 "_qs.arg(sale), u"1x4 %1 "_qs.arg(sale)}));
    EXPECT_EQ(r->MatrixMode(0), 3);
    r->action(CommonAction::acSave)->trigger();
    ASSERT_EQ(r->state(), TfrmBillBase::Browsing) << qPrintable(sink.texts().join(u' '));
    // The cash sale's line shows all 3 returned.
    EXPECT_EQ(value(u"select ReturnQty::numeric(9,0) from O_Sale2Detail where BillNo = $1"_qs, {cash}), u"3"_qs);
    EXPECT_EQ(replayMismatches(c), QStringList());
}

// "查看最近进货价" / "查看最近销售价": the bill partner's latest price of the goods, then other partners' newest first,
// a run of one partner's bills shown once; the goods' last purchase price only with the cost right.
TEST_F(SalesWindows, LatestPrices)
{
    const QDate today = QDate::currentDate();
    // Suppliers 3 and 4 join the seed's two.
    c.exec(u"insert into B_Supplier (SupplierId, Code, Name) values (3, '03', '丙供应商'), (4, '04', '丁供应商')"_qs);
    // Goods 1 from supplier 1 today at 4 (the fixture's), then from 4, 2, 3 and 2 again, each a day later.
    struct Purchase
    {
        qint64 supplier;
        int daysAgo;
        const char *price;
    };
    for (const Purchase &p : {Purchase {4, 4, "14"}, {2, 3, "13"}, {3, 2, "12"}, {2, 1, "11"}}) {
        Bill b = billHead(p.supplier, 1);
        // Each purchase is dated its number of days before today, so the dates alone set their
        // order.
        b.head.set(u"BillDate"_qs, today.addDays(-p.daysAgo));
        b.lines.push_back(billLine(1, "1", p.price));
        ASSERT_TRUE(SaveBill(c, *findBillKind(u"Buy"_qs), b, {u"系统管理员"_qs, false}).ok);
    }
    // The goods' last purchase price, shown in the dialog's label.
    c.exec(u"update B_Goods set LastBuyPrice = 3.5 where GoodsId = 1"_qs);
    // Sales of goods 1 to client 2 at 9 and then to client 1 at 8.5, both today.
    storedSale("1", "9", 2);
    storedSale("1", "8.5", 1);
    const auto day = [&](int ago) { return today.addDays(-ago).toString(u"yyyy-MM-dd"_qs); };
    struct Case
    {
        QString module, partner, menu, caption;
        QStringList titles, rows;
        QString missing;
    };
    // The grid has four rows in both cases. For purchases, supplier 1 comes first at 4, then the
    // others newest first: supplier 2 at 11, supplier 3 at 12 and supplier 2 at 13, while supplier
    // 4's oldest purchase at 14 is not shown. For sales, client 1 at 8.5 and client 2 at 9 are
    // followed by two empty rows, each three empty cells joined by spaces.
    const Case cases[] = {
        {u"frmBuy"_qs, u"SupplierId"_qs, u"查看最近进货价"_qs, msg::HistoryBuyCaption,
            {u"供应商名称"_qs, u"进货日期"_qs, u"进货单价"_qs},
            {u"甲供应商 %1 4"_qs.arg(day(0)), u"乙供应商 %1 11"_qs.arg(day(1)), u"丙供应商 %1 12"_qs.arg(day(2)),
                u"乙供应商 %1 13"_qs.arg(day(3))},
            msg::HistoryChooseSupplier},
        {u"frmSale1"_qs, u"ClientId"_qs, u"查看最近销售价"_qs, msg::HistorySaleCaption,
            {u"客户名称"_qs, u"销售日期"_qs, u"销售单价"_qs},
            {u"甲客户 %1 8.5"_qs.arg(day(0)), u"乙客户 %1 9"_qs.arg(day(0)), u"  "_qs, u"  "_qs},
            msg::HistoryChooseClient},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.module.toStdString());
        auto w = open(k.module);
        ASSERT_NE(w->mnuLookPrice, nullptr);
        EXPECT_EQ(w->mnuLookPrice->text(), k.menu);
        newSale(*w);
        // The supplier is set too, so the purchase window has its partner, while newSale gives the
        // sale its client.
        w->document().head().set(u"SupplierId"_qs, qint64(1));
        typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
        EXPECT_EQ(w->LookPrice(1), nullptr); // no goods on the line
        // A double click on the line's price opens the same look-up.
        QTableView *view = w->gdDetail->view();
        const QModelIndex price = w->gdDetail->model()->index(0, columnOf(w->gdDetail, u"Price"_qs));
        view->scrollTo(price);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(price).center());
        auto *opened = w->findChild<TfrmHistoryPrice *>();
        ASSERT_NE(opened, nullptr);
        delete opened;
        std::unique_ptr<QDialog> d(w->LookPrice(0));
        auto *history = qobject_cast<TfrmHistoryPrice *>(d.get());
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->windowTitle(), k.caption);
        EXPECT_EQ(history->lblGoodsName->text(), u"货品名称：袜子"_qs);
        // The administrator's session sees the last purchase price, 3.5.
        EXPECT_EQ(history->lblLastBuyPrice->text(), u"最近进货价：3.5"_qs);
        QStringList titles, rows;
        for (int col = 0; col < 3; ++col)
            titles << history->grdList->horizontalHeaderItem(col)->text();
        for (int row = 0; row < history->grdList->rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < 3; ++col)
                cells << history->grdList->item(row, col)->text();
            rows << cells.join(u' ');
        }
        EXPECT_EQ(titles, k.titles);
        EXPECT_EQ(rows, k.rows);
        d.reset();
        sink.messages.clear();
        // Without the partner, the look-up gives the partner message and returns null.
        w->document().head().remove(k.partner);
        EXPECT_EQ(w->LookPrice(0), nullptr);
        EXPECT_EQ(sink.texts(), QStringList {k.missing});
        sink.messages.clear();
        w->action(CommonAction::acCancel)->trigger();
    }
    // The cash sale window has no price look-up.
    EXPECT_EQ(open(u"frmSale2"_qs)->mnuLookPrice, nullptr);
    // Without the cost right the last purchase price stays hidden.
    TfrmHistoryPrice masked(c, PriceSide::Purchase, 1, 1, false);
    EXPECT_EQ(masked.lblLastBuyPrice->text(), u"最近进货价："_qs);
}

// "选择销售价": one of the goods' four prices, times the rate for a second-unit line; closing keeps the price.
TEST_F(SalesWindows, ChoosingASalePrice)
{
    // Goods 1 is sold by the pair or by the dozen at 12 per dozen, and its second price is now
    // 12.5.
    c.exec(u"update B_Goods set Unit1 = '双', Unit2 = '打', UnitRate = 12, SPrice2 = 12.5 where GoodsId = 1"_qs);
    auto w = open(u"frmSale1"_qs);
    ASSERT_NE(w->mnuSelePrice, nullptr);
    // A purchase window offers no price choice.
    EXPECT_EQ(open(u"frmBuy"_qs)->mnuSelePrice, nullptr);
    newSale(*w);
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*w, 0, u"Quantity"_qs, u"2"_qs);
    struct Case
    {
        int unit, choice; // choice -1: the dialog is closed
        const char *price;
    };
    // The choices index the four prices from 0 to 3. Choice 1 is 12.5, and closing keeps 12.5.
    // Choice 2 on the second unit is SPrice3 times the rate, 7 × 12 = 84. Choice 3, back on the
    // first unit, is SPrice4, which is 6.
    for (const Case &k : {Case {1, 1, "12.5"}, {1, -1, "12.5"}, {2, 2, "84"}, {1, 3, "6"}}) {
        // The unit is switched only when it differs from the case's unit.
        if (toInt(w->document().lines().value(0, u"Unit"_qs)) != k.unit)
            w->document().setLineUnit(0, k.unit);
        onNextDialog<TfrmSeleSPrice>([&](TfrmSeleSPrice &d) {
            // Row 1 of the price grid shows 12.5 whatever unit the line is in.
            EXPECT_EQ(d.grdPrice->item(1, 1)->text(), u"12.5"_qs);
            if (k.choice >= 0)
                d.choose(k.choice);
        });
        w->SelectSalePrice(0);
        EXPECT_EQ(cell(*w, 0, u"Price"_qs), QString::fromLatin1(k.price)) << k.choice;
    }
    // Quantity 2 at the final price of 6 gives 12.
    EXPECT_EQ(cell(*w, 0, u"Amount"_qs), u"12"_qs);
}

// "查看库存及成本价" on the kinds that offer it: each store's stock and the cost price.
TEST_F(SalesWindows, StockAndCostLookup)
{
    // The cash sale window offers no stock look-up.
    EXPECT_EQ(open(u"frmSale2"_qs)->mnuLookStock, nullptr);
    auto w = open(u"frmSale1"_qs);
    ASSERT_NE(w->mnuLookStock, nullptr);
    newSale(*w);
    EXPECT_EQ(w->LookStock(0), nullptr);
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    std::unique_ptr<QDialog> d(w->LookStock(0));
    auto *stock = qobject_cast<TfrmDispStock *>(d.get());
    ASSERT_NE(stock, nullptr);
    // One row: store 1's 10 from the fixture's purchase, with a cost of 4.
    ASSERT_EQ(stock->grdStock->rowCount(), 1);
    EXPECT_EQ(stock->grdStock->item(0, 0)->text(), u"总仓"_qs);
    EXPECT_EQ(stock->grdStock->item(0, 1)->text(), u"10"_qs);
    EXPECT_EQ(stock->grdStock->item(0, 2)->text(), u"4"_qs);
}

// "导出明细": the lines with goods as the grid shows them; ".xlsx" is added to a name without it.
TEST_F(BillWindows, ExportsTheDetail)
{
    auto w = open(u"frmBuy"_qs);
    newPurchase(*w);
    typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
    typeCell(*w, 0, u"Quantity"_qs, u"3"_qs);
    // Given without an extension, the file is written as detail.xlsx.
    w->exportDetail(dir.filePath(u"detail"_qs));
    const auto sheets = ReadSpreadsheet(dir.filePath(u"detail.xlsx"_qs));
    ASSERT_TRUE(sheets.has_value());
    // Only the line with goods is exported, after the title row, and the document keeps its 20
    // lines.
    ASSERT_EQ(sheets->at(0).rows.size(), 2); // titles and the one line
    EXPECT_TRUE(sheets->at(0).rows.at(0).cells.contains(u"货品名称"_qs));
    EXPECT_TRUE(sheets->at(0).rows.at(1).cells.contains(u"袜子"_qs));
    EXPECT_EQ(w->document().lines().rowCount(), 20);
}

// A return line taken over from a purchase or a sale keeps that bill's price: typing in its price is ignored, while
// a line typed in takes the price typed.
TEST_F(SalesWindows, ReturnLinesTakenOverKeepTheSourcePrice)
{
    storedSale("4", "9"); // and the fixture's purchase of 10 at 4
    struct Case
    {
        QString module, partner, link, price;
        std::function<void()> choose;
    };
    // The purchase return takes over the fixture's purchase at 4, and the sales return takes over
    // the sale at 9.
    const Case cases[] = {
        {u"frmBReturn"_qs, u"SupplierId"_qs, u"BuyBillNo"_qs, u"4"_qs,
            [] { onNextDialog<TfrmBuyList>([](TfrmBuyList &d) { d.choose(); }); }},
        {u"frmSReturn"_qs, u"ClientId"_qs, u"SaleBillNo"_qs, u"9"_qs,
            [] { onNextDialog<TfrmSaleList>([](TfrmSaleList &d) { d.choose(); }); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.module.toStdString());
        auto w = open(k.module);
        w->action(CommonAction::acNew)->trigger();
        w->document().head().set(k.partner, qint64(1));
        w->document().head().set(u"StoreId"_qs, qint64(1));
        typeCell(*w, 0, u"Code"_qs, u"00001"_qs);
        k.choose();
        w->tbAA->click();
        ASSERT_FALSE(cell(*w, 1, k.link).isEmpty());
        RowSetModel *model = w->gdDetail->model();
        const QModelIndex taken = model->index(1, columnOf(w->gdDetail, u"Price"_qs));
        // A taken line's price is not editable and setData on it is refused, so the source's price
        // stays.
        EXPECT_FALSE(model->flags(taken) & Qt::ItemIsEditable);
        EXPECT_FALSE(model->setData(taken, u"1"_qs, Qt::EditRole));
        EXPECT_EQ(cell(*w, 1, u"Price"_qs), k.price);
        // The typed line takes the typed price of 7.
        typeCell(*w, 0, u"Price"_qs, u"7"_qs);
        EXPECT_EQ(cell(*w, 0, u"Price"_qs), u"7"_qs);
        w->action(CommonAction::acCancel)->trigger();
    }
}

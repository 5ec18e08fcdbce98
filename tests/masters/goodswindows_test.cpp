// The goods windows offscreen on an account database, as the administrator: the goods dialog's checks, saves and
// colour/size bar codes, the list's grid entry and quick search, bar-code labels and the goods look-up.
#include "accounttemplate.h"
#include "cellbutton.h"
#include "datagrid.h"
#include "frmbarcodelist.h"
#include "frmgoods.h"
#include "frmgoodsdetail.h"
#include "frmselect.h"
#include "frmtreeeditbase.h"
#include "goodscore.h"
#include "mastersfixture.h"
#include "masterwindows.h"
#include "masterwindowsfixture.h"
#include "nextdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// A goods dialog for a new record (or the stored `key`), run with `body` while it is open.
void runGoodsDialog(AppContext &ctx, qint64 key, const std::function<void(TfrmGoodsDetail &)> &body)
{
    TfrmGoodsDetail d(ctx, *masterDeclaration(u"frmGoods"_qs));
    // The condition 1<>1 is never true, so this query yields no rows.
    d.RecordSQL = u"select * from B_Goods where 1<>1"_qs;
    d.KeyField = u"GoodsId"_qs;
    // Only a positive key opens the stored record for editing; zero or a negative key leaves the
    // dialog on a new record.
    if (key > 0) {
        d.EditMode = 1;
        d.KeyValue = QString::number(key);
    }
    // exec() blocks in its own event loop, so the body is queued with a zero timer to run once
    // that loop starts; done(0) then ends the loop so exec() returns and the dialog is destroyed
    // on leaving this function.
    QTimer::singleShot(0, &d, [&] {
        body(d);
        static_cast<QDialog &>(d).done(0);
    });
    d.exec();
}

// One row of the table below: either a refusal (barCodes empty, message checked) or a save
// (barCodes given, message ignored).
struct GoodsCase
{
    const char *what;
    QList<std::pair<QString, QString>> values; // column, value as the dialog stores it
    QString message; // the first thing the operator is told
    // Listed in the order barCodeRows returns them; -1 stands for no colour or no size, as in the
    // "neither" case.
    QStringList barCodes; // of the goods named 新品, as "ColorId/SizeId=BarCode"
};

} // namespace

TEST_F(MasterWindowsTest, GoodsDialogChecksSavesAndComposesBarCodesPerColourAndSize)
{
    seedMasters(c());
    // The fixture's question answer: every "copy this goods?" question is answered no, so each
    // save ends the dialog's work.
    answerYes = false; // no copy after a save
    const GoodsCase cases[] = {
        {"no option", {{u"Name"_qs, u"新品"_qs}}, u"颜色尺码选项不能为空！"_qs, {}},
        {"colours without a group", {{u"Name"_qs, u"新品"_qs}, {u"CSOptions"_qs, u"1"_qs}}, u"颜色组不能为空！"_qs, {}},
        {"sizes without a group", {{u"Name"_qs, u"新品"_qs}, {u"CSOptions"_qs, u"3"_qs}, {u"CGroupId"_qs, u"2"_qs}},
            u"尺码组不能为空！"_qs, {}},
        {"neither: the base bar code once",
            {{u"Name"_qs, u"新品"_qs}, {u"BarCode"_qs, u"69000"_qs}, {u"CSOptions"_qs, u"0"_qs}}, {},
            {u"-1/-1=69000"_qs}},
        {"base + size + colour",
            {{u"Name"_qs, u"新品"_qs}, {u"BarCode"_qs, u"69001"_qs}, {u"CSOptions"_qs, u"3"_qs},
                {u"CGroupId"_qs, u"2"_qs}, {u"SGroupId"_qs, u"1"_qs}, {u"BarFormat"_qs, u"2"_qs}},
            {},
            {u"1/1=69001S01"_qs, u"1/2=69001M01"_qs, u"1/3=69001L01"_qs, u"1/4=69001XL01"_qs, u"1/5=69001XXL01"_qs,
                u"2/1=69001S02"_qs, u"2/2=69001M02"_qs, u"2/3=69001L02"_qs, u"2/4=69001XL02"_qs, u"2/5=69001XXL02"_qs}},
        {"colours only drop the size group",
            {{u"Name"_qs, u"新品"_qs}, {u"BarCode"_qs, u"69002"_qs}, {u"SGroupId"_qs, u"1"_qs},
                {u"CGroupId"_qs, u"2"_qs}, {u"CSOptions"_qs, u"1"_qs}},
            {}, {u"1/-1=6900201"_qs, u"2/-1=6900202"_qs}},
        {"a bar code taken", {{u"Name"_qs, u"新品"_qs}, {u"BarCode"_qs, u"69002"_qs}, {u"CSOptions"_qs, u"0"_qs}},
            u"保存数据失败！ 已存在相同的代码、条码或名称。"_qs, {}},
    };
    // Counts the successful saves; the expected Code is this count padded to five digits, so the
    // three saves get 00001, 00002 and 00003.
    int saved = 0;
    for (const GoodsCase &k : cases) {
        SCOPED_TRACE(k.what);
        sink.messages.clear();
        // Renaming the previous case's goods keeps its row, so each case finds only its own 新品 by
        // name while earlier bar codes stay taken: "a bar code taken" reuses 69002 from "colours
        // only".
        c().exec(u"update B_Goods set Name = '旧品' where Name = '新品'"_qs);
        runGoodsDialog(ctx, 0, [&](TfrmGoodsDetail &d) {
            for (const auto &[column, value] : k.values)
                d.setTextOf(column, value);
            d.spSave->click();
        });
        const QString first = sink.texts().value(0);
        // A refusal must show its message first and store nothing under the name.
        if (k.barCodes.isEmpty()) {
            EXPECT_EQ(first, k.message);
            EXPECT_EQ(scalar(c(), u"select count(*) from B_Goods where Name = '新品'"_qs), u"0"_qs);
            continue;
        }
        ++saved;
        // A successful save asks the copy question instead of showing a message, so no message
        // text is expected.
        EXPECT_EQ(sink.texts(), QStringList {}); // the copy question says it was saved
        const qint64 id = scalar(c(), u"select GoodsId from B_Goods where Name = '新品'"_qs).toLongLong();
        EXPECT_EQ(barCodeRows(c(), id), k.barCodes);
        EXPECT_EQ(scalar(c(), u"select Code from B_Goods where GoodsId = $1"_qs, {id}),
            QString::number(saved).rightJustified(5, u'0'));
    }
    // One copy question per save, 3 in all.
    EXPECT_EQ(questions.count(u"保存数据成功！复制该货品资料吗？"_qs), saved);

    // Editing: colours only becomes colours and sizes; the bar codes follow, the save is recorded.
    const qint64 id = scalar(c(), u"select GoodsId from B_Goods where BarCode = '69002'"_qs).toLongLong();
    sink.messages.clear();
    QString shownCode;
    // Reopens the colours-only goods; its size group stays disabled until the option becomes 3
    // (colours and sizes).
    runGoodsDialog(ctx, id, [&](TfrmGoodsDetail &d) {
        shownCode = d.textOf(u"Code"_qs);
        EXPECT_FALSE(d.editor(u"SGroupId"_qs)->isEnabled());
        d.setTextOf(u"CSOptions"_qs, u"3"_qs);
        EXPECT_TRUE(d.editor(u"SGroupId"_qs)->isEnabled());
        d.setTextOf(u"SGroupId"_qs, u"1"_qs);
        d.setTextOf(u"SPrice1"_qs, u"199.5"_qs);
        d.spSave->click();
    });
    EXPECT_EQ(shownCode, scalar(c(), u"select Code from B_Goods where GoodsId = $1"_qs, {id}));
    // 2 colours × 5 sizes gives 10 rows; with BarFormat left as stored, 6900202M shows the order
    // base, colour, size, unlike the base, size, colour of the BarFormat 2 case above.
    EXPECT_EQ(barCodeRows(c(), id).size(), 10);
    EXPECT_TRUE(barCodeRows(c(), id).contains(u"2/2=6900202M"_qs));
    EXPECT_EQ(scalar(c(), u"select (SPrice1 = 199.5) || '/' || SGroupId from B_Goods where GoodsId = $1"_qs, {id}),
        u"true/1"_qs);
    // One row for the save in the "colours only" case and one for this edit.
    EXPECT_EQ(scalar(c(), u"select count(*) from B_GoodsEdit where GoodsId = $1"_qs, {id}), u"2"_qs);

    // Copy keeps everything but the code and the bar code.
    runGoodsDialog(ctx, id, [&](TfrmGoodsDetail &d) {
        // Copy turns the open record into a new one: EditMode falls to 0 and the code and bar code
        // are emptied.
        d.spCopy->click();
        EXPECT_EQ(d.EditMode, 0);
        EXPECT_EQ(d.textOf(u"Code"_qs), QString());
        EXPECT_EQ(d.textOf(u"BarCode"_qs), QString());
        EXPECT_EQ(d.textOf(u"Name"_qs), scalar(c(), u"select Name from B_Goods where GoodsId = $1"_qs, {id}));
        EXPECT_EQ(d.textOf(u"CGroupId"_qs), u"2"_qs);
        // The stock page lists every store, read-only.
        EXPECT_FALSE(d.grdStock->model()->flags(d.grdStock->model()->index(0, 3)) & Qt::ItemIsEditable);
    });
}

// Grid entry: each row is written as the operator leaves it, a new row proposes the last one's values with the
// code stepped on, and refusals keep (missing name or code) or drop (a taken code) the row.
TEST_F(MasterWindowsTest, GridEntryWritesEachRowAsItIsLeftAndProposesTheNextCode)
{
    seedMasters(c());
    // CreateMasterWindow returns a plain dialog; the cast fails (null) unless the window is the
    // goods list.
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmGoods"_qs, nullptr));
    auto *list = qobject_cast<TfrmGoods *>(window.get());
    ASSERT_NE(list, nullptr);
    struct Step
    {
        const char *what;
        QList<QPair<QString, QString>> typed; // on the current row
        // Leaving the row with Down is what writes it, so the message is read right after the key
        // press.
        QString message; // after leaving it with Down; "" none
        QString proposedCode; // on the row then current
    };
    const Step steps[] = {
        {"a first goods",
            {{u"Code"_qs, u"00012"_qs}, {u"Name"_qs, u"衬衫"_qs}, {u"BarCode"_qs, u"6912"_qs},
                {u"SPrice1"_qs, u"88"_qs}},
            {}, u"00013"_qs},
        {"no name", {{u"Name"_qs, QString()}}, u"货品名称不能为空！"_qs, u"00013"_qs},
        {"no code", {{u"Name"_qs, u"裤子"_qs}, {u"Code"_qs, QString()}}, u"货品代码不能为空！"_qs, QString()},
        {"a code that is not a number", {{u"Code"_qs, u"A12"_qs}}, {}, u"A12"_qs},
        {"the same code again", {{u"Name"_qs, u"短裤"_qs}}, u"已存在相同的代码！"_qs, u"A12"_qs},
        {"a price that is not a number", {{u"SPrice1"_qs, u"abc"_qs}}, u"“销售价1”必须是数字。"_qs, u"A12"_qs},
        {"the price mended", {{u"SPrice1"_qs, u"77"_qs}}, {}, u"A12"_qs},
    };
    // Finds a grid column by its field name, ignoring case; -1 when no column has that field.
    const auto columnOf = [&](const QString &field) {
        const QList<ColumnSpec> &columns = list->gdBaseData->model()->columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    QTableView *view = nullptr;
    QStringList codes;
    QString category, layoutRefused;
    bool readOnlyAfter = false;
    runModal(*list, [&] {
        view = list->gdBaseData->view();
        // Before grid entry the list's cells cannot be edited.
        EXPECT_FALSE(list->gdBaseData->model()->flags(list->gdBaseData->model()->index(0, columnOf(u"Name"_qs)))
            & Qt::ItemIsEditable);
        list->chkGridEdit->click(); // the list is empty: a new row is ready
        ASSERT_EQ(list->gdBaseData->rows().rowCount(), 1);
        for (const Step &k : steps) {
            SCOPED_TRACE(k.what);
            sink.messages.clear();
            // Taken before typing, since Down moves the current index to another row.
            const int row = view->currentIndex().row();
            for (const auto &[field, text] : k.typed)
                EXPECT_TRUE(list->gdBaseData->model()->setData(
                    list->gdBaseData->model()->index(row, columnOf(field)), text, Qt::EditRole));
            // From the second step on, the row typed into is the one proposed by the previous
            // Down, carrying the previous row's values; for "no name" that row holds code 00013,
            // one past 00012.
            QTest::keyClick(view, Qt::Key_Down);
            EXPECT_EQ(sink.texts(), k.message.isEmpty() ? QStringList() : QStringList {k.message});
            EXPECT_EQ(list->gdBaseData->rows().text(view->currentIndex().row(), u"Code"_qs), k.proposedCode);
        }
        // A new row never written is only dropped by a delete.
        sink.messages.clear();
        questions.clear();
        // Deleting the current, never written row asks nothing and leaves the two written goods,
        // 00012 and A12.
        list->action(CommonAction::acDel)->trigger();
        EXPECT_EQ(list->gdBaseData->rows().rowCount(), 2);
        EXPECT_EQ(questions, QStringList());
        // The category comes from the tree, by the space bar in its column.
        view->setCurrentIndex(list->gdBaseData->model()->index(0, columnOf(u"TypeName"_qs)));
        // The tree opens modally on the Space key, so its handler is registered first; the second
        // child of the first top-level item is the category named 下装.
        onNextDialog<TfrmTreeEditBase>([](TfrmTreeEditBase &tree) {
            tree.tvType->setCurrentItem(tree.tvType->topLevelItem(0)->child(1));
            tree.btnOK->click();
        });
        QTest::keyClick(view, Qt::Key_Space);
        category = list->gdBaseData->rows().text(0, u"TypeName"_qs);
        // Changing the bar code of a written row marks it for writing again; its bar-code rows are
        // checked at the end.
        list->gdBaseData->model()->setData(
            list->gdBaseData->model()->index(0, columnOf(u"BarCode"_qs)), u"6913"_qs, Qt::EditRole);
        sink.messages.clear();
        // Saving the column layout is refused while grid entry is on.
        list->action(CommonAction::acSaveColumnSet)->trigger();
        layoutRefused = sink.texts().value(0);
        // Leaving grid entry writes row 0 with its new category and bar code, and the cells become
        // read-only again.
        list->chkGridEdit->click(); // leaving grid entry writes the edited row
        readOnlyAfter = !(list->gdBaseData->model()->flags(list->gdBaseData->model()->index(0, columnOf(u"Name"_qs)))
            & Qt::ItemIsEditable);
    });
    EXPECT_EQ(category, u"下装"_qs);
    EXPECT_EQ(layoutRefused, u"表格录入状态不能保存界面！"_qs);
    EXPECT_TRUE(readOnlyAfter);
    // One entry per stored goods, ordered by code: A12 has no category, and both carry the grid
    // defaults IsUsed 1, IsStock 1, CSOptions 0 and no colour or size group.
    EXPECT_EQ(
        scalar(c(),
            u"select string_agg(concat_ws('/', Code, Name, coalesce(TypeCode, ''), SPrice1::numeric(9, 1), IsUsed, "
            "IsStock, "
            "CSOptions, CGroupId, SGroupId), ' ' order by Code) from B_Goods"_qs),
        u"00012/衬衫/002/88.0/1/1/0/-1/-1 A12/裤子//77.0/1/1/0/-1/-1"_qs);
    // Goods typed in are scanned like any other: the edited bar code was rebuilt.
    EXPECT_EQ(barCodeRows(c(), scalar(c(), u"select GoodsId from B_Goods where Code = '00012'"_qs).toLongLong()),
        QStringList {u"-1/-1=6913"_qs});
}

namespace {
// Keeps each report handed to preview instead of showing it, so the printed pages can be read
// back.
class RecordingPrompts : public reports::ReportPrompts
{
public:
    void preview(QWidget *, const reports::PreparedReport &report) override { reports << report; }
    QList<reports::PreparedReport> reports;
};
} // namespace

TEST_F(MasterWindowsTest, BarCodeLabelsPrintOnAFreshSetEachAsOftenAsAsked)
{
    seedMasters(c());
    // CSOptions 1 with colour group 2 gives one bar code per colour of that group and no sizes.
    c().exec(u"insert into B_Goods (GoodsId, Code, Name, BarCode, CSOptions, CGroupId, SPrice1) "
             "values (1, 'A1', '衬衫', '888', 1, 2, 99)"_qs);
    // Builds the bar-code rows for goods 1 before the label list reads them.
    BuildCSBarCodes(c(), {1});
    TfrmBarCodeList list(ctx, 1);
    RecordingPrompts prompts;
    list.prompts = &prompts;
    QStringList items;
    runModal(list, [&] {
        for (QAction *a : list.ppmPrint->actions())
            items << a->text();
        // One row per colour of group 2, whose two bar codes 88801 and 88802 are counted below.
        ASSERT_EQ(list.DBGridEh1->rows().rowCount(), 2);
        // Row 1 asks for three labels; row 0 is left at the quantity the list gives it.
        list.DBGridEh1->rows().setValue(1, u"Num"_qs, qint64(3));
        // Prints with the first menu item, the standard layout, before the delete below, so both
        // rows are on the printed set.
        list.printItem(list.ppmPrint->actions().first());
        list.DBGridEh1->view()->setCurrentIndex(list.DBGridEh1->model()->index(0, 0));
        // Deleting row 0 only changes the list, not the report already prepared.
        list.btnDel->click();
        EXPECT_EQ(list.DBGridEh1->rows().rowCount(), 1);
    });
    EXPECT_EQ(items.value(0), u"标准样式"_qs);
    EXPECT_EQ(items.value(items.size() - 1), u"设计报表..."_qs);
    ASSERT_EQ(prompts.reports.size(), 1);
    const QStringList printed = prompts.reports.first().pageTexts(0);
    EXPECT_EQ(printed.count(u"88801"_qs), 1);
    EXPECT_EQ(printed.count(u"88802"_qs), 3);
}

TEST_F(MasterWindowsTest, GoodsLookupMatchesBarcodesFirstAndShowsStock)
{
    // All three bar codes begin with 690; goods 3 is then disabled.
    c().exec(u"insert into B_Goods (GoodsId, Code, Name, BarCode) values (1, 'TS01', 'T恤', '6901'), "
             "(2, 'CS01', '衬衫', '6902'), (3, 'XX', '停用', '6903')"_qs);
    c().exec(u"update B_Goods set IsUsed = 0 where GoodsId = 3"_qs);
    Result found;
    QStringList listed;
    // LookupGoods opens the select dialog modally, so its handler is registered before the call.
    onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
        EXPECT_EQ(d.windowTitle(), u"选择货品"_qs);
        for (int r = 0; r < d.grdSelect->rows().rowCount(); ++r)
            listed << d.grdSelect->rows().text(r, u"Code"_qs);
        // The expected result is the goods listed first, 衬衫.
        d.spSelected->click();
    });
    // The text 690 matches no code but all three bar codes; the disabled goods 3 is left out, and
    // the two left are listed as CS01, TS01.
    EXPECT_TRUE(LookupGoods(ctx, u"Code"_qs, u"690"_qs, found));
    EXPECT_EQ(listed, (QStringList {u"CS01"_qs, u"TS01"_qs}));
    EXPECT_EQ(found.text(0, u"Name"_qs), u"衬衫"_qs);
}

// The goods list's quick search looks in the chosen column and leaves the list's stored condition as it was; in
// grid entry the category cell's button opens the category tree.
TEST_F(MasterWindowsTest, GoodsQuickSearchAndTheCategoryButton)
{
    seedMasters(c());
    c().exec(u"insert into B_Goods (GoodsId, Code, Name, BarCode, CSOptions, CGroupId, SGroupId, IsUsed, IsStock) "
             "values (1, '00001', '衬衫', '6901', 0, -1, -1, 1, 1), (2, '00002', '长裤', '6902', 0, -1, -1, 1, 1)"_qs);
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmGoods"_qs, nullptr));
    auto *list = qobject_cast<TfrmGoods *>(window.get());
    ASSERT_NE(list, nullptr);
    // field is the index into the search column list, text is typed into the search box, rows is
    // the number of goods expected after searching.
    const struct
    {
        int field; // 货品代码, 货品名称, 条形码
        QString text;
        int rows;
    } cases[] = {{0, u"0000"_qs, 2}, {1, u"裤"_qs, 1}, {2, u"6901"_qs, 1}, {1, u"6901"_qs, 0}, {0, QString(), 2}};
    QList<int> counts, expected;
    QStringList conditions;
    QString category;
    runModal(*list, [&] {
        ASSERT_NE(list->cmbFieldList, nullptr);
        for (const auto &k : cases) {
            list->cmbFieldList->setCurrentIndex(k.field);
            list->edtSearch->setText(k.text);
            list->action(CommonAction::acSearch)->trigger();
            counts << list->gdBaseData->rows().rowCount();
            expected << k.rows;
            // The stored condition, expected to stay 1=1 after every search.
            conditions << list->Condition;
        }
        list->chkGridEdit->click();
        QTableView *view = list->gdBaseData->view();
        int typeColumn = -1;
        const QList<ColumnSpec> &columns = list->gdBaseData->model()->columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].field.compare(u"TypeName"_qs, Qt::CaseInsensitive) == 0)
                typeColumn = i;
        ASSERT_GE(typeColumn, 0);
        const QModelIndex index = list->gdBaseData->model()->index(0, typeColumn);
        // Scrolling first makes visualRect return the cell's place on screen, which the click
        // below needs.
        view->scrollTo(index);
        bool chosen = false;
        // The button's click is handled once it is over: wait for the tree to come up.
        tamsa::test::onNextDialog<TfrmTreeEditBase>([&](TfrmTreeEditBase &tree) {
            tree.tvType->setCurrentItem(tree.tvType->topLevelItem(0)->child(0));
            tree.btnOK->click();
            chosen = true;
        });
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, {}, CellButtonDelegate::buttonRect(view->visualRect(index)).center());
        // The handler sets chosen only once the tree has come up and been answered; the wait gives
        // up after 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return chosen; }, 10000));
        // Lets the chosen category reach the row before it is read.
        QCoreApplication::processEvents();
        category = list->gdBaseData->rows().text(0, u"TypeName"_qs);
        list->chkGridEdit->click(); // leaving grid entry writes the row
    });
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(conditions, QStringList(std::size(cases), u"1=1"_qs));
    EXPECT_EQ(category, u"上装"_qs);
    // Only the goods on row 0 got the category with code 001, 上装.
    EXPECT_EQ(scalar(c(), u"select count(*) from B_Goods where TypeCode = '001'"_qs), u"1"_qs);
}

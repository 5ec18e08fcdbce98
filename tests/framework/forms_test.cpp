// Windows on the framework, offscreen, against an account database.
#include "accounttemplate.h"
#include "datagrid.h"
#include "dictionary.h"
#include "filedialogs.h"
#include "frmcondition.h"
#include "frmdictlist.h"
#include "frmsetcolumn.h"
#include "lookupcombo.h"
#include "messages.h"
#include "recordeditor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// A module "frmT" (测试模块) listing stores, with a cost column, and an operator "A9" holding `rights`.
class FormsTest : public testing::Test
{
protected:
    // ctx is built from db's connection and from session, so these members must stay declared in
    // the order db, session, ctx.
    FormsTest()
        : db(accountTemplate())
        , ctx {db.connection(), session}
    {
        Connection &c = db.connection();
        // Module frmT (MID 9999) supplies the caption 测试模块 for the window title and the log
        // wording. Right t0 is the base right without which the window refuses to open.
        c.exec(
            u"insert into S_Module (ModuleCode, MID, ModuleName) values ('frmT', 9999, '测试模块') on conflict do nothing"_qs);
        c.exec(u"insert into S_Right (RightCode, RightName, IsBase, Active) values ('t0', '浏览', 1, '') "
               "on conflict do nothing"_qs);
        // A9 has SysManager 0, so its rights for frmT come from the S_UserRight rows that grant()
        // adds.
        c.exec(
            u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (90, 'A9', '张三', '', 0)"_qs);
        DictEntry e;
        // StoreId is the fixed key column with width 60; Cost is the column the tests mask through
        // costFields.
        e.columns = {{u"StoreId"_qs, u"编号"_qs, {}, 60, true, true, true, true},
            {u"Code"_qs, u"编码"_qs, {}, 0, true, true, false, false},
            {u"Name"_qs, u"名称"_qs, {}, 120, true, true, false, false},
            {u"Cost"_qs, u"成本价"_qs, {}, 0, true, true, false, false}};
        c.exec(u"insert into S_VTable (VTableID, Name, Type, VTSql, Fields) values ('frmT', '测试', '基础数据', "
               "'select StoreId, Code, Name, 12.5 as Cost from B_Store where %s', $1)"_qs,
            {serializeFields(e)});
        // Two stores give the grid two rows to show, move through and export.
        c.exec(u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总店'), (2, '02', '分店')"_qs);
        // The log is emptied so that log() returns only what the test's own windows write.
        c.exec(u"delete from M_SystemLog"_qs);
        session.operatorCode = u"A9"_qs;
        session.operatorName = u"张三"_qs;
    }

    void grant(const QString &right)
    {
        db.connection().exec(u"insert into S_UserRight values ('A9', 'frmT', $1)"_qs, {right});
    }
    QStringList log()
    {
        const Result r = db.connection().exec(u"select ExPlain from M_SystemLog order by LogId"_qs);
        QStringList texts;
        for (int i = 0; i < r.rowCount(); ++i)
            texts << r.text(i, 0);
        return texts;
    }
    // Shows the window modally; `whileOpen` runs once it is up, then Esc closes it.
    static void runModal(QDialog &w, const std::function<void()> &whileOpen = {})
    {
        // The timer fires once exec's event loop runs, so whileOpen sees the window up. Esc is
        // sent only if whileOpen did not already close the window, and w.exec() returns after it.
        QTimer::singleShot(0, &w, [&] {
            QApplication::setActiveWindow(&w);
            if (whileOpen)
                whileOpen();
            if (w.isVisible())
                QTest::keyClick(&w, Qt::Key_Escape);
        });
        w.exec();
    }

    TestDatabase db;
    Session session;
    AppContext ctx;
};

} // namespace

TEST_F(FormsTest, WithoutTheBaseRightTheWindowSaysSoClosesAndIsLogged)
{
    // No grant is given, so exec returns on its own after one message, yet the entry and the exit
    // are both logged.
    RecordingSink sink;
    TfrmDictList w(ctx, {u"frmT"_qs});
    w.exec(); // closes itself
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, u"您没有授权使用该功能！ "_qs);
    EXPECT_TRUE(w.AccessDenied);
    EXPECT_EQ(log(), (QStringList {u"进入测试模块"_qs, u"正常退出测试模块"_qs}));
}

TEST_F(FormsTest, EscClosesWithExactlyTwoLogEntriesAndTheModuleCaption)
{
    grant(u"t0"_qs);
    TfrmDictList w(ctx, {u"frmT"_qs});
    QString caption;
    runModal(w, [&] { caption = w.windowTitle(); });
    EXPECT_EQ(caption, u"测试模块"_qs);
    EXPECT_EQ(log(), (QStringList {u"进入测试模块"_qs, u"正常退出测试模块"_qs}));
    // Base right only: the guarded actions stay off, and state changes cannot turn them on.
    EXPECT_FALSE(w.actionGranted(CommonAction::acPrint));
    w.setActionOn(CommonAction::acPrint, true);
    EXPECT_FALSE(w.action(CommonAction::acPrint)->isEnabled());
}

TEST_F(FormsTest, AdministratorGetsEveryAction)
{
    // The operator code 01 gets every action without any S_UserRight row.
    session.operatorCode = u"01"_qs;
    TfrmDictList w(ctx, {u"frmT"_qs});
    bool allOn = false;
    runModal(w, [&] {
        allOn = true;
        for (CommonAction id : {CommonAction::acNew, CommonAction::acEdit, CommonAction::acDel, CommonAction::acMakeRed,
                 CommonAction::acPrint})
            allOn = allOn && w.action(id)->isEnabled() && w.actionGranted(id);
    });
    EXPECT_TRUE(allOn);
}

TEST_F(FormsTest, CostColumnsAreMaskedOnScreenAndInTheExport)
{
    grant(u"t0"_qs);
    QTemporaryDir dir;
    // The save chooser is replaced so the export writes into the temporary directory without a
    // dialog. The previous chooser is put back afterwards so later tests get it again.
    const auto previous
        = setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return dir.filePath(u"stores"_qs); });
    TfrmDictList w(ctx, {.moduleCode = u"frmT"_qs, .costFields = {u"Cost"_qs}});
    QString shown;
    runModal(w, [&] {
        // Column 3 is Cost, and the model itself already returns the mask.
        shown = w.grid->model()->data(w.grid->model()->index(0, 3), Qt::DisplayRole).toString();
        w.action(CommonAction::acExport)->trigger();
    });
    setSaveFileChooser(previous);
    EXPECT_EQ(shown, u"******"_qs);
    QProcess unzip;
    // The export adds .xlsx to the chosen name. unzip -p prints the shared strings and the first
    // sheet, which must hold the mask and never 12.5.
    unzip.start(u"unzip"_qs,
        {u"-p"_qs, dir.filePath(u"stores.xlsx"_qs), u"xl/sharedStrings.xml"_qs, u"xl/worksheets/sheet1.xml"_qs});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheet.contains(u"******"_qs));
    EXPECT_FALSE(sheet.contains(u"12.5"_qs));
}

TEST_F(FormsTest, ColumnDialogLeavesFixedColumnsAloneAndNeedsOneShown)
{
    grant(u"t0"_qs);
    TfrmDictList w(ctx, {u"frmT"_qs});
    QStringList listed;
    bool okWhenEmpty = true, okWhenOne = false;
    runModal(w, [&] {
        // Only the non-fixed columns are listed, so StoreId is absent.
        TfrmSetColumn d(ctx, w.grid, &w);
        for (int i = 0; i < d.lstSelect->list()->count(); ++i)
            listed << d.lstSelect->list()->item(i)->text();
        // Removing every column must disable OK, and adding back the first listed column (编码)
        // enables it. OK then applies: Code shown, Name and Cost hidden, StoreId left visible.
        d.spbDelAll->click();
        okWhenEmpty = d.spbOK->isEnabled();
        d.lstALL->list()->item(0)->setSelected(true);
        d.spbAddOne->click();
        okWhenOne = d.spbOK->isEnabled();
        d.spbOK->click();
    });
    EXPECT_EQ(listed, (QStringList {u"编码"_qs, u"名称"_qs, u"成本价"_qs}));
    EXPECT_FALSE(okWhenEmpty);
    EXPECT_TRUE(okWhenOne);
    const QList<ColumnSpec> layout = w.grid->columns();
    EXPECT_TRUE(layout[0].visible); // fixed
    EXPECT_TRUE(layout[1].visible);
    EXPECT_FALSE(layout[2].visible);
    EXPECT_FALSE(layout[3].visible);
}

TEST_F(FormsTest, SavedLayoutKeepsKeysHiddenWidthsAndOrder)
{
    grant(u"t0"_qs);
    TfrmDictList w(ctx, {u"frmT"_qs});
    runModal(w, [&] {
        QHeaderView *header = w.grid->view()->horizontalHeader();
        // moveSection changes only the visual order, and the saved list must follow it.
        header->moveSection(2, 1); // 名称 before 编码
        w.grid->setColumnVisible(0, false);
        w.SaveColumns(w.grid);
    });
    // The key column StoreId survives hidden with width 60, and Name keeps its width of 120 at its
    // new place.
    const auto entry = LoadDictionary(db.connection(), u"frmT"_qs);
    ASSERT_TRUE(entry);
    QStringList order;
    for (const DictColumn &c : entry->columns)
        order << c.fieldName;
    EXPECT_EQ(order, (QStringList {u"StoreId"_qs, u"Name"_qs, u"Code"_qs, u"Cost"_qs}));
    EXPECT_TRUE(entry->columns[0].key);
    EXPECT_FALSE(entry->columns[0].visible);
    EXPECT_EQ(entry->columns[0].width, 60);
    EXPECT_EQ(entry->columns[1].width, 120);
}

TEST_F(FormsTest, TitlesComeFromEFieldNameWhenTheListHasIt)
{
    grant(u"t0"_qs);
    DictEntry e;
    e.hasEFieldName = true;
    e.columns = {{u"Code"_qs, u"编码"_qs, u"Code"_qs, 0, false, true, false, true}};
    db.connection().exec(u"update S_VTable set Fields = $1 where VTableID = 'frmT'"_qs, {serializeFields(e)});
    TfrmDictList w(ctx, {u"frmT"_qs});
    QString title, hint;
    runModal(w, [&] {
        // With hasEFieldName set, the header shows the English name and the tooltip shows the
        // Chinese one.
        title = w.grid->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
        hint = w.grid->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString();
    });
    EXPECT_EQ(title, u"Code"_qs);
    EXPECT_EQ(hint, u"编码"_qs);
}

TEST_F(FormsTest, ArrowsAndEnterMoveBetweenControls)
{
    grant(u"t0"_qs);
    TfrmDictList w(ctx, {u"frmT"_qs});
    auto *edit = new QLineEdit(&w);
    auto *after = new QLineEdit(&w);
    w.contentLayout()->insertWidget(0, edit);
    w.contentLayout()->addWidget(after);
    // The tab order edit, grid, after decides where the arrows and Enter lead.
    QWidget::setTabOrder(edit, w.grid->view());
    QWidget::setTabOrder(w.grid->view(), after);
    QWidget *afterUpOnFirstRow = nullptr, *afterDownInGrid = nullptr, *afterEnter = nullptr;
    runModal(w, [&] {
        QTableView *view = w.grid->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 1));
        // Down on row 0 moves inside the grid and keeps focus there. Up on row 0 leaves for the
        // previous control, and Enter in a line edit moves to the next one.
        QTest::keyClick(view, Qt::Key_Down);
        afterDownInGrid = QApplication::focusWidget();
        view->setCurrentIndex(view->model()->index(0, 1));
        QTest::keyClick(view, Qt::Key_Up);
        afterUpOnFirstRow = QApplication::focusWidget();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        afterEnter = QApplication::focusWidget();
    });
    EXPECT_EQ(afterDownInGrid, w.grid->view());
    EXPECT_EQ(afterUpOnFirstRow, edit);
    EXPECT_EQ(afterEnter, w.grid->view());
}

TEST_F(FormsTest, APlainComboPassesTheArrowsOnALookupComboKeepsThem)
{
    TfrmDialogBase w(ctx);
    auto *before = new QLineEdit(&w);
    auto *plain = new QComboBox(&w);
    auto *lookup = new LookupComboBox(&w);
    auto *after = new QLineEdit(&w);
    auto *layout = new QVBoxLayout(&w);
    for (QWidget *c : QList<QWidget *> {before, plain, lookup, after})
        layout->addWidget(c);
    for (QComboBox *c : QList<QComboBox *> {plain, lookup})
        for (const QString &code : {u"01"_qs, u"02"_qs, u"03"_qs})
            c->addItem(u"名"_qs + code, code);
    // Each case starts at index 1 and records where the focus and the index end up after one key
    // press.
    struct Case
    {
        QComboBox *combo;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget *focusAfter;
        int indexAfter; // from index 1
    };
    // A plain combo hands Up and Down to focus movement and keeps its index. Alt+Up stays in the
    // combo and leaves the index at 0. A LookupComboBox uses both arrows to step its index.
    const Case cases[] = {
        {plain, Qt::Key_Down, Qt::NoModifier, lookup, 1},
        {plain, Qt::Key_Up, Qt::NoModifier, before, 1},
        {plain, Qt::Key_Up, Qt::AltModifier, plain, 0},
        {lookup, Qt::Key_Down, Qt::NoModifier, lookup, 2},
        {lookup, Qt::Key_Up, Qt::NoModifier, lookup, 0},
    };
    runModal(w, [&] {
        for (const Case &c : cases) {
            c.combo->setCurrentIndex(1);
            c.combo->setFocus();
            QTest::keyClick(c.combo, c.key, c.modifiers);
            const QString which = c.combo == plain ? u"plain"_qs : u"lookup"_qs;
            EXPECT_EQ(QApplication::focusWidget(), c.focusAfter) << qPrintable(which) << " " << c.key;
            EXPECT_EQ(c.combo->currentIndex(), c.indexAfter) << qPrintable(which) << " " << c.key;
        }
    });
}

namespace {
class PickingDialog : public TfrmDialogBase
{
public:
    using TfrmDialogBase::TfrmDialogBase;
    // Records each goods id the dialog receives.
    void GoodsPicked(int goodsId) override { picked << goodsId; }
    QList<int> picked;
};
} // namespace

TEST_F(FormsTest, QuickFindGoodsPicksOneMatchElseOpensTheChooser)
{
    db.connection().exec(
        u"insert into B_Goods (GoodsId, Code, Name) values (1, 'TS01', 'T恤'), (2, 'TS02', '衬衫')"_qs);
    QStringList chooserTexts;
    // The chooser given to ctx records each text. It must get no store and the calling dialog as
    // owner, and on an empty search it picks 42 through the callback.
    ctx.chooseGoods = [&](QWidget *owner, const QString &text, const QString &storeId, const auto &picked) {
        EXPECT_TRUE(storeId.isEmpty());
        EXPECT_NE(dynamic_cast<PickingDialog *>(owner), nullptr);
        chooserTexts << text;
        if (text.isEmpty())
            picked(42, true); // what the chooser picks reaches the dialog
    };
    PickingDialog d(ctx);
    QLineEdit field;
    // TS02 matches one goods, which is picked directly without the chooser. TS (two matches), an
    // unknown text and an empty text each open the chooser with that text.
    for (const QString &typed : {u"TS02"_qs, u"TS"_qs, u"无此货"_qs, QString()}) {
        field.setText(typed);
        d.QuickFindGoods(&field);
    }
    // 2 comes from the direct match and 42 from the chooser's callback, and both arrive through
    // GoodsPicked.
    EXPECT_EQ(d.picked, (QList<int> {2, 42}));
    EXPECT_EQ(chooserTexts, (QStringList {u"TS"_qs, u"无此货"_qs, QString()}));
}

TEST_F(FormsTest, ConditionDialogChecksEachValueAndHandsOnTheFragment)
{
    Connection &c = db.connection();
    c.exec(u"insert into Q_ModuleQuery values ('frmT', 'QT')"_qs);
    // Field 0 is the mandatory date range, 1 is text with alias a, 2 is a number, 3 is a key
    // filled through the picker (rType 11), and 4 is a list of 16 values (rType 33).
    c.exec(u"insert into Q_QueryField (QueryCode, EName, FieldNo, CName, TableName, DType, RType, IsBase) values "
           "('QT', 'BillDate', 1, '日期', null, 3, 2, 1), ('QT', 'Name', 2, '名称', 'a', 1, 1, 0), "
           "('QT', 'Qty', 3, '数量', null, 2, 1, 0), ('QT', 'ClientId', 4, '客户', null, 6, 11, 0), "
           "('QT', 'BillType', 5, '单据类型', null, 5, 33, 0)"_qs);
    QList<int> picked;
    // Returning no value leaves the key field's value empty.
    ctx.pickConditionValue = [&](QWidget *, int rType) {
        picked << rType;
        return std::optional<PickedValue>(); // the chooser was closed without a choice
    };
    TfrmDialogBase window(ctx);
    window.ModuleCode = u"frmT"_qs;
    QList<ConditionRow> rows;
    QString sql = u"unchanged"_qs, text = u"unchanged"_qs;
    RecordingSink sink;
    QStringList operators;
    // This runs once ShowConditionDialog has opened the dialog as a child of window, and each
    // refused step below adds one message to sink, in order.
    QTimer::singleShot(0, [&] {
        auto *d = window.findChild<TfrmCondition *>();
        ASSERT_TRUE(d);
        const auto choose = [&](int field) {
            d->cmbFieldName->setCurrentIndex(field);
            operators << d->cmbOperator->currentText();
        };
        // Four refusals come in this order: no field chosen, 1.2.3 is not a number, the key is
        // still empty after the picker returned nothing, and OK without the mandatory date. The
        // dialog stays open after the last one.
        d->spbAdd->click(); // no field
        choose(1);
        d->edtValue->setText(u"O'Brien"_qs);
        d->spbAdd1->click();
        choose(2);
        d->edtValue->setText(u"1.2.3"_qs);
        d->spbAdd->click();
        choose(3);
        // The key's value can only come from the picker, so the edit is read-only.
        EXPECT_TRUE(d->edtValue->isReadOnly());
        d->edtValueButton->click();
        d->spbAdd->click(); // nothing picked
        choose(4);
        EXPECT_EQ(d->cmbValue->count(), 16);
        d->cmbValue->setCurrentIndex(1);
        d->spbAdd->click();
        d->spbOK->click(); // the date is mandatory
        EXPECT_TRUE(d->isVisible());
        choose(0);
        d->dteStart->setDate(QDate(2026, 3, 1));
        d->dteEnd->setDate(QDate(2026, 3, 31));
        d->spbAdd->click();
        // Three rows are kept: Name, BillType and the date range. The refused entries were never
        // added.
        EXPECT_EQ(d->grdCondition->rowCount(), 3);
        d->spbOK->click();
    });
    // On OK, ShowConditionDialog returns true and writes the fragment and the text. The fragment
    // starts without a leading and and lists the rows in the order they were added.
    ASSERT_TRUE(ShowConditionDialog(window, rows, sql, text));
    EXPECT_EQ(sink.texts(),
        (QStringList {msg::CondChooseField, msg::CondNotNumber, msg::CondEnterValue,
            u"查询条件 [日期] 为必须添加的条件！\r请将它添加到查询条件中。"_qs}));
    // operators holds each field's preselected comparison: 包含 for text, 等于 for the number, key and
    // list, and 属于 for the date.
    EXPECT_EQ(operators, (QStringList {u"包含"_qs, u"等于"_qs, u"等于"_qs, u"等于"_qs, u"属于"_qs}));
    // The picker was called once, with the key field's rType.
    EXPECT_EQ(picked, QList<int> {11});
    EXPECT_EQ(sql,
        u" \"a\".\"name\" ilike '%O''Brien%' and \"billtype\"='进货单' and \"billdate\">=date '2026-03-01' and "
        "\"billdate\"<date '2026-03-31'+1 "_qs);
    EXPECT_EQ(text, u"[ 名称 包含 O'Brien  单据类型：进货单  时间段：2026-03-01至2026-03-31  ]"_qs);

    // The rows stay with the window; a cancelled second opening leaves the outputs alone.
    QTimer::singleShot(0, [&] {
        auto *d = window.findChild<TfrmCondition *>();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->grdCondition->rowCount(), 3);
        // Cancel makes ShowConditionDialog return false.
        d->spbCancel->click();
    });
    EXPECT_FALSE(ShowConditionDialog(window, rows, sql, text));
    EXPECT_EQ(text, u"[ 名称 包含 O'Brien  单据类型：进货单  时间段：2026-03-01至2026-03-31  ]"_qs);
}

TEST(RecordEditor, NewRecordDialogGetsAnEmptyRowSetStatementAndModeZero)
{
    struct Editor : RecordEditor
    {
        int execEditor() override
        {
            ++shown;
            return 1;
        }
        int shown = 0;
    } editor;
    editor.KeyValue = u"7"_qs;
    editor.EditMode = 1;
    // ShowNewRecordDialog fills %s with 1<>1 so the statement yields an empty row set. It clears
    // KeyValue, sets EditMode to 0 and returns what execEditor returns.
    EXPECT_EQ(ShowNewRecordDialog(&editor, u"select * from B_Store where %s"_qs, u"StoreId"_qs), 1);
    EXPECT_EQ(editor.RecordSQL, u"select * from B_Store where 1<>1"_qs);
    EXPECT_EQ(editor.KeyField, u"StoreId"_qs);
    EXPECT_TRUE(editor.KeyValue.isEmpty());
    EXPECT_EQ(editor.EditMode, 0);
    EXPECT_EQ(editor.shown, 1);
    // A null editor gives 0.
    EXPECT_EQ(ShowNewRecordDialog(nullptr, u"x"_qs, u"y"_qs), 0);
    QLineEdit edit;
    // HasProperty looks up a Qt property by name: QLineEdit has text but not ImeMode.
    EXPECT_TRUE(HasProperty(&edit, "text"));
    EXPECT_FALSE(HasProperty(&edit, "ImeMode"));
}

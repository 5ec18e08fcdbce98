// The master-file windows offscreen on an account database, as the administrator: the list and edit
// dialog rules for every declared master, category trees, and look-ups by code and by name. The goods windows
// have tests of their own (goodswindows_test.cpp).
#include "accountdb.h"
#include "accounttemplate.h"
#include "cellbutton.h"
#include "datagrid.h"
#include "frmaddeditbase.h"
#include "frmbarcodelist.h"
#include "frmbasedatabase.h"
#include "frmgoods.h"
#include "frmgoodsdetail.h"
#include "frmgroupdetail.h"
#include "frmimport.h"
#include "frmselect.h"
#include "frmstorealarm.h"
#include "frmtreeeditbase.h"
#include "goodscore.h"
#include "mastersfixture.h"
#include "masterwindows.h"
#include "masterwindowsfixture.h"
#include "menutable.h"
#include "nextdialog.h"
#include "questions.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// A declared master with its dialog's texts.
struct MasterCase
{
    // module is the name given to CreateMasterWindow; table and key name the master's table and
    // its key column, which the checks put straight into SQL text.
    QString module, table, key;
    // When typedCode is empty, nothing is typed into Code and the dialog must fill in the code
    // itself. The check then compares that code with expectedCode.
    QString typedCode; // empty: the code is numbered
    QString expectedCode;
    // The exact texts the sink must receive for a save with an empty name and for a save with a
    // duplicate code. Their wording differs from master to master.
    QString nameEmpty, saveFailed;
};

} // namespace

// Each case follows the same path. It opens the list, saves a record through the new-record
// dialog, and views it read-only by double-click. It then opens the list again, renames the record
// with the edit action and deletes it.
TEST_F(MasterWindowsTest, EveryMasterAddsEditsShowsRefusesDuplicatesAndDeletes)
{
    // Seven cases leave the code to the dialog, and each expects its own width and next number
    // (e.g. "01", "03", "0001", "001"). The in-out type case types a code with a quote, percent,
    // underscore and backslash, which must come back unchanged.
    const MasterCase cases[] = {
        {u"frmDepartment"_qs, u"B_Department"_qs, u"DptId"_qs, {}, u"01"_qs, u"名称不能为空！"_qs,
            u"保存数据失败！代码已经存在。"_qs},
        {u"frmBank"_qs, u"B_Bank"_qs, u"BankId"_qs, {}, u"03"_qs, u"名称不能为空！"_qs,
            u"保存数据失败！代码已经存在。"_qs},
        {u"frmPayType"_qs, u"B_PayType"_qs, u"PayTypeId"_qs, {}, u"05"_qs, u"名称不能为空！"_qs,
            u"保存数据失败！代码已经存在。"_qs},
        {u"frmStore"_qs, u"B_Store"_qs, u"StoreId"_qs, {}, u"01"_qs, u"仓库名称不能为空！"_qs,
            u"保存数据失败！已存在相同的代码！"_qs},
        {u"frmEmploy"_qs, u"B_Employ"_qs, u"EmployId"_qs, {}, u"0001"_qs, u"员工名称不能为空！"_qs,
            u"保存数据失败！已存在相同的代码！"_qs},
        {u"frmColor"_qs, u"B_Color"_qs, u"ColorId"_qs, {}, u"001"_qs, u"颜色名称不能为空！"_qs,
            u"保存数据失败！已存在相同的代码！"_qs},
        {u"frmSize"_qs, u"B_Size"_qs, u"SizeId"_qs, {}, u"001"_qs, u"尺码名称不能为空！"_qs,
            u"保存数据失败！已存在相同的代码！"_qs},
        {u"frmSIOType"_qs, u"B_SIOType"_qs, u"TypeId"_qs, u"X'%_\\"_qs, u"X'%_\\"_qs, u"名称不能为空！"_qs,
            u"保存数据失败！"_qs},
    };
    const QString name = u"名'%_\\称"_qs;
    for (const MasterCase &k : cases) {
        SCOPED_TRACE(k.module.toStdString());
        // Messages are cleared for each case, so sink.texts() holds only this case's three
        // messages.
        sink.messages.clear();
        // The unique_ptr deletes each window at the end of its iteration, so no case sees
        // another's list.
        std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, k.module, nullptr));
        auto *list = qobject_cast<TfrmBaseDataBase *>(window.get());
        ASSERT_NE(list, nullptr);
        // Types a code and a name. Where the dialog has an IsIn editor, it also checks button 1 of
        // that editor's button group, so the direction rule does not refuse the save.
        const auto fillNew = [&](TfrmAddEditBase &d, const QString &code, const QString &typedName) {
            type(d.editor(u"Code"_qs), code);
            type(d.editor(u"Name"_qs), typedName);
            if (auto *group = d.editor(u"IsIn"_qs) ? d.editor(u"IsIn"_qs)->findChild<QButtonGroup *>() : nullptr)
                group->button(1)->setChecked(true);
        };
        // The table is counted before anything is saved. The grid counts before and after the new
        // record, and the table count afterwards, are all checked against this number.
        const int rowsBefore = scalar(c(), u"select count(*) from "_qs + k.table).toInt();
        int rowsShown = 0, rowsAfter = 0;
        QString keptCode;
        bool viewEditable = true, viewSaveOn = true;
        // The lambda drives the list while it is shown. Each dialog handler is registered before
        // the action that opens its dialog.
        runModal(*list, [&] {
            rowsShown = list->gdBaseData->rows().rowCount();
            // An empty name is refused; a good record is saved with the numbered (or typed) code.
            onNextDialog<TfrmAddEditBase>([&](TfrmAddEditBase &d) {
                // The first save has no name and must produce nameEmpty.
                fillNew(d, k.typedCode, {});
                d.spSave->click();
                // The second save has the name and must produce the success message. It numbers
                // the code where typedCode is empty.
                fillNew(d, k.typedCode, name);
                d.spSave->click();
                // The same code again: refused with the dialog's message, the typed values kept.
                fillNew(d, k.expectedCode, u"另一个"_qs);
                d.spSave->click();
                keptCode = static_cast<QLineEdit *>(d.editor(u"Code"_qs))->text();
            });
            // Only one record is added by this dialog. rowsAfter shows that the list refreshes to
            // rowsBefore + 1 once the dialog closes.
            list->action(CommonAction::acNew)->trigger();
            rowsAfter = list->gdBaseData->rows().rowCount();
            // A double-click shows the current record read-only.
            onNextDialog<TfrmAddEditBase>([&](TfrmAddEditBase &d) {
                viewEditable = d.editor(u"Name"_qs)->isEnabled();
                viewSaveOn = d.spSave->isEnabled();
            });
            // Emitting doubleClicked for the current index opens the record for viewing. The
            // handler above expects Name disabled and Save switched off.
            emit list->gdBaseData->view()->doubleClicked(list->gdBaseData->view()->currentIndex());
        });
        // Three messages in this order: the empty name, the success text with its trailing space,
        // then the duplicate refusal.
        EXPECT_EQ(sink.texts(), (QStringList {k.nameEmpty, u"保存数据成功！ "_qs, k.saveFailed}));
        EXPECT_EQ(scalar(c(), u"select Name from %1 where Code = $1"_qs.arg(k.table), {k.expectedCode}), name);
        // Exactly one row more in the table, so the refused duplicate added nothing.
        EXPECT_EQ(scalar(c(), u"select count(*) from "_qs + k.table).toInt(), rowsBefore + 1);
        EXPECT_EQ(rowsShown, rowsBefore);
        EXPECT_EQ(rowsAfter, rowsBefore + 1);
        EXPECT_EQ(keptCode, k.expectedCode);
        EXPECT_FALSE(viewEditable);
        EXPECT_FALSE(viewSaveOn);

        // F3 edits the current record (the one just saved), then it is deleted.
        const QString key = scalar(c(), u"select %1 from %2 where Code = $1"_qs.arg(k.key, k.table), {k.expectedCode});
        // A freshly opened window loads the list again, now with the saved record, for the edit
        // and delete steps.
        std::unique_ptr<QDialog> again(CreateMasterWindow(ctx, k.module, nullptr));
        auto *second = static_cast<TfrmBaseDataBase *>(again.get());
        runModal(*second, [&] {
            const RowSet &rows = second->gdBaseData->rows();
            // Makes current the row whose key column matches. Column 1 is only used to build a
            // valid index on that row.
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.text(r, k.key) == key)
                    second->gdBaseData->view()->setCurrentIndex(second->gdBaseData->model()->index(r, 1));
            onNextDialog<TfrmAddEditBase>([&](TfrmAddEditBase &d) {
                type(d.editor(u"Name"_qs), u"改名"_qs);
                d.spSave->click();
            });
            // acEdit opens the current record in the handler above, which renames it and saves.
            // acDel then deletes the same current row after its question.
            second->action(CommonAction::acEdit)->trigger();
            second->action(CommonAction::acDel)->trigger();
        });
        // A count of zero for the key proves the record itself was deleted.
        EXPECT_EQ(
            scalar(c(), u"select count(*) from %1 where %2 = $1"_qs.arg(k.table, k.key), {key.toLongLong()}), u"0"_qs);
        // The delete question must have been asked and recorded in questions.
        EXPECT_TRUE(questions.contains(u"你真的要删除该资料吗？"_qs));
    }
}

// Two refused deletions. The department is in use by an employee, and the colour table's only row
// is a system row. Only the first refusal writes a log entry.
TEST_F(MasterWindowsTest, UsedAndSystemRowsAreNotDeletedButTheAttemptIsLogged)
{
    c().exec(u"insert into B_Department (DptId, Code, Name) values (1, '01', '销售部')"_qs);
    // Employee 1 points at department 1 through DptId, which makes the department "in use".
    c().exec(u"insert into B_Employ (EmployId, Code, Name, DptId) values (1, '0001', '张三', 1)"_qs);
    // The log is emptied, so the final count sees only the entry from this test's deletion
    // attempt.
    c().exec(u"delete from M_SystemLog"_qs);
    for (const auto &[module, table] :
        {std::pair {u"frmDepartment"_qs, u"B_Department"_qs}, std::pair {u"frmColor"_qs, u"B_Color"_qs}}) {
        std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, module, nullptr));
        auto *list = static_cast<TfrmBaseDataBase *>(window.get());
        runModal(*list, [&] { list->action(CommonAction::acDel)->trigger(); });
        // Each table still holds its one row after acDel.
        EXPECT_EQ(scalar(c(), u"select count(*) from "_qs + table), u"1"_qs);
    }
    EXPECT_EQ(sink.texts(), (QStringList {u"该资料已发生了业务关系,不能删除。"_qs, u"不能删除系统数据！"_qs}));
    // Exactly one log entry, with this explanation text, is expected for the refused department
    // deletion. None is expected for the colour.
    EXPECT_EQ(scalar(c(), u"select count(*) from M_SystemLog where ExPlain = '删除部门资料'"_qs), u"1"_qs);
}

// The dialog is built directly from the declaration. With "where 1<>1" the record query returns no
// rows, so the dialog starts on a new, empty record.
TEST_F(MasterWindowsTest, InOutTypesNeedACodeAndADirectionAndAnEditedOneCloses)
{
    TfrmAddEditBase d(ctx, *masterDeclaration(u"frmSIOType"_qs));
    d.RecordSQL = u"select * from B_SIOType where 1<>1"_qs;
    d.KeyField = u"TypeId"_qs;
    runModal(d, [&] {
        // With a name but no code, the save must be refused with the code-required message.
        type(d.editor(u"Name"_qs), u"赠送"_qs);
        d.spSave->click();
        // With a code but no direction button checked, the save must be refused with the direction
        // message.
        type(d.editor(u"Code"_qs), u"005"_qs);
        d.spSave->click();
    });
    EXPECT_EQ(sink.texts(), (QStringList {u"代码不能为空！"_qs, u"请选择出入库类型！"_qs}));

    sink.messages.clear();
    // EditMode 1 with KeyValue "1" and a query over all rows opens TypeId 1 for editing.
    TfrmAddEditBase edit(ctx, *masterDeclaration(u"frmSIOType"_qs));
    edit.RecordSQL = u"select * from B_SIOType where 1=1"_qs;
    edit.KeyField = u"TypeId"_qs;
    edit.KeyValue = u"1"_qs;
    edit.EditMode = 1;
    bool openAfterSave = true;
    QString shownName;
    runModal(edit, [&] {
        shownName = static_cast<QLineEdit *>(edit.editor(u"Name"_qs))->text();
        type(edit.editor(u"Name"_qs), u"借入"_qs);
        edit.spSave->click();
        openAfterSave = edit.isVisible();
    });
    EXPECT_EQ(shownName, u"借进"_qs);
    EXPECT_FALSE(openAfterSave);
    // Name and IsIn are concatenated. "1" after the new name shows that the stored direction was
    // kept while the name changed.
    EXPECT_EQ(scalar(c(), u"select Name || IsIn from B_SIOType where TypeId = 1"_qs), u"借入1"_qs);
}

TEST_F(MasterWindowsTest, LeavingWithUnsavedChangesAsksAndNoKeepsTheValues)
{
    TfrmAddEditBase d(ctx, *masterDeclaration(u"frmDepartment"_qs));
    d.RecordSQL = u"select * from B_Department where 1<>1"_qs;
    d.KeyField = u"DptId"_qs;
    // answerYes false makes every question in this test answer No.
    answerYes = false;
    QString kept;
    bool stillOpen = false;
    runModal(d, [&] {
        QTest::keyClick(&d, Qt::Key_Escape); // nothing typed: closes without a question
    });
    EXPECT_TRUE(questions.isEmpty());
    // A second dialog on the same empty record is used, because the first one has already closed.
    TfrmAddEditBase d2(ctx, *masterDeclaration(u"frmDepartment"_qs));
    d2.RecordSQL = d.RecordSQL;
    d2.KeyField = d.KeyField;
    runModal(d2, [&] {
        type(d2.editor(u"Name"_qs), u"财务部"_qs);
        // The exit button asks because a name was typed. The No answer keeps the dialog open with
        // the typed text.
        d2.spExit->click();
        stillOpen = d2.isVisible();
        kept = static_cast<QLineEdit *>(d2.editor(u"Name"_qs))->text();
    });
    EXPECT_EQ(questions, QStringList {u"资料未保存,确定要退出吗？"_qs});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(kept, u"财务部"_qs);
}

// The test searches for text in store codes and names. The search text must be taken literally,
// including SQL wildcards and quotes.
TEST_F(MasterWindowsTest, SearchNarrowsTheListToCodesOrNamesContainingTheText)
{
    // One code holds an underscore and one name holds a percent sign. These are the two wildcard
    // characters of SQL LIKE.
    c().exec(
        u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总店'), (2, '0_2', '分店'), (3, '03', '50%仓')"_qs);
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmStore"_qs, nullptr));
    auto *list = static_cast<TfrmBaseDataBase *>(window.get());
    QList<int> counts;
    runModal(*list, [&] {
        // Expected counts: "店" is in two names. "_" matches only code 0_2, and "%" only the name
        // with 50%, so neither acts as a wildcard. The quote matches nothing and must not break
        // the query. Empty text shows all three.
        for (const QString &text : {u"店"_qs, u"_"_qs, u"%"_qs, u"'"_qs, QString()}) {
            list->edtSearch->setText(text);
            list->action(CommonAction::acSearch)->trigger();
            counts << list->gdBaseData->rows().rowCount();
        }
    });
    EXPECT_EQ(counts, (QList<int> {2, 1, 1, 0, 3}));
}

TEST_F(MasterWindowsTest, OnlyOneStoreIsThePosStoreAndTakingTheMarkOffAsks)
{
    // posAccountSet makes the IsPos box part of the store dialog. Store 1 is the POS store and
    // store 2 is not.
    session.posAccountSet = true;
    c().exec(u"insert into B_Store (StoreId, Code, Name, IsPos) values (1, '01', '总店', 1), (2, '02', '分店', 0)"_qs);
    // Opens store `key` for editing through the declaration's own detail factory. It sets the
    // IsPos box to `pos`, saves, and returns whether the box was visible.
    const auto edit = [&](qint64 key, bool pos) {
        TfrmAddEditBase *d
            = masterDeclaration(u"frmStore"_qs)->detail(ctx, *masterDeclaration(u"frmStore"_qs), nullptr);
        // The unique_ptr owns the dialog from the factory and deletes it when the lambda returns.
        const std::unique_ptr<TfrmAddEditBase> owned(d);
        d->RecordSQL = u"select * from B_Store where 1=1"_qs;
        d->KeyField = u"StoreId"_qs;
        d->EditMode = 1;
        d->KeyValue = QString::number(key);
        bool shown = false;
        runModal(*d, [&] {
            auto *box = qobject_cast<QCheckBox *>(d->editor(u"IsPos"_qs));
            shown = box->isVisible();
            box->setChecked(pos);
            d->spSave->click();
        });
        return shown;
    };
    // Every question answers No, so taking the mark off store 1 must save nothing.
    answerYes = false;
    EXPECT_TRUE(edit(2, true)); // another store is the POS store
    EXPECT_TRUE(edit(1, true)); // the POS store itself saves without a question
    EXPECT_TRUE(edit(1, false)); // No: nothing saved
    // Only the first ten characters of the refusal for store 2 are compared, since the text
    // continues beyond that prefix.
    EXPECT_EQ(sink.texts().value(0).left(10), u"发现已有一个仓库被设置"_qs.left(10));
    EXPECT_EQ(questions,
        QStringList {u"警告：如果前台有POS机正在使用, 请不要取消该POS仓库！\r\n你真的要取消该POS仓库吗？"_qs});
    // "011,020" means store 01 still has IsPos 1 and store 02 has 0, after all three attempts.
    EXPECT_EQ(scalar(c(), u"select string_agg(Code || IsPos, ',' order by Code) from B_Store"_qs), u"011,020"_qs);
    session.posStoreChoice = true;
    EXPECT_FALSE(edit(2, true)); // the tills choose their store: no box, nothing written
    EXPECT_EQ(scalar(c(), u"select string_agg(Code || IsPos, ',' order by Code) from B_Store"_qs), u"011,020"_qs);
}

TEST_F(MasterWindowsTest, ALongListShowsItsFirstRowsAndThenAllOfThem)
{
    // 450 departments with codes padded to three digits (e.g. 7 becomes "007").
    c().exec(u"insert into B_Department (DptId, Code, Name) select g, lpad(g::text, 3, '0'), '部门' || g "
             "from generate_series(1, 450) g"_qs);
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmDepartment"_qs, nullptr));
    auto *list = static_cast<TfrmBaseDataBase *>(window.get());
    bool all = false;
    runModal(*list, [&] {
        // At first display at least 200 rows must already be in the grid.
        EXPECT_GE(list->gdBaseData->rows().rowCount(), 200);
        // qWaitFor polls for up to 20000 ms until the grid holds all 450 rows, so the rest must
        // arrive without any user action.
        all = QTest::qWaitFor([&] { return list->gdBaseData->rows().rowCount() == 450; }, 20000);
    });
    EXPECT_TRUE(all);
}

TEST_F(MasterWindowsTest, CategoryTreeNumbersChildrenRefusesParentsAndChoosesWithEnter)
{
    // '001' is a three-character first-level code. '0011' has four characters, fits no level, and
    // must not appear in the tree.
    c().exec(u"insert into B_StoreType (Code, Name) values ('001', '零售'), ('0011', '坏码')"_qs);
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmStoreType"_qs, nullptr));
    auto *tree = qobject_cast<TfrmTreeEditBase *>(window.get());
    ASSERT_NE(tree, nullptr);
    QStringList shownCodes;
    runModal(*tree, [&] {
        QTreeWidgetItem *root = tree->tvType->topLevelItem(0);
        EXPECT_EQ(root->text(0), u"仓库分类"_qs);
        EXPECT_EQ(root->childCount(), 1); // the code of no level is left out
        // With node 001 current, the add button must propose its child code. That code is the
        // parent code plus the next three digits, "001001".
        tree->tvType->setCurrentItem(root->child(0));
        onNextDialog<TfrmTypeEdit>([](TfrmTypeEdit &d) {
            EXPECT_EQ(d.edtCode->text(), u"001001"_qs);
            EXPECT_FALSE(d.edtCode->isEnabled());
            d.btnOK->click(); // no name: refused
            d.edtName->setText(u"商场"_qs);
            d.btnOK->click();
        });
        tree->btnAddNew->click();
        // Node 001 is current again. It now has a child, so deleting it must be refused with the
        // child-node message.
        tree->tvType->setCurrentItem(root->child(0));
        tree->btnDel->click();
        // SelectedCode must still give "001" after the refused deletion.
        shownCodes << tree->SelectedCode();
    });
    EXPECT_EQ(sink.texts(), (QStringList {u"名称不能为空！"_qs, u"该结点包含下级子结点,不能删除！ "_qs}));
    EXPECT_EQ(scalar(c(), u"select Name from B_StoreType where Code = '001001'"_qs), u"商场"_qs);
    EXPECT_EQ(shownCodes, QStringList {u"001"_qs});

    // A separate tree window on the same table. The final true argument makes Return on an item
    // record it in ChosenCode and ChosenName.
    TfrmTreeEditBase chooser(ctx, {u"frmStoreType"_qs, {u"B_StoreType"_qs}, u"仓库分类"_qs, {}}, true);
    runModal(chooser, [&] {
        // Root, then node 001, then its child 001001 saved above.
        QTreeWidgetItem *child = chooser.tvType->topLevelItem(0)->child(0)->child(0);
        chooser.tvType->setCurrentItem(child);
        chooser.tvType->setFocus();
        QTest::keyClick(chooser.tvType, Qt::Key_Return);
    });
    EXPECT_EQ(chooser.ChosenCode, u"001001"_qs);
    EXPECT_EQ(chooser.ChosenName, u"商场"_qs);
}

TEST_F(MasterWindowsTest, LookupsMatchExactlyElseTheChooserFiltersAsYouTypeAndEnterChooses)
{
    // Store 3 has an underscore in its code and a name with a quote, percent and backslash (the
    // quote is doubled in the SQL). Store 4 has IsUsed 0.
    c().exec(u"insert into B_Store (StoreId, Code, Name, IsUsed) values (1, '01', '总店', 1), (2, '02', '分店', 1), "
             "(3, 'a_b', '店''%\\', 1), (4, '04', '旧店', 0)"_qs);
    Result found;
    // Exact matches by code and by name never open the chooser.
    EXPECT_TRUE(LookupStore(ctx, u"Code"_qs, u"a_b"_qs, found));
    EXPECT_EQ(found.text(0, u"Name"_qs), u"店'%\\"_qs);
    EXPECT_TRUE(LookupStore(ctx, u"Name"_qs, u"店'%\\"_qs, found));
    EXPECT_EQ(found.text(0, u"Code"_qs), u"a_b"_qs);

    // "店" is no store's code: the chooser lists the three stores in use and narrows as "分" is typed.
    QList<int> counts;
    bool hintShown = true;
    // Registered before LookupStore, whose chooser it drives. It starts prefilled with "店" and
    // lists the three stores in use, with the hint hidden.
    onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
        EXPECT_EQ(d.windowTitle(), u"选择仓库"_qs);
        EXPECT_EQ(d.edtFieldValue->text(), u"店"_qs);
        hintShown = d.lblHint->isVisible();
        counts << d.grdSelect->rows().rowCount();
        // The test switches to the second filter field and types "分", which leaves one store,
        // "02".
        d.cmbFilterField->setCurrentIndex(1);
        d.edtFieldValue->setFocus();
        d.edtFieldValue->clear();
        keys(d.edtFieldValue, u"分"_qs);
        counts << d.grdSelect->rows().rowCount();
        // Return in the value box moves on to the grid. Return in the grid chooses its current
        // row.
        QTest::keyClick(d.edtFieldValue, Qt::Key_Return); // on to the list
        QTest::keyClick(d.grdSelect->view(), Qt::Key_Return);
    });
    EXPECT_TRUE(LookupStore(ctx, u"Code"_qs, u"店"_qs, found));
    EXPECT_EQ(counts, (QList<int> {3, 1}));
    EXPECT_FALSE(hintShown);
    EXPECT_EQ(found.text(0, u"Code"_qs), u"02"_qs);

    // A suspended store is no exact match; leaving the chooser finds nothing.
    onNextDialog<TfrmSelect>([&](TfrmSelect &d) { counts << d.grdSelect->rows().rowCount(); });
    EXPECT_FALSE(LookupStore(ctx, u"Code"_qs, u"04"_qs, found));
    // A failed look-up leaves found with no rows.
    EXPECT_EQ(found.rowCount(), 0);
    EXPECT_EQ(counts.last(), 0);

    // An empty value lists everything with the hint; "_" is taken literally by the filter.
    onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
        hintShown = d.lblHint->isVisible();
        counts << d.grdSelect->rows().rowCount();
        d.cmbFilterField->setCurrentIndex(0);
        d.edtFieldValue->setFocus();
        keys(d.edtFieldValue, u"_"_qs);
        counts << d.grdSelect->rows().rowCount();
        d.spSelected->click();
    });
    EXPECT_TRUE(LookupStore(ctx, u"Code"_qs, QString(), found));
    EXPECT_TRUE(hintShown);
    // Only the last two counts belong to this chooser, because earlier choosers appended to the
    // same list.
    EXPECT_EQ(counts.mid(counts.size() - 2), (QList<int> {3, 1}));
    EXPECT_EQ(found.text(0, u"Code"_qs), u"a_b"_qs);
}

TEST_F(MasterWindowsTest, EveryBaseDataItemOpensItsWindowOnTheDemoSet)
{
    // The demo data is filled in first, so every list window has rows to show.
    db::fillDemo(c(), QStringLiteral(TAMSA_DB_SOURCE_DIR), 1);
    const QStringList expected {u"frmSupplier"_qs, u"frmClient"_qs, u"frmStore"_qs, u"frmColor"_qs, u"frmCGroup"_qs,
        u"frmSize"_qs, u"frmSGroup"_qs, u"frmGoods"_qs, u"frmSIOType"_qs, u"frmArea"_qs, u"frmClientType"_qs,
        u"frmStoreType"_qs, u"frmGoodsType"_qs, u"frmDepartment"_qs, u"frmEmploy"_qs, u"frmPayType"_qs, u"frmBank"_qs,
        u"frmIEType"_qs, u"frmStoreAlarm"_qs, u"frmInitStock"_qs};
    QStringList opened, empty, tools;
    // Only mnuBase items with a factory are opened. The order of menuTable must equal the expected
    // list.
    for (const MenuItem &item : menuTable()) {
        if (item.menu != u"mnuBase"_qs || !item.factory)
            continue;
        std::unique_ptr<QDialog> window(item.factory(ctx, nullptr));
        // Every opened window must be a TfrmCommonBase whose ModuleCode matches its menu item.
        auto *form = qobject_cast<TfrmCommonBase *>(window.get());
        ASSERT_NE(form, nullptr) << qPrintable(item.caption);
        EXPECT_EQ(form->ModuleCode, item.moduleCode);
        bool shown = false;
        runModal(*form, [&] {
            shown = form->isVisible();
            // Only list windows are checked for rows and tools. Others, such as the tree and
            // stock-alarm windows, are only checked for being shown, so tools has fewer entries
            // than opened.
            auto *list = qobject_cast<TfrmBaseDataBase *>(form);
            if (!list)
                return;
            if (list->gdBaseData->rows().rowCount() == 0)
                empty << item.moduleCode;
            // Search, export, print and import, where the list offers them.
            QString shownTools;
            for (const auto &[id, letter] : {std::pair {CommonAction::acSearch, u'S'},
                     std::pair {CommonAction::acExport, u'E'}, std::pair {CommonAction::acPrint, u'P'}})
                if (list->toolBar()->widgetForAction(list->action(id)))
                    shownTools += letter;
            if (list->acImport)
                shownTools += u'I';
            tools << item.moduleCode + u':' + shownTools;
        });
        EXPECT_TRUE(shown) << qPrintable(item.caption);
        opened << item.moduleCode;
    }
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(empty, QStringList {}); // every list shows the demo set's rows
    EXPECT_EQ(tools,
        (QStringList {u"frmSupplier:SEPI"_qs, u"frmClient:SEPI"_qs, u"frmStore:SEP"_qs, u"frmColor:P"_qs,
            u"frmCGroup:P"_qs, u"frmSize:P"_qs, u"frmSGroup:P"_qs, u"frmGoods:SEPI"_qs, u"frmSIOType:E"_qs,
            u"frmDepartment:E"_qs, u"frmEmploy:SEP"_qs, u"frmPayType:E"_qs, u"frmBank:E"_qs}));
    // Opening the demo windows must produce no messages at all.
    EXPECT_EQ(sink.texts(), QStringList {});
}

TEST_F(MasterWindowsTest, GroupMembershipChangesRebuildBarCodesAndGoodsKeepTheirMembers)
{
    // Colour group 2 holds colours 1 and 2, and goods 1 uses it. BuildCSBarCodes must give one
    // bar-code row per colour.
    seedMasters(c());
    c().exec(
        u"insert into B_Goods (GoodsId, Code, Name, BarCode, CSOptions, CGroupId) values (1, 'A1', '衬衫', '777', 1, 2)"_qs);
    BuildCSBarCodes(c(), {1});
    ASSERT_EQ(barCodeRows(c(), 1).size(), 2);
    TfrmGroupDetail d(ctx, *masterDeclaration(u"frmCGroup"_qs), GroupKind::Color);
    d.RecordSQL = u"select CGroupId, Name, Memo from B_CGroup where 1=1"_qs;
    d.KeyField = u"CGroupId"_qs;
    d.EditMode = 1;
    d.KeyValue = u"2"_qs;
    runModal(d, [&] {
        EXPECT_EQ(d.lstSelect->count(), 2);
        // Colour 3 ("红色") is added to group 2. Removing members is refused twice because goods use
        // the group, and the save succeeds.
        d.lstALL->setCurrentRow(d.lstALL->row(d.lstALL->findItems(u"红色"_qs, Qt::MatchExactly).value(0)));
        d.spbAddOne->click();
        d.lstSelect->setCurrentRow(0);
        d.spbDelOne->click(); // used by goods: refused
        d.spbDelAll->click(); // the same
        d.spSave->click();
    });
    EXPECT_EQ(sink.texts(),
        (QStringList {u"该颜色组已被货品资料使用，不能删除！"_qs, u"该颜色组已被货品资料使用，不能删除！"_qs,
            u"保存数据成功！ "_qs}));
    // The save rebuilds the goods' bar codes for all three colours. Each one is the goods code 777
    // followed by the colour code, e.g. 777 + "03" = 77703. The size is -1.
    EXPECT_EQ(barCodeRows(c(), 1), (QStringList {u"1/-1=77701"_qs, u"2/-1=77702"_qs, u"3/-1=77703"_qs}));

    // The system's group shows its member, unchangeable; it and a used group are not deleted.
    TfrmGroupDetail none(ctx, *masterDeclaration(u"frmCGroup"_qs), GroupKind::Color);
    none.RecordSQL = d.RecordSQL;
    none.KeyField = d.KeyField;
    none.EditMode = 1;
    none.KeyValue = u"-1"_qs;
    runModal(none, [&] {
        EXPECT_EQ(none.lstSelect->item(0)->text(), u"无颜色"_qs);
        EXPECT_FALSE(none.spbAddOne->isEnabled());
        EXPECT_FALSE(none.spSave->isEnabled());
    });
    sink.messages.clear();
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmCGroup"_qs, nullptr));
    auto *list = static_cast<TfrmBaseDataBase *>(window.get());
    runModal(*list, [&] {
        // Deletes are tried on -1 (a system row, refused), 2 (used by goods, refused) and 1
        // (unused, deleted without a message).
        for (const QString &key : {u"-1"_qs, u"2"_qs, u"1"_qs}) {
            const RowSet &rows = list->gdBaseData->rows();
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.text(r, u"CGroupId"_qs) == key)
                    list->gdBaseData->view()->setCurrentIndex(list->gdBaseData->model()->index(r, 0));
            list->action(CommonAction::acDel)->trigger();
        }
    });
    EXPECT_EQ(sink.texts(), (QStringList {u"不能删除系统数据！"_qs, u"该资料已发生了业务关系,不能删除。"_qs}));
    EXPECT_EQ(scalar(c(), u"select string_agg(CGroupId::text, ',' order by CGroupId) from B_CGroup"_qs), u"-1,2"_qs);
    // Group 2 keeps the three members saved above.
    EXPECT_EQ(scalar(c(), u"select count(*) from B_CGroupDetail where CGroupId = 2"_qs), u"3"_qs);
}

TEST_F(MasterWindowsTest, OpeningBalancesMoveTheRunningBalanceByTheirChange)
{
    // Each case names the opening-balance field and the running-balance field that it moves.
    struct Case
    {
        QString module, table, key, opening, balance;
    };
    for (const Case &k : {Case {u"frmClient"_qs, u"B_Client"_qs, u"ClientId"_qs, u"FirstReceive"_qs, u"Receive"_qs},
             Case {u"frmSupplier"_qs, u"B_Supplier"_qs, u"SupplierId"_qs, u"FirstPay"_qs, u"Payable"_qs}}) {
        SCOPED_TRACE(k.module.toStdString());
        sink.messages.clear();
        // key 0 opens a new record, and a positive key edits that record. The opening field is set
        // to `opening` and saved.
        const auto dialog = [&](qint64 key, const QString &opening) {
            TfrmAddEditBase d(ctx, *masterDeclaration(k.module));
            d.RecordSQL = u"select * from %1 where 1<>1"_qs.arg(k.table);
            d.KeyField = k.key;
            if (key > 0) {
                d.EditMode = 1;
                d.KeyValue = QString::number(key);
            }
            runModal(d, [&] {
                // For clients the test first tries the reserved code, typed in lower case, then
                // the reserved name with no code. Both must be refused before the real name is
                // typed.
                if (key == 0 && k.module == u"frmClient") {
                    type(d.editor(u"Code"_qs), u"sk9898"_qs);
                    type(d.editor(u"Name"_qs), u"散客"_qs);
                    d.spSave->click();
                    type(d.editor(u"Code"_qs), QString());
                    d.spSave->click();
                }
                if (key == 0)
                    type(d.editor(u"Name"_qs), u"华联"_qs);
                EXPECT_TRUE(d.editor(k.opening)->isEnabled()); // a system manager's to change
                type(d.editor(k.opening), opening);
                d.spSave->click();
            });
        };
        const auto balance = [&] { return scalar(c(), u"select %1 from %2"_qs.arg(k.balance, k.table)); };
        // A new record with opening 80 starts the balance at 80.
        dialog(0, u"80"_qs);
        const qint64 id = scalar(c(), u"select %1 from %2"_qs.arg(k.key, k.table)).toLongLong();
        EXPECT_EQ(balance(), u"80.00"_qs);
        // The balance becomes 110. Editing the opening to 150 adds only the change: 110 + (150 -
        // 80) = 180.
        c().exec(u"update %1 set %2 = %2 + 30"_qs.arg(k.table, k.balance)); // what the bills add
        dialog(id, u"150"_qs);
        EXPECT_EQ(balance(), u"180.00"_qs);
        // An empty opening counts as 0: 180 + (0 - 150) = 30.
        dialog(id, QString());
        EXPECT_EQ(balance(), u"30.00"_qs);
        const QStringList reserved = k.module == u"frmClient"
            ? QStringList {u"SK9898为系统保留代码,不能使用该代码！"_qs, u"<散客>为系统保留，被用于零售客户！"_qs}
            : QStringList {};
        EXPECT_EQ(sink.texts().mid(0, reserved.size()), reserved);
        // The single saved record is numbered "0001", because the reserved attempts saved nothing.
        EXPECT_EQ(scalar(c(), u"select Code from %1"_qs.arg(k.table)), u"0001"_qs);
    }
}

TEST_F(MasterWindowsTest, ImportWindowCancelKeepsNothingAndAFinishedImportReachesTheBalances)
{
    QTemporaryDir dir;
    // The client file has a non-ASCII name. The goods file has 200 rows, and each bar code is "69"
    // followed by the row number.
    const QString goods = dir.filePath(u"goods.csv"_qs), clients = dir.filePath(u"客户.csv"_qs);
    {
        QFile f(goods);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "货品代码,货品简称,条形码\n";
        for (int i = 1; i <= 200; ++i)
            text += QByteArray("G") + QByteArray::number(i) + ",货品,69" + QByteArray::number(i) + "\n";
        f.write(text);
        QFile g(clients);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // K2's opening amount is empty and must import as 0.00.
        g.write("客户代码,客户简称,期初金额\nK1,华联,120.5\nK2,联华,\n");
    }
    QList<int> maxima;
    // Fires once, inside the first import's event loop. It records the visible progress dialog's
    // maximum and cancels it.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible()) {
                maxima << p->maximum();
                p->cancel();
            }
    });
    // After the cancel, neither goods nor bar codes may remain. Cancelling keeps no part of the
    // import.
    const ImportOutcome cancelled = ImportFile(ctx, ImportKind::Goods, goods, nullptr);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(maxima.size(), 1);
    EXPECT_EQ(scalar(c(), u"select count(*) from B_Goods"_qs), u"0"_qs);
    EXPECT_EQ(scalar(c(), u"select count(*) from B_CSBarCode"_qs), u"0"_qs);

    QList<int> values;
    QTimer progressWatch;
    // With a zero interval, the timer runs on every pass of the event loop during the second
    // import. It records each new progress value once.
    QObject::connect(&progressWatch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(w);
                p && p->isVisible() && (values.isEmpty() || values.last() != p->value()))
                values << p->value();
    });
    progressWatch.start(0);
    const ImportOutcome done = ImportFile(ctx, ImportKind::Goods, goods, nullptr);
    progressWatch.stop();
    EXPECT_TRUE(done.ok);
    EXPECT_GT(values.size(), 2); // the bar moved with the rows
    EXPECT_EQ(scalar(c(), u"select count(*) from B_Goods"_qs), u"200"_qs);
    // The client import must set the running balance Receive from each opening amount. K1 gets
    // 120.50 and K2 gets 0.00.
    EXPECT_TRUE(ImportFile(ctx, ImportKind::Clients, clients, nullptr).ok);
    EXPECT_EQ(
        scalar(
            c(), u"select string_agg(Code || ':' || coalesce(Receive::text, '-'), ',' order by Code) from B_Client"_qs),
        u"K1:120.50,K2:0.00"_qs);
    EXPECT_EQ(
        sink.texts(), (QStringList {u"导入已取消，没有导入任何数据。"_qs, u"导入了 200 行。"_qs, u"导入了 2 行。"_qs}));
}

TEST_F(MasterWindowsTest, StockAlarmAddsGoodsChecksLimitsAndReplacesOnlyTheFilteredSettings)
{
    seedMasters(c());
    // Goods 2 already has an alarm setting of 50/5 in store 1. The name filter used below excludes
    // it.
    c().execScript(
        u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总店');"
        "insert into B_Goods (GoodsId, Code, Name, CSOptions) values (1, 'A1', '衬衫', 0), (2, 'B1', '长裤', 0);"
        "insert into B_StoreAlarm (StoreId, GoodsId, ColorId, SizeId, UpperLimit, LowerLimit) "
        "values (1, 2, -1, -1, 50, 5)"_qs);
    TfrmStoreAlarm w(ctx);
    QStringList row;
    runModal(w, [&] {
        // With no store chosen, the edit button is refused with the store message.
        w.tbEdit->click(); // no store yet
        w.setStore(1, u"总店"_qs);
        w.edtGoodsName->setText(u"衬"_qs);
        // "衬" matches only goods 1, which has no setting yet, so the grid is empty.
        w.applyFilter();
        EXPECT_EQ(w.grdStoreAlarm->rows().rowCount(), 0);
        w.tbEdit->click();
        ASSERT_EQ(w.grdStoreAlarm->rows().rowCount(), 1);
        RowSetModel *m = w.grdStoreAlarm->model();
        // Entering the code A1 in column 0 fills the goods name, no colour and no size, and zero
        // limits. These are captured in row.
        m->setData(m->index(0, 0), u"A1"_qs, Qt::EditRole);
        const RowSet &rows = w.grdStoreAlarm->rows();
        for (const QString &f : {u"GoodsName"_qs, u"ColorName"_qs, u"SizeName"_qs, u"UpperLimit"_qs, u"LowerLimit"_qs})
            row << rows.text(0, f);
        m->setData(m->index(0, 5), u"5"_qs, Qt::EditRole);
        // A lower limit of 10 above the upper limit of 5 is refused. The value 2 is then accepted.
        m->setData(m->index(0, 6), u"10"_qs, Qt::EditRole); // above the upper limit
        m->setData(m->index(0, 6), u"2"_qs, Qt::EditRole);
        // Picking goods 1 again is refused as a duplicate.
        w.GoodsPicked(1); // the same goods again
        w.tbSave->click();
    });
    EXPECT_EQ(row, (QStringList {u"衬衫"_qs, u"无颜色"_qs, u"无尺码"_qs, u"0"_qs, u"0"_qs}));
    EXPECT_EQ(
        sink.texts(), (QStringList {u"请选择仓库！"_qs, u"库存下限不得大于库存上限"_qs, u"已存在相同的商品！"_qs}));
    // The save replaces only settings inside the filter. Goods 1 gets 5/2, and goods 2's 50/5
    // survives.
    EXPECT_EQ(scalar(c(),
                  u"select string_agg(GoodsId || ':' || UpperLimit || '/' || LowerLimit, ',' order by GoodsId) "
                  "from B_StoreAlarm"_qs),
        u"1:5.0000/2.0000,2:50.0000/5.0000"_qs);
}

TEST_F(MasterWindowsTest, SuspendedIsTheReverseOfInUseAndLookupsStoreTheirKey)
{
    TfrmAddEditBase d(ctx, *masterDeclaration(u"frmStore"_qs));
    d.RecordSQL = u"select * from B_Store where 1<>1"_qs;
    d.KeyField = u"StoreId"_qs;
    bool suspendedWhenNew = true;
    runModal(d, [&] {
        // The IsUsed editor is shown as a "suspended" box, so it is checked when IsUsed is 0. A
        // new record starts unchecked.
        auto *suspended = qobject_cast<QCheckBox *>(d.editor(u"IsUsed"_qs));
        ASSERT_NE(suspended, nullptr);
        EXPECT_EQ(suspended->text(), u"暂停使用"_qs);
        suspendedWhenNew = suspended->isChecked();
        type(d.editor(u"Name"_qs), u"总店"_qs);
        auto *levels = qobject_cast<QComboBox *>(d.editor(u"PriceLevel"_qs));
        // Choosing "零售价" stores PriceLevel 2, as in the level list of the next test.
        levels->setCurrentIndex(levels->findText(u"零售价"_qs));
        d.spSave->click();
        // The dialog stays open after a new record is saved. A second new record is saved with the
        // box checked.
        type(d.editor(u"Name"_qs), u"旧店"_qs);
        suspended->setChecked(true);
        d.spSave->click();
    });
    EXPECT_FALSE(suspendedWhenNew);
    // The first store has IsUsed 1 and level 2. The second has IsUsed 0 and no level (shown as
    // "-"). Both codes are numbered, "01" and "02".
    EXPECT_EQ(scalar(c(),
                  u"select string_agg(Code || Name || IsUsed || coalesce(PriceLevel::text, '-'), ',' order by Code) "
                  "from B_Store"_qs),
        u"01总店12,02旧店0-"_qs);
}

// The client's "售价级别" and the store's "店面售价" offer the five fixed price levels, each kept by its number.
TEST_F(MasterWindowsTest, PriceLevelBoxesOfferTheFivePriceLevels)
{
    const QStringList levels {u"1=最近售价"_qs, u"2=零售价"_qs, u"3=销售价2"_qs, u"4=销售价3"_qs, u"5=销售价4"_qs};
    for (const auto &[module, caption] :
        {std::pair {u"frmClient"_qs, u"售价级别"_qs}, std::pair {u"frmStore"_qs, u"店面售价"_qs}}) {
        SCOPED_TRACE(module.toStdString());
        std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, module, nullptr));
        auto *list = qobject_cast<TfrmBaseDataBase *>(window.get());
        ASSERT_NE(list, nullptr);
        QStringList offered;
        QString label;
        runModal(*list, [&] {
            onNextDialog<TfrmAddEditBase>([&](TfrmAddEditBase &d) {
                auto *box = qobject_cast<QComboBox *>(d.editor(u"PriceLevel"_qs));
                ASSERT_NE(box, nullptr);
                // Empty items are skipped. Each remaining item gives its data and text as
                // "number=text".
                for (int i = 0; i < box->count(); ++i)
                    if (!box->itemText(i).isEmpty())
                        offered << box->itemData(i).toString() + u'=' + box->itemText(i);
                // The caption is found through the form layout that holds the box.
                for (const QFormLayout *form : d.findChildren<QFormLayout *>())
                    if (QWidget *l = form->labelForField(box))
                        label = qobject_cast<QLabel *>(l)->text();
            });
            list->action(CommonAction::acNew)->trigger();
        });
        EXPECT_EQ(offered, levels);
        EXPECT_EQ(label, caption);
    }
}

// The master-file windows offscreen on an account database, as the administrator: the list and edit
// dialog rules for every declared master, category trees, and look-ups by code and by name.
#include "accounttemplate.h"
#include "datagrid.h"
#include "frmaddeditbase.h"
#include "frmbasedatabase.h"
#include "frmselect.h"
#include "frmtreeeditbase.h"
#include "masterwindows.h"
#include "menutable.h"
#include "questions.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsa;
using namespace tamsa::test;

namespace {

class MasterWindowsTest : public testing::Test
{
protected:
    MasterWindowsTest()
        : db(accountTemplate())
        , ctx {db.connection(), session}
    {
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        previousAnswerer = setQuestionAnswerer([this](QWidget *, const QString &, const QString &text, int) {
            questions << text;
            return answerYes;
        });
    }
    ~MasterWindowsTest() override { setQuestionAnswerer(previousAnswerer); }

    Connection &c() { return db.connection(); }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &m : sink.messages)
            t << m.text;
        return t;
    }
    // Runs `body` on the next modal dialog of type D once it is up, then closes it without questions.
    template<class D>
    static void onNextDialog(std::function<void(D &)> body)
    {
        QTimer::singleShot(0, [body] {
            auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no dialog";
                if (QWidget *w = QApplication::activeModalWidget())
                    static_cast<QDialog *>(w)->done(0);
                return;
            }
            body(*d);
            if (d->isVisible())
                static_cast<QDialog *>(d)->done(QDialog::Rejected);
        });
    }
    // Shows `w` modally, runs `whileOpen`, then closes it.
    static void runModal(QDialog &w, const std::function<void()> &whileOpen)
    {
        QTimer::singleShot(0, &w, [&] {
            whileOpen();
            if (w.isVisible())
                w.done(0);
        });
        w.exec();
    }
    // Keys as the operator types them (any text, Chinese included).
    static void keys(QWidget *w, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
        }
    }
    static void type(QWidget *editor, const QString &text)
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        ASSERT_NE(line, nullptr);
        line->setText(text);
    }

    TestDatabase db;
    Session session;
    AppContext ctx;
    RecordingSink sink;
    QStringList questions;
    bool answerYes = true;
    QuestionAnswerer previousAnswerer;
};

// A declared master with its dialog's texts.
struct MasterCase
{
    QString module, table, key;
    QString typedCode; // empty: the code is numbered
    QString expectedCode;
    QString nameEmpty, saveFailed;
};

} // namespace

TEST_F(MasterWindowsTest, EveryMasterAddsEditsShowsRefusesDuplicatesAndDeletes)
{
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
        sink.messages.clear();
        std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, k.module, nullptr));
        auto *list = qobject_cast<TfrmBaseDataBase *>(window.get());
        ASSERT_NE(list, nullptr);
        const auto fillNew = [&](TfrmAddEditBase &d, const QString &code, const QString &typedName) {
            type(d.editor(u"Code"_qs), code);
            type(d.editor(u"Name"_qs), typedName);
            if (auto *group = d.editor(u"IsIn"_qs) ? d.editor(u"IsIn"_qs)->findChild<QButtonGroup *>() : nullptr)
                group->button(1)->setChecked(true);
        };
        const int rowsBefore = scalar(c(), u"select count(*) from "_qs + k.table).toInt();
        int rowsShown = 0, rowsAfter = 0;
        QString keptCode;
        bool viewEditable = true, viewSaveOn = true;
        runModal(*list, [&] {
            rowsShown = list->gdBaseData->rows().rowCount();
            // An empty name is refused; a good record is saved with the numbered (or typed) code.
            onNextDialog<TfrmAddEditBase>([&](TfrmAddEditBase &d) {
                fillNew(d, k.typedCode, {});
                d.spSave->click();
                fillNew(d, k.typedCode, name);
                d.spSave->click();
                // The same code again: refused with the dialog's message, the typed values kept.
                fillNew(d, k.expectedCode, u"另一个"_qs);
                d.spSave->click();
                keptCode = static_cast<QLineEdit *>(d.editor(u"Code"_qs))->text();
            });
            list->action(CommonAction::acNew)->trigger();
            rowsAfter = list->gdBaseData->rows().rowCount();
            // A double-click shows the current record read-only.
            onNextDialog<TfrmAddEditBase>([&](TfrmAddEditBase &d) {
                viewEditable = d.editor(u"Name"_qs)->isEnabled();
                viewSaveOn = d.spSave->isEnabled();
            });
            emit list->gdBaseData->view()->doubleClicked(list->gdBaseData->view()->currentIndex());
        });
        EXPECT_EQ(texts(), (QStringList {k.nameEmpty, u"保存数据成功！ "_qs, k.saveFailed}));
        EXPECT_EQ(scalar(c(), u"select Name from %1 where Code = $1"_qs.arg(k.table), {k.expectedCode}), name);
        EXPECT_EQ(scalar(c(), u"select count(*) from "_qs + k.table).toInt(), rowsBefore + 1);
        EXPECT_EQ(rowsShown, rowsBefore);
        EXPECT_EQ(rowsAfter, rowsBefore + 1);
        EXPECT_EQ(keptCode, k.expectedCode);
        EXPECT_FALSE(viewEditable);
        EXPECT_FALSE(viewSaveOn);

        // F3 edits the current record (the one just saved), then it is deleted.
        const QString key = scalar(c(), u"select %1 from %2 where Code = $1"_qs.arg(k.key, k.table), {k.expectedCode});
        std::unique_ptr<QDialog> again(CreateMasterWindow(ctx, k.module, nullptr));
        auto *second = static_cast<TfrmBaseDataBase *>(again.get());
        runModal(*second, [&] {
            const RowSet &rows = second->gdBaseData->rows();
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.text(r, k.key) == key)
                    second->gdBaseData->view()->setCurrentIndex(second->gdBaseData->model()->index(r, 1));
            onNextDialog<TfrmAddEditBase>([&](TfrmAddEditBase &d) {
                type(d.editor(u"Name"_qs), u"改名"_qs);
                d.spSave->click();
            });
            second->action(CommonAction::acEdit)->trigger();
            second->action(CommonAction::acDel)->trigger();
        });
        EXPECT_EQ(
            scalar(c(), u"select count(*) from %1 where %2 = $1"_qs.arg(k.table, k.key), {key.toLongLong()}), u"0"_qs);
        EXPECT_TRUE(questions.contains(u"你真的要删除该资料吗？"_qs));
    }
}

TEST_F(MasterWindowsTest, UsedAndSystemRowsAreNotDeletedButTheAttemptIsLogged)
{
    c().exec(u"insert into B_Department (DptId, Code, Name) values (1, '01', '销售部')"_qs);
    c().exec(u"insert into B_Employ (EmployId, Code, Name, DptId) values (1, '0001', '张三', 1)"_qs);
    c().exec(u"delete from M_SystemLog"_qs);
    for (const auto &[module, table] :
        {std::pair {u"frmDepartment"_qs, u"B_Department"_qs}, std::pair {u"frmColor"_qs, u"B_Color"_qs}}) {
        std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, module, nullptr));
        auto *list = static_cast<TfrmBaseDataBase *>(window.get());
        runModal(*list, [&] { list->action(CommonAction::acDel)->trigger(); });
        EXPECT_EQ(scalar(c(), u"select count(*) from "_qs + table), u"1"_qs);
    }
    EXPECT_EQ(texts(), (QStringList {u"该资料已发生了业务关系,不能删除。"_qs, u"不能删除系统数据！"_qs}));
    EXPECT_EQ(scalar(c(), u"select count(*) from M_SystemLog where ExPlain = '删除部门资料'"_qs), u"1"_qs);
}

TEST_F(MasterWindowsTest, InOutTypesNeedACodeAndADirectionAndAnEditedOneCloses)
{
    TfrmAddEditBase d(ctx, *masterDeclaration(u"frmSIOType"_qs));
    d.RecordSQL = u"select * from B_SIOType where 1<>1"_qs;
    d.KeyField = u"TypeId"_qs;
    runModal(d, [&] {
        type(d.editor(u"Name"_qs), u"赠送"_qs);
        d.spSave->click();
        type(d.editor(u"Code"_qs), u"005"_qs);
        d.spSave->click();
    });
    EXPECT_EQ(texts(), (QStringList {u"代码不能为空！"_qs, u"请选择出入库类型！"_qs}));

    sink.messages.clear();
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
    EXPECT_EQ(scalar(c(), u"select Name || IsIn from B_SIOType where TypeId = 1"_qs), u"借入1"_qs);
}

TEST_F(MasterWindowsTest, LeavingWithUnsavedChangesAsksAndNoKeepsTheValues)
{
    TfrmAddEditBase d(ctx, *masterDeclaration(u"frmDepartment"_qs));
    d.RecordSQL = u"select * from B_Department where 1<>1"_qs;
    d.KeyField = u"DptId"_qs;
    answerYes = false;
    QString kept;
    bool stillOpen = false;
    runModal(d, [&] {
        QTest::keyClick(&d, Qt::Key_Escape); // nothing typed: closes without a question
    });
    EXPECT_TRUE(questions.isEmpty());
    TfrmAddEditBase d2(ctx, *masterDeclaration(u"frmDepartment"_qs));
    d2.RecordSQL = d.RecordSQL;
    d2.KeyField = d.KeyField;
    runModal(d2, [&] {
        type(d2.editor(u"Name"_qs), u"财务部"_qs);
        d2.spExit->click();
        stillOpen = d2.isVisible();
        kept = static_cast<QLineEdit *>(d2.editor(u"Name"_qs))->text();
    });
    EXPECT_EQ(questions, QStringList {u"资料未保存,确定要退出吗？"_qs});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(kept, u"财务部"_qs);
}

TEST_F(MasterWindowsTest, SearchNarrowsTheListToCodesOrNamesContainingTheText)
{
    c().exec(
        u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总店'), (2, '0_2', '分店'), (3, '03', '50%仓')"_qs);
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmStore"_qs, nullptr));
    auto *list = static_cast<TfrmBaseDataBase *>(window.get());
    QList<int> counts;
    runModal(*list, [&] {
        for (const QString &text : {u"店"_qs, u"_"_qs, u"%"_qs, u"'"_qs, QString()}) {
            list->edtSearch->setText(text);
            list->action(CommonAction::acSearch)->trigger();
            counts << list->gdBaseData->rows().rowCount();
        }
    });
    EXPECT_EQ(counts, (QList<int> {2, 1, 1, 0, 3}));
}

TEST_F(MasterWindowsTest, CategoryTreeNumbersChildrenRefusesParentsAndChoosesWithEnter)
{
    c().exec(u"insert into B_StoreType (Code, Name) values ('001', '零售'), ('0011', '坏码')"_qs);
    std::unique_ptr<QDialog> window(CreateMasterWindow(ctx, u"frmStoreType"_qs, nullptr));
    auto *tree = qobject_cast<TfrmTreeEditBase *>(window.get());
    ASSERT_NE(tree, nullptr);
    QStringList shownCodes;
    runModal(*tree, [&] {
        QTreeWidgetItem *root = tree->tvType->topLevelItem(0);
        EXPECT_EQ(root->text(0), u"仓库分类"_qs);
        EXPECT_EQ(root->childCount(), 1); // the code of no level is left out
        tree->tvType->setCurrentItem(root->child(0));
        onNextDialog<TfrmTypeEdit>([](TfrmTypeEdit &d) {
            EXPECT_EQ(d.edtCode->text(), u"001001"_qs);
            EXPECT_FALSE(d.edtCode->isEnabled());
            d.btnOK->click(); // no name: refused
            d.edtName->setText(u"商场"_qs);
            d.btnOK->click();
        });
        tree->btnAddNew->click();
        tree->tvType->setCurrentItem(root->child(0));
        tree->btnDel->click();
        shownCodes << tree->SelectedCode();
    });
    EXPECT_EQ(texts(), (QStringList {u"名称不能为空！"_qs, u"该结点包含下级子结点,不能删除！ "_qs}));
    EXPECT_EQ(scalar(c(), u"select Name from B_StoreType where Code = '001001'"_qs), u"商场"_qs);
    EXPECT_EQ(shownCodes, QStringList {u"001"_qs});

    TfrmTreeEditBase chooser(ctx, {u"frmStoreType"_qs, {u"B_StoreType"_qs}, u"仓库分类"_qs, {}}, true);
    runModal(chooser, [&] {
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
    onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
        EXPECT_EQ(d.windowTitle(), u"选择仓库"_qs);
        EXPECT_EQ(d.edtFieldValue->text(), u"店"_qs);
        hintShown = d.lblHint->isVisible();
        counts << d.grdSelect->rows().rowCount();
        d.cmbFilterField->setCurrentIndex(1);
        d.edtFieldValue->setFocus();
        d.edtFieldValue->clear();
        keys(d.edtFieldValue, u"分"_qs);
        counts << d.grdSelect->rows().rowCount();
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
    EXPECT_EQ(counts.mid(counts.size() - 2), (QList<int> {3, 1}));
    EXPECT_EQ(found.text(0, u"Code"_qs), u"a_b"_qs);
}

TEST_F(MasterWindowsTest, BaseDataMenuItemsOpenTheirMasterWindows)
{
    const QStringList expected {u"frmStore"_qs, u"frmColor"_qs, u"frmSize"_qs, u"frmSIOType"_qs, u"frmArea"_qs,
        u"frmClientType"_qs, u"frmStoreType"_qs, u"frmGoodsType"_qs, u"frmDepartment"_qs, u"frmEmploy"_qs,
        u"frmPayType"_qs, u"frmBank"_qs, u"frmIEType"_qs};
    QStringList opened;
    for (const MenuItem &item : menuTable()) {
        if (item.menu != u"mnuBase"_qs || !item.factory)
            continue;
        std::unique_ptr<QDialog> window(item.factory(ctx, nullptr));
        auto *form = qobject_cast<TfrmCommonBase *>(window.get());
        ASSERT_NE(form, nullptr) << qPrintable(item.caption);
        EXPECT_EQ(form->ModuleCode, item.moduleCode);
        opened << item.moduleCode;
    }
    EXPECT_EQ(opened, expected);
}

TEST_F(MasterWindowsTest, GoodsLookupMatchesBarcodesFirstAndShowsStock)
{
    c().exec(u"insert into B_Goods (GoodsId, Code, Name, BarCode) values (1, 'TS01', 'T恤', '6901'), "
             "(2, 'CS01', '衬衫', '6902'), (3, 'XX', '停用', '6903')"_qs);
    c().exec(u"update B_Goods set IsUsed = 0 where GoodsId = 3"_qs);
    Result found;
    QStringList listed;
    onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
        EXPECT_EQ(d.windowTitle(), u"选择货品"_qs);
        for (int r = 0; r < d.grdSelect->rows().rowCount(); ++r)
            listed << d.grdSelect->rows().text(r, u"Code"_qs);
        d.spSelected->click();
    });
    EXPECT_TRUE(LookupGoods(ctx, u"Code"_qs, u"690"_qs, found));
    EXPECT_EQ(listed, (QStringList {u"CS01"_qs, u"TS01"_qs}));
    EXPECT_EQ(found.text(0, u"Name"_qs), u"衬衫"_qs);
}

TEST_F(MasterWindowsTest, SuspendedIsTheReverseOfInUseAndLookupsStoreTheirKey)
{
    c().exec(u"insert into B_StoreType (Code, Name) values ('001', '零售')"_qs);
    TfrmAddEditBase d(ctx, *masterDeclaration(u"frmStore"_qs));
    d.RecordSQL = u"select * from B_Store where 1<>1"_qs;
    d.KeyField = u"StoreId"_qs;
    bool suspendedWhenNew = true;
    runModal(d, [&] {
        auto *suspended = qobject_cast<QCheckBox *>(d.editor(u"IsUsed"_qs));
        ASSERT_NE(suspended, nullptr);
        EXPECT_EQ(suspended->text(), u"暂停使用"_qs);
        suspendedWhenNew = suspended->isChecked();
        type(d.editor(u"Name"_qs), u"总店"_qs);
        auto *types = qobject_cast<QComboBox *>(d.editor(u"TypeCode"_qs));
        types->setCurrentIndex(types->findText(u"零售"_qs));
        d.spSave->click();
        type(d.editor(u"Name"_qs), u"旧店"_qs);
        suspended->setChecked(true);
        d.spSave->click();
    });
    EXPECT_FALSE(suspendedWhenNew);
    EXPECT_EQ(scalar(c(),
                  u"select string_agg(Code || Name || IsUsed || coalesce(TypeCode, '-'), ',' order by Code) "
                  "from B_Store"_qs),
        u"01总店1001,02旧店0-"_qs);
}

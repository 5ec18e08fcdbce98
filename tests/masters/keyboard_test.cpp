// Master dialogs at the keyboard, as people use them: the list is shown and active, F3 opens the record, every key
// goes to the widget that has the focus, F4 saves, and the stored row must be what was chosen and typed.
#include "accounttemplate.h"
#include "categoryedit.h"
#include "frmaddeditbase.h"
#include "frmtreeeditbase.h"
#include "keyboard.h"
#include "mastersfixture.h"
#include "masterwindows.h"
#include "questions.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

class KeyboardMasters : public testing::Test
{
protected:
    KeyboardMasters()
        : ctx {c, session}
    {
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        session.loginTime = QDateTime::currentDateTime();
        seedMasters(c); // goods categories 001 上装, 002 下装
        c.execScript(u"insert into B_ClientType (Code, Name) values ('001', '批发'), ('002', '零售');"
                     "insert into B_Area (Code, Name) values ('001', '华东'), ('001001', '上海'), ('002', '华南');"
                     "insert into B_StoreType (Code, Name) values ('001', '门店'), ('002', '仓库');"
                     "insert into B_Goods (GoodsId, Code, Name, TypeCode, CSOptions, SPMakeQty) "
                     "  values (1, '00001', '衬衫', '001', 0, 12);"
                     "insert into B_Client (ClientId, Code, Name, TypeCode) values (1, '0001', '华联', '001');"
                     "insert into B_Supplier (SupplierId, Code, Name, AreaCode) values (1, '0001', '申华', '001');"
                     "insert into B_Store (StoreId, Code, Name) values (1, '01', '总店');"_qs);
        // No copy of a goods after its save.
        previousAnswerer = setQuestionAnswerer([](QWidget *, const QString &, const QString &, int) { return false; });
    }
    ~KeyboardMasters() override { setQuestionAnswerer(previousAnswerer); }

    // The list of `module`, shown and active, on its one stored row.
    std::unique_ptr<QDialog> openList(const QString &module)
    {
        std::unique_ptr<QDialog> list(CreateMasterWindow(ctx, module, nullptr));
        EXPECT_NE(list, nullptr) << qPrintable(module);
        if (list) {
            EXPECT_TRUE(showActive(*list));
        }
        return list;
    }
    // Tab until the focus is in `target` (the widget or one of its parts); false when it never gets there.
    static bool tabTo(const QWidget *target)
    {
        for (int i = 0; i < 60; ++i) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && (focus == target || target->isAncestorOf(focus)))
                return true;
            press(Qt::Key_Tab);
        }
        return false;
    }
    // Tab to the dialog's page bar and move along it to the page `caption`.
    static bool pageTo(TfrmAddEditBase &d, const QString &caption)
    {
        if (!tabTo(d.pages->tabBar()))
            return false;
        for (int i = 0; i < d.pages->count() && d.pages->tabText(d.pages->currentIndex()) != caption; ++i)
            press(Qt::Key_Right);
        return d.pages->tabText(d.pages->currentIndex()) == caption;
    }
    static int pageIndex(const TfrmAddEditBase &d, const QString &caption)
    {
        for (int i = 0; i < d.pages->count(); ++i)
            if (d.pages->tabText(i) == caption)
                return i;
        return -1;
    }
    QString value(const QString &sql) { return scalar(c, sql); }

    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    Session session;
    AppContext ctx;
    RecordingSink sink;
    QuestionAnswerer previousAnswerer;
    StrayDialogGuard strays;
};

// Walks the category tree by the arrow keys (a collapsed category opens with Right) to the category `name`, or
// to the root for "", and takes it with Enter.
void pickInTree(TfrmTreeEditBase &tree, const QString &name)
{
    const auto at = [&tree] { return tree.tvType->currentItem() ? tree.tvType->currentItem()->text(0) : QString(); };
    if (name.isEmpty())
        press(Qt::Key_Home);
    for (int i = 0; i < 20 && !name.isEmpty() && at() != name; ++i) {
        QTreeWidgetItem *item = tree.tvType->currentItem();
        press(item && item->childCount() > 0 && !item->isExpanded() ? Qt::Key_Right : Qt::Key_Down);
    }
    EXPECT_EQ(at(), name.isEmpty() ? tree.tvType->topLevelItem(0)->text(0) : name);
    press(Qt::Key_Return);
}

} // namespace

// The category and area fields of goods, clients, suppliers and stores: read-only, showing the stored category's
// name; "c" or "C" typed into them, or their button, opens the category tree, and the category taken there is
// saved; any other key is swallowed, and taking the tree's root (no category) keeps the field as it was.
TEST_F(KeyboardMasters, CategoryFieldsChooseFromTheirTrees)
{
    enum class Opens { KeyC, ShiftC, Button };
    struct Field
    {
        QString column, shown; // the name shown when the record opens
        Opens opens;
        QString pick; // "" the root
        QString chosen; // the name then shown
    };
    struct Case
    {
        QString module, stored; // the row's category columns as "TypeCode/AreaCode" after the save
        QList<Field> fields;
        QString storedSql;
    };
    const Case cases[] = {
        {u"frmGoods"_qs, u"002"_qs, {{u"TypeCode"_qs, u"上装"_qs, Opens::KeyC, u"下装"_qs, u"下装"_qs}},
            u"select TypeCode from B_Goods"_qs},
        {u"frmClient"_qs, u"002/001001"_qs,
            {{u"TypeCode"_qs, u"批发"_qs, Opens::ShiftC, u"零售"_qs, u"零售"_qs},
                {u"AreaCode"_qs, QString(), Opens::Button, u"上海"_qs, u"上海"_qs}},
            u"select TypeCode || '/' || AreaCode from B_Client"_qs},
        {u"frmSupplier"_qs, u"001"_qs, {{u"AreaCode"_qs, u"华东"_qs, Opens::KeyC, QString(), u"华东"_qs}},
            u"select AreaCode from B_Supplier"_qs},
        {u"frmStore"_qs, u"002"_qs, {{u"TypeCode"_qs, QString(), Opens::Button, u"仓库"_qs, u"仓库"_qs}},
            u"select TypeCode from B_Store"_qs},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.module.toStdString());
        auto list = openList(k.module);
        ASSERT_TRUE(list);
        bool worked = false;
        whenActive<TfrmAddEditBase>([&](TfrmAddEditBase &d) {
            for (const Field &f : k.fields) {
                SCOPED_TRACE(f.column.toStdString());
                auto *field = qobject_cast<CategoryEdit *>(d.editor(f.column));
                ASSERT_NE(field, nullptr);
                EXPECT_TRUE(field->edtName->isReadOnly());
                EXPECT_EQ(field->edtName->toolTip(), u"按'C'选择类型"_qs);
                EXPECT_EQ(field->edtName->text(), f.shown);
                ASSERT_TRUE(tabTo(field));
                type(u"x1 "_qs); // swallowed
                EXPECT_EQ(field->edtName->text(), f.shown);
                whenActive<TfrmTreeEditBase>([&](TfrmTreeEditBase &tree) { pickInTree(tree, f.pick); });
                switch (f.opens) {
                case Opens::KeyC:
                    press(Qt::Key_C);
                    break;
                case Opens::ShiftC:
                    press(Qt::Key_C, Qt::ShiftModifier);
                    break;
                case Opens::Button:
                    QTest::mouseClick(field->btnChoose, Qt::LeftButton);
                    settle();
                    break;
                }
                EXPECT_EQ(field->edtName->text(), f.chosen);
            }
            press(Qt::Key_F4);
            press(Qt::Key_Escape);
            worked = true;
        });
        press(Qt::Key_F3);
        EXPECT_TRUE(worked);
        EXPECT_EQ(sink.texts().value(0), k.module == u"frmGoods" ? QString() : u"保存数据成功！ "_qs);
        sink.messages.clear();
        EXPECT_EQ(value(k.storedSql), k.stored);
    }
}

// The promotion page of the goods dialog ("促销设置") is offered only where the account set runs the front desk;
// there its dates are typed with their times of day, the count already sold at the promotion price is shown only,
// and the rest is stored in the goods' promotion columns. A time that is no time of day is refused.
TEST_F(KeyboardMasters, GoodsPromotionPageOnlyWhereTheSetRunsTheFrontDesk)
{
    const QString page = u"促销设置"_qs;
    for (const bool pos : {false, true}) {
        SCOPED_TRACE(pos ? "front desk" : "no front desk");
        session.posAccountSet = pos;
        auto list = openList(u"frmGoods"_qs);
        ASSERT_TRUE(list);
        QStringList messages;
        whenActive<TfrmAddEditBase>([&](TfrmAddEditBase &d) {
            const int index = pageIndex(d, page);
            ASSERT_GE(index, 0);
            EXPECT_EQ(d.pages->isTabVisible(index), pos);
            if (!pos) {
                press(Qt::Key_Escape);
                return;
            }
            ASSERT_TRUE(pageTo(d, page));
            const auto fill = [&](const QString &column, const QString &text) {
                ASSERT_TRUE(tabTo(d.editor(column))) << qPrintable(column);
                type(text);
            };
            fill(u"SPBeginDate"_qs, u"2024-05-01"_qs);
            press(Qt::Key_Tab);
            type(u"8:61"_qs);
            fill(u"SPEndDate"_qs, u"2024-05-31"_qs);
            press(Qt::Key_Tab);
            type(u"22:00"_qs);
            fill(u"SPQuantity"_qs, u"100"_qs);
            fill(u"SPPrice"_qs, u"59.9"_qs);
            fill(u"SPBillQty"_qs, u"2"_qs);
            fill(u"InsiderPrice"_qs, u"69"_qs);
            fill(u"LowPrice"_qs, u"49"_qs);
            ASSERT_TRUE(tabTo(d.editor(u"IsLowPrice"_qs)));
            press(Qt::Key_Space);
            EXPECT_EQ(d.textOf(u"SPMakeQty"_qs), u"12"_qs);
            EXPECT_FALSE(d.editor(u"SPMakeQty"_qs)->isEnabled());
            press(Qt::Key_F4); // refused: the focus is on the start's time
            messages << sink.texts();
            press(Qt::Key_A, Qt::ControlModifier);
            type(u"8:30"_qs);
            press(Qt::Key_F4);
            press(Qt::Key_Escape);
        });
        press(Qt::Key_F3);
        if (pos) {
            EXPECT_EQ(messages, QStringList {u"“开始时间”必须是时间（如 08:30）。"_qs});
        }
    }
    EXPECT_EQ(value(u"select concat_ws(' / ', to_char(SPBeginDate, 'YYYY-MM-DD HH24:MI:SS'), "
                    "to_char(SPEndDate, 'YYYY-MM-DD HH24:MI:SS'), trim_scale(SPQuantity), trim_scale(SPPrice), "
                    "trim_scale(SPBillQty), trim_scale(InsiderPrice), trim_scale(LowPrice), IsLowPrice, "
                    "trim_scale(SPMakeQty)) from B_Goods"_qs),
        u"2024-05-01 08:30:00 / 2024-05-31 22:00:00 / 100 / 59.9 / 2 / 69 / 49 / 1 / 12"_qs);
}

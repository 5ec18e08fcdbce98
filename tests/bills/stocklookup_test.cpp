// The stock and cost look-up of a bill line at the keyboard: Ctrl+K on a line of a purchase opens "显示库存及成本价"
// over the bill window, each column as wide as its title and contents, none cut by the window; Enter closes it.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "datagrid.h"
#include "frmbill.h"
#include "frmdispstock.h"
#include "keyboard.h"
#include "menutable.h"
#include "questions.h"

#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

class StockLookup : public testing::Test
{
protected:
    StockLookup()
        : ctx {c, session}
    {
        qputenv("TAMSA_CONNECTION_INI", dir.filePath(u"Connection.ini"_qs).toUtf8());
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        session.loginTime = QDateTime::currentDateTime();
        seedBillMasters(c);
        // A cost price with all its places and a store with a long name: the widest figures the window shows.
        c.execScript(u"insert into B_Employ (EmployId, Code, Name, IsExeMan) values (1, 'E1', '张三', 1);"
                     "update B_Goods set CPrice = 123456.78912 where GoodsId = 1;"
                     "update B_Store set Name = '华东区第一配送中心总仓库' where StoreId = 2;"
                     "insert into D_Stock (GoodsId, StoreId, Quantity) values (1, 1, 10), (1, 2, 1234567.5);"_qs);
        previousAnswerer = setQuestionAnswerer([](QWidget *, const QString &, const QString &, int) { return true; });
    }
    ~StockLookup() override { setQuestionAnswerer(previousAnswerer); }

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

TEST_F(StockLookup, CtrlKShowsEveryStoreWithItsCostUncut)
{
    const MenuItem *item = findMenuItem(u"frmBuy"_qs);
    ASSERT_NE(item, nullptr);
    std::unique_ptr<TfrmBill> w(qobject_cast<TfrmBill *>(item->factory(ctx, nullptr)));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(showActive(*w));
    EXPECT_EQ(w->mnuLookStock->text(), u"查看库存及成本价"_qs);
    press(Qt::Key_F2);
    press(Qt::Key_Return);
    typeEnter(u"01"_qs); // supplier
    typeEnter(u"01"_qs); // store
    typeEnter(u"E1"_qs);
    for (int i = 0; i < 10 && QApplication::focusWidget() != w->gdDetail->view(); ++i)
        press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w->gdDetail->view());
    typeEnter(u"00001"_qs);

    QString title;
    QStringList rows;
    bool uncut = false;
    whenActive<TfrmDispStock>([&](TfrmDispStock &d) {
        title = d.windowTitle();
        QTableWidget *grid = d.grdStock;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << grid->item(r, 0)->text() + u' ' + grid->item(r, 1)->text() + u' ' + grid->item(r, 2)->text();
        QHeaderView *header = grid->horizontalHeader();
        uncut = true;
        for (int col = 0; col < grid->columnCount(); ++col) {
            // What its widest cell asks for (public on the item view, where the table view hides it).
            const int cells = static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(col);
            const int wanted = std::max(cells, header->sectionSizeHint(col));
            const int right = header->sectionViewportPosition(col) + header->sectionSize(col);
            EXPECT_GE(header->sectionSize(col), wanted) << col;
            EXPECT_LE(right, grid->viewport()->width()) << col;
            uncut = uncut && header->sectionSize(col) >= wanted && right <= grid->viewport()->width();
        }
        press(Qt::Key_Return);
    });
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }, 10000));
    EXPECT_EQ(title, u"显示库存及成本价"_qs);
    EXPECT_EQ(rows, (QStringList {u"总仓 10 123456.78912"_qs, u"华东区第一配送中心总仓库 1234567.5 123456.78912"_qs}));
    EXPECT_TRUE(uncut);
}

// The goods chooser and the member-card look-up offscreen on an account database.
#include "accounttemplate.h"
#include "datagrid.h"
#include "frmselect.h"
#include "frmselectgoods.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Each test gets its own account database, with the session's operator set to 01 and ctx built
// from that connection and session.
class ChooserTest : public testing::Test
{
protected:
    ChooserTest()
        : db(accountTemplate())
        , ctx {db.connection(), session}
    {
        session.operatorCode = u"01"_qs;
    }

    Connection &c() { return db.connection(); }
    // Runs `body` on the next modal dialog of type D once it is up, then closes it.
    template<class D>
    static void onNextDialog(std::function<void(D &)> body)
    {
        // A zero-delay timer runs the body only once the event loop turns, which happens inside
        // the modal dialog the code under test opens. So onNextDialog must be called before the
        // call that opens the dialog.
        QTimer::singleShot(0, [body] {
            auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no dialog";
                // A dialog of another type is still closed, so the blocking call returns and the
                // test goes on.
                if (QWidget *w = QApplication::activeModalWidget())
                    static_cast<QDialog *>(w)->done(0);
                return;
            }
            body(*d);
            // The body may already have closed the dialog, for example by picking a row.
            if (d->isVisible())
                static_cast<QDialog *>(d)->done(QDialog::Rejected);
        });
    }

    TestDatabase db;
    Session session;
    AppContext ctx;
};

} // namespace

TEST_F(ChooserTest, MemberCardLookupFindsValidStoredValueCardsOnly)
{
    // Only V001 is both valid and a stored-value card; V002 is invalid and V003 is a discount
    // card.
    c().exec(u"insert into B_VIPCards (CardId, CardNo, HolderName, CardType, CardState, Amount) values "
             "(1, 'V001', '会员甲', '储值卡', '有效', 100), (2, 'V002', '会员乙', '储值卡', '无效', 5), "
             "(3, 'V003', '会员丙', '折扣卡', '有效', 0)"_qs);
    struct Case
    {
        const char *what;
        QString typed;
        int listed; // rows of the chooser; -1 when it does not open
        bool found;
    };
    const Case cases[] = {
        {"a valid stored-value card", u"V001"_qs, -1, true},
        {"an invalid card opens the chooser of valid ones", u"V002"_qs, 0, false},
        {"a discount card is no stored-value card", u"V003"_qs, 0, false},
        {"chosen from all valid stored-value cards", QString(), 1, true},
    };
    for (const Case &c : cases) {
        int listed = -1;
        QString caption, amount;
        // The hook is set only when a chooser is expected; when the typed number is accepted
        // directly, listed stays -1.
        if (c.listed >= 0)
            onNextDialog<TfrmSelect>([&](TfrmSelect &d) {
                caption = d.windowTitle();
                listed = d.grdSelect->rows().rowCount();
                if (listed > 0)
                    amount = d.grdSelect->rows().text(0, u"Amount"_qs);
                // Pressing select on an empty list chooses nothing, so the lookup reports false;
                // with one row listed, V001 is chosen.
                d.spSelected->click();
            });
        Result found;
        EXPECT_EQ(LookupVIPCard(ctx, u"CardNo"_qs, c.typed, found), c.found) << c.what;
        EXPECT_EQ(listed, c.listed) << c.what;
        if (c.found) {
            EXPECT_EQ(found.text(0, u"CardNo"_qs), u"V001"_qs) << c.what;
        }
        if (c.listed >= 0) {
            EXPECT_EQ(caption, u"选择会员卡"_qs) << c.what;
        }
        if (c.listed > 0) {
            // The only listed card is V001, which holds 100.
            EXPECT_EQ(amount.toDouble(), 100) << c.what;
        }
    }
}

TEST_F(ChooserTest, GoodsChooserFiltersShowsAStoresStockAndPicksSeveral)
{
    // Across the two stores, goods 1 holds 5 + 7 = 12 and goods 2 holds 3. Goods 4 is not in use,
    // so no case lists it. Goods 5 has % and _ in its code and bar code.
    c().exec(u"insert into B_Store (StoreId, Code, Name, IsUsed) values (1, '01', '总店', 1), (2, '02', '分店', 1)"_qs);
    c().exec(u"insert into B_Goods (GoodsId, Code, Name, BarCode, IsUsed, SPrice1) values "
             "(1, 'TS01', 'T恤', '690001', 1, 99), (2, 'TS02', '衬衫', '690002', 1, 120), "
             "(3, 'KZ01', '长裤TS', '690003', 1, 150), (4, 'TS09', '旧T恤', '690009', 0, 10), "
             "(5, 'A%_', '百分', '69%_', 1, 1)"_qs);
    c().exec(u"insert into D_Stock (GoodsId, StoreId, Quantity) values (1, 1, 5), (1, 2, 7), (2, 2, 3)"_qs);
    QList<std::pair<qint64, bool>> picks;
    const GoodsPickedHandler picked = [&](qint64 id, bool stayOpen) { picks.append({id, stayOpen}); };
    struct Case
    {
        const char *what;
        QString initial, store;
        const char *opensOn; // the filter kind preset for the typed text
        int kind; // the filter box's item for a second filter, -1 for none
        QString filter;
        QStringList codes;
        QList<double> stock;
    };
    // Traced for TS: KZ01 matches by name, TS01 and TS02 by code. With no store, the stock column
    // sums all stores (TS01 shows 12); with store 2 it shows 7. The second filter's kinds, indices
    // 0 to 2, are code, name and bar code. As a code prefix, S0 matches nothing, even though TS01
    // contains it.
    const Case cases[] = {
        {"first filter: code, name or bar code anywhere", u"TS"_qs, {}, "按代码过滤", -1, {},
            {u"KZ01"_qs, u"TS01"_qs, u"TS02"_qs}, {0, 12, 3}},
        {"a store chooses the stock, not the goods", u"TS"_qs, u"2"_qs, "按代码过滤", -1, {},
            {u"KZ01"_qs, u"TS01"_qs, u"TS02"_qs}, {0, 7, 3}},
        {"every goods in use", {}, {}, "按名称过滤", -1, {}, {u"A%_"_qs, u"KZ01"_qs, u"TS01"_qs, u"TS02"_qs},
            {0, 0, 12, 3}},
        {"wildcards taken literally", u"%"_qs, {}, "按条码过滤", -1, {}, {u"A%_"_qs}, {0}},
        {"code: a prefix only", {}, {}, "按名称过滤", 0, u"S0"_qs, {}, {}},
        {"code prefix", {}, {}, "按名称过滤", 0, u"TS"_qs, {u"TS01"_qs, u"TS02"_qs}, {12, 3}},
        {"a name", u"衬衫"_qs, {}, "按名称过滤", -1, {}, {u"TS02"_qs}, {3}},
        {"name anywhere", {}, {}, "按名称过滤", 1, u"T恤"_qs, {u"TS01"_qs}, {12}},
        {"bar code anywhere", {}, {}, "按名称过滤", 2, u"0003"_qs, {u"KZ01"_qs}, {0}},
    };
    for (const Case &c : cases) {
        // The dialog is shown without a modal loop, so its grid can be read right away.
        TfrmSelectGoods_New d(ctx, picked);
        d.InitialFilter = c.initial;
        d.StoreIdText = c.store;
        d.show();
        EXPECT_EQ(d.cmbFilterField->currentText(), QString::fromUtf8(c.opensOn)) << c.what;
        EXPECT_EQ(d.edtFilter->text(), c.initial) << c.what;
        if (c.kind >= 0) {
            d.cmbFilterField->setCurrentIndex(c.kind);
            d.edtFilter->setText(c.filter);
            // Return in the filter box applies the second filter.
            QTest::keyClick(d.edtFilter, Qt::Key_Return);
        }
        QStringList codes;
        QList<double> stock;
        for (int r = 0; r < d.grdSelect->rows().rowCount(); ++r) {
            codes << d.grdSelect->rows().text(r, u"Code"_qs);
            stock << d.grdSelect->rows().text(r, u"StockQty"_qs).toDouble();
        }
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_EQ(stock, c.stock) << c.what;
        EXPECT_FALSE(d.lblHint->isVisible()) << c.what;
        // Closing before the next case keeps only one chooser alive at a time.
        static_cast<QDialog &>(d).done(0);
    }

    // "添加(&A)" sends each selected row and stays; Enter in the grid sends the current one and closes.
    bool openAfterAdd = false;
    // The list for TS is KZ01 (id 3), TS01 (id 1) and TS02 (id 2). Selecting row 2 and then row 0
    // yields picks 2 and 3 in the order of selection, each with stayOpen true. Return on row 1
    // then sends id 1 with false and closes the dialog.
    onNextDialog<TfrmSelectGoods_New>([&](TfrmSelectGoods_New &d) {
        EXPECT_EQ(d.windowTitle(), u"选择货品"_qs);
        QItemSelectionModel *selection = d.grdSelect->view()->selectionModel();
        const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        selection->clearSelection();
        selection->select(d.grdSelect->model()->index(2, 0), flags);
        selection->select(d.grdSelect->model()->index(0, 0), flags);
        d.btnAdd->click();
        openAfterAdd = d.isVisible();
        d.grdSelect->view()->setCurrentIndex(d.grdSelect->model()->index(1, 0));
        QTest::keyClick(d.grdSelect->view(), Qt::Key_Return);
    });
    ChooseGoods(ctx, nullptr, u"TS"_qs, QString(), picked);
    EXPECT_TRUE(openAfterAdd);
    EXPECT_EQ(picks, (QList<std::pair<qint64, bool>> {{2, true}, {3, true}, {1, false}}));

    // Leaving picks nothing; an empty list has no current goods to choose.
    picks.clear();
    bool accepted = true;
    onNextDialog<TfrmSelectGoods_New>([&](TfrmSelectGoods_New &d) {
        // With nothing listed, OK picks nothing and leaves the dialog open, so Cancel then closes
        // it with Accepted false.
        d.btnOK->click();
        d.btnCancel->click();
        accepted = d.Accepted;
    });
    ChooseGoods(ctx, nullptr, u"无此货"_qs, QString(), picked);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(picks.isEmpty());
}

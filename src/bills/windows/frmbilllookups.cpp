/*
 * Adds the bill window's look-up functions and the three dialogs they open: stock and cost per
 * store, a goods' latest prices with the head's partner and with others, and picking one of the
 * goods' four sale prices. LookStock and LookPrice create their dialogs and openLookUp shows them
 * without blocking and deletes them on close; the sale price dialog runs modally and writes the
 * chosen price into the line. Every action works on the grid's current row and does nothing when
 * that row holds no goods. The look-up methods test their action pointers, so they act only on
 * kinds whose declaration created those actions.
 */
#include "frmbilllookups.h"

#include "datagrid.h"
#include "errorguard.h"
#include "frmbill.h"
#include "messages.h"
#include "showmsg.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace tamsa;
using namespace tamsa::bills;

void TfrmBill::buildLookUpMenus()
{
    // Stock and price look-ups belong only to kinds that show stock.
    if (m_decl.showsStock) {
        mnuLookStock = new QAction(u"查看库存及成本价"_qs, this);
        mnuLookStock->setObjectName(u"mnuLookStock"_qs);
        mnuLookStock->setShortcut(QKeySequence(u"Ctrl+K"_qs));
        addAction(mnuLookStock);
        ppmFunction->addAction(mnuLookStock);
        connect(mnuLookStock, &QAction::triggered, this,
            [this] { guarded([this] { openLookUp(LookStock(gdDetail->view()->currentIndex().row())); }); });
        // The text follows the partner column: kinds keyed on SupplierId see purchase prices, the
        // others sale prices.
        mnuLookPrice
            = new QAction(partnerColumn() == u"SupplierId" ? u"查看最近进货价"_qs : u"查看最近销售价"_qs, this);
        mnuLookPrice->setObjectName(u"mnuLookPrice"_qs);
        mnuLookPrice->setShortcut(QKeySequence(u"Ctrl+H"_qs));
        addAction(mnuLookPrice);
        ppmFunction->addAction(mnuLookPrice);
        connect(mnuLookPrice, &QAction::triggered, this,
            [this] { guarded([this] { openLookUp(LookPrice(gdDetail->view()->currentIndex().row())); }); });
    }
    if (m_decl.priceRule == PriceRule::Sale) {
        mnuSelePrice = new QAction(u"选择销售价"_qs, this);
        mnuSelePrice->setObjectName(u"mnuSelePrice"_qs);
        mnuSelePrice->setShortcut(QKeySequence(u"Alt+P"_qs));
        addAction(mnuSelePrice);
        ppmFunction->addAction(mnuSelePrice);
        connect(mnuSelePrice, &QAction::triggered, this,
            [this] { guarded([this] { SelectSalePrice(gdDetail->view()->currentIndex().row()); }); });
    }
}

TfrmSeleSPrice::TfrmSeleSPrice(Connection &connection, qint64 goodsId, QWidget *owner)
    : QDialog(owner)
    , grdPrice(new QTableWidget(4, 2, this))
{
    setObjectName(u"TfrmSeleSPrice"_qs);
    setWindowTitle(u"选择销售价"_qs);
    // A goods id missing from B_Goods leaves the labels and prices blank, and the dialog still
    // opens.
    const Result g = connection.exec(
        u"select Code, Name, SPrice1, SPrice2, SPrice3, SPrice4 from B_Goods where GoodsId = $1"_qs, {goodsId});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"货品代码："_qs + (g.rowCount() ? g.text(0, 0) : QString()), this));
    layout->addWidget(new QLabel(u"货品名称："_qs + (g.rowCount() ? g.text(0, 1) : QString()), this));
    grdPrice->setObjectName(u"grdPrice"_qs);
    grdPrice->setHorizontalHeaderLabels({u"名称"_qs, u"价格"_qs});
    grdPrice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPrice->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QString names[] = {u"销售价１"_qs, u"销售价２"_qs, u"销售价３"_qs, u"销售价４"_qs};
    for (int row = 0; row < 4; ++row) {
        grdPrice->setItem(row, 0, new QTableWidgetItem(names[row]));
        grdPrice->setItem(row, 1,
            new QTableWidgetItem(g.rowCount() ? toDecimal(g.value(0, row + 2)).normalized().toString() : QString()));
        for (int c = 0; c < 2; ++c)
            grdPrice->item(row, c)->setTextAlignment(Qt::AlignCenter);
    }
    grdPrice->setCurrentCell(0, 0);
    layout->addWidget(grdPrice);
    // A double-click chooses its row; any printable key chooses the current row through
    // keyPressEvent.
    connect(grdPrice, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { choose(row); });
}

void TfrmSeleSPrice::choose(int row)
{
    const QTableWidgetItem *item = grdPrice->item(row, 1);
    const std::optional<Decimal> price = item ? Decimal::parse(item->text()) : std::nullopt;
    if (!price)
        return; // not a number: the dialog stays
    ChosenPrice = *price;
    accept();
}

void TfrmSeleSPrice::keyPressEvent(QKeyEvent *event)
{
    // A printable character confirms the current row; other keys such as Escape or arrows keep
    // QDialog's handling.
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        choose(grdPrice->currentRow());
    else
        QDialog::keyPressEvent(event);
}

TfrmDispStock::TfrmDispStock(Connection &connection, qint64 goodsId, const QString &goodsText, bool costVisible,
    bool quantityVisible, QWidget *owner)
    : QDialog(owner)
    , grdStock(new QTableWidget(this))
{
    setObjectName(u"TfrmDispStock"_qs);
    setWindowTitle(u"查看库存及成本价"_qs);
    // One row per store holding the goods, ordered by store code.
    const Result r = connection.exec(u"select StoreName, Quantity, CPrice from vstock where GoodsId = $1 "
                                     "order by StoreCode"_qs,
        {goodsId});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"货品："_qs + goodsText, this));
    grdStock->setObjectName(u"grdStock"_qs);
    grdStock->setColumnCount(3);
    grdStock->setHorizontalHeaderLabels({u"仓库名称"_qs, u"库存数量"_qs, u"成本单价"_qs});
    grdStock->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStock->setRowCount(r.rowCount());
    // Without the matching right a quantity or cost shows as asterisks; the store rows themselves
    // still appear.
    const QString masked = u"******"_qs;
    for (int i = 0; i < r.rowCount(); ++i) {
        grdStock->setItem(i, 0, new QTableWidgetItem(r.text(i, 0)));
        grdStock->setItem(
            i, 1, new QTableWidgetItem(quantityVisible ? toDecimal(r.value(i, 1)).normalized().toString() : masked));
        grdStock->setItem(i, 2,
            new QTableWidgetItem(costVisible ? toDecimal(r.value(i, 2)).rounded(5).normalized().toString() : masked));
    }
    layout->addWidget(grdStock);
}

QDialog *TfrmBill::LookStock(int row)
{
    // Null means nothing to show, and openLookUp does nothing with null.
    if (!mnuLookStock || !m_doc->lineHasGoods(row))
        return nullptr;
    const RowSet &lines = m_doc->lines();
    // The CPrice and StockQty rights decide whether cost and quantity are shown or masked.
    return new TfrmDispStock(connection(), toInt(lines.value(row, u"GoodsId"_qs)),
        lines.text(row, u"Code"_qs) + u"  "_qs + lines.text(row, u"Name"_qs), HasModuleRight(u"CPrice"_qs),
        HasModuleRight(u"StockQty"_qs), this);
}

void TfrmBill::SelectSalePrice(int row)
{
    // Acts only while editing, on a line with goods, and only for kinds that have the sale price
    // action.
    if (!mnuSelePrice || m_state != Editing || !m_doc->lineHasGoods(row))
        return;
    RowSet &lines = m_doc->lines();
    TfrmSeleSPrice dialog(connection(), toInt(lines.value(row, u"GoodsId"_qs)), this);
    dialog.exec();
    // A chosen price of 0 counts as no choice and leaves the line unchanged.
    if (dialog.ChosenPrice.isZero())
        return;
    // On a line in the second unit the price is scaled by UnitRate: price 5 with UnitRate 12 sets
    // 60. A second-unit line with a null UnitRate takes the price unscaled.
    const bool second = toInt(lines.value(row, u"Unit"_qs)) == 2 && !isNull(lines.value(row, u"UnitRate"_qs));
    lines.setValue(row, u"Price"_qs,
        second ? dialog.ChosenPrice * toDecimal(lines.value(row, u"UnitRate"_qs)) : dialog.ChosenPrice);
    // Amount and the colour/size copy are updated before refreshGrid so the grid shows the new
    // values.
    m_doc->recalcAmount(row);
    m_doc->syncPlainCS(row);
    refreshGrid();
}

void TfrmBill::openLookUp(QDialog *dialog)
{
    if (!dialog)
        return;
    // The dialog does not block and is deleted when closed, so the caller keeps no pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

TfrmHistoryPrice::TfrmHistoryPrice(
    Connection &connection, PriceSide side, qint64 goodsId, qint64 partnerId, bool costVisible, QWidget *owner)
    : QDialog(owner)
    , lblGoodsName(new QLabel(this))
    , lblLastBuyPrice(new QLabel(this))
    , grdList(new QTableWidget(4, 3, this))
{
    // The side picks the captions and headers and which history LatestPrices reads.
    const bool purchase = side == PriceSide::Purchase;
    setObjectName(u"TfrmHistoryPrice"_qs);
    setWindowTitle(purchase ? msg::HistoryBuyCaption : msg::HistorySaleCaption);
    const Result g = connection.exec(u"select Name, LastBuyPrice from B_Goods where GoodsId = $1"_qs, {goodsId});
    lblGoodsName->setObjectName(u"lblGoodsName"_qs);
    lblGoodsName->setText(u"货品名称："_qs + (g.rowCount() ? g.text(0, 0) : QString()));
    lblLastBuyPrice->setObjectName(u"lblLastBuyPrice"_qs);
    // The last buy price appears only with the cost right and a non-null stored value; otherwise
    // the label ends after its prefix.
    lblLastBuyPrice->setText(u"最近进货价："_qs
        + (costVisible && g.rowCount() && !g.isNull(0, 1) ? toDecimal(g.value(0, 1)).normalized().toString()
                                                          : QString()));
    grdList->setObjectName(u"grdList"_qs);
    grdList->setHorizontalHeaderLabels(purchase ? QStringList {u"供应商名称"_qs, u"进货日期"_qs, u"进货单价"_qs}
                                                : QStringList {u"客户名称"_qs, u"销售日期"_qs, u"销售单价"_qs});
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Row 0 holds the head partner's latest price; rows 1 to 3 hold up to three other partners,
    // blank where there are fewer.
    const PriceHistory history = LatestPrices(connection, side, goodsId, partnerId);
    const auto put = [this](int row, const std::optional<PartnerPrice> &p) {
        const QString texts[] = {p ? p->partner : QString(), p ? p->date.toString(u"yyyy-MM-dd"_qs) : QString(),
            p ? p->price.normalized().toString() : QString()};
        for (int c = 0; c < 3; ++c)
            grdList->setItem(row, c, new QTableWidgetItem(texts[c]));
    };
    put(0, history.own);
    // Others beyond the third are not shown: with five, rows 1 to 3 take others[0] to others[2].
    for (int row = 1; row < 4; ++row)
        put(row,
            size_t(row - 1) < history.others.size() ? std::optional(history.others[size_t(row - 1)]) : std::nullopt);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblGoodsName);
    layout->addWidget(lblLastBuyPrice);
    layout->addWidget(grdList);
}

void TfrmHistoryPrice::keyPressEvent(QKeyEvent *event)
{
    // Enter closes the dialog; it returns no choice.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        accept();
    else
        QDialog::keyPressEvent(event);
}

QDialog *TfrmBill::LookPrice(int row)
{
    if (!mnuLookPrice || !m_doc->lineHasGoods(row))
        return nullptr;
    const QString partner = partnerColumn();
    // Without a partner on the head nothing opens, and the user is told to choose the supplier or
    // client first.
    if (m_doc->head().isEmpty(partner)) {
        ShowMsg(partner == u"SupplierId" ? msg::HistoryChooseSupplier : msg::HistoryChooseClient, MsgNotice);
        return nullptr;
    }
    // The side follows the partner column: SupplierId reads purchase history, any other column
    // sale history.
    return new TfrmHistoryPrice(connection(), partner == u"SupplierId" ? PriceSide::Purchase : PriceSide::Sale,
        toInt(m_doc->lines().value(row, u"GoodsId"_qs)), m_doc->head().integer(partner), HasModuleRight(u"CPrice"_qs),
        this);
}

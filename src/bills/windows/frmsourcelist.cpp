/*
 * Builds the source-bill choosers and the order entry dialog. TfrmSourceList owns the grid and two
 * buttons and routes OK, a grid double click and Enter to choose, which stores the current row's
 * BillNo in ChosenBillNo and accepts. Each subclass lays out the shared widgets, sets read-only
 * columns and fills the grid in its query, called from InitForm once the caller has set fields
 * such as PartnerId. TfrmBOrderInput loads a store's proposal rows and writes typed OrderQty
 * values into the given BillDocument.
 */
#include "frmsourcelist.h"

#include "billdocument.h"
#include "datagrid.h"
#include "errorguard.h"
#include "messages.h"
#include "showmsg.h"
#include "takeover.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace tamsa;
using namespace tamsa::bills;

namespace {

// Every column built here is read-only; the order entry opens its quantity column for editing
// afterwards.
ColumnSpec column(const QString &field, const QString &title, int width, const QString &format = {})
{
    ColumnSpec c;
    c.field = field;
    c.title = title;
    c.width = width;
    c.readOnly = true;
    c.format = format;
    return c;
}

} // namespace

// The filter goes on both the view and its viewport because key presses arrive at the view while
// mouse double clicks arrive at the viewport.
TfrmSourceList::TfrmSourceList(AppContext &context, const BillKind &kind, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , grdList(new DataGrid(this))
    , btnOK(new QPushButton(u"确定"_qs, this))
    , btnCancel(new QPushButton(u"取消"_qs, this))
    , m_kind(kind)
{
    resize(560, 380);
    grdList->setObjectName(u"grdList"_qs);
    btnOK->setObjectName(u"btnOK"_qs);
    btnCancel->setObjectName(u"btnCancel"_qs);
    grdList->setEditable(false);
    grdList->view()->installEventFilter(this);
    grdList->view()->viewport()->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, [this] { choose(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// With no current row the index row is -1 and nothing happens; otherwise the trimmed BillNo of
// that row is kept and the dialog accepts.
void TfrmSourceList::choose()
{
    const int row = grdList->view()->currentIndex().row();
    if (row < 0 || row >= grdList->rows().rowCount())
        return;
    ChosenBillNo = grdList->rows().text(row, u"BillNo"_qs).trimmed();
    accept();
}

// Returning true stops the double click or Enter at the grid once choose has run; every other
// event goes on to the base filter.
bool TfrmSourceList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdList->view()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        choose();
        return true;
    }
    if (watched == grdList->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return TfrmDialogBase::eventFilter(watched, event);
}

TfrmOrderList::TfrmOrderList(AppContext &context, const BillKind &kind, QWidget *owner)
    : TfrmSourceList(context, kind, owner)
{
    setObjectName(u"frmOrderList"_qs);
    // A prompt sits above the grid and the two buttons are pushed to the right.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg::OrderListPrompt, this));
    layout->addWidget(grdList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    grdList->setColumns({column(u"BillNo"_qs, u"订单号"_qs, 140), column(u"BillDate"_qs, u"单据日期"_qs, 90),
        column(u"Amount"_qs, u"总金额"_qs, 90, u"0.00"_qs), column(u"DeliveryDate"_qs, u"交货日期"_qs, 90)});
}

// The title is the sales caption only when OrderKind is exactly "销售订单"; any other value gives the
// purchase caption. Querying here rather than in the constructor lets a PartnerId set after
// construction take effect.
bool TfrmOrderList::InitForm()
{
    if (!TfrmSourceList::InitForm())
        return false;
    setWindowTitle(OrderKind == u"销售订单" ? msg::OrderListSaleCaption : msg::OrderListPurchaseCaption);
    query();
    return true;
}

// The first row is made current so OK or Enter choose it without a click, and focus goes to the
// grid so Enter works at once.
void TfrmOrderList::query()
{
    grdList->setRows(RowSet::fromResult(SourceBills(connection(), m_kind, PartnerId)));
    if (grdList->rows().rowCount() > 0)
        grdList->view()->setCurrentIndex(grdList->model()->index(0, 0));
    grdList->view()->setFocus();
}

TfrmMoveShopList::TfrmMoveShopList(AppContext &context, const BillKind &kind, QWidget *owner)
    : TfrmSourceList(context, kind, owner)
{
    setObjectName(u"frmMoveShopList"_qs);
    setWindowTitle(msg::MoveShopListCaption);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grdList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    grdList->setColumns({column(u"BillNo"_qs, u"订单号"_qs, 140), column(u"BillDate"_qs, u"单据日期"_qs, 90),
        column(u"Code"_qs, u"货品代码"_qs, 90), column(u"Name"_qs, u"货品名称"_qs, 150),
        column(u"MoveQuantity"_qs, u"配货数量"_qs, 80)});
}

bool TfrmMoveShopList::InitForm()
{
    if (!TfrmSourceList::InitForm())
        return false;
    query();
    return true;
}

// Lists distribution lines between OutStoreId and InStoreId, which must be set before InitForm,
// and selects the first row as the order chooser does.
void TfrmMoveShopList::query()
{
    grdList->setRows(RowSet::fromResult(OpenDistributionLines(connection(), OutStoreId, InStoreId)));
    if (grdList->rows().rowCount() > 0)
        grdList->view()->setCurrentIndex(grdList->model()->index(0, 0));
    grdList->view()->setFocus();
}

TfrmBuyList::TfrmBuyList(AppContext &context, const BillKind &kind, QWidget *owner)
    : TfrmSourceList(context, kind, owner)
    , dbdtStartDate(new QDateEdit(this))
    , dbdtEndDate(new QDateEdit(this))
    , btnQuery(new QPushButton(u"查询"_qs, this))
{
    setObjectName(u"frmBuyList"_qs);
    setWindowTitle(msg::BuyListCaption);
    dbdtStartDate->setObjectName(u"dbdtStartDate"_qs);
    dbdtEndDate->setObjectName(u"dbdtEndDate"_qs);
    btnQuery->setObjectName(u"btnQuery"_qs);
    const QDate today = QDate::currentDate();
    for (QDateEdit *d : {dbdtStartDate, dbdtEndDate}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_qs);
        d->setCalendarPopup(true);
    }
    // The period defaults to the 60 days before today through today.
    dbdtStartDate->setDate(today.addDays(-60));
    dbdtEndDate->setDate(today);
    auto *layout = new QVBoxLayout(this);
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(u"开单时间：从"_qs, this));
    period->addWidget(dbdtStartDate);
    period->addWidget(new QLabel(u"至"_qs, this));
    period->addWidget(dbdtEndDate);
    period->addWidget(btnQuery);
    period->addStretch();
    layout->addLayout(period);
    layout->addWidget(grdList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    grdList->setColumns({column(u"BillDate"_qs, u"开单日期"_qs, 90), column(u"BillNo"_qs, u"单号"_qs, 140),
        column(u"Operator"_qs, u"操作员"_qs, 80), column(u"StoreName"_qs, u"仓库"_qs, 90),
        column(u"Amount"_qs, u"总金额"_qs, 90, u"0.00"_qs)});
    // The query button reloads the grid for the dates now shown.
    connect(btnQuery, &QPushButton::clicked, this, [this] { guarded([this] { query(); }); });
}

bool TfrmBuyList::InitForm()
{
    if (!TfrmSourceList::InitForm())
        return false;
    query();
    return true;
}

// Unlike the other choosers it does not move focus, so a reload from the button leaves focus where
// it was.
void TfrmBuyList::query()
{
    grdList->setRows(
        RowSet::fromResult(SourceBills(connection(), m_kind, PartnerId, dbdtStartDate->date(), dbdtEndDate->date())));
    if (grdList->rows().rowCount() > 0)
        grdList->view()->setCurrentIndex(grdList->model()->index(0, 0));
}

// Inherits the period, columns and query of the purchase chooser; only the object name and title
// change, and the bills listed follow kind.
TfrmSaleList::TfrmSaleList(AppContext &context, const BillKind &kind, QWidget *owner)
    : TfrmBuyList(context, kind, owner)
{
    setObjectName(u"frmSaleList"_qs);
    setWindowTitle(msg::SaleListCaption);
}

TfrmBOrderInput::TfrmBOrderInput(AppContext &context, BillDocument &document, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , dtpStartDate(new QDateEdit(this))
    , dtpEndDate(new QDateEdit(this))
    , cmdStore(new QComboBox(this))
    , grdResult(new DataGrid(this))
    , btnQuery(new QPushButton(u"查询"_qs, this))
    , btnAdd(new QPushButton(u"添加到订单"_qs, this))
    , btnExit(new QPushButton(u"退出"_qs, this))
    , m_doc(document)
{
    setObjectName(u"frmBOrderInput"_qs);
    setWindowTitle(msg::OrderInputCaption);
    resize(820, 520);
    dtpStartDate->setObjectName(u"dtpStartDate"_qs);
    dtpEndDate->setObjectName(u"dtpEndDate"_qs);
    cmdStore->setObjectName(u"cmdStore"_qs);
    grdResult->setObjectName(u"grdResult"_qs);
    btnQuery->setObjectName(u"btnQuery"_qs);
    btnAdd->setObjectName(u"btnAdd"_qs);
    btnExit->setObjectName(u"btnExit"_qs);
    for (QDateEdit *d : {dtpStartDate, dtpEndDate}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_qs);
        d->setCalendarPopup(true);
    }
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"业务期间："_qs, this));
    top->addWidget(dtpStartDate);
    top->addWidget(new QLabel(u"至"_qs, this));
    top->addWidget(dtpEndDate);
    top->addWidget(new QLabel(u"仓库："_qs, this));
    top->addWidget(cmdStore, 1);
    top->addWidget(btnQuery);
    layout->addLayout(top);
    layout->addWidget(grdResult, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);

    // Built read-only like the rest and then opened, so OrderQty is the only column the operator
    // can type into once the grid is editable.
    ColumnSpec order = column(u"OrderQty"_qs, u"订货数量"_qs, 70, u"0.##"_qs);
    order.readOnly = false;
    grdResult->setColumns({column(u"GoodsCode"_qs, u"商品代码"_qs, 90), column(u"GoodsName"_qs, u"商品名称"_qs, 130),
        column(u"Unit1"_qs, u"单位"_qs, 40), column(u"ColorName"_qs, u"颜色名"_qs, 60),
        column(u"SizeName"_qs, u"尺码名"_qs, 60), column(u"StockQty"_qs, u"库存数量"_qs, 70, u"0.##"_qs),
        column(u"SaleQty"_qs, u"销售数量"_qs, 70, u"0.##"_qs), column(u"BuyQty"_qs, u"进货数量"_qs, 70, u"0.##"_qs),
        order});
    grdResult->setEditable(true);
    connect(btnQuery, &QPushButton::clicked, this, [this] { guarded([this] { query(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { guarded([this] { addToOrder(); }); });
    // Exit accepts rather than rejects; whatever was added has already gone into the document.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
}

// Both dates start at today and no store is selected, so query refuses until one is chosen; each
// store's id is kept as item data for the query. Editable must be set before InitForm for the add
// button to follow it.
bool TfrmBOrderInput::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    dtpStartDate->setDate(QDate::currentDate());
    dtpEndDate->setDate(QDate::currentDate());
    const Result stores = connection().exec(u"select StoreId, Name from B_Store order by StoreId"_qs);
    cmdStore->clear();
    for (int i = 0; i < stores.rowCount(); ++i)
        cmdStore->addItem(stores.text(i, 1), QVariant::fromValue(toInt(stores.value(i, 0))));
    cmdStore->setCurrentIndex(-1);
    btnAdd->setEnabled(Editable);
    return true;
}

void TfrmBOrderInput::query()
{
    // Each refusal shows its message and puts focus on the widget to correct, checking start date,
    // end date and store in that order.
    const auto refuse = [](const QString &message, QWidget *focus) {
        ShowMsg(message, QString(), MsgNotice);
        focus->setFocus();
    };
    if (!dtpStartDate->date().isValid())
        return refuse(msg::OrderInputStartDate, dtpStartDate);
    if (!dtpEndDate->date().isValid())
        return refuse(msg::OrderInputEndDate, dtpEndDate);
    if (cmdStore->currentIndex() < 0)
        return refuse(msg::OrderInputStore, cmdStore);
    grdResult->setRows(RowSet::fromResult(
        OrderProposal(connection(), cmdStore->currentData().toLongLong(), dtpStartDate->date(), dtpEndDate->date())));
}

// Only rows whose OrderQty is above zero are passed to the document, with their goods, colour and
// size ids and names; other rows are skipped. Editable is checked again, so a call made while the
// order is not editable adds nothing.
void TfrmBOrderInput::addToOrder()
{
    if (!Editable)
        return;
    RowSet &rows = grdResult->rows();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const Decimal quantity = toDecimal(rows.value(row, u"OrderQty"_qs));
        if (!(quantity > Decimal(0)))
            continue;
        m_doc.setOrderQuantity(toInt(rows.value(row, u"GoodsId"_qs)), toInt(rows.value(row, u"ColorId"_qs)),
            toInt(rows.value(row, u"SizeId"_qs)), quantity, rows.text(row, u"ColorName"_qs),
            rows.text(row, u"SizeName"_qs));
    }
}

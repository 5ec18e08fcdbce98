/*
 * Builds the distribution window on the bill window. It adds a row of display conditions and a
 * query button under the head, and three columns per shop, and it ties those columns to the bill's
 * per-shop rows (ItemNo, StoreId, StoreQty, SaleRate, MoveQuantity). resolveShops rebuilds the
 * shop list and the columns from the head's codes; it runs after the document is shown, after the
 * codes are edited, and before and after a query. refreshFigures asks the database for each line's
 * stock and rate per shop. writeShopRow mirrors every figure or quantity written into a line into
 * that line's per-shop row, so the per-shop rows carry the shop values.
 */
#include "frmmoveshop.h"

#include "datagrid.h"
#include "errorguard.h"
#include "frmselect.h"
#include "messages.h"
#include "showmsg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include <algorithm>

using namespace tamsa;
using namespace tamsa::bills;

namespace {

// Shop column names are 1-based: shop 0 with "MoveQty" gives "Shop1MoveQty", and shopCellEdited
// parses that back by subtracting one.
QString shopColumn(int shop, const char *what)
{
    return u"Shop%1%2"_qs.arg(shop + 1).arg(QLatin1String(what));
}

// Null, or text that is empty after trimming, counts as missing; refreshFigures uses this to skip
// lines without goods, colour or size.
bool isBlank(const SqlValue &v)
{
    return isNull(v) || toText(v).trimmed().isEmpty();
}

} // namespace

TfrmMoveShop::TfrmMoveShop(AppContext &context, const BillWindowKind &declaration, QWidget *owner)
    : TfrmBill(context, declaration, owner)
    , chkStockQty(new QCheckBox(u"店面库存为空不显示"_qs, pnlHead))
    , chkSaleQty(new QCheckBox(u"只显示本店有销售的商品"_qs, pnlHead))
    , Button1(new QPushButton(u"查询"_qs, pnlHead))
{
    chkStockQty->setObjectName(u"chkStockQty"_qs);
    chkSaleQty->setObjectName(u"chkSaleQty"_qs);
    Button1->setObjectName(u"Button1"_qs);
    // The condition row is added only when the head panel has a grid layout; it goes into a new
    // row below the existing ones and spans six columns.
    if (auto *grid = qobject_cast<QGridLayout *>(pnlHead->layout())) {
        auto *conditions = new QFrame(pnlHead);
        auto *row = new QHBoxLayout(conditions);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(u"显示条件："_qs, conditions));
        row->addWidget(chkStockQty);
        row->addWidget(chkSaleQty);
        row->addWidget(Button1);
        row->addStretch();
        grid->addWidget(conditions, grid->rowCount(), 0, 1, 6);
    }
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { proposeLines(); }); });
    if (auto *codes = qobject_cast<QLineEdit *>(headControls.value(u"ToShopStoreCode"_qs)))
        connect(codes, &QLineEdit::editingFinished, this, [this] { guarded([this] { resolveShops(); }); });
    // The edit is handled through a queued call, so shopCellEdited runs after the model has
    // finished the edit. Row and field are captured by value instead of keeping the model index.
    connect(gdDetail->model(), &RowSetModel::cellEdited, this, [this](const QModelIndex &index) {
        const auto &columns = gdDetail->model()->columns();
        if (!index.isValid() || index.column() >= columns.size())
            return;
        const QString field = columns.at(index.column()).field;
        const int row = index.row();
        QMetaObject::invokeMethod(
            this, [this, row, field] { guarded([this, row, field] { shopCellEdited(row, field); }); },
            Qt::QueuedConnection);
    });
}

// The base shows the document first, so the shop columns are then built from its head and its
// per-shop rows.
void TfrmMoveShop::showDocument()
{
    TfrmBill::showDocument();
    resolveShops();
}

int TfrmMoveShop::selectType() const
{
    // Bit 0 comes from the stock checkbox and bit 1 from the sales checkbox; with both checked the
    // code is 3.
    return (chkStockQty->isChecked() ? 1 : 0) | (chkSaleQty->isChecked() ? 2 : 0);
}

void TfrmMoveShop::resolveShops()
{
    const auto *codes = qobject_cast<QLineEdit *>(headControls.value(u"ToShopStoreCode"_qs));
    // The head's code list is taken from the edit before the shops are looked up; an empty edit or
    // a missing widget stores null.
    m_doc->head().set(u"ToShopStoreCode"_qs, codes && !codes->text().isEmpty() ? SqlValue(codes->text()) : SqlValue());
    Shops.clear();
    // Codes are split on commas and trimmed, and each is looked up on its own. A code matching no
    // store is dropped without a message, so Shops keeps the order of the matched codes. A
    // repeated code adds the same shop twice.
    for (const QString &code : codes ? codes->text().split(u',') : QStringList()) {
        if (code.trimmed().isEmpty())
            continue;
        const Result r = connection().exec(u"select StoreId, Name from B_Store where Code = $1"_qs, {code.trimmed()});
        if (r.rowCount())
            Shops.push_back({toInt(r.value(0, 0)), r.text(0, 1)});
    }
    // Per-shop rows of shops no longer listed go; the others fill the shop columns.
    RowSet &cs = m_doc->cs();
    // Walks backwards so that removing a row does not skip the one after it.
    for (int r = cs.rowCount() - 1; r >= 0; --r) {
        const qint64 store = toInt(cs.value(r, u"StoreId"_qs));
        if (std::none_of(Shops.cbegin(), Shops.cend(), [store](const Shop &s) { return s.storeId == store; }))
            cs.removeRow(r);
    }
    RowSet &lines = m_doc->lines();
    // Keeps every column whose field does not start with "Shop" and then appends three per shop,
    // so columns of shops no longer listed disappear.
    QList<ColumnSpec> columns;
    for (const ColumnSpec &c : gdDetail->model()->columns())
        if (!c.field.startsWith(u"Shop"_qs))
            columns << c;
    // For each shop, the three fields are added to the lines if missing and titled with the shop
    // name plus a suffix; only MoveQty is editable. Each line's cell takes the value of the
    // per-shop row with the same ItemNo and StoreId, or null when there is none. With two shops
    // this gives Shop1StockQty, Shop1SaleRate, Shop1MoveQty, then Shop2StockQty and so on.
    for (int n = 0; n < Shops.size(); ++n) {
        const struct
        {
            const char *what, *title, *stored;
        } three[] = {{"StockQty", "|库存数", "StoreQty"}, {"SaleRate", "|售出率", "SaleRate"},
            {"MoveQty", "|配货数", "MoveQuantity"}};
        for (const auto &t : three) {
            const QString field = shopColumn(n, t.what);
            if (!lines.hasColumn(field))
                lines.addColumn(field);
            ColumnSpec c;
            c.field = field;
            c.title = Shops.at(n).name + QString::fromUtf8(t.title);
            c.width = 60;
            c.readOnly = qstrcmp(t.what, "MoveQty") != 0;
            columns << c;
            for (int row = 0; row < lines.rowCount(); ++row) {
                SqlValue v;
                for (int r = 0; r < cs.rowCount(); ++r)
                    if (toInt(cs.value(r, u"ItemNo"_qs)) == toInt(lines.value(row, u"ItemNo"_qs))
                        && toInt(cs.value(r, u"StoreId"_qs)) == Shops.at(n).storeId)
                        v = cs.value(r, QString::fromLatin1(t.stored));
                lines.setValue(row, field, v);
            }
        }
    }
    // The columns are replaced while keeping the grid's current key and field-name settings; the
    // grid is editable only in the Editing state.
    gdDetail->setColumns(columns, gdDetail->boundKey(), gdDetail->hasEFieldName());
    gdDetail->setEditable(m_state == Editing);
    refreshGrid();
}

void TfrmMoveShop::writeShopRow(int row, int shop)
{
    RowSet &lines = m_doc->lines();
    RowSet &cs = m_doc->cs();
    const qint64 item = toInt(lines.value(row, u"ItemNo"_qs));
    // Searches for the per-shop row with the line's ItemNo and the shop's StoreId and appends one
    // with those keys when none exists, so each line and shop pair is written to a single row.
    int r = 0;
    while (r < cs.rowCount()
        && !(toInt(cs.value(r, u"ItemNo"_qs)) == item && toInt(cs.value(r, u"StoreId"_qs)) == Shops.at(shop).storeId))
        ++r;
    if (r == cs.rowCount()) {
        r = cs.appendRow();
        cs.setValue(r, u"ItemNo"_qs, item);
        cs.setValue(r, u"StoreId"_qs, Shops.at(shop).storeId);
    }
    // All three values are copied on every call as decimals, so editing the quantity also rewrites
    // stock and rate from the line.
    cs.setValue(r, u"StoreQty"_qs, toDecimal(lines.value(row, shopColumn(shop, "StockQty"))));
    cs.setValue(r, u"SaleRate"_qs, toDecimal(lines.value(row, shopColumn(shop, "SaleRate"))));
    cs.setValue(r, u"MoveQuantity"_qs, toDecimal(lines.value(row, shopColumn(shop, "MoveQty"))));
}

void TfrmMoveShop::shopCellEdited(int row, const QString &field)
{
    // Only fields such as "Shop2MoveQty" pass, which gives shop index 1. Stock and rate columns,
    // edits outside editing and lines without goods are ignored.
    static const QRegularExpression moveQty(u"^Shop(\\d+)MoveQty$"_qs);
    const QRegularExpressionMatch m = moveQty.match(field);
    if (m_state != Editing || !m.hasMatch() || !m_doc->lineHasGoods(row))
        return;
    const int shop = m.captured(1).toInt() - 1;
    if (shop < 0 || shop >= Shops.size())
        return;
    // The typed value is stored back into the line as a decimal before it is mirrored.
    m_doc->lines().setValue(row, field, toDecimal(m_doc->lines().value(row, field)));
    writeShopRow(row, shop);
}

void TfrmMoveShop::refreshFigures(int row)
{
    // The head is read from the widgets first, so a sales period that was just typed is used.
    headFromWidgets();
    const Row &head = m_doc->head();
    RowSet &lines = m_doc->lines();
    // Nothing is queried unless the window is editing, both period dates are set and the line has
    // goods, colour and size.
    if (m_state != Editing || head.isEmpty(u"SStarDate"_qs) || head.isEmpty(u"SEndDate"_qs)
        || isBlank(lines.value(row, u"GoodsId"_qs)) || isBlank(lines.value(row, u"ColorId"_qs))
        || isBlank(lines.value(row, u"SizeId"_qs)))
        return;
    // Makes one database call per shop. The first result row gives stock and rate, and
    // writeShopRow stores them together with the line's current quantity.
    for (int n = 0; n < Shops.size(); ++n) {
        const Result r = connection().exec(u"select StockQty, SaleRate from GetStockQtyAndSaleRate($1, $2, $3, $4, "
                                           "$5::timestamp, $6::timestamp)"_qs,
            {lines.value(row, u"GoodsId"_qs), lines.value(row, u"SizeId"_qs), lines.value(row, u"ColorId"_qs),
                Shops.at(n).storeId, head.get(u"SStarDate"_qs), head.get(u"SEndDate"_qs)});
        lines.setValue(row, shopColumn(n, "StockQty"), toDecimal(r.value(0, 0)));
        lines.setValue(row, shopColumn(n, "SaleRate"), toDecimal(r.value(0, 1)));
        writeShopRow(row, n);
    }
}

void TfrmMoveShop::proposeLines()
{
    if (m_state != Editing)
        return;
    headFromWidgets();
    // Shops are resolved first so the typed codes reach the head. The query is sent the trimmed
    // code list itself, so codes that name no store are passed on as well.
    resolveShops();
    QStringList codes;
    for (const QString &code : m_doc->head().text(u"ToShopStoreCode"_qs).split(u','))
        if (!code.trimmed().isEmpty())
            codes << code.trimmed();
    if (codes.isEmpty())
        return;
    const BusyScope busy(msg::MoveShopQuerying);
    const Result r = connection().exec(u"select * from AddMoveShopDetail($1, string_to_array($2, ','), $3)"_qs,
        {m_doc->head().get(u"OutStoreId"_qs), codes.join(u','), qint64(selectType())});
    RowSet &lines = m_doc->lines();
    // Every existing line is deleted first, including lines typed by hand. Result columns are
    // mapped to line fields (GoodsCode to Code, GoodsName to Name), and each new line gets the
    // distributing store and its shop figures.
    while (lines.rowCount() > 0)
        m_doc->deleteLine(0);
    for (int i = 0; i < r.rowCount(); ++i) {
        const int row = m_doc->appendLine();
        for (const auto &[line, result] :
            std::initializer_list<std::pair<const char16_t *, const char16_t *>> {{u"GoodsId", u"GoodsId"},
                {u"Code", u"GoodsCode"}, {u"Name", u"GoodsName"}, {u"Unit1", u"Unit1"}, {u"ColorId", u"ColorId"},
                {u"ColorName", u"ColorName"}, {u"SizeId", u"SizeId"}, {u"SizeName", u"SizeName"}})
            lines.setValue(row, QString::fromUtf16(line), r.value(i, QString::fromUtf16(result)));
        lines.setValue(row, u"OutStoreId"_qs, m_doc->head().get(u"OutStoreId"_qs));
        lines.setValue(row, u"OutStoreName"_qs, m_doc->head().get(u"OutStoreName"_qs));
        refreshFigures(row);
    }
    // resolveShops runs again so that the new lines get the shop columns and the values that
    // refreshFigures wrote into the per-shop rows.
    m_doc->pad();
    resolveShops();
}

bool TfrmMoveShop::gridDoubleClicked(int row, const QString &field)
{
    // These checks come before the field test, so a double-click anywhere in the grid warns first
    // while the store, the shops or the period are missing.
    headFromWidgets();
    const Row &head = m_doc->head();
    if (head.isEmpty(u"OutStoreId"_qs) || head.text(u"ToShopStoreCode"_qs).trimmed().isEmpty()) {
        ShowMsg(msg::MoveShopChooseStores, msg::TitleNotice, MsgWarning);
        return true;
    }
    // A date counts only when its first ten characters parse as an ISO yyyy-MM-dd date.
    for (const char *column : {"SStarDate", "SEndDate"})
        if (head.isEmpty(QString::fromLatin1(column))
            || !QDate::fromString(head.text(QString::fromLatin1(column)).left(10), Qt::ISODate).isValid()) {
            ShowMsg(msg::MoveShopEnterPeriod, msg::TitleNotice, MsgWarning);
            return true;
        }
    // Only the colour and size name columns are handled here; any other field returns false so the
    // bill's own double-click runs.
    const bool color = field.compare(u"ColorName"_qs, Qt::CaseInsensitive) == 0;
    if (!color && field.compare(u"SizeName"_qs, Qt::CaseInsensitive) != 0)
        return false;
    RowSet &lines = m_doc->lines();
    if (!m_doc->lineHasGoods(row))
        return true;
    // The goods' colour group or size group decides which list is offered. If the goods is not
    // found, or the chooser returns id 0, the line is left unchanged.
    const Result g = connection().exec(
        u"select CGroupId, SGroupId from B_Goods where GoodsId = $1"_qs, {lines.value(row, u"GoodsId"_qs)});
    if (!g.rowCount())
        return true;
    const ChosenItem chosen = color ? SelectColor(context(), toInt(g.value(0, 0)), this)
                                    : SelectSize(context(), toInt(g.value(0, 1)), this);
    if (chosen.id == 0)
        return true;
    // After a choice the id and name are set, and the shop figures are queried again for the new
    // colour or size.
    lines.setValue(row, color ? u"ColorId"_qs : u"SizeId"_qs, chosen.id);
    lines.setValue(row, color ? u"ColorName"_qs : u"SizeName"_qs, chosen.name);
    refreshFigures(row);
    refreshGrid();
    return true;
}

bool TfrmMoveShop::eventFilter(QObject *watched, QEvent *event)
{
    QTableView *view = gdDetail->view();
    // Only double-clicks on the detail grid's viewport while editing are intercepted.
    if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport() && m_state == Editing) {
        const QModelIndex at = view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        const auto &columns = gdDetail->model()->columns();
        if (at.isValid() && at.column() < columns.size()) {
            // handled starts true, so if the call inside guarded does not complete, the
            // double-click is still consumed.
            bool handled = true;
            guarded([&] { handled = gridDoubleClicked(at.row(), columns.at(at.column()).field); });
            if (handled)
                return true;
        }
    }
    return TfrmBill::eventFilter(watched, event);
}

// Every bill window as a declaration: the purchase, sales and settlement documents, the sale price adjustment, the
// stock, production, cash and bank documents: head fields, their own line columns and the warnings of their lines.
#include "assembly.h"
#include "billdocument.h"
#include "billwindowkind.h"
#include "messages.h"

namespace tamsa::bills {

namespace {

// Builds a head field of type Lookup. The box shows `column`, the chosen key is stored in
// `idColumn`, and that key is found in `table` by `tableKey`. For example, supplier() shows
// SupplierName, stores SupplierId and finds it in B_Supplier by SupplierId.
HeadField lookup(const QString &label, const QString &column, const QString &idColumn, LookupKind kind,
    const QString &table, const QString &tableKey)
{
    HeadField f;
    f.label = label;
    f.column = column;
    f.type = HeadField::Lookup;
    f.idColumn = idColumn;
    f.lookup = kind;
    f.table = table;
    f.tableKey = tableKey;
    return f;
}

// A plain head field of the given type, Text by default. Members not set here keep their defaults,
// so callers set readOnly, choices, caption and the rest afterwards on the returned copy.
HeadField field(const QString &label, const QString &column, HeadField::Type type = HeadField::Text)
{
    HeadField f;
    f.label = label;
    f.column = column;
    f.type = type;
    return f;
}

HeadField supplier()
{
    return lookup(u"供 应 商："_qs, u"SupplierName"_qs, u"SupplierId"_qs, LookupKind::Supplier, u"B_Supplier"_qs,
        u"SupplierId"_qs);
}
HeadField client()
{
    return lookup(
        u"客　　户："_qs, u"ClientName"_qs, u"ClientId"_qs, LookupKind::Client, u"B_Client"_qs, u"ClientId"_qs);
}
HeadField payType(const QString &label)
{
    return lookup(label, u"PayTypeName"_qs, u"PayTypeId"_qs, LookupKind::PayType, u"B_PayType"_qs, u"PayTypeId"_qs);
}
HeadField bank(const QString &label)
{
    return lookup(label, u"BankName"_qs, u"BankId"_qs, LookupKind::Bank, u"B_Bank"_qs, u"BankId"_qs);
}
HeadField store(const QString &label)
{
    return lookup(label, u"StoreName"_qs, u"StoreId"_qs, LookupKind::Store, u"B_Store"_qs, u"StoreId"_qs);
}
// The head column is ExeManId, but the key in B_Employ is EmployId. This is why lookup() takes the
// head's id column and the table key separately.
HeadField exeMan()
{
    return lookup(
        u"业 务 员："_qs, u"ExeManName"_qs, u"ExeManId"_qs, LookupKind::ExeMan, u"B_Employ"_qs, u"EmployId"_qs);
}
// Puts the prefix on both head columns but keeps the B_Store key. For example, prefix "Out" gives
// OutStoreName and OutStoreId, both found by StoreId, so one head can hold two stores.
HeadField storeAs(const QString &label, const QString &prefix)
{
    return lookup(
        label, prefix + u"StoreName"_qs, prefix + u"StoreId"_qs, LookupKind::Store, u"B_Store"_qs, u"StoreId"_qs);
}
HeadField employ(const QString &label)
{
    return lookup(label, u"EmployName"_qs, u"EmployId"_qs, LookupKind::Employ, u"B_Employ"_qs, u"EmployId"_qs);
}
// The box of the finished goods' colour (`which` Color) or size (Size) group members.
HeadField member(const QString &label, LookupKind which)
{
    // Any `which` other than Color falls to SizeId. idColumn is GoodsId here rather than the
    // field's own key, which ties the box to the goods in the head's GoodsId column.
    HeadField f = field(label, which == LookupKind::Color ? u"ColorId"_qs : u"SizeId"_qs, HeadField::Member);
    f.idColumn = u"GoodsId"_qs;
    f.lookup = which;
    return f;
}
// The finished goods' first unit, read from the goods and never typed.
HeadField goodsUnit()
{
    // Has no lookup kind. The value is the Unit1 column (masterColumn) of the B_Goods row whose
    // GoodsId matches the head's GoodsId.
    HeadField f = field(u"单　　位："_qs, u"Unit1"_qs);
    f.readOnly = true;
    f.idColumn = u"GoodsId"_qs;
    f.table = u"B_Goods"_qs;
    f.tableKey = u"GoodsId"_qs;
    f.masterColumn = u"Unit1"_qs;
    return f;
}
HeadField memo()
{
    return field(u"备　　注："_qs, u"Memo"_qs);
}
// The bill's total: the sum of the lines, never typed but where it prices them (pricedByTotal).
HeadField total(const QString &label)
{
    HeadField f = field(label, u"Amount"_qs);
    f.readOnly = true;
    return f;
}

// Reads one cell of a line and converts it with toDecimal, so a missing or null cell gives
// whatever toDecimal makes of it.
Decimal lineDecimal(BillDocument &doc, int row, const QString &column)
{
    return toDecimal(doc.lines().value(row, column));
}

// The line's quantity in the first unit.
Decimal baseQuantity(BillDocument &doc, int row)
{
    // Unit 2 is the second unit, which is converted through UnitRate. For example, Quantity 3 in
    // unit 2 with UnitRate 12 gives 36. Any other Unit value, null included, returns Quantity
    // unchanged.
    const Decimal q = lineDecimal(doc, row, u"Quantity"_qs);
    return toInt(doc.lines().value(row, u"Unit"_qs)) == 2 ? q * lineDecimal(doc, row, u"UnitRate"_qs) : q;
}

// The line's price below the goods' cost price in the line's unit.
QString belowCost(BillDocument &doc, int row)
{
    // Reads the goods' cost and unit rate, with 0 and 1 as defaults. A GoodsId with no B_Goods row
    // gives no warning, and a goods without a cost warns only for a negative price.
    const Result r
        = doc.connection().exec(u"select coalesce(CPrice, 0), coalesce(UnitRate, 1) from B_Goods where GoodsId = $1"_qs,
            {doc.lines().value(row, u"GoodsId"_qs)});
    if (!r.rowCount())
        return {};
    Decimal cost = toDecimal(r.value(0, 0));
    // Converts the cost to the line's unit. For example, CPrice 5 and UnitRate 12 give 60, so a
    // unit-2 price of 50 warns and 60 does not.
    if (toInt(doc.lines().value(row, u"Unit"_qs)) == 2)
        cost = cost * toDecimal(r.value(0, 1));
    return lineDecimal(doc, row, u"Price"_qs) < cost ? msg::BillSaleBelowCost : QString();
}

QString saleBelowReturned(BillDocument &doc, int row)
{
    // A zero ReturnQty never warns. Otherwise the line warns once its quantity falls below what
    // has already been returned against it: ReturnQty 4 with Quantity 3 warns, and Quantity 4 does
    // not.
    const Decimal returned = lineDecimal(doc, row, u"ReturnQty"_qs);
    return !returned.isZero() && returned > lineDecimal(doc, row, u"Quantity"_qs) ? msg::BillSaleBelowReturned
                                                                                  : QString();
}

void addSalesKinds(std::vector<BillWindowKind> &kinds)
{
    // Each pair names a line column and the goods column it is filled from. The adjustment loop
    // below binds them as (column, goods). Here the line's CPrice is taken from the goods' CPrice.
    const QList<QPair<QString, QString>> costColumn = {{u"CPrice"_qs, u"CPrice"_qs}};

    // The sales order follows the purchase order built in makeWindowKinds. It uses the client
    // instead of the supplier, sale prices and the below-cost warning, and it has neither spare
    // buttons nor a finished column.
    BillWindowKind order;
    order.numberingKey = u"SOrder"_qs;
    order.title = u"销售订单"_qs;
    order.detailKey = u"frmSOrderDetail"_qs;
    order.csKey = u"frmSOrderDetailCS"_qs;
    // A check box with no label, only a caption. New orders start it at 0 through newHead.
    HeadField isEnd = field(QString(), u"IsEnd"_qs, HeadField::Check);
    isEnd.caption = u"订单终止执行"_qs;
    order.head = {client(), field(u"交货日期："_qs, u"DeliveryDate"_qs, HeadField::Date),
        field(u"交货地点："_qs, u"DPlace"_qs), exeMan(), field(u"备　　注："_qs, u"Memo"_qs), isEnd};
    order.priceRule = PriceRule::Sale;
    // TakeQty is both a line column and a column of the colour-size rows. It is also the quantity
    // the two lambdas below compare against, as the one executed quantity of the order.
    order.lineColumns = {u"TakeQty"_qs};
    order.csColumns = {u"TakeQty"_qs};
    order.executedQuantities = {u"TakeQty"_qs};
    order.redHidden = true;
    order.newHead = {{u"IsEnd"_qs, 0}, {u"IsFinish"_qs, 0}, {u"IsSent"_qs, 0}, {u"IsChecked"_qs, 0}};
    // Warns only when the line is cut below what was taken. For example, TakeQty 5 with Quantity 4
    // warns, and 5 with 5 does not. Both values are read as stored, with no unit conversion.
    order.quantityWarning = [](BillDocument &doc, int row) {
        return lineDecimal(doc, row, u"TakeQty"_qs) > lineDecimal(doc, row, u"Quantity"_qs) ? msg::BillOrderBelowTaken
                                                                                            : QString();
    };
    // An empty string lets the line be deleted. Any TakeQty other than zero, negative included,
    // refuses the deletion with the message.
    order.refuseDeleteLine = [](BillDocument &doc, int row) {
        return lineDecimal(doc, row, u"TakeQty"_qs).isZero() ? QString() : msg::BillOrderLineTaken;
    };
    order.priceWarning = belowCost;
    order.showsStock = true;
    kinds.push_back(order);

    BillWindowKind sale1;
    sale1.numberingKey = u"Sale1"_qs;
    sale1.title = u"销 售 单"_qs;
    sale1.detailKey = u"frmSale1Detail"_qs;
    sale1.csKey = u"frmSale1DetailCS"_qs;
    // The head's total is the readOnly Amount field. Together with pricedByTotal below, the total
    // prices the lines.
    sale1.head = {client(), store(u"出货仓库："_qs), field(u"收款期限："_qs, u"TermDays"_qs), exeMan(),
        field(u"备　　注："_qs, u"Memo"_qs), total(u"总金额："_qs)};
    sale1.pricedByTotal = true;
    sale1.storeColumn = u"StoreId"_qs;
    sale1.priceRule = PriceRule::Sale;
    sale1.goodsColumns = costColumn;
    // OrderBillNo and OrderItemNo point a line at the order line it came from. OrderBillNo is the
    // sourceLink, and CPrice is filled from the goods through costColumn.
    sale1.lineColumns = {u"OrderBillNo"_qs, u"OrderItemNo"_qs, u"ReturnQty"_qs, u"CPrice"_qs};
    sale1.csColumns = {u"ReturnQty"_qs};
    sale1.executedQuantities = {u"ReturnQty"_qs};
    sale1.sourceLink = u"OrderBillNo"_qs;
    // Returns the over-returned warning first, then the order check. Lines without an order, or
    // whose order line is gone, give no order warning.
    sale1.quantityWarning = [](BillDocument &doc, int row) {
        if (QString m = saleBelowReturned(doc, row); !m.isEmpty())
            return m;
        const QString source = doc.lines().text(row, u"OrderBillNo"_qs);
        if (source.isEmpty())
            return QString();
        const Result r
            = doc.connection().exec(u"select Quantity from O_SOrderDetail where BillNo = $1 and ItemNo = $2"_qs,
                {source, doc.lines().value(row, u"OrderItemNo"_qs)});
        // The order line's stored Quantity is compared with this line's quantity in the first
        // unit. For example, an order of 30 against 3 units of rate 12 (36) warns.
        return r.rowCount() && toDecimal(r.value(0, 0)) < baseQuantity(doc, row) ? msg::BillSaleOverOrder : QString();
    };
    sale1.priceWarning = belowCost;
    // The empty entry in the middle is a button slot with nothing set. Taking over an order is
    // offered only while editing, and settlement only while browsing.
    sale1.spareButtons = {{u"取订单"_qs, SpareButton::TakeOver, SpareButton::Editing}, {},
        {u"收款"_qs, SpareButton::Settle, SpareButton::Browsing}};
    sale1.receivesPayment = true;
    sale1.showsStock = true;
    kinds.push_back(sale1);

    // The cash sale starts as a copy of sale1. It keeps pricedByTotal, storeColumn, priceRule,
    // goodsColumns, csColumns, executedQuantities and priceWarning, so every sale1 setting not
    // reset below carries over.
    BillWindowKind sale2 = sale1;
    sale2.numberingKey = u"Sale2"_qs;
    sale2.title = u"现款销售单"_qs;
    sale2.detailKey = u"frmSale2Detail"_qs;
    sale2.csKey = u"frmSale2DetailCS"_qs;
    sale2.head
        = {client(), exeMan(), store(u"出货仓库："_qs), field(u"备　　注："_qs, u"Memo"_qs), payType(u"收款方式："_qs),
            bank(u"收款帐户："_qs), field(u"票　　号："_qs, u"CheckNo"_qs), total(u"总 金 额："_qs)};
    // Without OrderBillNo and OrderItemNo the lines cannot point at an order. For that reason the
    // copied sourceLink and order buttons are cleared as well.
    sale2.lineColumns = {u"ReturnQty"_qs, u"CPrice"_qs};
    sale2.sourceLink.clear();
    sale2.spareButtons.clear();
    sale2.receivesPayment = false;
    sale2.showsStock = false;
    // Only the returned-quantity check remains. The copied sale1 lambda would still look up an
    // order line.
    sale2.quantityWarning = saleBelowReturned;
    kinds.push_back(sale2);

    BillWindowKind ret;
    ret.numberingKey = u"SReturn"_qs;
    ret.title = u"销售退货单"_qs;
    ret.detailKey = u"frmSReturnDetail"_qs;
    ret.csKey = u"frmSReturnDetailCS"_qs;
    // A choice written as text=number. With newHead, IsRCash starts at 1, the first of the two
    // choices.
    HeadField rcash = field(QString(), u"IsRCash"_qs, HeadField::Choice);
    rcash.choices = {u"退现款=1"_qs, u"冲应收款=0"_qs};
    ret.head = {client(), store(u"收货仓库："_qs), exeMan(), field(u"备　　注："_qs, u"Memo"_qs),
        payType(u"付款方式："_qs), bank(u"付款帐户："_qs), field(u"票　　号："_qs, u"CheckNo"_qs), rcash};
    ret.storeColumn = u"StoreId"_qs;
    ret.priceRule = PriceRule::Sale;
    ret.goodsColumns = costColumn;
    // SaleBillNo and SaleItemNo point a return line at the sale line it returns.
    ret.lineColumns = {u"SaleBillNo"_qs, u"SaleItemNo"_qs, u"CPrice"_qs};
    ret.sourceLink = u"SaleBillNo"_qs;
    ret.sourcePriceKept = true;
    ret.spareButtons = {{u"选销售单"_qs, SpareButton::TakeOver, SpareButton::Always}};
    ret.showsStock = true;
    ret.newHead = {{u"IsRCash"_qs, 1}};
    // Gives no warning for lines not taken from a sale, or when the sale line no longer exists.
    ret.quantityWarning = [](BillDocument &doc, int row) {
        const QString source = doc.lines().text(row, u"SaleBillNo"_qs);
        if (source.isEmpty())
            return QString();
        // What the sale has left to return, this bill's stored quantity of the line counted back in.
        const Result r = doc.connection().exec(
            u"select Quantity, coalesce(ReturnQty, 0), coalesce((select Quantity from O_SReturnDetail where "
            "BillNo = $3 and ItemNo = $4), 0) from O_SaleDetail where BillNo = $1 and ItemNo = $2"_qs,
            {source, doc.lines().value(row, u"SaleItemNo"_qs), doc.billNo(), doc.lines().value(row, u"ItemNo"_qs)});
        if (!r.rowCount())
            return QString();
        // For example, 10 sold, ReturnQty 6 and this bill's stored 4 leave 8 open. A request of 9
        // in first units warns. On an unsaved bill the inner select gives 0.
        const Decimal open = toDecimal(r.value(0, 0)) - toDecimal(r.value(0, 1)) + toDecimal(r.value(0, 2));
        return open < baseQuantity(doc, row) ? msg::BillSaleOverReturn : QString();
    };
    kinds.push_back(ret);
}

// Payments and receipts: the lines are the bills they settle, not goods (TfrmSettleBill runs them).
void addSettlementKinds(std::vector<BillWindowKind> &kinds)
{
    // Builds the payment first, then the receipt. Each name and label picks its side from `pay`.
    for (const bool pay : {true, false}) {
        BillWindowKind k;
        k.numberingKey = pay ? u"Pay"_qs : u"Charge"_qs;
        k.title = pay ? u"付款单"_qs : u"收款单"_qs;
        k.detailKey = pay ? u"frmPayDetail"_qs : u"frmChargeDetail"_qs;
        // A TextChoice keeps the chosen text itself in PayStyle or ChargeStyle. The IsRCash
        // choices, by contrast, carry a number after "=".
        HeadField style = field(
            pay ? u"付款类型："_qs : u"收款类型："_qs, pay ? u"PayStyle"_qs : u"ChargeStyle"_qs, HeadField::TextChoice);
        style.choices = pay
            ? QStringList {u"应付款"_qs, u"预付款"_qs, u"预付冲应付"_qs, u"应付转预付"_qs, u"直接付款"_qs}
            : QStringList {u"应收款"_qs, u"预收款"_qs, u"预收冲应收"_qs, u"应收转预收"_qs, u"直接收款"_qs};
        k.head = {pay ? supplier() : client(), style, payType(pay ? u"付款方式："_qs : u"收款方式："_qs),
            bank(pay ? u"付款帐户："_qs : u"收款帐户："_qs), field(u"票　　号："_qs, u"CheckNo"_qs),
            field(pay ? u"付款金额："_qs : u"收款金额："_qs, u"Amount"_qs), field(u"备　　注："_qs, u"Memo"_qs)};
        // Each line is a settled bill. The last column is the unpaid or uncharged amount, chosen
        // by direction.
        k.lineColumns = {u"BillType"_qs, u"RBillNo"_qs, u"BillDate"_qs, u"TotalAmount"_qs, u"TakeAmount"_qs,
            u"ReturnAmount"_qs, pay ? u"NotPayAmount"_qs : u"NotChargeAmount"_qs};
        // Both buttons carry SpareButton::None as their action and are offered only while editing.
        k.spareButtons = {{pay ? u"选进货单"_qs : u"选销售单"_qs, SpareButton::None, SpareButton::Editing},
            {u"自动分配"_qs, SpareButton::None, SpareButton::Editing}};
        // A new bill's style starts at the first of the five choices.
        k.newHeadTexts = {{style.column, style.choices.first()}};
        k.window = BillWindowKind::Settlement;
        kinds.push_back(k);
    }
}

// A goods document of the stock, production and cash families: its keys follow the module code.
BillWindowKind stockKind(const QString &numberingKey, const QString &title, const QString &detail, bool cs = true)
{
    // numberingKey must be set before kind() is called below. It must also name a registered bill
    // kind, because kind() dereferences what findBillKind returns.
    BillWindowKind k;
    k.numberingKey = numberingKey;
    k.title = title;
    k.detailKey = detail;
    // For example, frmMoveDetail gives frmMoveDetailCS. Kinds built with cs false get no csKey.
    if (cs)
        k.csKey = detail + u"CS"_qs;
    // A kind that allows no red bill hides red here. When its price column is CPrice, the line
    // Amount is also listed among costColumns.
    k.redHidden = !k.kind().redAllowed;
    if (k.kind().priceColumn == u"CPrice")
        k.costColumns << u"Amount"_qs;
    return k;
}

void addStockKinds(std::vector<BillWindowKind> &kinds)
{
    // The head holds two stores through storeAs, and the outgoing store's id column is the one
    // named as storeColumn.
    BillWindowKind move = stockKind(u"Move"_qs, u"仓库调拨单"_qs, u"frmMoveDetail"_qs);
    move.head = {storeAs(u"调出仓库："_qs, u"Out"_qs), storeAs(u"调入仓库："_qs, u"In"_qs), memo()};
    move.storeColumn = u"OutStoreId"_qs;
    move.priceRule = PriceRule::Cost;
    move.goodsColumns = {{u"SPrice1"_qs, u"SPrice1"_qs}};
    // PhBillNo and PhItemNo point a line at a distribution bill line. The Distribution button is
    // offered in every state.
    move.lineColumns = {u"CPrice"_qs, u"SPrice1"_qs, u"SAmount"_qs, u"PhBillNo"_qs, u"PhItemNo"_qs};
    move.sourceLink = u"PhBillNo"_qs;
    move.spareButtons = {{u"配货单"_qs, SpareButton::Distribution, SpareButton::Always}};
    kinds.push_back(move);

    // The detail key ends in CS, but cs is false, so no csKey is derived. The window kind is
    // Distribution.
    BillWindowKind shop = stockKind(u"MoveShop"_qs, u"配货单"_qs, u"frmMoveShopCS"_qs, false);
    HeadField shops = field(u"店面仓库："_qs, u"ToShopStoreCode"_qs);
    shop.head = {storeAs(u"配送仓库："_qs, u"Out"_qs), shops, field(u"其他店号："_qs, u"ShopCodeArray"_qs),
        field(u"销售日期："_qs, u"SStarDate"_qs, HeadField::Date), field(u"至"_qs, u"SEndDate"_qs, HeadField::Date)};
    shop.storeColumn = u"OutStoreId"_qs;
    shop.lineColumns
        = {u"ColorId"_qs, u"ColorName"_qs, u"SizeId"_qs, u"SizeName"_qs, u"OutStoreId"_qs, u"OutStoreName"_qs};
    // Each entry fills a line's name column from an id column through a table and its key. For
    // example, ColorId gives ColorName from B_Color by ColorId, and only the store entry names a
    // lookup kind.
    shop.lineNames = {{u"ColorId"_qs, u"ColorName"_qs, u"B_Color"_qs, u"ColorId"_qs},
        {u"SizeId"_qs, u"SizeName"_qs, u"B_Size"_qs, u"SizeId"_qs},
        {u"OutStoreId"_qs, u"OutStoreName"_qs, u"B_Store"_qs, u"StoreId"_qs, LookupKind::Store}};
    // New lines start with ColorId and SizeId at -1, the same value new assembly heads use.
    shop.newLine = {{u"ColorId"_qs, -1}, {u"SizeId"_qs, -1}};
    shop.newHead = {{u"SelectType"_qs, 0}, {u"IsFinish"_qs, 0}, {u"StopFlag"_qs, 0}};
    shop.csColumns = {u"StoreId"_qs, u"StoreQty"_qs, u"SaleRate"_qs, u"MoveQuantity"_qs, u"TakeQty"_qs};
    shop.redHidden = true;
    shop.window = BillWindowKind::Distribution;
    kinds.push_back(shop);

    BillWindowKind check = stockKind(u"Check"_qs, u"库存盘点"_qs, u"frmCheckDetail"_qs);
    HeadField checkStore = store(u"盘点仓库："_qs);
    checkStore.readOnly = true; // chosen when the count starts
    check.head = {checkStore, memo()};
    check.storeColumn = u"StoreId"_qs;
    check.priceRule = PriceRule::Cost;
    // AccountQty is the book quantity and RealQty the counted one. RealQty is the countedColumn,
    // and AccountQty and Quantity are the two matrix views.
    check.lineColumns = {u"AccountQty"_qs, u"RealQty"_qs, u"CPrice"_qs};
    check.csColumns = {u"AccountQty"_qs, u"RealQty"_qs};
    check.countedColumn = u"RealQty"_qs;
    check.matrixViews = {u"AccountQty"_qs, u"Quantity"_qs};
    // The book quantity shown at once, a colour-size row for each of the snapshot's; the save takes them from the
    // snapshot again.
    check.lineFilled = [](BillDocument &doc, int row) {
        const Params p {doc.lines().value(row, u"GoodsId"_qs), doc.head().get(u"StoreId"_qs)};
        const Result rows = doc.connection().exec(
            u"select s.ColorId, s.SizeId, s.Quantity, co.Name, si.Name from D_TmpStockDetail s "
            "left join B_Color co on co.ColorId = s.ColorId left join B_Size si on si.SizeId = s.SizeId "
            "where s.GoodsId = $1 and s.StoreId = $2 order by s.ColorId, s.SizeId"_qs,
            p);
        Decimal book;
        RowSet &cs = doc.cs();
        // For each snapshot row, one colour-size row is added, with the book quantity, nothing
        // counted yet, and Quantity set to the negative book. For example, rows of 3 and 4 give
        // AccountQty 3 and 4, Quantity -3 and -4, and a line book of 7.
        for (int i = 0; i < rows.rowCount(); ++i) {
            const Decimal q = toDecimal(rows.value(i, 2));
            const int r = cs.appendRow();
            cs.setValue(r, u"ItemNo"_qs, doc.lines().value(row, u"ItemNo"_qs));
            cs.setValue(r, u"GoodsId"_qs, p.at(0));
            cs.setValue(r, u"ColorId"_qs, rows.value(i, 0));
            cs.setValue(r, u"SizeId"_qs, rows.value(i, 1));
            cs.setValue(r, u"ColorName"_qs, rows.value(i, 3));
            cs.setValue(r, u"SizeName"_qs, rows.value(i, 4));
            cs.setValue(r, u"AccountQty"_qs, q);
            cs.setValue(r, u"RealQty"_qs, Decimal());
            cs.setValue(r, u"Quantity"_qs, -q);
            book = book + q;
        }
        // Goods without colour-size rows take their book from D_TmpStock. The aggregate always
        // returns one row, which makes reading row 0 without a count check valid, and coalesce
        // makes it 0 when nothing is held.
        if (!rows.rowCount()) {
            const Result r = doc.connection().exec(
                u"select coalesce(sum(Quantity), 0) from D_TmpStock where GoodsId = $1 and StoreId = $2"_qs, p);
            book = toDecimal(r.value(0, 0));
        }
        // The line ends with the summed book and a counted quantity of 0.
        doc.lines().setValue(row, u"AccountQty"_qs, book);
        doc.lines().setValue(row, u"RealQty"_qs, Decimal());
    };
    check.window = BillWindowKind::StockCount;
    kinds.push_back(check);

    BillWindowKind inout = stockKind(u"StockInOut"_qs, u"其它出入库"_qs, u"frmStockInOutDetail"_qs);
    // IOType is never typed. headShown fills it from the chosen type.
    HeadField direction = field(u"业务类型："_qs, u"IOType"_qs);
    direction.readOnly = true;
    // The party delivers incoming goods and receives outgoing ones.
    HeadField party = field(msg::InOutEither, u"RSUnit"_qs);
    // The party's label follows IOType. The incoming text gives the deliverer label and the
    // outgoing text the receiver label. Anything else, an empty type included, gives the neutral
    // label, which is also the field's own label.
    inout.headTexts = [](const Row &head) {
        const QString type = head.text(u"IOType"_qs);
        return QHash<QString, QString> {{u"RSUnit"_qs,
            type == msg::InOutIncoming       ? msg::InOutDeliverer
                : type == msg::InOutOutgoing ? msg::InOutReceiver
                                             : msg::InOutEither}};
    };
    inout.head
        = {lookup(u"出入库类型："_qs, u"SIOName"_qs, u"TypeId"_qs, LookupKind::SIOType, u"B_SIOType"_qs, u"TypeId"_qs),
            direction, store(u"仓库名称："_qs), employ(u"经 手 人："_qs), party, memo()};
    inout.storeColumn = u"StoreId"_qs;
    // The direction as the type has it now.
    inout.headShown = [](BillDocument &doc) {
        // A TypeId with no B_SIOType row clears IOType. A nonzero IsIn stores the incoming text
        // and zero the outgoing text. headTexts compares against these same texts, so the two must
        // stay in step.
        const Result r
            = doc.connection().exec(u"select IsIn from B_SIOType where TypeId = $1"_qs, {doc.head().get(u"TypeId"_qs)});
        doc.head().set(u"IOType"_qs,
            !r.rowCount()              ? QString()
                : toInt(r.value(0, 0)) ? msg::InOutIncoming
                                       : msg::InOutOutgoing);
    };
    kinds.push_back(inout);

    BillWindowKind init = stockKind(u"InitStock"_qs, u"初始库存录入"_qs, u"frmInitStockDetail"_qs);
    init.head = {store(u"仓　　库："_qs), memo()};
    init.storeColumn = u"StoreId"_qs;
    // Sets searchHidden for the initial stock entry. No other kind in this list sets it.
    init.searchHidden = true;
    kinds.push_back(init);

    BillWindowKind model = stockKind(u"MMaterial"_qs, u"组装模型(配料单)"_qs, u"frmMMaterialDetail"_qs);
    // The finished goods are typed by name; its colour and size are members of its groups.
    HeadField goods
        = lookup(u"成　　品："_qs, u"GoodsName"_qs, u"GoodsId"_qs, LookupKind::Goods, u"B_Goods"_qs, u"GoodsId"_qs);
    // The finished goods are matched on the goods' Name column.
    goods.matchColumn = u"Name"_qs;
    const HeadField color = member(u"颜　　色："_qs, LookupKind::Color);
    const HeadField size = member(u"尺　　码："_qs, LookupKind::Size);
    model.head = {field(u"自编号："_qs, u"SelfCode"_qs), goods, goodsUnit(), field(u"成品数量："_qs, u"Quantity"_qs),
        color, size, employ(u"经手人："_qs), memo()};
    // New models start with colour and size at -1 and with the first unit.
    model.newHead = {{u"ColorId"_qs, -1}, {u"SizeId"_qs, -1}, {u"Unit"_qs, 1}};
    // Only a GoodsId lookup acts, by calling TakeGoods. The chooser argument is ignored.
    model.headLookedUp = [](BillDocument &doc, const HeadField &field, const ChooseRow &) {
        if (field.idColumn == u"GoodsId")
            TakeGoods(doc);
    };
    kinds.push_back(model);

    BillWindowKind combine = stockKind(u"Combine"_qs, u"组装货品"_qs, u"frmCombineDetail"_qs);
    HeadField isCombine = field(QString(), u"IsCombine"_qs, HeadField::Check);
    isCombine.caption = u"组装货品"_qs;
    // A copy of the model's goods field, so the same lookup, match column and keys apply under the
    // assembly label.
    HeadField combined = goods;
    combined.label = u"组装货品："_qs;
    HeadField amount = field(u"合计金额："_qs, u"Amount"_qs);
    amount.readOnly = true;
    combine.head = {store(u"仓　　库："_qs), isCombine, combined, goodsUnit(), field(u"组装数量："_qs, u"Quantity"_qs),
        field(u"成本单价："_qs, u"Price"_qs), amount, color, size, employ(u"经手人："_qs), memo()};
    combine.storeColumn = u"StoreId"_qs;
    // Price and Amount are listed as price columns. On this kind they are head fields, not line
    // columns.
    combine.priceColumns = {u"Price"_qs, u"Amount"_qs};
    combine.priceRule = PriceRule::Cost;
    combine.newHead = {{u"IsCombine"_qs, 1}, {u"ColorId"_qs, -1}, {u"SizeId"_qs, -1}, {u"Unit"_qs, 1}};
    // The finished goods bring their parts from an assembly model, chosen when there are several.
    combine.headLookedUp = [](BillDocument &doc, const HeadField &field, const ChooseRow &chooseModel) {
        // Only a GoodsId lookup acts. An emptied goods head is handed to TakeGoods alone.
        if (field.idColumn != u"GoodsId")
            return;
        if (doc.head().isEmpty(u"GoodsId"_qs)) {
            TakeGoods(doc);
            return;
        }
        const RowSet models = CombineModels(doc.connection(), doc.head().integer(u"GoodsId"_qs));
        // The chooser is called only when there are several models, and it must return a row index
        // of `models`. With one model, row 0 is used. With none, TakeFinishedGoods gets an empty
        // bill number.
        const int chosen = models.rowCount() > 1 ? chooseModel(models) : 0;
        TakeFinishedGoods(doc, models.rowCount() ? models.text(chosen, u"BillNo"_qs).trimmed() : QString());
    };
    // A Quantity edit calls ScaleParts with the quantity as it was before the edit and returns its
    // message. Any other column returns an empty string.
    combine.headEdited = [](BillDocument &doc, const QString &column, const SqlValue &before) {
        return column == u"Quantity" ? ScaleParts(doc, toDecimal(before)) : QString();
    };
    combine.headTexts = [](const Row &head) {
        // An empty IsCombine counts as assembling. Only an explicit 0 gives the dismantling texts.
        const bool assemble = head.isEmpty(u"IsCombine"_qs) || head.integer(u"IsCombine"_qs) != 0;
        const QString title = assemble ? msg::CombineAssemble : msg::CombineDismantle;
        // The empty key carries the window title. The goods and quantity labels get the full-width
        // colon added to their text.
        return QHash<QString, QString> {{QString(), title}, {u"GoodsName"_qs, title + u"："_qs},
            {u"Quantity"_qs, (assemble ? msg::CombineAssembleQty : msg::CombineDismantleQty) + u"："_qs}};
    };
    kinds.push_back(combine);

    BillWindowKind plan = stockKind(u"PPlan"_qs, u"生产计划单"_qs, u"frmPPlanDetail"_qs);
    plan.head = {field(u"自编号："_qs, u"SelfCode"_qs), employ(u"计 划 人："_qs), memo()};
    plan.priceRule = PriceRule::Cost;
    // Each plan line carries a department, with DptName filled from B_Department through the
    // Department lookup.
    plan.lineColumns = {u"CPrice"_qs, u"DptId"_qs, u"DptName"_qs};
    plan.lineNames = {{u"DptId"_qs, u"DptName"_qs, u"B_Department"_qs, u"DptId"_qs, LookupKind::Department}};
    kinds.push_back(plan);

    BillWindowKind draw = stockKind(u"DrawItem"_qs, u"领 料 单"_qs, u"frmDrawDetail"_qs);
    // The employee who draws brings his department along.
    HeadField drawer = employ(u"领料人："_qs);
    // After an employee is chosen, the head's department is set from that employee's row. An
    // unknown employee clears both columns, and an employee without a department leaves DptName
    // null through the left join.
    drawer.chosen = [](BillDocument &doc) {
        const Result r = doc.connection().exec(u"select a.DptId, b.Name from B_Employ a left join B_Department b on "
                                               "a.DptId = b.DptId where a.EmployId = $1"_qs,
            {doc.head().get(u"EmployId"_qs)});
        doc.head().set(u"DptId"_qs, r.rowCount() ? r.value(0, 0) : SqlValue());
        doc.head().set(u"DptName"_qs, r.rowCount() ? r.value(0, 1) : SqlValue());
    };
    draw.head = {store(u"领料仓库："_qs),
        lookup(u"领料部门："_qs, u"DptName"_qs, u"DptId"_qs, LookupKind::Department, u"B_Department"_qs, u"DptId"_qs),
        drawer, memo()};
    draw.storeColumn = u"StoreId"_qs;
    draw.priceRule = PriceRule::Cost;
    draw.lineColumns = {u"CPrice"_qs};
    // Without negative stock, more than the store holds (plus what this stored line already took) is warned of.
    draw.quantityWarning = [](BillDocument &doc, int row) {
        const Decimal quantity = baseQuantity(doc, row);
        // Zero quantities are never checked. When ReadNegStock reports true, nothing is checked at
        // all.
        if (quantity.isZero() || ReadNegStock(doc.connection()))
            return QString();
        // The select has no FROM, so it always yields one row. Each subquery is coalesced to 0.
        const Result r = doc.connection().exec(
            u"select coalesce((select sum(Quantity) from D_Stock where GoodsId = $1 and StoreId = $2), 0) + "
            "coalesce((select Quantity from D_DrawDetail where BillNo = $3 and ItemNo = $4), 0)"_qs,
            {doc.lines().value(row, u"GoodsId"_qs), doc.head().get(u"StoreId"_qs), doc.billNo(),
                doc.lines().value(row, u"ItemNo"_qs)});
        const Decimal available = toDecimal(r.value(0, 0));
        // For example, D_Stock sums to 6 and this saved line took 4, so 10 is available. A request
        // of 11 in first units warns with "10", formatted from the normalized decimal.
        return quantity > available ? msg::DrawOverStock.arg(available.normalized().toString()) : QString();
    };
    kinds.push_back(draw);

    // Builds the expense first, then the income. Both are built without colour-size rows.
    for (const bool expense : {true, false}) {
        BillWindowKind k = stockKind(expense ? u"Expense"_qs : u"Income"_qs, expense ? u"费 用 单"_qs : u"其它收入"_qs,
            expense ? u"frmExpenseDetail"_qs : u"frmIncomeDetail"_qs, false);
        k.head = {payType(expense ? u"付款方式："_qs : u"收款方式："_qs),
            bank(expense ? u"付款帐户："_qs : u"收款帐户："_qs), total(expense ? u"付款金额："_qs : u"收款金额："_qs),
            field(u"票　　号："_qs, u"CheckNo"_qs), employ(u"经 手 人："_qs), memo()};
        k.lineColumns = {u"IETypeCode"_qs, u"IETypeName"_qs};
        // Each line's income or expense type is found in B_IEType by Code. The entry also sets two
        // members that the other lineNames entries leave at their defaults: true and frmIEType.
        k.lineNames = {{u"IETypeCode"_qs, u"IETypeName"_qs, u"B_IEType"_qs, u"Code"_qs, {}, true, u"frmIEType"_qs}};
        kinds.push_back(k);
    }

    // The bank transfer has no detail key, no colour-size key and no line columns. Its two bank
    // lookups use the Out and In prefixes the way storeAs does for stores.
    BillWindowKind transfer = stockKind(u"BankInOut"_qs, u"银行存取款"_qs, QString(), false);
    transfer.head
        = {lookup(u"支出帐户："_qs, u"OutBankName"_qs, u"OutBankId"_qs, LookupKind::Bank, u"B_Bank"_qs, u"BankId"_qs),
            lookup(u"收入帐户："_qs, u"InBankName"_qs, u"InBankId"_qs, LookupKind::Bank, u"B_Bank"_qs, u"BankId"_qs),
            field(u"金　　额："_qs, u"Amount"_qs), field(u"票　　号："_qs, u"CheckNo"_qs), employ(u"经 手 人："_qs),
            memo()};
    kinds.push_back(transfer);
}

// Builds the list in a fixed order: purchases, sales, settlements, the price adjustment, then the
// stock families. findBillWindowKind returns the first match in this order.
std::vector<BillWindowKind> makeWindowKinds()
{
    std::vector<BillWindowKind> kinds;

    // Unlike the sales order, the purchase order has the OrderEntry button, marks IsFinish as its
    // finished column, and has no price warning.
    BillWindowKind order;
    order.numberingKey = u"BOrder"_qs;
    order.title = u"进货订单"_qs;
    order.detailKey = u"frmBOrderDetail"_qs;
    order.csKey = u"frmBOrderDetailCS"_qs;
    HeadField isEnd = field(QString(), u"IsEnd"_qs, HeadField::Check);
    isEnd.caption = u"订单终止执行"_qs;
    order.head = {supplier(), field(u"交货日期："_qs, u"DeliveryDate"_qs, HeadField::Date),
        field(u"交货地点："_qs, u"DPlace"_qs), exeMan(), field(u"备　　注："_qs, u"Memo"_qs), isEnd};
    order.priceRule = PriceRule::Purchase;
    order.lineColumns = {u"TakeQty"_qs};
    order.csColumns = {u"TakeQty"_qs};
    order.executedQuantities = {u"TakeQty"_qs};
    order.redHidden = true;
    order.spareButtons = {{u"订货"_qs, SpareButton::OrderEntry, SpareButton::Editing}};
    order.finishedColumn = u"IsFinish"_qs;
    order.newHead = {{u"IsEnd"_qs, 0}, {u"IsFinish"_qs, 0}, {u"IsSent"_qs, 0}, {u"IsChecked"_qs, 0}};
    order.quantityWarning = [](BillDocument &doc, int row) {
        return lineDecimal(doc, row, u"TakeQty"_qs) > lineDecimal(doc, row, u"Quantity"_qs) ? msg::BillOrderBelowTaken
                                                                                            : QString();
    };
    order.refuseDeleteLine = [](BillDocument &doc, int row) {
        return lineDecimal(doc, row, u"TakeQty"_qs).isZero() ? QString() : msg::BillOrderLineTaken;
    };
    order.showsStock = true;
    kinds.push_back(order);

    BillWindowKind buy;
    buy.numberingKey = u"Buy"_qs;
    buy.title = u"进 货 单"_qs;
    buy.detailKey = u"frmBuyDetail"_qs;
    buy.csKey = u"frmBuyDetailCS"_qs;
    buy.head = {supplier(), store(u"进货仓库："_qs), exeMan(), field(u"备　　注："_qs, u"Memo"_qs)};
    buy.storeColumn = u"StoreId"_qs;
    buy.priceRule = PriceRule::Purchase;
    buy.lineColumns = {u"OrderBillNo"_qs, u"OrderItemNo"_qs, u"ReturnQty"_qs};
    buy.csColumns = {u"ReturnQty"_qs};
    buy.executedQuantities = {u"ReturnQty"_qs};
    buy.sourceLink = u"OrderBillNo"_qs;
    buy.spareButtons = {{u"选订单"_qs, SpareButton::TakeOver, SpareButton::Editing},
        {u"付款"_qs, SpareButton::Settle, SpareButton::Browsing}};
    buy.quantityWarning = [](BillDocument &doc, int row) {
        // Unlike the sale, the purchase compares the quantity's absolute value with ReturnQty. For
        // example, Quantity -3 against ReturnQty 5 warns, and this is checked before the order
        // line.
        if (lineDecimal(doc, row, u"Quantity"_qs).abs() < lineDecimal(doc, row, u"ReturnQty"_qs))
            return msg::BillBuyBelowReturned;
        const QString source = doc.lines().text(row, u"OrderBillNo"_qs);
        if (source.isEmpty())
            return QString();
        const Result r
            = doc.connection().exec(u"select Quantity from I_BOrderDetail where BillNo = $1 and ItemNo = $2"_qs,
                {source, doc.lines().value(row, u"OrderItemNo"_qs)});
        // Warns the same way as the sale, against the purchase order line and in first units. A
        // missing order line gives no warning.
        return r.rowCount() && toDecimal(r.value(0, 0)) < baseQuantity(doc, row) ? msg::BillBuyOverOrder : QString();
    };
    buy.showsStock = true;
    buy.barcodeLabels = true;
    kinds.push_back(buy);

    BillWindowKind ret;
    ret.numberingKey = u"BReturn"_qs;
    ret.title = u"进货退货单"_qs;
    ret.detailKey = u"frmBReturnDetail"_qs;
    ret.csKey = u"frmBReturnDetailCS"_qs;
    HeadField rcash = field(QString(), u"IsRCash"_qs, HeadField::Choice);
    rcash.choices = {u"退现款=1"_qs, u"冲应付款=0"_qs};
    // The pay type and bank lookups are written out in full with the same shape payType() and
    // bank() produce, under receiving labels.
    ret.head = {supplier(), store(u"出货仓库："_qs), exeMan(),
        lookup(u"收款方式："_qs, u"PayTypeName"_qs, u"PayTypeId"_qs, LookupKind::PayType, u"B_PayType"_qs,
            u"PayTypeId"_qs),
        lookup(u"收款帐户："_qs, u"BankName"_qs, u"BankId"_qs, LookupKind::Bank, u"B_Bank"_qs, u"BankId"_qs),
        field(u"票　　号："_qs, u"CheckNo"_qs), field(u"备　　注："_qs, u"Memo"_qs), rcash};
    ret.storeColumn = u"StoreId"_qs;
    ret.priceRule = PriceRule::Purchase;
    ret.lineColumns = {u"BuyBillNo"_qs, u"BuyItemNo"_qs};
    ret.sourceLink = u"BuyBillNo"_qs;
    ret.sourcePriceKept = true;
    ret.spareButtons = {{u"选进货单"_qs, SpareButton::TakeOver, SpareButton::Always}};
    ret.newHead = {{u"IsRCash"_qs, 1}};
    // Mirrors the sales return against the purchase line. The open quantity is bought minus
    // ReturnQty plus this bill's stored quantity. For example, 10 - 6 + 4 leaves 8, so 9 warns.
    ret.quantityWarning = [](BillDocument &doc, int row) {
        const QString source = doc.lines().text(row, u"BuyBillNo"_qs);
        if (source.isEmpty())
            return QString();
        const Result r = doc.connection().exec(
            u"select Quantity, coalesce(ReturnQty, 0), coalesce((select Quantity from I_BReturnDetail where "
            "BillNo = $3 and ItemNo = $4), 0) from I_BuyDetail where BillNo = $1 and ItemNo = $2"_qs,
            {source, doc.lines().value(row, u"BuyItemNo"_qs), doc.billNo(), doc.lines().value(row, u"ItemNo"_qs)});
        if (!r.rowCount())
            return QString();
        const Decimal open = toDecimal(r.value(0, 0)) - toDecimal(r.value(0, 1)) + toDecimal(r.value(0, 2));
        return open < baseQuantity(doc, row) ? msg::BillOverReturn : QString();
    };
    ret.showsStock = true;
    kinds.push_back(ret);
    addSalesKinds(kinds);
    addSettlementKinds(kinds);

    BillWindowKind adjust;
    adjust.numberingKey = u"AdjSalePrice"_qs;
    adjust.title = u"销售调价单"_qs;
    adjust.detailKey = u"frmAdjSalePriceDetail"_qs;
    adjust.head
        = {lookup(u"经手人："_qs, u"ExeManName"_qs, u"ExeManId"_qs, LookupKind::ExeMan, u"B_Employ"_qs, u"EmployId"_qs),
            field(u"备　　注："_qs, u"Memo"_qs)};
    adjust.redHidden = true;
    // Each pair is a line column and the goods column it is filled from. Only Discount reads a
    // differently named goods column, GoodsDiscount.
    adjust.goodsColumns = {{u"SPrice1"_qs, u"SPrice1"_qs}, {u"SPrice2"_qs, u"SPrice2"_qs},
        {u"SPrice3"_qs, u"SPrice3"_qs}, {u"SPrice4"_qs, u"SPrice4"_qs}, {u"Discount"_qs, u"GoodsDiscount"_qs},
        {u"InsiderPrice"_qs, u"InsiderPrice"_qs}, {u"LowPrice"_qs, u"LowPrice"_qs}};
    // For each pair, the loop adds the line column and its "New" twin: SPrice1 and NewSPrice1
    // through LowPrice and NewLowPrice, 14 columns from 7 pairs, using the line name Discount
    // rather than GoodsDiscount.
    for (const auto &[column, goods] : adjust.goodsColumns)
        adjust.lineColumns << column << u"New"_qs + column;
    kinds.push_back(adjust);
    addStockKinds(kinds);
    return kinds;
}

} // namespace

const BillKind &BillWindowKind::kind() const
{
    // numberingKey must name a registered bill kind, because the lookup's result is dereferenced
    // without a check.
    return *findBillKind(numberingKey);
}

const std::vector<BillWindowKind> &billWindowKinds()
{
    // A function-local static, built on the first call with C++ thread-safe initialization and
    // kept for the rest of the program. Pointers from findBillWindowKind stay valid for as long as
    // it exists.
    static const std::vector<BillWindowKind> kinds = makeWindowKinds();
    return kinds;
}

const BillWindowKind *findBillWindowKind(const QString &moduleCode)
{
    // A linear scan comparing module codes without regard to case. The first match in list order
    // wins, and nullptr means no kind has that code.
    for (const BillWindowKind &k : billWindowKinds())
        if (k.moduleCode().compare(moduleCode, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

} // namespace tamsa::bills

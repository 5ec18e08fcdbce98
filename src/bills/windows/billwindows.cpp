// The purchase, sales and settlement documents and the sale price adjustment as declarations: head fields, their
// own line columns and the warnings of their lines.
#include "billdocument.h"
#include "billwindowkind.h"
#include "messages.h"

namespace tamsa::bills {

namespace {

// Builds a look-up head field. It shows `column`, writes `idColumn`, and reads the name back from
// `table` by `tableKey`. The helpers below are fixed instances of it.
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

// Builds a head field with no look-up data, Text by default. Check and choice fields are made here
// and then given their caption or choices.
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
// The employee look-up writes ExeManId but reads back by B_Employ's EmployId, so its id column and
// table key differ.
HeadField exeMan()
{
    return lookup(
        u"业 务 员："_qs, u"ExeManName"_qs, u"ExeManId"_qs, LookupKind::ExeMan, u"B_Employ"_qs, u"EmployId"_qs);
}

// Reads a line cell as a Decimal, with no normalizing or rounding.
Decimal lineDecimal(BillDocument &doc, int row, const QString &column)
{
    return toDecimal(doc.lines().value(row, column));
}

// The line's quantity in the first unit.
Decimal baseQuantity(BillDocument &doc, int row)
{
    const Decimal q = lineDecimal(doc, row, u"Quantity"_qs);
    // Only unit 2 is converted by the line's UnitRate; any other unit counts as the first. For
    // example, 3 in unit 2 with UnitRate 12 gives 36.
    return toInt(doc.lines().value(row, u"Unit"_qs)) == 2 ? q * lineDecimal(doc, row, u"UnitRate"_qs) : q;
}

// The line's price below the goods' cost price in the line's unit.
QString belowCost(BillDocument &doc, int row)
{
    // Cost and rate come from B_Goods, not from the line. A missing cost counts as 0 and a missing
    // UnitRate as 1.
    const Result r
        = doc.connection().exec(u"select coalesce(CPrice, 0), coalesce(UnitRate, 1) from B_Goods where GoodsId = $1"_qs,
            {doc.lines().value(row, u"GoodsId"_qs)});
    // A goods that is not found gives no warning.
    if (!r.rowCount())
        return {};
    Decimal cost = toDecimal(r.value(0, 0));
    // Cost is kept per first unit, so a second-unit line is compared with cost × rate. For
    // example, cost 5 and rate 12 give 60.
    if (toInt(doc.lines().value(row, u"Unit"_qs)) == 2)
        cost = cost * toDecimal(r.value(0, 1));
    // The test is strictly below, so a price equal to cost is not warned.
    return lineDecimal(doc, row, u"Price"_qs) < cost ? msg::BillSaleBelowCost : QString();
}

QString saleBelowReturned(BillDocument &doc, int row)
{
    const Decimal returned = lineDecimal(doc, row, u"ReturnQty"_qs);
    // A ReturnQty of 0 never warns. Otherwise the warning comes when more was returned than the
    // line now holds, for example 4 returned against a quantity of 3.
    return !returned.isZero() && returned > lineDecimal(doc, row, u"Quantity"_qs) ? msg::BillSaleBelowReturned
                                                                                  : QString();
}

void addSalesKinds(std::vector<BillWindowKind> &kinds)
{
    // Each of the sale, cash sale and sales return copies the goods' CPrice into its line's
    // CPrice.
    const QList<QPair<QString, QString>> costColumn = {{u"CPrice"_qs, u"CPrice"_qs}};

    BillWindowKind order;
    order.numberingKey = u"SOrder"_qs;
    order.title = u"销售订单"_qs;
    order.detailKey = u"frmSOrderDetail"_qs;
    order.csKey = u"frmSOrderDetailCS"_qs;
    HeadField isEnd = field(QString(), u"IsEnd"_qs, HeadField::Check);
    isEnd.caption = u"订单终止执行"_qs;
    order.head = {client(), field(u"交货日期："_qs, u"DeliveryDate"_qs, HeadField::Date),
        field(u"交货地点："_qs, u"DPlace"_qs), exeMan(), field(u"备　　注："_qs, u"Memo"_qs), isEnd};
    order.priceRule = PriceRule::Sale;
    order.lineColumns = {u"TakeQty"_qs};
    order.csColumns = {u"TakeQty"_qs};
    order.executedQuantities = {u"TakeQty"_qs};
    order.redHidden = true;
    order.newHead = {{u"IsEnd"_qs, 0}, {u"IsFinish"_qs, 0}, {u"IsSent"_qs, 0}, {u"IsChecked"_qs, 0}};
    // Warns when the quantity is lowered below what was already taken; as with every
    // quantityWarning, the value stays.
    order.quantityWarning = [](BillDocument &doc, int row) {
        return lineDecimal(doc, row, u"TakeQty"_qs) > lineDecimal(doc, row, u"Quantity"_qs) ? msg::BillOrderBelowTaken
                                                                                            : QString();
    };
    // A line with any taken quantity cannot be deleted.
    order.refuseDeleteLine = [](BillDocument &doc, int row) {
        return lineDecimal(doc, row, u"TakeQty"_qs).isZero() ? QString() : msg::BillOrderLineTaken;
    };
    // The same belowCost check serves the sales order and the sale.
    order.priceWarning = belowCost;
    order.showsStock = true;
    kinds.push_back(order);

    BillWindowKind sale1;
    sale1.numberingKey = u"Sale1"_qs;
    sale1.title = u"销 售 单"_qs;
    sale1.detailKey = u"frmSale1Detail"_qs;
    sale1.csKey = u"frmSale1DetailCS"_qs;
    sale1.head = {client(), store(u"出货仓库："_qs), field(u"收款期限："_qs, u"TermDays"_qs), exeMan(),
        field(u"备　　注："_qs, u"Memo"_qs)};
    sale1.storeColumn = u"StoreId"_qs;
    sale1.priceRule = PriceRule::Sale;
    sale1.goodsColumns = costColumn;
    sale1.lineColumns = {u"OrderBillNo"_qs, u"OrderItemNo"_qs, u"ReturnQty"_qs, u"CPrice"_qs};
    sale1.csColumns = {u"ReturnQty"_qs};
    sale1.executedQuantities = {u"ReturnQty"_qs};
    sale1.sourceLink = u"OrderBillNo"_qs;
    // The returned-quantity check comes first. Only a line that passes it and has an order source
    // is checked against the order.
    sale1.quantityWarning = [](BillDocument &doc, int row) {
        if (QString m = saleBelowReturned(doc, row); !m.isEmpty())
            return m;
        const QString source = doc.lines().text(row, u"OrderBillNo"_qs);
        if (source.isEmpty())
            return QString();
        const Result r
            = doc.connection().exec(u"select Quantity from O_SOrderDetail where BillNo = $1 and ItemNo = $2"_qs,
                {source, doc.lines().value(row, u"OrderItemNo"_qs)});
        // The order line's Quantity is compared with this line's quantity in the first unit; an
        // order line that is not found gives no warning.
        return r.rowCount() && toDecimal(r.value(0, 0)) < baseQuantity(doc, row) ? msg::BillSaleOverOrder : QString();
    };
    sale1.priceWarning = belowCost;
    // The three entries fill tbAA, tbBB and tbCC in turn. The empty middle entry holds tbBB's
    // place with no caption and action None.
    sale1.spareButtons = {{u"取订单"_qs, SpareButton::TakeOver, SpareButton::Editing}, {},
        {u"收款"_qs, SpareButton::Settle, SpareButton::Browsing}};
    sale1.receivesPayment = true;
    sale1.showsStock = true;
    kinds.push_back(sale1);

    // The cash sale starts as a copy of the sale. Every field not reset below is kept, including
    // the store column, price rule, goodsColumns, csColumns, executedQuantities and priceWarning.
    BillWindowKind sale2 = sale1;
    sale2.numberingKey = u"Sale2"_qs;
    sale2.title = u"现款销售单"_qs;
    sale2.detailKey = u"frmSale2Detail"_qs;
    sale2.csKey = u"frmSale2DetailCS"_qs;
    sale2.head = {client(), exeMan(), store(u"出货仓库："_qs), field(u"备　　注："_qs, u"Memo"_qs),
        payType(u"收款方式："_qs), bank(u"收款帐户："_qs), field(u"票　　号："_qs, u"CheckNo"_qs)};
    // Without OrderBillNo and OrderItemNo, and with sourceLink cleared below, the cash sale takes
    // no order.
    sale2.lineColumns = {u"ReturnQty"_qs, u"CPrice"_qs};
    sale2.sourceLink.clear();
    sale2.spareButtons.clear();
    sale2.receivesPayment = false;
    sale2.showsStock = false;
    // Only the returned-quantity check stays, since the order check reads OrderBillNo.
    sale2.quantityWarning = saleBelowReturned;
    kinds.push_back(sale2);

    BillWindowKind ret;
    ret.numberingKey = u"SReturn"_qs;
    ret.title = u"销售退货单"_qs;
    ret.detailKey = u"frmSReturnDetail"_qs;
    ret.csKey = u"frmSReturnDetailCS"_qs;
    // The choices are "text=value" items, so 退现款 stores 1 and the other stores 0. A new return
    // starts at 1 through newHead.
    HeadField rcash = field(QString(), u"IsRCash"_qs, HeadField::Choice);
    rcash.choices = {u"退现款=1"_qs, u"冲应收款=0"_qs};
    ret.head = {client(), store(u"收货仓库："_qs), exeMan(), field(u"备　　注："_qs, u"Memo"_qs),
        payType(u"付款方式："_qs), bank(u"付款帐户："_qs), field(u"票　　号："_qs, u"CheckNo"_qs), rcash};
    ret.storeColumn = u"StoreId"_qs;
    ret.priceRule = PriceRule::Sale;
    ret.goodsColumns = costColumn;
    ret.lineColumns = {u"SaleBillNo"_qs, u"SaleItemNo"_qs, u"CPrice"_qs};
    ret.sourceLink = u"SaleBillNo"_qs;
    ret.spareButtons = {{u"选销售单"_qs, SpareButton::TakeOver, SpareButton::Always}};
    ret.showsStock = true;
    ret.newHead = {{u"IsRCash"_qs, 1}};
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
        // The open quantity is sold − returned + this bill's stored quantity for the line, so
        // saving the same quantity again does not count it twice. For example, 10 sold and 6
        // returned, 4 of them on this bill, gives 10 − 6 + 4 = 8.
        const Decimal open = toDecimal(r.value(0, 0)) - toDecimal(r.value(0, 1)) + toDecimal(r.value(0, 2));
        // The open quantity is compared with the line's quantity in the first unit; a sale line
        // that is not found gives no warning.
        return open < baseQuantity(doc, row) ? msg::BillSaleOverReturn : QString();
    };
    kinds.push_back(ret);
}

// Payments and receipts: the lines are the bills they settle, not goods (TfrmSettleBill runs them).
void addSettlementKinds(std::vector<BillWindowKind> &kinds)
{
    // The same steps build the payment (pay true) and then the receipt; they differ only in the
    // side's names and labels.
    for (const bool pay : {true, false}) {
        BillWindowKind k;
        k.numberingKey = pay ? u"Pay"_qs : u"Charge"_qs;
        k.title = pay ? u"付款单"_qs : u"收款单"_qs;
        k.detailKey = pay ? u"frmPayDetail"_qs : u"frmChargeDetail"_qs;
        // A TextChoice stores the chosen text itself, not a value.
        HeadField style = field(
            pay ? u"付款类型："_qs : u"收款类型："_qs, pay ? u"PayStyle"_qs : u"ChargeStyle"_qs, HeadField::TextChoice);
        // Each side has five styles, and the first one is also a new bill's default.
        style.choices = pay
            ? QStringList {u"应付款"_qs, u"预付款"_qs, u"预付冲应付"_qs, u"应付转预付"_qs, u"直接付款"_qs}
            : QStringList {u"应收款"_qs, u"预收款"_qs, u"预收冲应收"_qs, u"应收转预收"_qs, u"直接收款"_qs};
        k.head = {pay ? supplier() : client(), style, payType(pay ? u"付款方式："_qs : u"收款方式："_qs),
            bank(pay ? u"付款帐户："_qs : u"收款帐户："_qs), field(u"票　　号："_qs, u"CheckNo"_qs),
            field(pay ? u"付款金额："_qs : u"收款金额："_qs, u"Amount"_qs), field(u"备　　注："_qs, u"Memo"_qs)};
        // The last column holds the amount still open on the settled bill: NotPayAmount or
        // NotChargeAmount.
        k.lineColumns = {u"BillType"_qs, u"RBillNo"_qs, u"BillDate"_qs, u"TotalAmount"_qs, u"TakeAmount"_qs,
            u"ReturnAmount"_qs, pay ? u"NotPayAmount"_qs : u"NotChargeAmount"_qs};
        // With action None the settlement window wires these buttons itself; both are enabled only
        // while editing. No csKey is set for these kinds.
        k.spareButtons = {{pay ? u"选进货单"_qs : u"选销售单"_qs, SpareButton::None, SpareButton::Editing},
            {u"自动分配"_qs, SpareButton::None, SpareButton::Editing}};
        // The default goes in newHeadTexts rather than newHead because the value is text.
        k.newHeadTexts = {{style.column, style.choices.first()}};
        kinds.push_back(k);
    }
}

// The push order fixes billWindowKinds' order: purchase order, purchase, purchase return, the
// sales kinds, the two settlement kinds, then the adjustment.
std::vector<BillWindowKind> makeWindowKinds()
{
    std::vector<BillWindowKind> kinds;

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
    // Only the purchase order has an OrderEntry button, enabled while editing.
    order.spareButtons = {{u"订货"_qs, SpareButton::OrderEntry, SpareButton::Editing}};
    // Only the purchase order shows the 已完成 mark, though the sales order also starts IsFinish at
    // 0.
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
        // The quantity's absolute value is compared. For example, a line of -5 with 3 returned
        // passes, and a ReturnQty of 0 never warns.
        if (lineDecimal(doc, row, u"Quantity"_qs).abs() < lineDecimal(doc, row, u"ReturnQty"_qs))
            return msg::BillBuyBelowReturned;
        const QString source = doc.lines().text(row, u"OrderBillNo"_qs);
        if (source.isEmpty())
            return QString();
        const Result r
            = doc.connection().exec(u"select Quantity from I_BOrderDetail where BillNo = $1 and ItemNo = $2"_qs,
                {source, doc.lines().value(row, u"OrderItemNo"_qs)});
        // This is the same order check as the sale's, made against I_BOrderDetail.
        return r.rowCount() && toDecimal(r.value(0, 0)) < baseQuantity(doc, row) ? msg::BillBuyOverOrder : QString();
    };
    buy.showsStock = true;
    kinds.push_back(buy);

    BillWindowKind ret;
    ret.numberingKey = u"BReturn"_qs;
    ret.title = u"进货退货单"_qs;
    ret.detailKey = u"frmBReturnDetail"_qs;
    ret.csKey = u"frmBReturnDetailCS"_qs;
    HeadField rcash = field(QString(), u"IsRCash"_qs, HeadField::Choice);
    rcash.choices = {u"退现款=1"_qs, u"冲应付款=0"_qs};
    // The two look-ups equal payType and bank with these labels.
    ret.head = {supplier(), store(u"出货仓库："_qs), exeMan(),
        lookup(u"收款方式："_qs, u"PayTypeName"_qs, u"PayTypeId"_qs, LookupKind::PayType, u"B_PayType"_qs,
            u"PayTypeId"_qs),
        lookup(u"收款帐户："_qs, u"BankName"_qs, u"BankId"_qs, LookupKind::Bank, u"B_Bank"_qs, u"BankId"_qs),
        field(u"票　　号："_qs, u"CheckNo"_qs), field(u"备　　注："_qs, u"Memo"_qs), rcash};
    ret.storeColumn = u"StoreId"_qs;
    ret.priceRule = PriceRule::Purchase;
    // The purchase return has no ReturnQty, csColumns or executed quantities.
    ret.lineColumns = {u"BuyBillNo"_qs, u"BuyItemNo"_qs};
    ret.sourceLink = u"BuyBillNo"_qs;
    ret.spareButtons = {{u"选进货单"_qs, SpareButton::TakeOver, SpareButton::Always}};
    ret.newHead = {{u"IsRCash"_qs, 1}};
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
        // This is the sales return's formula, made against I_BuyDetail and I_BReturnDetail, with a
        // message of its own.
        const Decimal open = toDecimal(r.value(0, 0)) - toDecimal(r.value(0, 1)) + toDecimal(r.value(0, 2));
        return open < baseQuantity(doc, row) ? msg::BillOverReturn : QString();
    };
    ret.showsStock = true;
    kinds.push_back(ret);
    addSalesKinds(kinds);
    addSettlementKinds(kinds);

    // The adjustment sets no csKey, store, price rule or warnings.
    BillWindowKind adjust;
    adjust.numberingKey = u"AdjSalePrice"_qs;
    adjust.title = u"销售调价单"_qs;
    adjust.detailKey = u"frmAdjSalePriceDetail"_qs;
    adjust.head
        = {lookup(u"经手人："_qs, u"ExeManName"_qs, u"ExeManId"_qs, LookupKind::ExeMan, u"B_Employ"_qs, u"EmployId"_qs),
            field(u"备　　注："_qs, u"Memo"_qs)};
    adjust.redHidden = true;
    // Each pair is (line column, goods column); Discount reads the goods' GoodsDiscount.
    adjust.goodsColumns = {{u"SPrice1"_qs, u"SPrice1"_qs}, {u"SPrice2"_qs, u"SPrice2"_qs},
        {u"SPrice3"_qs, u"SPrice3"_qs}, {u"SPrice4"_qs, u"SPrice4"_qs}, {u"Discount"_qs, u"GoodsDiscount"_qs},
        {u"InsiderPrice"_qs, u"InsiderPrice"_qs}, {u"LowPrice"_qs, u"LowPrice"_qs}};
    // Each goods column gets a New twin, such as SPrice1 and then NewSPrice1, giving 14 line
    // columns for the 7 pairs.
    for (const auto &[column, goods] : adjust.goodsColumns)
        adjust.lineColumns << column << u"New"_qs + column;
    kinds.push_back(adjust);
    return kinds;
}

} // namespace

const BillKind &BillWindowKind::kind() const
{
    // The kind is looked up by numberingKey on each call.
    return *findBillKind(numberingKey);
}

const std::vector<BillWindowKind> &billWindowKinds()
{
    // The vector is built once, on the first call, as a function-local static. Later calls return
    // the same vector, so the pointers from findBillWindowKind stay valid.
    static const std::vector<BillWindowKind> kinds = makeWindowKinds();
    return kinds;
}

const BillWindowKind *findBillWindowKind(const QString &moduleCode)
{
    // Module codes are compared without regard to case, and the first match wins.
    for (const BillWindowKind &k : billWindowKinds())
        if (k.moduleCode().compare(moduleCode, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

} // namespace tamsa::bills

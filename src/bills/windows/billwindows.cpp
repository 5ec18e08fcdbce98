// The purchase documents as declarations: head fields, their own line columns and the warnings of their lines.
#include "billdocument.h"
#include "billwindowkind.h"
#include "messages.h"

namespace tamsa::bills {

namespace {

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
HeadField store(const QString &label)
{
    return lookup(label, u"StoreName"_qs, u"StoreId"_qs, LookupKind::Store, u"B_Store"_qs, u"StoreId"_qs);
}
HeadField exeMan()
{
    return lookup(
        u"业 务 员："_qs, u"ExeManName"_qs, u"ExeManId"_qs, LookupKind::ExeMan, u"B_Employ"_qs, u"EmployId"_qs);
}

Decimal lineDecimal(BillDocument &doc, int row, const QString &column)
{
    return toDecimal(doc.lines().value(row, column));
}

// The line's quantity in the first unit.
Decimal baseQuantity(BillDocument &doc, int row)
{
    const Decimal q = lineDecimal(doc, row, u"Quantity"_qs);
    return toInt(doc.lines().value(row, u"Unit"_qs)) == 2 ? q * lineDecimal(doc, row, u"UnitRate"_qs) : q;
}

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
        {u"付款"_qs, SpareButton::Pay, SpareButton::Browsing}};
    buy.quantityWarning = [](BillDocument &doc, int row) {
        if (lineDecimal(doc, row, u"Quantity"_qs).abs() < lineDecimal(doc, row, u"ReturnQty"_qs))
            return msg::BillBuyBelowReturned;
        const QString source = doc.lines().text(row, u"OrderBillNo"_qs);
        if (source.isEmpty())
            return QString();
        const Result r
            = doc.connection().exec(u"select Quantity from I_BOrderDetail where BillNo = $1 and ItemNo = $2"_qs,
                {source, doc.lines().value(row, u"OrderItemNo"_qs)});
        return r.rowCount() && toDecimal(r.value(0, 0)) < baseQuantity(doc, row) ? msg::BillBuyOverOrder : QString();
    };
    kinds.push_back(buy);

    BillWindowKind ret;
    ret.numberingKey = u"BReturn"_qs;
    ret.title = u"进货退货单"_qs;
    ret.detailKey = u"frmBReturnDetail"_qs;
    ret.csKey = u"frmBReturnDetailCS"_qs;
    HeadField rcash = field(QString(), u"IsRCash"_qs, HeadField::Choice);
    rcash.choices = {u"退现款=1"_qs, u"冲应付款=0"_qs};
    ret.head = {supplier(), store(u"出货仓库："_qs), exeMan(),
        lookup(u"收款方式："_qs, u"PayTypeName"_qs, u"PayTypeId"_qs, LookupKind::PayType, u"B_PayType"_qs,
            u"PayTypeId"_qs),
        lookup(u"收款帐户："_qs, u"BankName"_qs, u"BankId"_qs, LookupKind::Bank, u"B_Bank"_qs, u"BankId"_qs),
        field(u"票　　号："_qs, u"CheckNo"_qs), field(u"备　　注："_qs, u"Memo"_qs), rcash};
    ret.storeColumn = u"StoreId"_qs;
    ret.priceRule = PriceRule::Purchase;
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
        const Decimal open = toDecimal(r.value(0, 0)) - toDecimal(r.value(0, 1)) + toDecimal(r.value(0, 2));
        return open < baseQuantity(doc, row) ? msg::BillOverReturn : QString();
    };
    kinds.push_back(ret);
    return kinds;
}

} // namespace

const BillKind &BillWindowKind::kind() const
{
    return *findBillKind(numberingKey);
}

const std::vector<BillWindowKind> &billWindowKinds()
{
    static const std::vector<BillWindowKind> kinds = makeWindowKinds();
    return kinds;
}

const BillWindowKind *findBillWindowKind(const QString &moduleCode)
{
    for (const BillWindowKind &k : billWindowKinds())
        if (k.moduleCode().compare(moduleCode, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

} // namespace tamsa::bills

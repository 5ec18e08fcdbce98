// Taking over a source document: a purchase or a sale on account takes an order's lines still to be delivered, a
// return the lines of a purchase (of a sale of either kind) not yet returned. One routine for the windows and the
// tests: only what is still open (the line's Quantity above its executed column, each colour-size row likewise),
// each source once per bill, the links stored on the new lines. Nothing is written here; the engine posts the
// executed quantities when the bill is saved, and an over-return is refused there.
#pragma once

#include "billkind.h"

#include <QDate>

namespace tamsa::bills {

// The bills a `kind` bill may take over for the partner (the source's supplier or client): the open orders
// (BillNo, BillDate, Amount, DeliveryDate), or the purchases or sales dated `from`..`to` (BillDate, BillNo,
// Operator, StoreName, Amount). Null dates mean no bound.
Result SourceBills(
    Connection &connection, const BillKind &kind, qint64 partnerId, const QDate &from = {}, const QDate &to = {});

struct TakenLines
{
    // GoodsId, Unit, Quantity (the open one, in the first unit), Price, Discount, TaxRate, the two link columns and,
    // where the kind asks for it, CPrice; colour-size rows (ColorId, SizeId, Quantity) of what is open, one -1/-1
    // row for goods without options.
    std::vector<BillLine> lines;
    Row head; // the source head's columns the kind copies (the order's salesman)
};

// The open lines of stored bill `sourceNo` for a bill of `kind`; none when the source is not open (an order
// stopped or finished) or not stored.
TakenLines OpenSourceLines(Connection &connection, const BillKind &kind, const QString &sourceNo);

// True when a line of `bill` already names `sourceNo`: a source is taken over once per bill.
bool SourceTaken(const BillKind &kind, const std::vector<BillLine> &lines, const QString &sourceNo);

// The distribution lines still open from store `outStoreId` to shop `inStoreId` (MoveQuantity above TakeQty, the
// distribution neither finished nor stopped): BillNo, ItemNo, BillDate, Code, Name, MoveQuantity, by bill and line.
Result OpenDistributionLines(Connection &connection, qint64 outStoreId, qint64 inStoreId);

// A transfer's lines taken from distribution `billNo` for those two stores: one per open distribution line, with
// what is still open as its quantity, the goods' cost and sale price, PhBillNo/PhItemNo naming the line and its
// one colour-size row.
std::vector<BillLine> DistributionLines(
    Connection &connection, const QString &billNo, qint64 outStoreId, qint64 inStoreId);

// What the order entry proposes at a store: every goods, colour and size in its stock with the quantities sold
// (SaleQty) and bought (BuyQty) there from `from` to `to` (whole days), and OrderQty 0 for the operator to type.
// Columns GoodsId, GoodsCode, GoodsName, CSOptions, Unit1, Unit2, UnitRate, ColorId, ColorName, SizeId, SizeName,
// StockQty, SaleQty, BuyQty, OrderQty.
Result OrderProposal(Connection &connection, qint64 storeId, const QDate &from, const QDate &to);

// True when stored bill `billNo` of `kind` still has an amount to be paid (Amount other than TakeAmount).
bool OpenToPay(Connection &connection, const BillKind &kind, const QString &billNo);

} // namespace tamsa::bills

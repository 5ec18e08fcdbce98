// The catalogue of bill kinds: what each kind stores, checks and posts, as data. The engine (billengine.h) runs
// every kind the same way; a kind only names its tables and columns and picks its checks and posting steps from
// the shared vocabulary below, adding a hook only where its rules really differ.
#pragma once

#include "bill.h"
#include "connection.h"
#include "messages.h"

#include <functional>
#include <vector>

namespace tamsa::bills {

// What a posting step works with: the open transaction, the bill (the new version, or the stored one being
// reversed), and the direction.
struct PostingRun
{
    Connection &connection;
    const Bill &bill;
    bool reverse = false; // undoing the stored version: every flag flipped
    bool negStock = false; // negative stock allowed for this run (the account's, or forced for a reversal)
    int *statements = nullptr; // counts the statements sent
    Result exec(const QString &sql, const Params &params) const;
};

// A posting step throws PostingRefusal with the operator's message when a posting is refused.
using PostingStep = std::function<void(const PostingRun &)>;

// A check of the bill about to be saved; `stored` is the locked stored version (null for a new bill). Returns the
// message that refuses the save, or an empty text.
using BillCheck = std::function<QString(const Bill &bill, const Bill *stored)>;
// A check of the stored bill before it is deleted, reversed or replaced.
using StoredCheck = std::function<QString(const Bill &stored)>;
// Fills columns a kind takes from the database when the bill is written (inside the save's transaction, before
// the rows are inserted); returns the statements it sent.
using BillCompletion = std::function<int(Connection &connection, Bill &bill)>;
// A question the operator answers before a save (credit limit, price below cost): its text, or empty when there is
// nothing to ask. The engine never asks; the window asks and saves only after a Yes.
using BillQuestion = std::function<QString(Connection &connection, const Bill &bill)>;

// Where a kind's lines may be taken over from: stored bills of `kind`, whose lines still open (Quantity above
// `takenColumn`) are copied with `<prefix>BillNo`/`<prefix>ItemNo` naming them, and the head columns they bring.
struct BillSource
{
    QString kind; // numbering key of the source kind; empty: lines are not taken over
    QString prefix; // "Order": OrderBillNo/OrderItemNo
    QString takenColumn; // TakeQty, ReturnQty
    QString partnerColumn; // the head's SupplierId or ClientId: whose bills are offered
    QString openHead {}; // a condition on the source head for bills still open (an order neither ended nor finished)
    QStringList headColumns {}; // copied from the source head (the order's salesman)
    // Head, lines and colour-size rows read instead of the source kind's tables: views over several kinds (a sales
    // return takes from sales of either kind).
    QStringList tables {};
    bool costPrices = false; // the lines bring the goods' cost price now (CPrice of a sale taken from an order)
};

struct BillKind
{
    QString numberingKey; // B_BillNo.BillID, also the kind's name on tamsa-cli
    QString moduleCode; // module rights, dictionary key of the head
    QString moduleName; // the name the system log and the windows show
    QString masterTable, detailTable, csTable; // csTable empty: a kind without colour-size rows
    // What the operator is told when no number can be drawn (the stock count words it without the trailing blank).
    QString billNoFailed = msg::BillNoFailed;

    // A line takes part in the save only when this column is set (goods lines; settled bills of a payment).
    QString lineKey = QStringLiteral("GoodsId");
    // Goods lines: colour-size rows, quantities and amounts computed, the head's Amount their sum. Otherwise the
    // lines and the head keep the amounts they were given (rounded to money precision).
    bool goodsLines = true;
    // The line price a goods line's Amount is Quantity times (with discount and tax when the table has them).
    QString priceColumn = QStringLiteral("Price");
    // Lines saved without a CPrice take the goods' cost price before their amounts are computed.
    bool costFromGoods = false;
    // What tells a line's colour-size rows apart (a distribution's per-shop rows: StoreId).
    QStringList csKey = {QStringLiteral("ColorId"), QStringLiteral("SizeId")};

    // Columns that later documents maintain (carried over from the locked stored rows on every re-save).
    QStringList masterExecution, lineExecution, csExecution;

    BillSource source; // the bills its lines are taken over from

    bool redAllowed = false;
    bool reversalForcesNegStock = false; // its reversal takes goods out and may take stock below zero

    std::function<void(Bill &)> arrange; // before lines are filtered and summed: quantities the kind derives
    std::function<void(Bill &)> prepare; // after the amounts are summed: flags the kind derives
    BillCompletion complete; // columns read from the database as the bill is written
    std::vector<BillQuestion> questions; // in order, asked by the window before a save
    std::vector<BillCheck> checks; // in order; the first message stops the save
    StoredCheck refuseDelete, refuseRed, refuseEdit; // on the locked stored bill
    std::vector<PostingStep> postings; // in order; a reversal runs them in the same order with flags flipped
};

// The kind whose numbering key is `key` (case-insensitive), or null.
const BillKind *findBillKind(const QString &key);
const std::vector<BillKind> &billKinds();

// ---- The shared vocabulary ----------------------------------------------------------------------------------

// Refuses with `message` when the head column is empty.
BillCheck requireHead(const QString &column, const QString &message);
// Refuses with `message` when the bill has no goods line.
BillCheck requireLines(const QString &message);
// Refuses with `message` when the head columns `a` and `b` hold the same value.
BillCheck requireDifferent(const QString &a, const QString &b, const QString &message);
// Refuses with `message` when the head column is empty or zero.
BillCheck requireNonZero(const QString &column, const QString &message);

enum class Direction { In, Out };

// Stock of every line's colour-size rows and totals at the head's store column (goods that keep no stock skipped).
PostingStep postStock(const QString &storeColumn, Direction direction);
// Moving-average cost prices of the lines' goods; price net of discount, tax excluded.
PostingStep postCostPrices(Direction direction);
// Stock of the head's own goods (GoodsId, ColorId, SizeId, Quantity: an assembly's finished goods) at the head's
// store column, through the same negative-stock test as the lines.
PostingStep postHeadStock(const QString &storeColumn, Direction direction);
// Cost price of the head's own goods at the head's Price.
PostingStep postHeadCost(Direction direction);
// Stock in the direction the head's in/out type (`typeColumn`, B_SIOType.IsIn) has when the step runs, at
// posting and again at reversal; a type that no longer exists posts nothing.
PostingStep postStockByType(const QString &typeColumn, const QString &storeColumn);
// Quantities taken from distribution lines (PhBillNo, PhItemNo) for the shop in the head's `storeColumn`.
PostingStep postDistributionTaken(const QString &storeColumn);
// Executed quantities of the source orders of kind `orderKind` (its line and colour-size tables) named by
// OrderBillNo/OrderItemNo.
PostingStep postOrderTaken(const QString &orderKind);
// Returned quantities (and, when offset against the balance, amounts) of the source purchases.
PostingStep postBuyReturned();
// Returned quantities of the source sales of either kind (and the returned amounts of sales on account, when offset
// against the receivable), named by SaleBillNo/SaleItemNo.
PostingStep postSaleReturned();
// The amounts a payment (side 1) or receipt (side 2) sets against the partner's bills named by its lines
// (BillType, RBillNo, Amount); `partnerColumn` is the head's supplier or client.
PostingStep postSettlement(int side, const QString &partnerColumn);
// The cost price of each goods line saved without one: the goods' cost when the bill is written.
BillCompletion fillCostPrices();
// What a payment's (side 1) or receipt's (side 2) line shows of the bill it settles, for lines given without it:
// date, total, amount settled before this bill, and what was open (net of returned amounts).
BillCompletion fillSettledBills(int side);
// The goods' seven sale prices from a price adjustment's lines: each the line's new price when not 0, else the
// line's old one (old prices a line lacks are recorded from the goods first); a reversal writes the old ones back.
PostingStep postGoodsPrices();
// A relative balance change: `table`.`column` of the row whose `keyColumn` is the head's `headKey`,
// by the head's Amount times `sign`.
PostingStep postBalance(
    const QString &table, const QString &column, const QString &keyColumn, const QString &headKey, int sign);
// The goods' last purchase price (net of discount); reversals and red bills leave it.
PostingStep postLastBuyPrice();
// Locks the source bills (`table`, in number order) the lines name in `linkColumn`; placed first, so a bill locks
// its sources before goods and stock, in the same order as a reversal of the source itself.
PostingStep lockSources(const QString &linkColumn, const QString &table);
// Runs `step` only when the head's `column` equals `value`.
PostingStep when(const QString &column, qint64 value, const PostingStep &step);
// Runs `step` only when the head's text `column` is one of `values`.
PostingStep whenText(const QString &column, const QStringList &values, const PostingStep &step);

// ---- Questions ------------------------------------------------------------------------------------------------

// True when the client has a credit limit (Credit not 0) and what it owes (Receive - PreReceive) plus `amount`
// exceeds it.
bool CreditExceeded(Connection &connection, qint64 clientId, const Decimal &amount);
// The name of the goods of the first line priced below the goods' cost price, or an empty text.
QString FindBelowCost(Connection &connection, const Bill &bill);
BillQuestion askCreditLimit();
BillQuestion askBelowCost();

} // namespace tamsa::bills

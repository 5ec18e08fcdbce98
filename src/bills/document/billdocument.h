// The bill on screen, without widgets: its head, its lines (20 rows at least while it is edited, second-unit lines
// in their own unit) and their colour-size rows, with what the editor does to them: filling a line from goods,
// default prices, amounts and discounts, bar codes, units, reversal and the way to and from the document engine.
// Everything stored goes through the engine (billengine.h); this class only reads.
#pragma once

#include "billengine.h"
#include "billwindowkind.h"
#include "rowset.h"

#include <map>

namespace tamsa::bills {

class BillDocument
{
public:
    BillDocument(Connection &connection, const BillWindowKind &declaration);

    const BillWindowKind &declaration() const { return m_decl; }
    const BillKind &kind() const { return m_decl.kind(); }
    Connection &connection() const { return m_connection; }

    Row &head() { return m_head; }
    const Row &head() const { return m_head; }
    RowSet &lines() { return *m_lines; }
    const RowSet &lines() const { return *m_lines; }
    // The lines live where the window's grid keeps them.
    void attachLines(RowSet *lines) { m_lines = lines ? lines : &m_ownLines; }
    RowSet &cs() { return m_cs; }
    const RowSet &cs() const { return m_cs; }
    bool hasBill() const { return !m_head.isEmpty(u"BillNo"_qs); }
    QString billNo() const { return m_head.text(u"BillNo"_qs).trimmed(); }

    // An empty bill (no head values, no lines).
    void clear();
    // Shows stored bill `billNo` in display units; false (and empty) when it is not stored.
    bool load(const QString &billNo, QString *message = nullptr);
    // Appends empty lines up to 20.
    void pad();
    // Drops the lines without goods.
    void removeBlankLines();
    // A new line, numbered after the highest ItemNo handed out (numbers are not reused while editing).
    int appendLine();
    int rowOfItem(qint64 itemNo) const;
    int rowOfGoods(qint64 goodsId) const;
    // The first line without goods, appended when there is none.
    int firstFreeRow();
    bool lineHasGoods(int row) const;
    // Whether line `row` is saved: it has the kind's line key (goods with their code, a category…).
    bool lineTakesPart(int row) const;
    // The kind keeps colour-size rows of its goods lines (a distribution's per-shop rows are not such rows).
    bool colorSizeRows() const;

    // Goods in use whose Code, else BarCode, else Name is exactly `text`; 0 when none.
    qint64 findGoods(const QString &text) const;
    // Fills line `row` with the goods: code, name, units, default price; its colour-size rows go. Returns the
    // line's ItemNo, 0 when the goods does not exist.
    qint64 fillGoodsLine(int row, qint64 goodsId);
    // Adds `quantity` of the colour/size bar code to its goods' line (filling `row` when the goods has none);
    // the message when the bar code is unknown.
    QString addBarcodeQty(const QString &barCode, const Decimal &quantity, int row);
    // The data-collector file of the bill: "bar code,quantity" for each colour-size row of a line with goods, the
    // bar code empty when that colour and size has none.
    QStringList collectorLines() const;

    // The price proposed for a new line and its discount: purchases by the last purchase or the cost price; cost
    // kinds the goods' cost price; sales
    // by the account's GetPrice (1 the client's last price, 2 the client's price level, else cost × CPriceRate),
    // the goods' SPrice1 when that gives 0.
    Decimal defaultPrice(qint64 goodsId, Decimal *discount) const;
    // The client's last sale price of the goods (either sale kind, price above 0) and its discount; 0 and 100.
    Decimal lastSalePrice(qint64 goodsId, Decimal *discount) const;

    // Amount := Price × amountPerPrice (no rounding here: the save rounds once).
    void recalcAmount(int row);
    // What line `row`'s amount is per unit of its price: Quantity·f·(1 + t), f = Discount/100 (1 when the discount
    // is 0), t = TaxRate/100.
    Decimal amountPerPrice(int row) const;
    // The operator typed Amount: the discount follows; false (amount recomputed) when quantity × price is 0.
    bool amountChanged(int row);
    // A line without colours or sizes keeps its one -1/-1 row equal to its quantity.
    void syncPlainCS(int row);
    // The sum of the line's colour-size rows.
    Decimal csSum(qint64 itemNo) const;
    int csRowCount(qint64 itemNo) const;
    void deleteLine(int row);
    // The quantity the operator enters: the declaration's counted column, else Quantity.
    QString enteredColumn() const;
    // Line `from` goes; with `add` its entered quantities are added to line `into`'s, colour and size by colour
    // and size (a row `into` lacks is added). Returns `into`'s row afterwards.
    int mergeLine(int into, int from, bool add);
    // Shows line `row` in unit 1 or 2 (its price follows); false when the goods has no second unit.
    bool setLineUnit(int row, int unit);

    // Appends the open lines of source bill `sourceNo` (the kind's source: an order, a purchase) after the lines
    // with goods, in display units, numbered on, and the head columns the source brings (the order's salesman);
    // false when a line already names it, as a source is taken over once per bill. `message` gets a unit rate
    // refusal, the lines then staying in the first unit.
    bool takeOver(const QString &sourceNo, QString *message = nullptr);
    // Appends a transfer line for each open line of distribution `billNo` to the head's receiving store; false
    // when a line already names it (a distribution is taken once per bill) or nothing is open.
    bool takeDistribution(const QString &billNo);
    // The order entry: `quantity` of the goods' colour and size on the goods' line (else the first free one),
    // replacing what that colour and size had; the line's quantity is its rows' sum, in the first unit.
    void setOrderQuantity(qint64 goodsId, qint64 colorId, qint64 sizeId, const Decimal &quantity,
        const QString &colorName, const QString &sizeName);

    // The red copy of the bill on show: no number, quantities negated.
    void makeRed();
    // The bill as the engine takes it (second-unit lines as shown; the engine converts them).
    Bill toBill() const;

    // The neighbouring stored bill by number (text order); the highest when none is on show; empty at the end.
    QString neighbour(bool next) const;
    // Stock of each colour and size of the goods at the store (-1: all stores).
    std::map<std::pair<qint64, qint64>, Decimal> stockOf(qint64 goodsId, qint64 storeId) const;
    // The store whose stock the matrix shows: the head's store, else -1.
    qint64 storeId() const;

    qint64 maxItemNo() const { return m_maxItemNo; }
    bool purchaseCostDisplay = false; // the account parameter BuyDispCPrice

private:
    Decimal salePrice(qint64 goodsId, Decimal *discount) const;
    void fromBill(const Bill &bill);
    // Lines as the engine holds them, with their goods columns and colour and size names; `renumber` gives them
    // the next item numbers and computes their amounts.
    void appendBillLines(const std::vector<BillLine> &lines, bool renumber);
    void fillHeadNames();
    void fillLineNames();

    Connection &m_connection;
    const BillWindowKind &m_decl;
    Row m_head;
    RowSet m_ownLines;
    RowSet *m_lines = &m_ownLines;
    RowSet m_cs;
    qint64 m_maxItemNo = 0;
};

// The line columns every kind has, then the declaration's own.
QStringList billLineColumns(const BillWindowKind &declaration);
QStringList billCSColumns(const BillWindowKind &declaration);

} // namespace tamsa::bills

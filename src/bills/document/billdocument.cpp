/*
 * Keeps one bill in memory as a head row, a set of lines and a set of colour-size rows; each
 * colour-size row belongs to the line with the same ItemNo. load and fromBill read a stored bill,
 * convert it to display units, fill the names and accept the changes, while takeOver and
 * takeDistribution append lines copied from other bills under fresh item numbers. The editing
 * methods change a line together with its colour-size rows and then call recalcAmount and
 * syncPlainCS to bring Quantity, Amount and the plain colour-size row back in line. m_maxItemNo
 * must stay at or above every ItemNo so that appendLine hands out unused numbers, and toBill
 * collects the lines that take part, with their colour-size rows, for saving.
 */
#include "billdocument.h"

#include "messages.h"
#include "sqltext.h"
#include "takeover.h"

namespace tamsa::bills {

namespace {

const QString ItemNo = u"ItemNo"_qs;
const QString GoodsId = u"GoodsId"_qs;
const QString Quantity = u"Quantity"_qs;
// The number of lines pad() keeps on the bill; the missing ones are appended blank with fresh item
// numbers.
constexpr int PadRows = 20;

Decimal dec(const RowSet &rows, int row, const QString &column)
{
    return toDecimal(rows.value(row, column));
}

// A cell counts as blank when it is null or a string that is empty after trimming, so "  " is
// blank while a numeric 0 is not.
bool blank(const SqlValue &v)
{
    return isNull(v) || (std::holds_alternative<QString>(v) && std::get<QString>(v).trimmed().isEmpty());
}

} // namespace

// The fixed columns come first and the kind's extra columns follow; removeDuplicates keeps the
// first occurrence, so an extra column that is already in the fixed list keeps its fixed position.
QStringList billLineColumns(const BillWindowKind &declaration)
{
    QStringList columns = QStringList {ItemNo, GoodsId, u"Code"_qs, u"Name"_qs, u"Model"_qs, u"CSOptions"_qs,
                              u"Unit1"_qs, u"Unit2"_qs, u"UnitRate"_qs, u"Unit"_qs, u"BaseUnit"_qs, Quantity,
                              u"Price"_qs, u"Discount"_qs, u"TaxRate"_qs, u"Amount"_qs, u"Memo"_qs}
        + declaration.lineColumns;
    columns.removeDuplicates();
    return columns;
}

// ItemNo ties each colour-size row to its line and GoodsId repeats the line's goods; the kind's
// own columns follow the fixed ones.
QStringList billCSColumns(const BillWindowKind &declaration)
{
    return QStringList {ItemNo, GoodsId, u"ColorId"_qs, u"ColorName"_qs, u"SizeId"_qs, u"SizeName"_qs, Quantity}
    + declaration.csColumns;
}

BillDocument::BillDocument(Connection &connection, const BillWindowKind &declaration)
    : m_connection(connection)
    , m_decl(declaration)
    , m_ownLines(billLineColumns(declaration))
    , m_cs(billCSColumns(declaration))
{ }

void BillDocument::clear()
{
    m_head = Row();
    *m_lines = RowSet(billLineColumns(m_decl));
    m_cs = RowSet(billCSColumns(m_decl));
    m_maxItemNo = 0;
}

// The document is cleared first, so a bill number that LoadBill does not find leaves it empty and
// returns false. The unit conversion's message is handed out before fromBill fills the document.
bool BillDocument::load(const QString &billNo, QString *message)
{
    clear();
    auto bill = LoadBill(m_connection, kind(), billNo);
    if (!bill)
        return false;
    const QString m = ConvertUnits(m_connection, *bill, UnitDirection::ToDisplay, m_decl.executedQuantities);
    if (message)
        *message = m;
    fromBill(*bill);
    return true;
}

// Each declared name table is read once and keyed by the lower-cased text of its key, which makes
// the look-up case-insensitive. An id without a match gets an empty name, and a line with a blank
// id keeps the name it has.
void BillDocument::fillLineNames()
{
    for (const LineName &n : m_decl.lineNames) {
        if (!m_lines->hasColumn(n.idColumn) || !m_lines->hasColumn(n.nameColumn))
            continue;
        const Result r = m_connection.exec(
            u"select %1::text, Name from %2"_qs.arg(sqlIdentifier(n.tableKey), sqlIdentifier(n.table)));
        QHash<QString, QString> names;
        for (int i = 0; i < r.rowCount(); ++i)
            names.insert(r.text(i, 0).toLower(), r.text(i, 1));
        for (int row = 0; row < m_lines->rowCount(); ++row)
            if (!blank(m_lines->value(row, n.idColumn)))
                m_lines->setValue(row, n.nameColumn, names.value(toText(m_lines->value(row, n.idColumn)).toLower()));
    }
}

// Decides which lines toBill saves. The line must exist and its key must not be blank, and when
// the key is GoodsId the line must also have a Code.
bool BillDocument::lineTakesPart(int row) const
{
    const QString &key = kind().lineKey;
    if (row < 0 || row >= m_lines->rowCount() || blank(m_lines->value(row, key)))
        return false;
    return key.compare(GoodsId, Qt::CaseInsensitive) != 0 || !blank(m_lines->value(row, u"Code"_qs));
}

// True only when the kind has a colour-size table whose key is exactly ColorId then SizeId;
// syncPlainCS does nothing for other kinds.
bool BillDocument::colorSizeRows() const
{
    return !kind().csTable.isEmpty() && kind().csKey == QStringList {u"ColorId"_qs, u"SizeId"_qs};
}

// Lines keep their stored item numbers because renumbering is off. acceptChanges runs last, so the
// names filled in afterwards do not count as edits.
void BillDocument::fromBill(const Bill &bill)
{
    m_head = bill.head;
    fillHeadNames();
    appendBillLines(bill.lines, false);
    fillLineNames();
    m_lines->acceptChanges();
    m_cs.acceptChanges();
}

void BillDocument::appendBillLines(const std::vector<BillLine> &lines, bool renumber)
{
    // Goods columns of every line, and the colour and size names, in two statements.
    QStringList ids;
    // One id for each line, repeats included; the query below returns each goods row only once.
    for (const BillLine &l : lines)
        ids << QString::number(l.row.integer(GoodsId));
    std::map<qint64, Row> goods;
    if (!ids.isEmpty()) {
        const Result r = m_connection.exec(u"select GoodsId, Code, Name, Model, CSOptions, Unit1, Unit2, UnitRate "
                                           "from B_Goods where GoodsId = any($1::integer[])"_qs,
            {u"{"_qs + ids.join(u',') + u'}'});
        for (int i = 0; i < r.rowCount(); ++i) {
            Row g;
            for (int c = 1; c < r.columnCount(); ++c)
                g.set(r.columnName(c), r.value(i, c));
            // The first column, GoodsId, is the map key and so is left out of the goods row.
            goods[toInt(r.value(i, 0))] = g;
        }
    }
    std::map<std::pair<int, qint64>, QString> names; // (0 colour / 1 size, id)
    const Result n
        = m_connection.exec(u"select 0, ColorId, Name from B_Color union all select 1, SizeId, Name from B_Size"_qs);
    for (int i = 0; i < n.rowCount(); ++i)
        names[{int(toInt(n.value(i, 0))), toInt(n.value(i, 1))}] = n.text(i, 2);
    for (const BillLine &l : lines) {
        // With renumber on, appendLine gives the line a fresh item number and the copied itemno
        // value is skipped. Otherwise the stored number is kept and m_maxItemNo is raised to it
        // further down.
        const int row = renumber ? appendLine() : m_lines->appendRow();
        for (const auto &[column, value] : l.row.values())
            if (m_lines->hasColumn(column) && !(renumber && column == u"itemno"))
                m_lines->setValue(row, column, value);
        // operator[] adds an empty row for goods that were not found, so their columns become null
        // rather than failing.
        const Row &g = goods[l.row.integer(GoodsId)];
        for (const QString &c : {u"Code"_qs, u"Name"_qs, u"Model"_qs, u"CSOptions"_qs, u"Unit2"_qs, u"UnitRate"_qs})
            m_lines->setValue(row, c, g.get(c));
        m_lines->setValue(row, u"BaseUnit"_qs, g.get(u"Unit1"_qs));
        // Unit1 holds the name of the unit in use: the goods' Unit2 name for a line in unit 2,
        // otherwise Unit1. BaseUnit always keeps Unit1.
        m_lines->setValue(row, u"Unit1"_qs, l.row.integer(u"Unit"_qs) == 2 ? g.get(u"Unit2"_qs) : g.get(u"Unit1"_qs));
        const SqlValue item = m_lines->value(row, ItemNo);
        m_maxItemNo = std::max(m_maxItemNo, toInt(item));
        for (const Row &c : l.cs) {
            const int r = m_cs.appendRow();
            for (const auto &[column, value] : c.values())
                if (m_cs.hasColumn(column))
                    m_cs.setValue(r, column, value);
            // A colour-size row takes the line's item number and goods after its own values are
            // copied, so a renumbered line keeps its rows attached.
            m_cs.setValue(r, ItemNo, item);
            m_cs.setValue(r, GoodsId, l.row.get(GoodsId));
            // A colour or size id that has no name yields an empty string.
            m_cs.setValue(r, u"ColorName"_qs, names[{0, c.integer(u"ColorId"_qs)}]);
            m_cs.setValue(r, u"SizeName"_qs, names[{1, c.integer(u"SizeId"_qs)}]);
        }
        // Only copied lines are recalculated; a loaded bill keeps the amounts that were stored
        // with it.
        if (renumber)
            recalcAmount(row);
    }
}

bool BillDocument::takeOver(const QString &sourceNo, QString *message)
{
    // If any line already refers to the source bill (trimmed, case-insensitive), the same bill
    // cannot be copied twice and nothing changes.
    const QString link = kind().source.prefix + u"BillNo"_qs;
    for (int row = 0; row < m_lines->rowCount(); ++row)
        if (m_lines->text(row, link).trimmed().compare(sourceNo.trimmed(), Qt::CaseInsensitive) == 0)
            return false;
    // Blank lines go first so the copied lines follow the filled ones; pad() restores the blank
    // rows afterwards. The source head values overwrite the matching head columns.
    removeBlankLines();
    TakenLines taken = OpenSourceLines(m_connection, kind(), sourceNo);
    // The copied lines arrive in the first unit; lines already on the bill are shown as they were.
    Bill copied;
    copied.lines = std::move(taken.lines);
    const QString m = ConvertUnits(m_connection, copied, UnitDirection::ToDisplay, m_decl.executedQuantities);
    if (message)
        *message = m;
    appendBillLines(copied.lines, true);
    for (const auto &[column, value] : taken.head.values())
        m_head.set(column, value);
    fillHeadNames();
    pad();
    return true;
}

bool BillDocument::takeDistribution(const QString &billNo)
{
    // A distribution bill that is already on a line is refused the same way, using PhBillNo.
    for (int row = 0; row < m_lines->rowCount(); ++row)
        if (m_lines->text(row, u"PhBillNo"_qs).trimmed().compare(billNo.trimmed(), Qt::CaseInsensitive) == 0)
            return false;
    const std::vector<BillLine> lines
        = DistributionLines(m_connection, billNo, m_head.integer(u"OutStoreId"_qs), m_head.integer(u"InStoreId"_qs));
    // An empty result returns before any blank lines are removed, which leaves the bill untouched.
    if (lines.empty())
        return false;
    removeBlankLines();
    appendBillLines(lines, true);
    pad();
    return true;
}

void BillDocument::setOrderQuantity(qint64 goodsId, qint64 colorId, qint64 sizeId, const Decimal &quantity,
    const QString &colorName, const QString &sizeName)
{
    // Uses the goods' existing line or fills the first line without goods. An existing line shown
    // in the second unit is switched to the first unit before its quantity is set.
    int row = rowOfGoods(goodsId);
    if (row < 0) {
        row = firstFreeRow();
        fillGoodsLine(row, goodsId);
    } else if (toInt(m_lines->value(row, u"Unit"_qs)) == 2) {
        setLineUnit(row, 1);
    }
    const qint64 item = toInt(m_lines->value(row, ItemNo));
    int cs = -1;
    // A colour-size row is identified by its item, colour and size; a missing one is created with
    // the names passed in.
    for (int r = 0; r < m_cs.rowCount() && cs < 0; ++r)
        if (toInt(m_cs.value(r, ItemNo)) == item && toInt(m_cs.value(r, u"ColorId"_qs)) == colorId
            && toInt(m_cs.value(r, u"SizeId"_qs)) == sizeId)
            cs = r;
    if (cs < 0) {
        cs = m_cs.appendRow();
        m_cs.setValue(cs, ItemNo, item);
        m_cs.setValue(cs, GoodsId, goodsId);
        m_cs.setValue(cs, u"ColorId"_qs, colorId);
        m_cs.setValue(cs, u"SizeId"_qs, sizeId);
        m_cs.setValue(cs, u"ColorName"_qs, colorName);
        m_cs.setValue(cs, u"SizeName"_qs, sizeName);
    }
    m_cs.setValue(cs, Quantity, quantity);
    m_lines->setValue(row, Quantity, csSum(item));
    recalcAmount(row);
}

// Each head field that names a table and has an id is looked up in its own statement; an id
// without a row sets the shown value to null.
void BillDocument::fillHeadNames()
{
    for (const HeadField &f : m_decl.head) {
        if (f.table.isEmpty() || m_head.isEmpty(f.idColumn))
            continue;
        const Result r = m_connection.exec(u"select %1 from %2 where %3 = $1"_qs.arg(sqlIdentifier(f.masterColumn),
                                               sqlIdentifier(f.table), sqlIdentifier(f.tableKey)),
            {m_head.get(f.idColumn)});
        m_head.set(f.column, r.rowCount() ? r.value(0, 0) : SqlValue());
    }
}

void BillDocument::pad()
{
    while (m_lines->rowCount() < PadRows)
        appendLine();
}

// The loop runs backwards so that removing a row does not shift rows it has yet to visit. Only
// lines are removed; toBill skips colour-size rows whose line is gone.
void BillDocument::removeBlankLines()
{
    for (int row = m_lines->rowCount() - 1; row >= 0; --row)
        if (blank(m_lines->value(row, u"Code"_qs)))
            m_lines->removeRow(row);
}

int BillDocument::appendLine()
{
    const int row = m_lines->appendRow();
    // The increment comes before the store, so item numbers never repeat as long as m_maxItemNo
    // covers every line.
    m_lines->setValue(row, ItemNo, ++m_maxItemNo);
    return row;
}

// Returns -1 when no line has the item number.
int BillDocument::rowOfItem(qint64 itemNo) const
{
    for (int row = 0; row < m_lines->rowCount(); ++row)
        if (toInt(m_lines->value(row, ItemNo)) == itemNo)
            return row;
    return -1;
}

// Returns the first line with these goods, or -1.
int BillDocument::rowOfGoods(qint64 goodsId) const
{
    for (int row = 0; row < m_lines->rowCount(); ++row)
        if (lineHasGoods(row) && toInt(m_lines->value(row, GoodsId)) == goodsId)
            return row;
    return -1;
}

bool BillDocument::lineHasGoods(int row) const
{
    return row >= 0 && row < m_lines->rowCount() && !isNull(m_lines->value(row, GoodsId));
}

// Appends a new numbered line when every line already has goods.
int BillDocument::firstFreeRow()
{
    for (int row = 0; row < m_lines->rowCount(); ++row)
        if (!lineHasGoods(row))
            return row;
    return appendLine();
}

// Tries Code, then BarCode, then Name, taking only goods in use and the lowest matching id. Blank
// text searches Code only, and 0 means nothing was found.
qint64 BillDocument::findGoods(const QString &text) const
{
    for (const QString &column : {u"Code"_qs, u"BarCode"_qs, u"Name"_qs}) {
        if (column != u"Code" && text.trimmed().isEmpty())
            break;
        const Result r = m_connection.exec(
            u"select GoodsId from B_Goods where IsUsed = 1 and %1 = $1 order by GoodsId limit 1"_qs.arg(column),
            {text});
        if (r.rowCount())
            return toInt(r.value(0, 0));
    }
    return 0;
}

Decimal BillDocument::lastSalePrice(qint64 goodsId, Decimal *discount) const
{
    *discount = Decimal(100);
    if (m_head.isEmpty(u"ClientId"_qs))
        return {};
    // The client's most recent sale of the goods at a positive price, latest date first and the
    // higher bill number on the same date.
    const Result r = m_connection.exec(u"select d.Price, d.Discount from O_SaleDetail d join O_Sale b on b.BillNo = "
                                       "d.BillNo where b.ClientId = $1 and d.GoodsId = $2 and d.Price > 0 "
                                       "order by b.BillDate desc, d.BillNo desc limit 1"_qs,
        {m_head.get(u"ClientId"_qs), goodsId});
    if (!r.rowCount())
        return {};
    if (!r.isNull(0, 1))
        *discount = toDecimal(r.value(0, 1));
    return toDecimal(r.value(0, 0));
}

Decimal BillDocument::salePrice(qint64 goodsId, Decimal *discount) const
{
    // Columns 0 to 4 are CPrice and SPrice1..SPrice4, 5 is the account's GetPrice method, 6
    // CPriceRate and 7 the client's PriceLevel.
    const Result g = m_connection.exec(u"select g.CPrice, g.SPrice1, g.SPrice2, g.SPrice3, g.SPrice4, "
                                       "(select GetPrice from S_AccountInfo order by AccountId limit 1), "
                                       "(select CPriceRate from S_AccountInfo order by AccountId limit 1), "
                                       "(select PriceLevel from B_Client where ClientId = $2) "
                                       "from B_Goods g where g.GoodsId = $1"_qs,
        {goodsId, m_head.get(u"ClientId"_qs)});
    if (!g.rowCount())
        return {};
    Decimal price;
    // A null method counts as 3, which falls through to the default branch.
    switch (g.isNull(0, 5) ? 3 : toInt(g.value(0, 5))) {
    case 1:
        price = lastSalePrice(goodsId, discount);
        break;
    case 2: {
        // Level 1 is the client's last price (its discount dropped), 2..5 the goods' four sale prices.
        const qint64 level = g.isNull(0, 7) ? 2 : toInt(g.value(0, 7));
        if (level == 1) {
            Decimal ignored;
            price = lastSalePrice(goodsId, &ignored);
        } else {
            // For example, level 3 reads column 2, SPrice2. A level outside 2..5 reads SPrice1.
            price = toDecimal(g.value(0, level >= 2 && level <= 5 ? int(level - 1) : 1));
        }
        break;
    }
    default: {
        const Decimal rate = g.isNull(0, 6) ? Decimal(1) : toDecimal(g.value(0, 6));
        // Cost price times the rate, a null rate counting as 1; for example 10 × 1.25 gives 12.50.
        price = (toDecimal(g.value(0, 0)) * rate).rounded(2);
    }
    }
    // A zero result from any branch falls back to SPrice1.
    return price.isZero() ? toDecimal(g.value(0, 1)) : price;
}

Decimal BillDocument::defaultPrice(qint64 goodsId, Decimal *discount) const
{
    *discount = Decimal(100);
    if (m_decl.priceRule == PriceRule::Sale)
        return salePrice(goodsId, discount);
    if (m_decl.priceRule == PriceRule::Cost) {
        const Result c = m_connection.exec(u"select CPrice from B_Goods where GoodsId = $1"_qs, {goodsId});
        return c.rowCount() ? toDecimal(c.value(0, 0)) : Decimal();
    }
    // Rules other than Sale, Cost and Purchase, and Purchase without purchaseCostDisplay, give a
    // zero price.
    if (m_decl.priceRule != PriceRule::Purchase || !purchaseCostDisplay)
        return {};
    if (!m_head.isEmpty(u"SupplierId"_qs)) {
        // The latest purchase of these goods from this supplier.
        const Result r = m_connection.exec(u"select d.Price, d.Discount from I_BuyDetail d join I_Buy b on b.BillNo = "
                                           "d.BillNo where b.SupplierId = $1 and d.GoodsId = $2 "
                                           "order by b.BillDate desc, b.BillNo desc limit 1"_qs,
            {m_head.get(u"SupplierId"_qs), goodsId});
        // A zero last purchase price is passed over in favour of the cost price.
        if (r.rowCount() && !toDecimal(r.value(0, 0)).isZero()) {
            if (!r.isNull(0, 1))
                *discount = toDecimal(r.value(0, 1));
            return toDecimal(r.value(0, 0));
        }
    }
    const Result c = m_connection.exec(u"select CPrice from B_Goods where GoodsId = $1"_qs, {goodsId});
    return c.rowCount() ? toDecimal(c.value(0, 0)).rounded(2) : Decimal();
}

qint64 BillDocument::fillGoodsLine(int row, qint64 goodsId)
{
    const Result g = m_connection.exec(
        u"select GoodsId, Code, Name, Model, CSOptions, Unit1, Unit2, UnitRate from B_Goods where GoodsId = $1"_qs,
        {goodsId});
    // Unknown goods return 0. A line that has no goods yet is cleared, while a line that already
    // has goods is left as it was.
    if (g.rowCount() == 0) {
        if (!lineHasGoods(row)) {
            m_lines->setValue(row, u"Code"_qs, SqlValue());
            m_lines->setValue(row, u"Name"_qs, QString());
            m_lines->setValue(row, u"Unit1"_qs, QString());
        }
        return 0;
    }
    for (const QString &c :
        {GoodsId, u"Code"_qs, u"Name"_qs, u"Model"_qs, u"CSOptions"_qs, u"Unit1"_qs, u"Unit2"_qs, u"UnitRate"_qs})
        m_lines->setValue(row, c, g.value(0, c));
    m_lines->setValue(row, u"BaseUnit"_qs, g.value(0, u"Unit1"_qs));
    // A newly chosen line starts in unit 1 with a zero quantity; the price goes into the kind's
    // price column only when the lines have that column.
    m_lines->setValue(row, u"Unit"_qs, qint64(1));
    m_lines->setValue(row, Quantity, Decimal());
    Decimal discount;
    const Decimal price = defaultPrice(goodsId, &discount);
    if (m_lines->hasColumn(kind().priceColumn))
        m_lines->setValue(row, kind().priceColumn, price);
    m_lines->setValue(row, u"Discount"_qs, discount);
    // The kind's defaults for new lines are applied after the price and discount, so they can
    // override them.
    for (const auto &[column, value] : m_decl.newLine)
        m_lines->setValue(row, column, value);
    const qint64 item = toInt(m_lines->value(row, ItemNo));
    // Colour-size rows of the line's previous goods are dropped before the hook and the plain-row
    // sync run for the new goods.
    for (int r = m_cs.rowCount() - 1; r >= 0; --r)
        if (toInt(m_cs.value(r, ItemNo)) == item)
            m_cs.removeRow(r);
    if (m_decl.lineFilled)
        m_decl.lineFilled(*this, row);
    if (!m_decl.goodsColumns.isEmpty()) {
        QStringList read;
        for (const auto &[line, goods] : m_decl.goodsColumns)
            read << sqlIdentifier(goods);
        // All declared goods columns are read in one statement; result column i fills the line
        // column of pair i.
        const Result r
            = m_connection.exec(u"select %1 from B_Goods where GoodsId = $1"_qs.arg(read.join(u", "_qs)), {goodsId});
        for (int i = 0; i < m_decl.goodsColumns.size(); ++i)
            m_lines->setValue(row, m_decl.goodsColumns.at(i).first, r.value(0, i));
    }
    recalcAmount(row);
    syncPlainCS(row);
    return item;
}

QString BillDocument::addBarcodeQty(const QString &barCode, const Decimal &quantity, int row)
{
    // A colour-size bar code first; a goods' own bar code means no colour and no size.
    const Result found = m_connection.exec(
        u"select h.GoodsId, h.ColorId, h.SizeId, co.Name, si.Name from BarCodeHits($1) h "
        "left join B_Color co on co.ColorId = h.ColorId left join B_Size si on si.SizeId = h.SizeId "
        "where h.Kind = 0 or h.IsUsed = 1 order by h.Kind, h.GoodsId limit 1"_qs,
        {barCode.trimmed()});
    // Both a bar code that is not found and goods that cannot be filled return the same message;
    // success returns an empty string.
    if (found.rowCount() == 0)
        return msg::BillBarCodeNotFound;
    const struct
    {
        qint64 goodsId, colorId, sizeId;
    } hit {toInt(found.value(0, 0)), toInt(found.value(0, 1)), toInt(found.value(0, 2))};
    int line = rowOfGoods(hit.goodsId);
    if (line < 0) {
        // The goods have no line yet, so the row the caller gave is filled with them.
        line = row;
        if (fillGoodsLine(line, hit.goodsId) == 0)
            return msg::BillBarCodeNotFound;
    }
    // A count adds to what was counted (a row new to the snapshot had none on the books), others to the quantity.
    const QString entered = enteredColumn();
    // For a count the entered column is the counted column rather than Quantity.
    const bool counting = entered != Quantity;
    const qint64 item = toInt(m_lines->value(line, ItemNo));
    int cs = -1;
    for (int r = 0; r < m_cs.rowCount() && cs < 0; ++r)
        if (toInt(m_cs.value(r, ItemNo)) == item && toInt(m_cs.value(r, u"ColorId"_qs)) == hit.colorId
            && toInt(m_cs.value(r, u"SizeId"_qs)) == hit.sizeId)
            cs = r;
    if (cs < 0) {
        cs = m_cs.appendRow();
        m_cs.setValue(cs, ItemNo, item);
        m_cs.setValue(cs, GoodsId, hit.goodsId);
        m_cs.setValue(cs, u"ColorId"_qs, hit.colorId);
        m_cs.setValue(cs, u"SizeId"_qs, hit.sizeId);
        m_cs.setValue(cs, u"ColorName"_qs, found.value(0, 3));
        m_cs.setValue(cs, u"SizeName"_qs, found.value(0, 4));
        // A row new to a count gets a book quantity of zero.
        if (counting)
            m_cs.setValue(cs, u"AccountQty"_qs, Decimal());
        m_cs.setValue(cs, entered, quantity);
    } else {
        // Scanning the same colour and size again adds to the row, so two scans of quantity 1 give
        // 2. The line's entered column grows by the same amount.
        m_cs.setValue(cs, entered, dec(m_cs, cs, entered) + quantity);
    }
    m_lines->setValue(line, entered, dec(*m_lines, line, entered) + quantity);
    recalcAmount(line);
    return {};
}

void BillDocument::recalcAmount(int row)
{
    // For counts, Quantity is the difference between counted and book quantities; for example
    // counted 7 against a book quantity of 10 gives -3.
    if (!m_decl.countedColumn.isEmpty()) {
        // Each colour-size row's difference is its own; a line of such goods differs by their sum.
        Decimal difference = dec(*m_lines, row, m_decl.countedColumn) - dec(*m_lines, row, u"AccountQty"_qs);
        if (toInt(m_lines->value(row, u"CSOptions"_qs)) > 0) {
            const qint64 item = toInt(m_lines->value(row, ItemNo));
            Decimal sum;
            bool any = false;
            for (int r = 0; r < m_cs.rowCount(); ++r)
                if (toInt(m_cs.value(r, ItemNo)) == item) {
                    const Decimal d = dec(m_cs, r, m_decl.countedColumn) - dec(m_cs, r, u"AccountQty"_qs);
                    m_cs.setValue(r, Quantity, d.normalized());
                    sum = sum + d;
                    any = true;
                }
            // Goods with colour and size options but no rows of their own keep the line's own
            // difference.
            if (any)
                difference = sum;
        }
        m_lines->setValue(row, Quantity, difference.normalized());
    }
    // Without a price column the amount is left unchanged.
    if (!m_lines->hasColumn(kind().priceColumn))
        return;
    m_lines->setValue(row, u"Amount"_qs, (dec(*m_lines, row, kind().priceColumn) * amountPerPrice(row)).normalized());
}

// Returns the factor that turns the price into Amount: quantity × discount% × (1 + tax%), where a
// zero discount counts as 100%. For example 4 × 0.90 = 3.6 and 3.6 + 3.6 × 0.13 gives 4.068.
Decimal BillDocument::amountPerPrice(int row) const
{
    const Decimal hundredth = *Decimal::parse(u"0.01"_qs);
    const Decimal discount = dec(*m_lines, row, u"Discount"_qs);
    const Decimal f = discount.isZero() ? Decimal(1) : discount * hundredth;
    const Decimal d = dec(*m_lines, row, Quantity) * f;
    return (d + d * (dec(*m_lines, row, u"TaxRate"_qs) * hundredth)).normalized();
}

// After Amount is edited the discount is derived from it, as amount × 100 ÷ (q + q × tax) rounded
// to 2 places. For example quantity 4, Price 10, no tax and amount 36 give a discount of 90. The
// Price column is used here whatever the kind's price column is.
bool BillDocument::amountChanged(int row)
{
    const Decimal q = dec(*m_lines, row, Quantity) * dec(*m_lines, row, u"Price"_qs);
    const Decimal amount = dec(*m_lines, row, u"Amount"_qs);
    // When quantity × price is zero, only a zero amount is accepted; any other amount is
    // recomputed and false is returned.
    if (q.isZero()) {
        if (amount.isZero())
            return true;
        recalcAmount(row);
        return false;
    }
    const Decimal t = dec(*m_lines, row, u"TaxRate"_qs) * *Decimal::parse(u"0.01"_qs);
    m_lines->setValue(row, u"Discount"_qs, divideRounded(amount * Decimal(100), q + q * t, 2));
    return true;
}

void BillDocument::syncPlainCS(int row)
{
    // Only for plain goods (CSOptions 0) on kinds with colour-size rows. These goods keep a single
    // row with colour and size -1 that mirrors the line.
    if (!colorSizeRows() || !lineHasGoods(row) || toInt(m_lines->value(row, u"CSOptions"_qs)) != 0)
        return;
    const qint64 item = toInt(m_lines->value(row, ItemNo));
    int r = 0;
    // The line's first row is reused if there is one; otherwise the -1/-1 row is created.
    while (r < m_cs.rowCount() && toInt(m_cs.value(r, ItemNo)) != item)
        ++r;
    if (r == m_cs.rowCount()) {
        r = m_cs.appendRow();
        m_cs.setValue(r, ItemNo, item);
        m_cs.setValue(r, GoodsId, m_lines->value(row, GoodsId));
        m_cs.setValue(r, u"ColorId"_qs, qint64(-1));
        m_cs.setValue(r, u"SizeId"_qs, qint64(-1));
    }
    m_cs.setValue(r, Quantity, m_lines->value(row, Quantity));
    // A count's row carries what was counted and the book quantity as well.
    if (!m_decl.countedColumn.isEmpty())
        for (const QString &c : {m_decl.countedColumn, u"AccountQty"_qs})
            if (m_cs.hasColumn(c) && m_lines->hasColumn(c))
                m_cs.setValue(r, c, m_lines->value(row, c));
}

Decimal BillDocument::csSum(qint64 itemNo) const
{
    Decimal sum;
    for (int r = 0; r < m_cs.rowCount(); ++r)
        if (toInt(m_cs.value(r, ItemNo)) == itemNo)
            sum = sum + dec(m_cs, r, Quantity);
    return sum;
}

// Counts the colour-size rows of one line.
int BillDocument::csRowCount(qint64 itemNo) const
{
    int n = 0;
    for (int r = 0; r < m_cs.rowCount(); ++r)
        n += toInt(m_cs.value(r, ItemNo)) == itemNo ? 1 : 0;
    return n;
}

void BillDocument::deleteLine(int row)
{
    if (row < 0 || row >= m_lines->rowCount())
        return;
    const qint64 item = toInt(m_lines->value(row, ItemNo));
    // The colour-size rows are removed first, while the line's item number can still be read.
    for (int r = m_cs.rowCount() - 1; r >= 0; --r)
        if (toInt(m_cs.value(r, ItemNo)) == item)
            m_cs.removeRow(r);
    m_lines->removeRow(row);
}

QString BillDocument::enteredColumn() const
{
    return m_decl.countedColumn.isEmpty() ? Quantity : m_decl.countedColumn;
}

int BillDocument::mergeLine(int into, int from, bool add)
{
    // A merge into itself, into a line without goods or from a row out of range changes nothing
    // and returns `into`.
    if (into == from || !lineHasGoods(into) || from < 0 || from >= m_lines->rowCount())
        return into;
    const QString entered = enteredColumn();
    const qint64 target = toInt(m_lines->value(into, ItemNo));
    const qint64 source = toInt(m_lines->value(from, ItemNo));
    if (add) {
        // The count is taken before any rows are appended, so target rows added during the loop
        // are not visited again.
        const int rows = m_cs.rowCount();
        for (int r = 0; r < rows; ++r) {
            if (toInt(m_cs.value(r, ItemNo)) != source)
                continue;
            int same = -1;
            for (int t = 0; t < m_cs.rowCount() && same < 0; ++t)
                if (toInt(m_cs.value(t, ItemNo)) == target
                    && toInt(m_cs.value(t, u"ColorId"_qs)) == toInt(m_cs.value(r, u"ColorId"_qs))
                    && toInt(m_cs.value(t, u"SizeId"_qs)) == toInt(m_cs.value(r, u"SizeId"_qs)))
                    same = t;
            // The target has no row with this colour and size, so the source row is copied whole
            // and then moved to the target item.
            if (same < 0) {
                same = m_cs.appendRow();
                for (const QString &c : m_cs.columnNames())
                    m_cs.setValue(same, c, m_cs.value(r, c));
                m_cs.setValue(same, ItemNo, target);
                m_cs.setValue(same, entered, dec(m_cs, r, entered));
            } else {
                m_cs.setValue(same, entered, dec(m_cs, same, entered) + dec(m_cs, r, entered));
            }
        }
        m_lines->setValue(into, entered, dec(*m_lines, into, entered) + dec(*m_lines, from, entered));
    }
    deleteLine(from);
    const int row = rowOfItem(target);
    recalcAmount(row);
    syncPlainCS(row);
    return row;
}

bool BillDocument::setLineUnit(int row, int unit)
{
    if (!lineHasGoods(row))
        return false;
    const Result g = m_connection.exec(
        u"select Unit1, Unit2, UnitRate from B_Goods where GoodsId = $1"_qs, {m_lines->value(row, GoodsId)});
    // Both unit names and a positive rate are needed; otherwise the line stays as it is and false
    // is returned.
    if (!g.rowCount() || g.text(0, 0).isEmpty() || g.text(0, 1).isEmpty() || !(toDecimal(g.value(0, 2)) > Decimal(0)))
        return false;
    const Decimal rate = toDecimal(g.value(0, 2));
    const QString &priceColumn = kind().priceColumn;
    // A price in unit 2 is first turned back into the unit-1 price, to 6 places. With rate 12, a
    // price of 24 per unit 2 gives 2 per unit 1, and 2 again after switching to unit 1. The
    // quantity is not converted.
    Decimal base = dec(*m_lines, row, priceColumn);
    if (toInt(m_lines->value(row, u"Unit"_qs)) == 2)
        base = divideRounded(base, rate, 6);
    m_lines->setValue(row, u"UnitRate"_qs, rate);
    m_lines->setValue(row, u"Unit"_qs, qint64(unit));
    m_lines->setValue(row, u"Unit1"_qs, g.value(0, unit == 2 ? 1 : 0));
    m_lines->setValue(row, priceColumn, unit == 2 ? base * rate : base);
    recalcAmount(row);
    return true;
}

void BillDocument::makeRed()
{
    // The current number is read before BillNo and xmin are removed, so the reversing bill points
    // at the original and is saved as a new bill.
    m_head.set(u"RedBillNo"_qs, billNo());
    m_head.remove(u"BillNo"_qs);
    m_head.remove(u"xmin"_qs);
    for (const QString &c : kind().masterExecution)
        m_head.set(c, qint64(0));
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        if (!lineHasGoods(row))
            continue;
        // Quantities are negated and the executed quantities zeroed; amounts follow through
        // recalcAmount. Colour-size rows are negated whether or not their line has goods.
        m_lines->setValue(row, Quantity, -dec(*m_lines, row, Quantity));
        for (const QString &c : m_decl.executedQuantities)
            m_lines->setValue(row, c, qint64(0));
        recalcAmount(row);
    }
    for (int r = 0; r < m_cs.rowCount(); ++r) {
        m_cs.setValue(r, Quantity, -dec(m_cs, r, Quantity));
        for (const QString &c : m_decl.executedQuantities)
            if (m_cs.hasColumn(c))
                m_cs.setValue(r, c, qint64(0));
    }
}

Bill BillDocument::toBill() const
{
    Bill bill;
    bill.head = m_head;
    std::map<qint64, size_t> byItem;
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        if (!lineTakesPart(row))
            continue;
        BillLine line;
        for (const QString &c : m_lines->columnNames())
            if (!blank(m_lines->value(row, c)))
                line.row.set(c, m_lines->value(row, c));
        // The engine rounds the amount once; Quantity comes from the colour-size rows.
        byItem[toInt(m_lines->value(row, ItemNo))] = bill.lines.size();
        bill.lines.push_back(std::move(line));
    }
    // Executed quantities are the engine's: it carries them from the stored rows.
    QStringList csColumns = kind().csKey;
    csColumns << Quantity;
    for (const QString &c : m_decl.csColumns)
        if (!m_decl.executedQuantities.contains(c, Qt::CaseInsensitive))
            csColumns << c;
    for (int r = 0; r < m_cs.rowCount(); ++r) {
        const auto it = byItem.find(toInt(m_cs.value(r, ItemNo)));
        if (it == byItem.end())
            continue; // a row of a line that is no longer on the bill
        // Blank cells are left out of the saved row, as they are for lines.
        Row row;
        for (const QString &c : csColumns)
            if (m_cs.hasColumn(c) && !blank(m_cs.value(r, c)))
                row.set(c, m_cs.value(r, c));
        bill.lines[it->second].cs.push_back(std::move(row));
    }
    return bill;
}

QStringList BillDocument::collectorLines() const
{
    // Only rows of lines still on the bill, in the order they were entered; bar codes in one statement.
    QStringList goods, colors, sizes;
    std::vector<int> rows;
    // A row counts only when its line still exists, has goods and has a Code; `rows` remembers
    // which colour-size rows produced the ids.
    for (int r = 0; r < m_cs.rowCount(); ++r) {
        const int line = rowOfItem(toInt(m_cs.value(r, ItemNo)));
        if (!lineHasGoods(line) || blank(m_lines->value(line, u"Code"_qs)))
            continue;
        rows.push_back(r);
        goods << QString::number(toInt(m_lines->value(line, GoodsId)));
        colors << QString::number(toInt(m_cs.value(r, u"ColorId"_qs)));
        sizes << QString::number(toInt(m_cs.value(r, u"SizeId"_qs)));
    }
    QStringList out;
    if (rows.empty())
        return out;
    // unnest with ordinality keeps the array order, so result row i belongs to rows[i]. For each
    // goods, colour and size the lowest bar code is taken.
    const Result codes = m_connection.exec(
        u"select (select min(b.BarCode) from B_CSBarCode b where b.GoodsId = t.g and b.ColorId = t.c "
        "and b.SizeId = t.s) from unnest($1::integer[], $2::integer[], $3::integer[]) with ordinality "
        "as t(g, c, s, o) order by t.o"_qs,
        {u"{"_qs + goods.join(u',') + u'}', u"{"_qs + colors.join(u',') + u'}', u"{"_qs + sizes.join(u',') + u'}'});
    // Each output line is the bar code, a comma, then the row's quantity.
    for (size_t i = 0; i < rows.size(); ++i)
        out << codes.text(int(i), 0) + u',' + dec(m_cs, rows[i], Quantity).normalized().toString();
    return out;
}

QString BillDocument::neighbour(bool next) const
{
    const QString table = sqlIdentifier(kind().masterTable);
    const QString current = billNo();
    // Bill numbers are ASCII: the "C" collation orders them as text, whatever the database's locale.
    const Result r = current.isEmpty()
        ? m_connection.exec(u"select max(BillNo::text collate \"C\") from %1"_qs.arg(table))
        : m_connection.exec(
            (next ? u"select min(BillNo::text collate \"C\") from %1 where BillNo::text collate \"C\" > $1"_qs
                  : u"select max(BillNo::text collate \"C\") from %1 where BillNo::text collate \"C\" < $1"_qs)
                .arg(table),
            {current});
    // An empty string means there is no bill in that direction.
    return r.isNull(0, 0) ? QString() : r.text(0, 0);
}

std::map<std::pair<qint64, qint64>, Decimal> BillDocument::stockOf(qint64 goodsId, qint64 storeId) const
{
    // A negative store means all stores, summed for each colour and size; otherwise only that
    // store's rows are read.
    const Result r = storeId < 0
        ? m_connection.exec(u"select ColorId, SizeId, sum(Quantity) from D_StockDetail where GoodsId = $1 "
                            "group by ColorId, SizeId"_qs,
            {goodsId})
        : m_connection.exec(
            u"select ColorId, SizeId, Quantity from D_StockDetail where GoodsId = $1 and StoreId = $2"_qs,
            {goodsId, storeId});
    std::map<std::pair<qint64, qint64>, Decimal> stock;
    for (int i = 0; i < r.rowCount(); ++i)
        stock[{toInt(r.value(i, 0)), toInt(r.value(i, 1))}] = toDecimal(r.value(i, 2));
    return stock;
}

qint64 BillDocument::storeId() const
{
    // Returns -1 when the kind has no store column or the head has no store, which stockOf reads
    // as all stores.
    if (m_decl.storeColumn.isEmpty() || m_head.isEmpty(m_decl.storeColumn))
        return -1;
    return m_head.integer(m_decl.storeColumn);
}

} // namespace tamsa::bills

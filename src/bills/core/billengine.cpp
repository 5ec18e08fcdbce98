/*
 * Carries a bill between memory and its kind's master, detail and colour-size tables. SaveBill
 * converts units and checks colour-size rows against B_Goods, then lets the kind arrange the bill
 * and normalises it. It draws a number when none is given and then, in one retried transaction,
 * locks and reverses any stored version, deletes its rows, inserts the new rows and runs the
 * kind's postings. DeleteBill and MakeRedBill reuse these steps. Refusals and database errors come
 * back as a BillOutcome, but a lost connection is rethrown. Each helper adds the statements it
 * sends to a counter the outcome reports.
 */
#include "billengine.h"

#include "billno.h"
#include "messages.h"
#include "showmsg.h"
#include "sqltext.h"
#include "systemlog.h"

#include <QMutex>
#include <algorithm>
#include <map>
#include <set>

namespace tamsa::bills {

namespace {

const QString BillNoCol = u"BillNo"_qs;
const QString ItemNoCol = u"ItemNo"_qs;

// A column's catalogue name and its SQL type, used for the casts in insertRows.
struct Column
{
    QString name, type;
};

// Columns of a table and their (base) types, read from the catalogue once per database.
std::vector<Column> tableColumns(Connection &c, const QString &table, int *statements)
{
    // The cache is shared by every connection and thread, so the mutex guards each lookup and
    // store. The catalogue query runs unlocked: two threads missing at once both query, and the
    // later store wins.
    static QMutex mutex;
    static std::map<QString, std::vector<Column>> cache;
    // Keyed by physical database and lower-case table, so two databases with the same table never
    // share columns.
    const QString key = c.physicalDatabase() + u'.' + table.toLower();
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    // Counted only when the catalogue is queried; a cache hit sends nothing.
    ++*statements;
    // A domain column reports its base type and that type's modifier, so the casts use the
    // underlying type.
    const Result r = c.exec(u"select a.attname::text, format_type(coalesce(nullif(t.typbasetype, 0), a.atttypid), "
                            "case when t.typbasetype <> 0 then t.typtypmod else a.atttypmod end) "
                            "from pg_attribute a join pg_type t on t.oid = a.atttypid "
                            "where a.attrelid = $1::regclass and a.attnum > 0 and not a.attisdropped "
                            "order by a.attnum"_qs,
        {table.toLower()});
    std::vector<Column> columns;
    columns.reserve(static_cast<size_t>(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i)
        columns.push_back({r.text(i, 0), r.text(i, 1)});
    const QMutexLocker lock(&mutex);
    cache[key] = columns;
    return columns;
}

// A column's values as the rows hold them; null where a row has none.
std::vector<const SqlValue *> columnValues(const std::vector<const Row *> &rows, const QString &column)
{
    std::vector<const SqlValue *> values;
    values.reserve(rows.size());
    for (const Row *r : rows) {
        const auto it = r->values().find(column);
        // A row without the column and a row holding null both give nullptr. The column name
        // passed is lower-case, as Row keeps its keys.
        values.push_back(it == r->values().end() || isNull(it->second) ? nullptr : &it->second);
    }
    return values;
}

// True when every value has the text of the first (or all are null).
bool sameValues(const std::vector<const SqlValue *> &values)
{
    // `values` must not be empty; insertRows calls this only with at least one row. Values are
    // compared as text, so integer 5 and text "5" count as the same.
    const SqlValue *first = values.front();
    const QString text = first ? toText(*first) : QString();
    return std::all_of(values.begin() + 1, values.end(), [&](const SqlValue *v) {
        return (v == nullptr) == (first == nullptr) && (v == nullptr || toText(*v) == text);
    });
}

// A PostgreSQL array literal of the values' text forms.
QString arrayLiteral(const std::vector<const SqlValue *> &values)
{
    // Backslashes and double quotes are escaped inside each quoted element, and null is written
    // bare. E.g. the values a"b and null give {"a\"b",NULL}.
    QString out;
    out.reserve(static_cast<qsizetype>(values.size()) * 8 + 2);
    out += u'{';
    bool first = true;
    for (const SqlValue *v : values) {
        if (!first)
            out += u',';
        first = false;
        if (v == nullptr) {
            out += u"NULL"_qs;
            continue;
        }
        QString t = toText(*v);
        t.replace(u'\\', u"\\\\"_qs).replace(u'"', u"\\\""_qs);
        out += u'"';
        out += t;
        out += u'"';
    }
    out += u'}';
    return out;
}

// One statement writes all rows: the columns the table and the rows share, as arrays unnested on the server. A
// column with one value in every row (the bill number, an execution column still zero) travels once, not once per
// row, so the server parses it once.
void insertRows(Connection &c, const QString &table, const std::vector<const Row *> &rows, int *statements)
{
    // No rows, no statement.
    if (rows.empty())
        return;
    QStringList names, selected, arrays;
    Params params;
    // Column order and casts follow the table; a row column the table lacks is never sent.
    for (const Column &col : tableColumns(c, table, statements)) {
        const QString key = col.name.toLower();
        // A column no row has is left off, so the table's default applies.
        if (std::none_of(rows.begin(), rows.end(), [&](const Row *r) { return r->values().count(key) != 0; }))
            continue;
        const std::vector<const SqlValue *> values = columnValues(rows, key);
        names << sqlIdentifier(col.name);
        // A shared value becomes one scalar parameter cast to the column type, e.g. BillNo across
        // 30 lines is sent once.
        if (sameValues(values)) {
            params.emplace_back(values.front() ? SqlValue(toText(*values.front())) : SqlValue());
            selected << u"$%1::%2"_qs.arg(params.size()).arg(col.type);
        } else {
            // Otherwise one array parameter. unnest walks all the arrays in step, so row i takes
            // element i of each.
            params.emplace_back(arrayLiteral(values));
            arrays << u"$%1::%2[]"_qs.arg(params.size()).arg(col.type);
            selected << u"u.c%1"_qs.arg(arrays.size());
        }
    }
    QString from;
    if (!arrays.isEmpty()) {
        QStringList aliases;
        for (qsizetype i = 1; i <= arrays.size(); ++i)
            aliases << u"c%1"_qs.arg(i);
        from = u" from unnest(%1) as u(%2)"_qs.arg(arrays.join(u", "_qs), aliases.join(u", "_qs));
    } else if (rows.size() > 1) {
        params.emplace_back(qint64(rows.size()));
        from = u" from generate_series(1, $%1::integer)"_qs.arg(params.size());
    }
    ++*statements;
    c.exec(u"insert into %1 (%2) select %3%4"_qs.arg(
               sqlIdentifier(table), names.join(u", "_qs), selected.join(u", "_qs), from),
        params);
}

// A Row from result row i, without the columns named in `skip`, compared without case.
Row rowOf(const Result &r, int i, const QStringList &skip = {})
{
    Row row;
    for (int col = 0; col < r.columnCount(); ++col) {
        const QString name = r.columnName(col);
        if (!skip.contains(name, Qt::CaseInsensitive))
            row.set(name, r.value(i, col));
    }
    return row;
}

enum class Lock { None, Share, Exclusive };

// The stored bill; Exclusive locks its head for a replacement or deletion, Share for a reversal, which only reads
// it (and so does not wait for bills that merely refer to it).
std::optional<Bill> loadBill(Connection &c, const BillKind &kind, const QString &billNo, Lock lock, int *statements)
{
    ++*statements;
    const QString clause = lock == Lock::Exclusive ? u" for update"_qs
        : lock == Lock::Share                      ? u" for no key update"_qs
                                                   : QString();
    // xmin is the head row's version. SaveBill compares it with the version the bill was read
    // with, to refuse an edit on a bill changed meanwhile.
    const Result head = c.exec(
        u"select xmin::text as xmin, * from %1 where BillNo = $1%2"_qs.arg(sqlIdentifier(kind.masterTable), clause),
        {billNo});
    if (head.rowCount() != 1)
        return std::nullopt;
    Bill bill;
    bill.head = rowOf(head, 0);
    // A kind without a detail table keeps only a head.
    if (kind.detailTable.isEmpty())
        return bill;
    ++*statements;
    const Result lines = c.exec(
        u"select * from %1 where BillNo = $1 order by ItemNo"_qs.arg(sqlIdentifier(kind.detailTable)), {billNo});
    // Maps ItemNo to the line's index so colour-size rows attach to their line; a row whose ItemNo
    // has no line is dropped.
    std::map<qint64, size_t> byItem;
    for (int i = 0; i < lines.rowCount(); ++i) {
        bill.lines.push_back({rowOf(lines, i, {BillNoCol}), {}});
        byItem[bill.lines.back().row.integer(ItemNoCol)] = bill.lines.size() - 1;
    }
    if (!kind.csTable.isEmpty()) {
        ++*statements;
        // Rows are ordered by ItemNo, then by the kind's csKey columns.
        QStringList order {ItemNoCol};
        for (const QString &k : kind.csKey)
            order << sqlIdentifier(k);
        const Result cs = c.exec(
            u"select * from %1 where BillNo = $1 order by %2"_qs.arg(sqlIdentifier(kind.csTable), order.join(u", "_qs)),
            {billNo});
        const int itemCol = cs.columnIndex(ItemNoCol);
        for (int i = 0; i < cs.rowCount(); ++i) {
            const auto it = byItem.find(toInt(cs.value(i, itemCol)));
            if (it != byItem.end())
                bill.lines[it->second].cs.push_back(rowOf(cs, i, {BillNoCol, ItemNoCol}));
        }
    }
    return bill;
}

void deleteRows(Connection &c, const BillKind &kind, const QString &billNo, int *statements)
{
    // Children first: colour-size rows, then lines, then the head. A table the kind does not have
    // is skipped.
    for (const QString &table : {kind.csTable, kind.detailTable, kind.masterTable}) {
        if (table.isEmpty())
            continue;
        ++*statements;
        c.exec(u"delete from %1 where BillNo = $1"_qs.arg(sqlIdentifier(table)), {billNo});
    }
}

void runPostings(Connection &c, const BillKind &kind, const Bill &bill, bool reverse, bool negStock, int *statements)
{
    // The kind's posting steps run in catalogue order on the same run data. reverse true undoes a
    // stored bill's postings.
    const PostingRun run {c, bill, reverse, negStock, statements};
    for (const PostingStep &step : kind.postings)
        step(run);
}

const Decimal Hundredth = *Decimal::parse(u"0.01"_qs);

// Amount = d + d·t with d = Price·Quantity·f, f = Discount/100 (1 when empty or 0), t = TaxRate/100; stored
// rounded once to 2 decimals, so what is posted is what is stored.
Decimal lineAmount(const Row &line, const QString &priceColumn)
{
    // An empty or zero discount means full price. E.g. price 50, quantity 3, discount 80 and tax
    // 13 give d = 120 and 120 + 15.6 = 135.60.
    const Decimal discount = line.decimal(u"Discount"_qs);
    const Decimal f = discount.isZero() ? Decimal(1) : discount * Hundredth;
    const Decimal d = line.decimal(priceColumn) * line.decimal(u"Quantity"_qs) * f;
    return (d + d * (line.decimal(u"TaxRate"_qs) * Hundredth)).rounded(2);
}

// Lines without the kind's line key take no part. Goods lines get their colour-size rows (one -1/-1 row for goods
// without options) and a quantity equal to their sum, amounts and the total computed; other lines keep their
// amounts, rounded once to money precision like the head's. `quiet` leaves corrections unannounced.
void normalise(Bill &bill, const BillKind &kind, bool quiet = false)
{
    std::vector<BillLine> lines;
    qint64 maxItem = 0;
    // Lines whose line key is empty are dropped. maxItem is the highest ItemNo among the lines
    // kept.
    for (BillLine &line : bill.lines)
        if (!line.row.isEmpty(kind.lineKey)) {
            maxItem = std::max(maxItem, line.row.integer(ItemNoCol));
            lines.push_back(std::move(line));
        }
    // Missing or non-positive ItemNos are numbered above that highest one in line order: items 3,
    // empty, 1 become 3, 4, 1. Duplicates are not renumbered.
    for (BillLine &line : lines)
        if (line.row.isEmpty(ItemNoCol) || line.row.integer(ItemNoCol) <= 0)
            line.row.set(ItemNoCol, ++maxItem);
    bill.lines = std::move(lines);
    // For kinds without goods lines, colour-size rows are dropped when the kind has no table for
    // them, and the given amounts are rounded; nothing is summed.
    if (!kind.goodsLines) {
        for (BillLine &line : bill.lines) {
            if (kind.csTable.isEmpty())
                line.cs.clear();
            if (!line.row.isEmpty(u"Amount"_qs))
                line.row.set(u"Amount"_qs, line.row.decimal(u"Amount"_qs).rounded(2));
        }
        if (!bill.head.isEmpty(u"Amount"_qs))
            bill.head.set(u"Amount"_qs, bill.head.decimal(u"Amount"_qs).rounded(2));
        return;
    }
    Decimal total;
    for (BillLine &line : bill.lines) {
        // A line without rows gets one -1/-1 row carrying its quantity.
        if (line.cs.empty()) {
            Row cs;
            cs.set(u"ColorId"_qs, qint64(-1));
            cs.set(u"SizeId"_qs, qint64(-1));
            cs.set(u"Quantity"_qs, line.row.decimal(u"Quantity"_qs));
            line.cs.push_back(std::move(cs));
        } else {
            // Otherwise the line's quantity becomes the rows' sum, e.g. rows of 2 and 3 make it 5,
            // whatever it said before.
            Decimal sum;
            for (const Row &cs : line.cs)
                sum = sum + cs.decimal(u"Quantity"_qs);
            if (!quiet && !line.row.isEmpty(u"Quantity"_qs) && line.row.decimal(u"Quantity"_qs) != sum)
                ShowMsg(msg::BillCSCorrected, MsgNotice);
            line.row.set(u"Quantity"_qs, sum);
        }
        // A given Amount is kept, only rounded; an empty one is computed by lineAmount with the
        // kind's price column.
        const Decimal amount = line.row.isEmpty(u"Amount"_qs) ? lineAmount(line.row, kind.priceColumn)
                                                              : line.row.decimal(u"Amount"_qs).rounded(2);
        line.row.set(u"Amount"_qs, amount);
        total = total + amount;
    }
    // The head's Amount is always the sum of the line amounts.
    bill.head.set(u"Amount"_qs, total);
}

void stamp(Bill &bill, const QString &billNo)
{
    // Each row gets the number, and each colour-size row its line's ItemNo, so every row is
    // inserted with its keys set.
    bill.head.set(BillNoCol, billNo);
    for (BillLine &line : bill.lines) {
        line.row.set(BillNoCol, billNo);
        for (Row &cs : line.cs) {
            cs.set(BillNoCol, billNo);
            cs.set(ItemNoCol, line.row.get(ItemNoCol));
        }
    }
}

// Execution columns: from the stored rows for a replaced bill (lines by ItemNo, colour-size rows by ItemNo,
// ColorId and SizeId), zero for a new one.
void carryExecution(Bill &bill, const BillKind &kind, const Bill *stored)
{
    // Execution columns come from the stored head when there is one, and are 0 otherwise.
    for (const QString &col : kind.masterExecution)
        bill.head.set(col, stored ? stored->head.get(col) : SqlValue(qint64(0)));
    std::map<qint64, const BillLine *> storedLines;
    if (stored)
        for (const BillLine &l : stored->lines)
            storedLines[l.row.integer(ItemNoCol)] = &l;
    for (BillLine &line : bill.lines) {
        const auto it = storedLines.find(line.row.integer(ItemNoCol));
        const BillLine *old = it == storedLines.end() ? nullptr : it->second;
        for (const QString &col : kind.lineExecution)
            line.row.set(col, old ? old->row.get(col) : SqlValue(qint64(0)));
        for (Row &cs : line.cs)
            for (const QString &col : kind.csExecution) {
                // A colour-size row matches a stored one when every csKey column is equal as an
                // integer. With several matches the last one wins; with none the value is 0.
                SqlValue v = qint64(0);
                if (old)
                    for (const Row &o : old->cs)
                        if (std::all_of(kind.csKey.begin(), kind.csKey.end(),
                                [&](const QString &k) { return o.integer(k) == cs.integer(k); }))
                            v = o.get(col);
                cs.set(col, v);
            }
    }
}

void insertBill(Connection &c, const BillKind &kind, const Bill &bill, int *statements)
{
    // Works on a copy of the head without xmin.
    Row head = bill.head;
    head.remove(u"xmin"_qs);
    insertRows(c, kind.masterTable, {&head}, statements);
    if (kind.detailTable.isEmpty())
        return;
    // All lines go into the detail table in one statement, and all colour-size rows into theirs in
    // another.
    std::vector<const Row *> lines, cs;
    for (const BillLine &line : bill.lines) {
        lines.push_back(&line.row);
        for (const Row &r : line.cs)
            cs.push_back(&r);
    }
    insertRows(c, kind.detailTable, lines, statements);
    if (!kind.csTable.isEmpty())
        insertRows(c, kind.csTable, cs, statements);
}

QString checkAll(const BillKind &kind, const Bill &bill, const Bill *stored)
{
    // The first non-empty message from the kind's checks, in order; empty when every check passes.
    for (const BillCheck &check : kind.checks)
        if (QString m = check(bill, stored); !m.isEmpty())
            return m;
    return {};
}

bool retryable(const DbError &e)
{
    // PostgreSQL's deadlock_detected and serialization_failure.
    return e.sqlState() == u"40P01" || e.sqlState() == u"40001";
}

// Runs `body` in one transaction, again after a deadlock or serialisation failure (the whole bill is in memory).
template<class Body>
void inTransaction(Connection &c, Body body)
{
    // At most 8 attempts. Each starts a fresh transaction and runs the body again from its
    // beginning; any other error, or the eighth failure, propagates.
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(c);
            body();
            tx.commit();
            return;
        } catch (const DbError &e) {
            if (!retryable(e) || attempt >= 8)
                throw;
        }
    }
}

BillOutcome failed(QString message, QString reason, int statements)
{
    // `message` is for the operator; `reason` is the bare cause.
    BillOutcome o;
    o.message = std::move(message);
    o.reason = std::move(reason);
    o.statements = statements;
    return o;
}

struct GoodsFacts
{
    QString name;
    // Greater than zero for goods sold in colours or sizes.
    qint64 csOptions = 0;
    Decimal unitRate;
    // The goods' CPrice, or 0 when it is null.
    SqlValue costPrice;
};

// Name, colour/size option and unit rate of the bill's goods, in one statement.
std::map<qint64, GoodsFacts> goodsFacts(Connection &c, const Bill &bill, int *statements)
{
    // The ids go as one integer array literal. Goods not found get no entry; a repeated id is
    // fetched once.
    QStringList ids;
    for (const BillLine &line : bill.lines)
        if (!line.row.isEmpty(u"GoodsId"_qs))
            ids << QString::number(line.row.integer(u"GoodsId"_qs));
    std::map<qint64, GoodsFacts> facts;
    if (ids.isEmpty())
        return facts;
    ++*statements;
    const Result r = c.exec(u"select GoodsId, Name, CSOptions, UnitRate, coalesce(CPrice, 0) from B_Goods "
                            "where GoodsId = any($1::integer[])"_qs,
        {u"{"_qs + ids.join(u',') + u'}'});
    for (int i = 0; i < r.rowCount(); ++i)
        facts[toInt(r.value(i, 0))] = {r.text(i, 1), toInt(r.value(i, 2)), toDecimal(r.value(i, 3)), r.value(i, 4)};
    return facts;
}

// A line of goods with colours or sizes says which; only goods without options get the -1/-1 row by default.
QString checkCSRows(const Bill &bill, const std::map<qint64, GoodsFacts> &facts)
{
    for (const BillLine &line : bill.lines) {
        // Lines without goods, or with colour-size rows, pass. So does a line whose goods have no
        // entry in `facts`.
        if (line.row.isEmpty(u"GoodsId"_qs) || !line.cs.empty())
            continue;
        const auto it = facts.find(line.row.integer(u"GoodsId"_qs));
        if (it != facts.end() && it->second.csOptions > 0)
            return msg::BillCSRowsMissing.arg(it->second.name);
    }
    return {};
}

// Display quantities keep ten decimals, so the way back to the stored four is exact for any rate.
constexpr int DisplayPlaces = 10;

QString convertUnits(
    const std::map<qint64, GoodsFacts> &facts, Bill &bill, UnitDirection direction, const QStringList &alsoQuantities)
{
    // Only lines with goods and Unit 2 are converted.
    const auto secondUnit
        = [](const BillLine &line) { return !line.row.isEmpty(u"GoodsId"_qs) && line.row.integer(u"Unit"_qs) == 2; };
    // The first pass refuses before anything changes, so a bad or missing rate leaves the bill as
    // it was.
    for (const BillLine &line : bill.lines) {
        if (!secondUnit(line))
            continue;
        const auto it = facts.find(line.row.integer(u"GoodsId"_qs));
        if (it == facts.end() || !(it->second.unitRate > Decimal(0)))
            return msg::BillUnitRateWrong.arg(it == facts.end() ? line.row.text(u"GoodsId"_qs) : it->second.name);
    }
    const bool toBase = direction == UnitDirection::ToBase;
    for (BillLine &line : bill.lines) {
        if (!secondUnit(line))
            continue;
        const Decimal rate = facts.at(line.row.integer(u"GoodsId"_qs)).unitRate;
        // ToBase multiplies quantities by the rate to 4 places and divides the price by it to 6.
        // E.g. with rate 12, quantity 2.5 becomes 30 and price 240 becomes 20. The other direction
        // reverses both.
        const auto quantity = [&](Row &row, const QString &column) {
            if (!row.isEmpty(column))
                row.set(column,
                    toBase ? (row.decimal(column) * rate).rounded(4)
                           : divideRounded(row.decimal(column), rate, DisplayPlaces));
        };
        for (const QString &column : QStringList {u"Quantity"_qs} + alsoQuantities)
            quantity(line.row, column);
        Decimal sum;
        for (Row &cs : line.cs) {
            for (const QString &column : QStringList {u"Quantity"_qs} + alsoQuantities)
                quantity(cs, column);
            sum = sum + cs.decimal(u"Quantity"_qs);
        }
        // A line with colour-size rows takes their converted sum, so each row's rounding shows in
        // the line's quantity.
        if (!line.cs.empty())
            line.row.set(u"Quantity"_qs, sum);
        if (!line.row.isEmpty(u"Price"_qs))
            line.row.set(u"Price"_qs,
                toBase ? divideRounded(line.row.decimal(u"Price"_qs), rate, 6) : line.row.decimal(u"Price"_qs) * rate);
    }
    return {};
}

// The log entry of a committed operation, best effort and without waiting for the disk: the bill is already
// durable, and an entry lost in a crash takes nothing else with it.
void logQuietly(Connection &c, const QString &operatorName, const QString &text) noexcept
{
    try {
        // Skipped on a closed connection, and skipped rather than joined when a caller's
        // transaction is open.
        if (!c.isOpen() || c.inTransaction())
            return;
        Transaction tx(c);
        c.exec(u"set local synchronous_commit = off"_qs);
        WriteLog(c, operatorName, text);
        tx.commit();
    } catch (...) {
        // Best effort by design.
    }
}

} // namespace

bool ReadNegStock(Connection &connection)
{
    // The first account's NegStock; false when no account row exists or the value is 0.
    const Result r = connection.exec(u"select NegStock from S_AccountInfo order by AccountId limit 1"_qs);
    return r.rowCount() == 1 && toInt(r.value(0, 0)) != 0;
}

std::optional<Bill> LoadBill(Connection &connection, const BillKind &kind, const QString &billNo)
{
    int statements = 0;
    // Inside a caller's transaction the bill is read with that transaction's snapshot and locks.
    if (connection.inTransaction())
        return loadBill(connection, kind, billNo, Lock::None, &statements);
    // Head, lines and colour-size rows from one snapshot: a bill deleted or saved again meanwhile is read
    // whole or not at all, never as a head without its lines.
    Transaction snapshot(connection);
    connection.exec(u"set transaction isolation level repeatable read, read only"_qs);
    auto bill = loadBill(connection, kind, billNo, Lock::None, &statements);
    snapshot.commit();
    return bill;
}

QString ConvertUnits(Connection &connection, Bill &bill, UnitDirection direction, const QStringList &alsoQuantities)
{
    int statements = 0;
    // The statements counted here are not reported.
    return convertUnits(goodsFacts(connection, bill, &statements), bill, direction, alsoQuantities);
}

Bill RedCopy(const Bill &stored)
{
    // Amounts and quantities are negated on the head, the lines and the colour-size rows, and
    // ItemNos are kept. E.g. a line of 5 at 100 becomes -5 at -100.
    Bill red = stored;
    red.head.set(u"RedBillNo"_qs, stored.billNo());
    red.head.remove(BillNoCol);
    red.head.remove(u"xmin"_qs);
    red.head.remove(u"Operator"_qs);
    red.head.remove(u"Checker"_qs); // the red bill is the operator's, not the till's
    if (!red.head.isEmpty(u"Amount"_qs))
        red.head.set(u"Amount"_qs, -red.head.decimal(u"Amount"_qs));
    for (BillLine &line : red.lines) {
        line.row.remove(BillNoCol);
        for (const QString &col : {u"Quantity"_qs, u"Amount"_qs})
            if (!line.row.isEmpty(col))
                line.row.set(col, -line.row.decimal(col));
        for (Row &cs : line.cs)
            cs.set(u"Quantity"_qs, -cs.decimal(u"Quantity"_qs));
    }
    return red;
}

QStringList BillQuestions(Connection &connection, const BillKind &kind, Bill bill)
{
    // Works on a copy. It arranges and normalises quietly, as SaveBill would, but without unit
    // conversion or cost fill, and returns each non-empty question text.
    if (kind.arrange)
        kind.arrange(bill);
    normalise(bill, kind, true);
    QStringList out;
    for (const BillQuestion &q : kind.questions)
        if (QString text = q(connection, bill); !text.isEmpty())
            out << text;
    return out;
}

BillOutcome SaveBill(
    Connection &connection, const BillKind &kind, Bill bill, const BillContext &context, const QString &replacing)
{
    int statements = 0;
    // An empty or blank `replacing` means a new bill.
    const bool isNew = replacing.trimmed().isEmpty();
    const QString redOf = bill.head.text(u"RedBillNo"_qs).trimmed();
    if (!redOf.isEmpty() && !kind.redAllowed)
        return failed(msg::BillRedNotAllowed, msg::BillRedNotAllowed, statements);
    {
        // Units are converted first, so the checks and amounts below see base quantities.
        const auto facts = goodsFacts(connection, bill, &statements);
        QString m = context.secondUnitLines ? convertUnits(facts, bill, UnitDirection::ToBase, {}) : QString();
        if (m.isEmpty() && kind.goodsLines)
            m = checkCSRows(bill, facts);
        if (!m.isEmpty())
            return failed(m, m, statements);
        // Kinds that take cost from goods fill an empty CPrice with the goods' current cost.
        if (kind.costFromGoods)
            for (BillLine &line : bill.lines)
                if (line.row.isEmpty(u"CPrice"_qs) && !line.row.isEmpty(u"GoodsId"_qs))
                    if (const auto it = facts.find(line.row.integer(u"GoodsId"_qs)); it != facts.end())
                        line.row.set(u"CPrice"_qs, it->second.costPrice);
    }
    if (kind.arrange)
        kind.arrange(bill);
    normalise(bill, kind);
    // A new bill gets its execution columns, prepare and checks here, before a number is drawn. A
    // replacement does these inside the transaction, against the locked stored bill.
    if (isNew) {
        carryExecution(bill, kind, nullptr);
        if (kind.prepare)
            kind.prepare(bill);
        if (QString m = checkAll(kind, bill, nullptr); !m.isEmpty())
            return failed(m, m, statements);
    }
    QString billNo = isNew ? bill.billNo() : replacing.trimmed();
    if (billNo.isEmpty()) {
        // Drawn in a commit of its own that does not wait for the disk: the bill's own commit, later in the log,
        // makes the draw durable with it, and a draw lost in a crash was used by no stored bill.
        statements += 4;
        Transaction draw(connection);
        connection.exec(u"set local synchronous_commit = off"_qs);
        billNo = GetBillNo(connection, kind.numberingKey);
        draw.commit();
        // An empty number ends the save with the kind's own message.
        if (billNo.isEmpty())
            return failed(kind.billNoFailed, kind.billNoFailed, statements);
    }
    // The version the bill was read with. When it is empty, no version check is made.
    const QString expectedVersion = bill.head.text(u"xmin"_qs);
    bill.head.remove(u"xmin"_qs);
    if (isNew)
        bill.head.set(u"Operator"_qs, context.operatorName);
    stamp(bill, billNo);

    // Reversing a stored bill allows negative stock when either the context or the kind allows it.
    // The new bill's postings follow the context alone.
    const bool reversalNeg = context.negStock || kind.reversalForcesNegStock;
    try {
        inTransaction(connection, [&] {
            int sent = 0;
            if (isNew && !redOf.isEmpty()) {
                // The original stays locked until the red bill is in, so two reversals cannot both pass.
                const auto original = loadBill(connection, kind, redOf, Lock::Share, &sent);
                if (!original)
                    throw BillRefusal(msg::BillGone);
                if (kind.refuseRed)
                    if (QString m = kind.refuseRed(*original); !m.isEmpty())
                        throw BillRefusal(m);
                ++sent;
                // A second red bill for the same original is refused.
                if (connection
                        .exec(u"select 1 from %1 where RedBillNo = $1"_qs.arg(sqlIdentifier(kind.masterTable)), {redOf})
                        .rowCount()
                    > 0)
                    throw BillRefusal(msg::BillAlreadyRed);
            }
            if (isNew) {
                ++sent;
                // A number already stored is refused, e.g. one supplied by the caller.
                if (connection
                        .exec(u"select 1 from %1 where BillNo = $1"_qs.arg(sqlIdentifier(kind.masterTable)), {billNo})
                        .rowCount()
                    > 0)
                    throw BillRefusal(msg::BillNumberTaken.arg(billNo));
            } else {
                const auto stored = loadBill(connection, kind, billNo, Lock::Exclusive, &sent);
                if (!stored)
                    throw BillRefusal(msg::BillGone);
                if (!expectedVersion.isEmpty() && stored->head.text(u"xmin"_qs) != expectedVersion)
                    throw BillRefusal(msg::BillChanged);
                if (kind.refuseEdit)
                    if (QString m = kind.refuseEdit(*stored); !m.isEmpty())
                        throw BillRefusal(m);
                carryExecution(bill, kind, &*stored);
                // A replacement keeps the stored Operator and RedBillNo, and drops RedBillNo when
                // the stored head had none, so an edit cannot change them.
                bill.head.set(u"Operator"_qs, stored->head.get(u"Operator"_qs));
                bill.head.set(u"RedBillNo"_qs, stored->head.get(u"RedBillNo"_qs));
                if (!stored->head.has(u"RedBillNo"_qs))
                    bill.head.remove(u"RedBillNo"_qs);
                if (kind.prepare)
                    kind.prepare(bill);
                if (QString m = checkAll(kind, bill, &*stored); !m.isEmpty())
                    throw BillRefusal(m);
                // The stored bill's postings are undone before its rows are deleted and the new
                // rows inserted.
                runPostings(connection, kind, *stored, true, reversalNeg, &sent);
                deleteRows(connection, kind, billNo, &sent);
            }
            if (kind.complete)
                sent += kind.complete(connection, bill);
            insertBill(connection, kind, bill, &sent);
            runPostings(connection, kind, bill, false, context.negStock, &sent);
            // Only the attempt that reaches here adds its count, plus two.
            statements += sent + 2;
        });
    } catch (const PostingRefusal &e) {
        // A posting refusal is prefixed with the save-failed message; a BillRefusal below is
        // passed on as it is.
        return failed(msg::BillSaveFailed + e.message(), e.message(), statements);
    } catch (const BillRefusal &e) {
        return failed(e.message(), e.message(), statements);
    } catch (const DbError &e) {
        // A lost connection propagates; any other database error becomes a failed outcome.
        rethrowIfLost(e);
        return failed(msg::BillSaveFailed + e.message(), e.message(), statements);
    }
    // Logged only after the commit, outside the transaction.
    logQuietly(
        connection, context.operatorName, (isNew ? msg::BillLogNew : msg::BillLogEdit).arg(kind.moduleName, billNo));
    BillOutcome o;
    o.ok = true;
    o.billNo = billNo;
    o.statements = statements;
    return o;
}

BillOutcome DeleteBill(Connection &connection, const BillKind &kind, const QString &billNo, const BillContext &context)
{
    int statements = 0;
    try {
        inTransaction(connection, [&] {
            int sent = 0;
            // The number is trimmed for the lookup, the log and the outcome alike.
            const auto stored = loadBill(connection, kind, billNo.trimmed(), Lock::Exclusive, &sent);
            if (!stored)
                throw BillRefusal(msg::BillGone);
            if (kind.refuseDelete)
                if (QString m = kind.refuseDelete(*stored); !m.isEmpty())
                    throw BillRefusal(m);
            runPostings(connection, kind, *stored, true, context.negStock || kind.reversalForcesNegStock, &sent);
            deleteRows(connection, kind, stored->billNo(), &sent);
            statements += sent + 2;
        });
    } catch (const BillRefusal &e) {
        return failed(e.message(), e.message(), statements);
    } catch (const DbError &e) {
        rethrowIfLost(e);
        return failed(e.message(), e.message(), statements);
    }
    logQuietly(connection, context.operatorName, msg::BillLogDeleted.arg(billNo.trimmed()));
    BillOutcome o;
    o.ok = true;
    o.billNo = billNo.trimmed();
    o.statements = statements;
    return o;
}

BillOutcome MakeRedBill(Connection &connection, const BillKind &kind, const QString &billNo, const BillContext &context)
{
    if (!kind.redAllowed)
        return failed(msg::BillRedNotAllowed, msg::BillRedNotAllowed, 0);
    // Read outside the save's transaction. SaveBill then locks the original with Share and checks
    // again that it exists and has no red bill.
    const auto stored = LoadBill(connection, kind, billNo.trimmed());
    if (!stored)
        return failed(msg::BillGone, msg::BillGone, 1);
    return SaveBill(connection, kind, RedCopy(*stored), context);
}

} // namespace tamsa::bills

/*
 * Saves new goods in batches and keeps their colour/size bar codes in step. InsertGoods first
 * validates the batch in memory. It then locks B_Goods, fills blank codes and COPYs every record
 * into a temp staging table keyed by its 1-based batch order. Next it checks the staged codes and
 * bar codes against stored goods, and inserts all rows in one statement whose keys InsertNumbered
 * derives from the current maximum. The staged ord ties each inserted row back to its record (key
 * = base + ord, error index = ord - 1), and BuildCSBarCodes then rewrites B_CSBarCode for the new
 * keys.
 */
#include "goodscore.h"

#include "copyin.h"
#include "messages.h"
#include "sqltext.h"

#include <QHash>
#include <algorithm>

namespace tamsa {

namespace {

// Where a batch of new goods waits between COPY and the set-based insert; emptied at commit.
const QString Staging = u"tamsa_goods_in"_qs;
// stagingRow emits its values in exactly this order and the temp table declares the same names, so
// a column added here needs its value at the same position there.
const QStringList StagingColumns
    = {u"ord"_qs, u"code"_qs, u"name"_qs, u"fullname"_qs, u"barcode"_qs, u"memcode"_qs, u"model"_qs, u"brand"_qs,
        u"material"_qs, u"typecode"_qs, u"unit1"_qs, u"unit2"_qs, u"parea"_qs, u"memo"_qs, u"unitrate"_qs, u"cprice"_qs,
        u"sprice1"_qs, u"sprice2"_qs, u"sprice3"_qs, u"sprice4"_qs, u"goodsdiscount"_qs, u"topqty"_qs, u"downqty"_qs,
        u"spaceqty"_qs, u"csoptions"_qs, u"cgroupid"_qs, u"sgroupid"_qs, u"barformat"_qs, u"isused"_qs, u"isstock"_qs};

// An absent value is passed on as a null QString rather than "0". The insert's coalesce can then
// apply its defaults (unit rate 1, prices 0), and the other numbers stay NULL.
QString number(const std::optional<Decimal> &value)
{
    return value ? value->toString() : QString();
}

// ord is the 1-based batch position; it becomes the key offset in the insert and, minus one, the
// record index of any stored-duplicate error.
std::vector<QString> stagingRow(const GoodsRecord &g, qsizetype ord)
{
    return {QString::number(ord), g.code, g.name, g.fullName, g.barCode, g.memCode, g.model, g.brand, g.material,
        g.typeCode, g.unit1, g.unit2, g.pArea, g.memo, number(g.unitRate), number(g.cPrice), number(g.sPrice1),
        number(g.sPrice2), number(g.sPrice3), number(g.sPrice4), number(g.goodsDiscount), number(g.topQty),
        number(g.downQty), number(g.spaceQty), QString::number(g.csOptions), QString::number(g.cGroupId),
        QString::number(g.sGroupId), QString::number(g.barFormat), QString::number(g.isUsed),
        QString::number(g.isStock)};
}

void prepareStaging(Connection &connection)
{
    // on commit delete rows empties the table at every commit, and if not exists lets later saves
    // in the same session reuse it.
    connection.exec(u"create temp table if not exists tamsa_goods_in (ord integer primary key, code citext, "
                    "name citext, fullname citext, barcode citext, memcode citext, model citext, brand citext, "
                    "material citext, typecode citext, unit1 citext, unit2 citext, parea citext, memo citext, "
                    "unitrate numeric, cprice numeric, sprice1 numeric, sprice2 numeric, sprice3 numeric, "
                    "sprice4 numeric, goodsdiscount numeric, topqty numeric, downqty numeric, spaceqty numeric, "
                    "csoptions smallint, cgroupid integer, sgroupid integer, barformat smallint, isused smallint, "
                    "isstock smallint) on commit delete rows"_qs);
    // Deletion on commit only fires at commit, so this clears rows left by an earlier call inside
    // the same transaction.
    connection.exec(u"truncate tamsa_goods_in"_qs);
}

// The first staged goods (by batch order) whose `column` matches a stored goods; -1 when none. Bar codes match
// by their key, as the unique index compares them.
std::pair<qsizetype, QString> firstStored(Connection &connection, const QString &column)
{
    const QString c = sqlIdentifier(column);
    // Bar codes are compared through BarCodeKey on both sides; every other column uses plain
    // equality.
    const QString match
        = column == u"barcode" ? u"BarCodeKey(g.%1) = BarCodeKey(t.%1)"_qs.arg(c) : u"g.%1 = t.%1"_qs.arg(c);
    // Blank values are skipped so empty bar codes never count as stored duplicates. Ordering by
    // ord makes the reported record the earliest one in the batch.
    const Result r = connection.exec(u"select t.ord, t.%1 from tamsa_goods_in t join B_Goods g on %2 "
                                     "where t.%1 <> '' order by t.ord limit 1"_qs.arg(c, match));
    if (r.rowCount() == 0)
        return {-1, {}};
    // ord is 1-based, so ord 7 is reported as goods[6].
    return {toInt(r.value(0, 0)) - 1, r.text(0, 1)};
}

} // namespace

MasterError::MasterError(QString message, qsizetype index, QString column)
    : std::runtime_error(message.toStdString())
    , m_message(std::move(message))
    , m_index(index)
    , m_column(std::move(column))
{ }

// The first failing check wins; a blank name with option 3 and no groups reports only the name. An
// option outside 0..3 is refused before any group check, and group ids of 0 or below count as
// missing.
QString CheckGoods(const GoodsRecord &goods)
{
    if (goods.name.trimmed().isEmpty())
        return msg::GoodsNameEmpty;
    if (goods.csOptions < CSNone || goods.csOptions > CSColorsAndSizes)
        return msg::GoodsOptionEmpty;
    if ((goods.csOptions == CSColors || goods.csOptions == CSColorsAndSizes) && goods.cGroupId <= 0)
        return msg::GoodsColorGroupEmpty;
    if ((goods.csOptions == CSSizes || goods.csOptions == CSColorsAndSizes) && goods.sGroupId <= 0)
        return msg::GoodsSizeGroupEmpty;
    return {};
}

// With base "A1", colour "R" and size "M", option 3 gives "A1RM" for format 1 and "A1MR" for
// format 2. Option values outside 1..3 return the base unchanged.
QString ComposeBarCode(
    const QString &base, int csOptions, int barFormat, const QString &colorCode, const QString &sizeCode)
{
    switch (csOptions) {
    case CSColorsAndSizes:
        return barFormat == 1 ? base + colorCode + sizeCode : base + sizeCode + colorCode;
    case CSSizes:
        return base + sizeCode;
    case CSColors:
        return base + colorCode;
    default:
        return base;
    }
}

QString NextGridCode(const QString &code)
{
    const QString t = code.trimmed();
    // At most 18 digits keeps the value within qint64 before the + 1. Blank, non-digit or longer
    // codes come back untouched, including any surrounding spaces.
    if (t.isEmpty() || t.size() > 18
        || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return code;
    // The padding only sets a minimum width, so "999" gives "1000".
    return QString::number(t.toLongLong() + 1).rightJustified(int(t.size()), u'0');
}

// Builds a text array literal that callers bind and cast with ::integer[]; an empty list gives
// "{}".
QString intArray(const QList<qint64> &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const qint64 v : values)
        parts << QString::number(v);
    return u'{' + parts.join(u',') + u'}';
}

void InsertGoods(Connection &connection, std::vector<GoodsRecord> &goods, const InsertGoodsOptions &options)
{
    if (goods.empty())
        return;
    const auto total = static_cast<qsizetype>(goods.size());
    QHash<QString, qsizetype> codes, barCodes;
    // First pass, in memory: each record is trimmed and checked, then its code and bar code are
    // compared case-insensitively with the earlier records. A repeat is therefore reported against
    // the later record's index.
    for (qsizetype i = 0; i < total; ++i) {
        GoodsRecord &g = goods[static_cast<size_t>(i)];
        g.code = g.code.trimmed();
        g.barCode = g.barCode.isNull() ? QString() : g.barCode.trimmed();
        if (const QString problem = CheckGoods(g); !problem.isEmpty()) {
            // Maps the message back to the sheet caption of its column; the option-range message
            // has no column.
            const QString column = problem == msg::GoodsNameEmpty ? u"货品简称"_qs
                : problem == msg::GoodsColorGroupEmpty            ? u"颜色组"_qs
                : problem == msg::GoodsSizeGroupEmpty             ? u"尺码组"_qs
                                                                  : QString();
            throw MasterError(problem, i, column);
        }
        if (!g.code.isEmpty() && codes.contains(g.code.toLower()))
            throw MasterError(msg::ImportCodeExists.arg(g.code), i, u"货品代码"_qs);
        if (!g.code.isEmpty())
            codes.insert(g.code.toLower(), i);
        if (!g.barCode.isEmpty() && barCodes.contains(g.barCode.toLower()))
            throw MasterError(msg::ImportBarCodeExists.arg(g.barCode), i, u"条形码"_qs);
        if (!g.barCode.isEmpty())
            barCodes.insert(g.barCode.toLower(), i);
    }

    // One writer of new goods at a time, so max + 1 and the duplicate checks below hold until commit;
    // readers are not blocked.
    connection.exec(u"lock table B_Goods in share row exclusive mode"_qs);
    // Blank codes are numbered from NextCode once, then incremented locally past codes already in
    // the batch. For example, if NextCode gives "00041" and the batch holds "00042", the blank
    // records get "00041" and "00043".
    QString nextCode;
    for (GoodsRecord &g : goods) {
        if (!g.code.isEmpty())
            continue;
        do {
            nextCode = nextCode.isEmpty() ? NextCode(connection, u"B_Goods"_qs, u"Code"_qs, 5)
                                          : QString::number(nextCode.toLongLong() + 1).rightJustified(5, u'0');
        } while (codes.contains(nextCode.toLower()));
        g.code = nextCode;
        // Registered so later blank records skip it; the index is -1 because no record error
        // refers to it.
        codes.insert(nextCode, -1);
    }

    prepareStaging(connection);
    std::vector<std::vector<QString>> rows;
    rows.reserve(goods.size());
    for (qsizetype i = 0; i < total; ++i)
        rows.push_back(stagingRow(goods[static_cast<size_t>(i)], i + 1));
    std::function<bool(qsizetype)> copyProgress;
    // COPY reports rows copied, and halving maps the copy onto the first half of the range.
    // Progress then jumps to three quarters after the insert and reaches total after the bar
    // codes.
    if (options.progress)
        copyProgress = [&](qsizetype done) { return options.progress(done / 2, total); };
    try {
        CopyIn(connection, Staging, StagingColumns, rows, copyProgress);
    } catch (const DbError &e) {
        // SQLSTATE 57014 (query cancelled) from the copy is raised as the operator's cancellation
        // rather than as a database failure.
        if (e.sqlState() == u"57014")
            throw MasterError(msg::ImportCancelled);
        throw;
    }
    // The check runs after the copy and under the table lock, so a clash with stored goods is
    // named by record and column instead of surfacing from the insert. Codes are checked first, so
    // a record wrong in both is reported for its code.
    if (const auto [index, code] = firstStored(connection, u"code"_qs); index >= 0)
        throw MasterError(msg::GoodsSaveFailed, index, u"货品代码"_qs);
    if (const auto [index, code] = firstStored(connection, u"barcode"_qs); index >= 0)
        throw MasterError(msg::GoodsSaveFailed, index, u"条形码"_qs);

    // Keys are $1 plus ord, so the batch takes base+1..base+total in batch order. Unit rate
    // defaults to 1 and cost and the four prices to 0; the other numbers stay NULL.
    const QString insert = u"insert into B_Goods (GoodsId, Code, Name, FullName, BarCode, MemCode, Model, Brand, "
                           "Material, TypeCode, Unit1, Unit2, PArea, Memo, UnitRate, CPrice, SPrice1, SPrice2, "
                           "SPrice3, SPrice4, GoodsDiscount, TopQty, DownQty, SpaceQty, CSOptions, CGroupId, "
                           "SGroupId, BarFormat, IsUsed, IsStock) "
                           "select $1::integer + ord, code, name, fullname, barcode, memcode, model, brand, "
                           "material, typecode, unit1, unit2, parea, memo, coalesce(unitrate, 1), "
                           "coalesce(cprice, 0), coalesce(sprice1, 0), coalesce(sprice2, 0), coalesce(sprice3, 0), "
                           "coalesce(sprice4, 0), goodsdiscount, topqty, downqty, spaceqty, csoptions, cgroupid, "
                           "sgroupid, barformat, isused, isstock from tamsa_goods_in order by ord"_qs;
    const qint64 base = InsertNumbered(connection, u"B_Goods"_qs, u"GoodsId"_qs, insert, msg::GoodsSaveFailed);
    QList<qint64> ids;
    ids.reserve(total);
    // Mirrors the SQL numbering: with base 120, the first record (ord 1) gets 121.
    for (qsizetype i = 0; i < total; ++i) {
        goods[static_cast<size_t>(i)].goodsId = base + i + 1;
        ids << base + i + 1;
    }
    if (options.recordEdits)
        connection.exec(u"insert into B_GoodsEdit (GoodsId) select $1::integer + ord from tamsa_goods_in"_qs, {base});
    // A false here throws, and the caller's rollback undoes the inserted goods.
    if (options.progress && !options.progress(total * 3 / 4, total))
        throw MasterError(msg::ImportCancelled);
    BuildCSBarCodes(connection, ids);
    if (options.progress && !options.progress(total, total))
        throw MasterError(msg::ImportCancelled);
}

qint64 InsertNumbered(Connection &connection, const QString &table, const QString &keyColumn, const QString &insertSql,
    const QString &failure)
{
    // greatest(..., 0) keeps the base at 0 for an empty table or one with only non-positive keys,
    // so numbering starts at 1.
    const QString maxSql
        = u"select greatest(coalesce(max(%1), 0), 0) from %2"_qs.arg(sqlIdentifier(keyColumn), sqlIdentifier(table));
    // max + 1 is the numbering every workstation and till shares; one that numbered the same keys meanwhile
    // makes the insert collide, so it is retried once with fresh keys.
    for (int attempt = 0;; ++attempt) {
        const qint64 base = toInt(connection.exec(maxSql).value(0, 0));
        // The savepoint lets a failed insert be undone without aborting the caller's transaction,
        // which is what makes the retry possible.
        connection.exec(u"savepoint tamsa_numbered"_qs);
        try {
            connection.exec(insertSql, {base});
            connection.exec(u"release savepoint tamsa_numbered"_qs);
            return base;
        } catch (const DbError &e) {
            rethrowIfLost(e);
            connection.exec(u"rollback to savepoint tamsa_numbered"_qs);
            // Only SQLSTATE 23505 (unique violation) is retried; other errors are rethrown after
            // the rollback. The loop runs at most twice: attempt 0 retries with a fresh maximum,
            // attempt 1 raises MasterError(failure).
            if (e.sqlState() != u"23505")
                throw;
            if (attempt > 0)
                throw MasterError(failure);
        }
    }
}

void BuildCSBarCodes(Connection &connection, const QList<qint64> &goodsIds)
{
    if (goodsIds.isEmpty())
        return;
    const QString ids = intArray(goodsIds);
    // Only goods with a non-blank base bar code lose their rows, which is why goods without one
    // keep theirs.
    connection.exec(u"delete from B_CSBarCode b using B_Goods g where b.GoodsId = g.GoodsId "
                    "and g.GoodsId = any($1::integer[]) and coalesce(g.BarCode, '') <> ''"_qs,
        {ids});
    // One row per colour detail times size detail, through inner joins. When the option does not
    // use a group, the join looks up group -1 instead of the goods' own group. The CASE repeats
    // ComposeBarCode in SQL, so the two must change together.
    connection.exec(
        u"insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode) "
        "select g.GoodsId, c.ColorId, s.SizeId, "
        "       case g.CSOptions when 3 then case when g.BarFormat = 1 then g.BarCode || c.Code || s.Code "
        "                                         else g.BarCode || s.Code || c.Code end "
        "                        when 2 then g.BarCode || s.Code when 1 then g.BarCode || c.Code "
        "                        else g.BarCode::text end "
        "from B_Goods g "
        "join B_CGroupDetail cd on cd.CGroupId = case when g.CSOptions in (1, 3) then g.CGroupId else -1 end "
        "join B_Color c on c.ColorId = cd.ColorId "
        "join B_SGroupDetail sd on sd.SGroupId = case when g.CSOptions in (2, 3) then g.SGroupId else -1 end "
        "join B_Size s on s.SizeId = sd.SizeId "
        "where g.GoodsId = any($1::integer[]) and coalesce(g.BarCode, '') <> ''"_qs,
        {ids});
}

void RebuildGroupBarCodes(Connection &connection, GroupKind kind, qint64 groupId)
{
    // Options 1 and 3 use the colour group and 2 and 3 the size group, so goods whose option
    // ignores the changed group are left alone.
    const QString sql = kind == GroupKind::Color
        ? u"select GoodsId from B_Goods where CGroupId = $1 and CSOptions in (1, 3)"_qs
        : u"select GoodsId from B_Goods where SGroupId = $1 and CSOptions in (2, 3)"_qs;
    const Result r = connection.exec(sql, {groupId});
    QList<qint64> ids;
    for (int i = 0; i < r.rowCount(); ++i)
        ids << toInt(r.value(i, 0));
    BuildCSBarCodes(connection, ids);
}

QStringList CollidingBarCodes(Connection &connection, const QList<qint64> &goodsIds)
{
    // Rows of the same goods are excluded, so a goods' own combinations never collide with each
    // other; distinct returns each code once, sorted.
    const Result r = connection.exec(u"select distinct a.BarCode from B_CSBarCode a join B_CSBarCode b "
                                     "on BarCodeKey(b.BarCode) = BarCodeKey(a.BarCode) and b.GoodsId <> a.GoodsId "
                                     "where a.GoodsId = any($1::integer[]) order by 1"_qs,
        {intArray(goodsIds)});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

QList<BarCodeHit> FindBarCode(Connection &connection, const QString &barCode)
{
    // The fixed order gives repeated lookups their hits in the same sequence.
    const Result r = connection.exec(
        u"select GoodsId, ColorId, SizeId from BarCodeHits($1) order by GoodsId, ColorId, SizeId"_qs, {barCode});
    QList<BarCodeHit> hits;
    for (int i = 0; i < r.rowCount(); ++i)
        hits << BarCodeHit {toInt(r.value(i, 0)), toInt(r.value(i, 1)), toInt(r.value(i, 2))};
    return hits;
}

} // namespace tamsa

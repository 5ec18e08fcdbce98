/*
 * Holds query results as rows of SqlValue with a per-row change state, plus a view of physical row
 * indices that every public row number passes through. Edits keep each row's first values, and
 * removals mark rows Deleted while keeping their stored values for a batch save. acceptChanges
 * forgets all of that. rebuildView recomputes the view from the deleted flags, the filter and the
 * sort keys, and it runs after fromResult, setFilter, sort and acceptChanges.
 */
#include "rowset.h"

#include <QCollator>
#include <QHash>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tamsa {

namespace {

bool isNumber(const SqlValue &v)
{
    // bool counts as a number, so it compares with decimals and integers by value through
    // toDecimal.
    return std::holds_alternative<qint64>(v) || std::holds_alternative<Decimal>(v) || std::holds_alternative<bool>(v);
}

const QCollator &chineseCollator()
{
    // The collator is built once, on first use. Numeric mode makes "item2" sort before "item10".
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

} // namespace

int compareValues(const SqlValue &a, const SqlValue &b)
{
    // Nulls sort before everything else, and two nulls are equal.
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const auto c = toDecimal(a) <=> toDecimal(b);
        return std::is_lt(c) ? -1 : (std::is_gt(c) ? 1 : 0);
    }
    if (const auto *da = std::get_if<QDateTime>(&a); da && std::holds_alternative<QDateTime>(b)) {
        const QDateTime &db = std::get<QDateTime>(b);
        return *da < db ? -1 : (db < *da ? 1 : 0);
    }
    if (const auto *da = std::get_if<QDate>(&a); da && std::holds_alternative<QDate>(b)) {
        const QDate &db = std::get<QDate>(b);
        return *da < db ? -1 : (db < *da ? 1 : 0);
    }
    // Values that are not both numbers, both QDateTime or both QDate fall back to comparing their
    // text.
    return chineseCollator().compare(toText(a), toText(b));
}

RowSet::RowSet(const QStringList &columns)
    : m_columns(columns)
{ }

namespace {

// Text fields of one column read once per distinct value: a report repeats its bills' and masters' names on every
// line, and sharing one QString for them saves an allocation per field.
class TextColumn
{
public:
    QString value(QByteArrayView bytes)
    {
        // Repeated equal fields in a row are the common case, so the last value is checked before
        // hashing.
        if (m_hasLast && bytes == m_last)
            return m_lastText;
        auto found = m_seen.constFind(bytes);
        QString text;
        if (found != m_seen.cend()) {
            text = *found;
        } else {
            text = QString::fromUtf8(bytes);
            // Past 65536 distinct values, new texts are still decoded but no longer cached, which
            // bounds the map on columns of mostly unique text.
            if (m_seen.size() < MaxDistinct)
                m_seen.insert(bytes, text);
        }
        m_hasLast = true;
        m_last = bytes;
        m_lastText = text;
        return text;
    }

private:
    static constexpr qsizetype MaxDistinct = 1 << 16;
    QHash<QByteArrayView, QString> m_seen; // views into the result, which outlives this
    bool m_hasLast = false;
    QByteArrayView m_last;
    QString m_lastText;
};

} // namespace

RowSet RowSet::fromResult(const Result &result)
{
    QStringList names;
    const int columns = result.columnCount();
    // Only text columns get a TextColumn; all other columns are read through result.value.
    std::vector<std::optional<TextColumn>> texts(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        names << result.columnName(c);
        if (result.isTextColumn(c))
            texts[static_cast<size_t>(c)].emplace();
    }
    RowSet rows(names);
    const int count = result.rowCount();
    rows.m_rows.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        Row row;
        row.values.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            std::optional<TextColumn> &text = texts[static_cast<size_t>(c)];
            // Nulls skip the cache, so they stay null instead of becoming empty text.
            if (text && !result.isNull(r, c))
                row.values.emplace_back(text->value(result.bytes(r, c)));
            else
                row.values.push_back(result.value(r, c));
        }
        rows.m_rows.push_back(std::move(row));
    }
    rows.rebuildView();
    // The current row starts on the first row, or at -1 for an empty result.
    rows.m_current = rows.rowCount() > 0 ? 0 : -1;
    return rows;
}

int RowSet::columnIndex(const QString &name) const
{
    // The search is linear and ignores case; when names repeat, the first one wins.
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int RowSet::requireColumn(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(u"字段 %1 不存在"_qs.arg(name), {}, false);
    return i;
}

int RowSet::addColumn(const QString &name)
{
    // Adding a name that already exists returns its index and changes nothing.
    if (const int existing = columnIndex(name); existing >= 0)
        return existing;
    m_columns << name;
    for (Row &row : m_rows) {
        row.values.emplace_back();
        // original is padded only where it is kept, so an empty original still means the values
        // never changed. Deleted originals are padded too, so every saved row has columnCount
        // values.
        if (!row.original.empty())
            row.original.emplace_back();
    }
    for (auto &deleted : m_deletedOriginals)
        deleted.emplace_back();
    return columnCount() - 1;
}

int RowSet::physical(int row) const
{
    // Every method that takes a row comes through here, so a visible index out of range throws
    // std::out_of_range.
    if (row < 0 || row >= rowCount())
        throw std::out_of_range("row index out of range");
    return m_view[static_cast<size_t>(row)];
}

SqlValue RowSet::value(int row, int column) const
{
    const Row &r = m_rows[static_cast<size_t>(physical(row))];
    // A column out of range yields a null value instead of throwing, whereas originalValue and
    // setValue use at().
    return column >= 0 && static_cast<size_t>(column) < r.values.size() ? r.values[static_cast<size_t>(column)]
                                                                        : SqlValue();
}

SqlValue RowSet::value(int row, const QString &name) const
{
    return value(row, requireColumn(name));
}

SqlValue RowSet::originalValue(int row, int column) const
{
    const Row &r = m_rows[static_cast<size_t>(physical(row))];
    // A row that is unchanged or inserted has no original, so its current values are returned.
    return (r.original.empty() ? r.values : r.original).at(static_cast<size_t>(column));
}

RowSet::RowState RowSet::state(int row) const
{
    return m_rows[static_cast<size_t>(physical(row))].state;
}

void RowSet::setValue(int row, int column, const SqlValue &value)
{
    Row &r = m_rows[static_cast<size_t>(physical(row))];
    // Only the first edit takes a snapshot, so later edits keep the values from before any change.
    // An Inserted row stays Inserted and keeps no original.
    if (r.state == Unchanged) {
        r.original = r.values; // kept only once a row changes
        r.state = Modified;
    }
    r.values.at(static_cast<size_t>(column)) = value;
}

void RowSet::setValue(int row, const QString &name, const SqlValue &value)
{
    setValue(row, requireColumn(name), value);
}

int RowSet::appendRow()
{
    Row row;
    // A new row holds one null per column.
    row.values.resize(static_cast<size_t>(m_columns.size()));
    row.state = Inserted;
    m_rows.push_back(std::move(row));
    // A new row stays at the end until the next sort, even under a filter.
    m_view.push_back(static_cast<int>(m_rows.size()) - 1);
    m_current = rowCount() - 1;
    return m_current;
}

void RowSet::removeRow(int row)
{
    const int p = physical(row);
    Row &r = m_rows[static_cast<size_t>(p)];
    // An inserted row was never stored, so it leaves nothing to delete. A modified row records its
    // values from before the edits.
    if (r.state != Inserted)
        m_deletedOriginals.push_back(r.original.empty() ? r.values : r.original);
    // The row stays in m_rows, marked Deleted, until acceptChanges drops it, so the physical
    // indices held in the view stay valid.
    r.state = Deleted;
    m_view.erase(m_view.begin() + row);
    // Removing the last visible row moves the current row back by one, and removing the only row
    // leaves -1.
    m_current = std::min(m_current, rowCount() - 1);
}

void RowSet::acceptChanges()
{
    // Dropping deleted rows renumbers the physical indices, which is why the view is rebuilt
    // afterwards.
    std::vector<Row> kept;
    kept.reserve(m_rows.size());
    for (Row &row : m_rows) {
        if (row.state == Deleted)
            continue;
        row.original.clear();
        row.state = Unchanged;
        kept.push_back(std::move(row));
    }
    m_rows = std::move(kept);
    m_deletedOriginals.clear();
    rebuildView();
}

void RowSet::clear()
{
    m_rows.clear();
    m_deletedOriginals.clear();
    m_view.clear();
    m_current = -1;
}

void RowSet::setFilter(Filter filter)
{
    m_filter = std::move(filter);
    rebuildView();
}

void RowSet::sort(const QList<SortKey> &keys)
{
    m_sortKeys = keys;
    rebuildView();
}

void RowSet::rebuildView()
{
    m_view.clear();
    // Deleted rows never enter the view. The filter receives the row set as well, so it can look
    // up column indices.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].state != Deleted && (!m_filter || m_filter(*this, m_rows[i].values)))
            m_view.push_back(static_cast<int>(i));
    if (!m_sortKeys.isEmpty()) {
        std::vector<std::pair<int, bool>> keys;
        for (const SortKey &k : m_sortKeys)
            if (const int c = columnIndex(k.field); c >= 0)
                keys.emplace_back(c, k.descending);
        // Rows whose keys all tie keep their physical order. For example, with Price descending,
        // prices 5, null and 9 become 9, 5, null, because null compares lowest.
        std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
            for (const auto &[column, descending] : keys) {
                const int c = compareValues(m_rows[static_cast<size_t>(a)].values[static_cast<size_t>(column)],
                    m_rows[static_cast<size_t>(b)].values[static_cast<size_t>(column)]);
                if (c != 0)
                    return descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // Filtering can shrink the view below the current row, which then moves to the last visible
    // row, or to -1.
    m_current = std::min(m_current, rowCount() - 1);
}

Decimal RowSet::sum(const QString &name) const
{
    const int c = requireColumn(name);
    Decimal total;
    // Only visible rows are summed, so a filter narrows the total. Each value goes through
    // toDecimal.
    for (int p : m_view)
        total = total + toDecimal(m_rows[static_cast<size_t>(p)].values[static_cast<size_t>(c)]);
    return total;
}

} // namespace tamsa

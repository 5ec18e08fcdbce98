/*
 * Returns a table's columns in attnum order, each with its server-formatted base type, and caches
 * the list per database and lowercased table name behind one mutex, so only the first call for a
 * pair reads the catalogue.
 */
#include "tablecolumns.h"

#include <QMutex>
#include <map>

namespace tamsa::bills {

std::vector<TableColumn> tableColumns(Connection &c, const QString &table, int *statements)
{
    static QMutex mutex;
    static std::map<QString, std::vector<TableColumn>> cache;
    // Keying by physical database keeps account sets apart, and lowercasing makes "D_Check" and
    // "d_check" share one entry.
    const QString key = c.physicalDatabase() + u'.' + table.toLower();
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    ++*statements;
    // A domain column has a nonzero typbasetype, so its base type is named, with the domain's
    // typmod.
    const Result r = c.exec(u"select a.attname::text, format_type(coalesce(nullif(t.typbasetype, 0), a.atttypid), "
                            "case when t.typbasetype <> 0 then t.typtypmod else a.atttypmod end) "
                            "from pg_attribute a join pg_type t on t.oid = a.atttypid "
                            "where a.attrelid = $1::regclass and a.attnum > 0 and not a.attisdropped "
                            "order by a.attnum"_qs,
        {table.toLower()});
    std::vector<TableColumn> columns;
    columns.reserve(static_cast<size_t>(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i)
        columns.push_back({r.text(i, 0), r.text(i, 1)});
    const QMutexLocker lock(&mutex);
    cache[key] = columns;
    return columns;
}

} // namespace tamsa::bills

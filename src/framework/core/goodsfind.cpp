/*
 * Finds goods with IsUsed = 1 whose code, barcode, MemCode or name contains the text, at most
 * `limit` of them, lowest GoodsId first.
 */
#include "goodsfind.h"

namespace tamsa {

QList<qint64> FindGoodsByText(Connection &connection, const QString &text, int limit)
{
    QList<qint64> ids;
    // Blank text returns no ids without a query; any other text is sent untrimmed.
    if (text.trimmed().isEmpty())
        return ids;
    const Result r = connection.exec(u"select GoodsId from B_Goods where IsUsed = 1 and (Code like '%' || $1 || '%' "
                                     "or BarCode like '%' || $1 || '%' or MemCode like '%' || $1 || '%' "
                                     "or Name like '%' || $1 || '%') order by GoodsId limit $2"_qs,
        {text, qint64(limit)});
    for (int i = 0; i < r.rowCount(); ++i)
        ids << toInt(r.value(i, 0));
    return ids;
}

} // namespace tamsa

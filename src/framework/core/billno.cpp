/*
 * Draws the next document number of a key from B_BillNo: GetBillNo updates the counter row and
 * reads its parts back in one statement, then formatBillNo joins them into text.
 */
#include "billno.h"

namespace tamsa {

QString formatBillNo(const QString &prefix, const QString &machineId, const QDate &date, qint64 counter)
{
    const QString head = prefix.trimmed() + machineId.trimmed() + date.toString(u"yyyyMMdd"_qs);
    const QString number = QString::number(counter);
    if (number.size() <= 4)
        return head + number.rightJustified(4, u'0');
    // A long counter trims the head from its end: with head "XS01" plus eight date digits (12
    // characters), counter 123456 keeps 11 of them, so the number stays 17 characters.
    return head.left(std::max<qsizetype>(17 - number.size(), 0)) + number;
}

QString GetBillNo(Connection &connection, const QString &key)
{
    try {
        // One statement: the day check, the draw and the increment cannot interleave with another workstation's.
        const Result r
            = connection.exec(u"update B_BillNo set "
                              "Num = case when BillDate < current_date then 2 else Num + 1 end, "
                              "BillDate = case when BillDate < current_date then current_date else BillDate end "
                              "where BillID = $1 "
                              "returning Prefix, MachineID, BillDate::date, Num - 1"_qs,
                {key});
        if (r.rowCount() != 1)
            return {};
        // RETURNING sees the updated row, so Num - 1 is the counter drawn now: 1 on a new day (Num
        // was set to 2), otherwise the old Num.
        return formatBillNo(r.text(0, 0), r.text(0, 1), std::get<QDate>(r.value(0, 2)), toInt(r.value(0, 3)));
    } catch (const DbError &e) {
        rethrowIfLost(e);
        return {};
    }
}

} // namespace tamsa

/*
 * Turns a server error from a bill's save or delete into text for the operator. ExplainBillRefusal
 * asks ExplainRefusal what was refused, then searches the head, and then each line with its
 * colour-size rows, for the matching column and value, and names the first place it finds.
 * LostConnectionText words a cut-off save or delete by its commit fate.
 */
#include "billrefusal.h"

#include "messages.h"

#include <QRegularExpression>

namespace tamsa::bills {

namespace {

// Digits before the point of a number (as a number or as text), without sign or leading zeros; 0 for others.
qsizetype integerDigits(const SqlValue &value)
{
    // " -00123.45 " captures "123", which is 3 digits; text that is not a number gives 0.
    static const QRegularExpression number(u"^\\s*[-+]?0*(\\d*)(\\.\\d*)?\\s*$"_qs);
    const auto m = number.match(toText(value));
    return m.hasMatch() ? m.capturedLength(1) : 0;
}

// Whether `value` of column `column` is what the server refused; fills in the column when the server named none.
bool refused(ServerRefusal &r, const QString &column, const SqlValue &value)
{
    // A refusal that names a column matches only that column, compared case-insensitively.
    if (!r.column.isEmpty() && column.compare(r.column, Qt::CaseInsensitive) != 0)
        return false;
    // A too-large number with a known digit limit compares digit counts; otherwise the trimmed
    // text must equal the quoted value, and an empty quoted value never matches.
    const bool hit = r.kind == ServerRefusal::NumberTooLarge && r.integerDigits >= 0
        ? integerDigits(value) > r.integerDigits
        : !r.value.isEmpty() && toText(value).trimmed() == r.value;
    if (hit)
        r.column = columnSpelling(column);
    return hit;
}

bool refusedIn(ServerRefusal &r, const Row &row)
{
    for (const auto &[column, value] : row.values())
        if (refused(r, column, value))
            return true;
    return false;
}

} // namespace

QString ExplainBillRefusal(const Bill &bill, const DbError &error)
{
    ServerRefusal r = ExplainRefusal(error);
    // Refusals of other kinds pass the server's text through unchanged.
    if (r.kind == ServerRefusal::Other)
        return error.message();
    if (refusedIn(r, bill.head))
        return OperatorErrorText(error, r, msg::RefusedAtHead);
    for (size_t i = 0; i < bill.lines.size(); ++i) {
        const BillLine &line = bill.lines[i];
        bool hit = refusedIn(r, line.row);
        for (const Row &cs : line.cs)
            hit = hit || refusedIn(r, cs);
        if (hit) {
            // A line without ItemNo is numbered by its position, counting from 1.
            const qint64 item = line.row.isEmpty(u"ItemNo"_qs) ? qint64(i + 1) : line.row.integer(u"ItemNo"_qs);
            return OperatorErrorText(error, r, msg::RefusedAtLine.arg(item));
        }
    }
    return OperatorErrorText(error, r);
}

QString LostConnectionText(CommitFate fate, const QString &billNo, bool deleting, const DbError &error)
{
    const QString what = deleting ? msg::LostDuringDelete : msg::LostDuringSave;
    // Any fate other than Committed or NotCommitted reads as unknown.
    const QString &text = fate == CommitFate::Committed ? msg::LostDone
        : fate == CommitFate::NotCommitted              ? msg::LostNotDone
                                                        : msg::LostUnknown;
    return text.arg(what, billNo) + u'\n' + msg::ServerSaid + error.message();
}

} // namespace tamsa::bills

/*
 * Turns the first sheet of a spreadsheet into a recipient list. Columns are found by header
 * caption: the phone column is required, the name column optional. Every row's phone cell is
 * validated. The first bad cell refuses the whole file, with an error naming the sheet row.
 */
#include "recipientimport.h"

#include "messages.h"
#include "spreadsheet.h"

namespace tamsa {

bool IsPhoneCell(const QString &cell)
{
    // Allowed besides digits: ASCII and full-width commas and semicolons, ASCII and ideographic
    // spaces, "+", "-" and brackets. "138-0000 (1)" passes; "+-()" fails for lack of a digit, and
    // any letter fails.
    static const QString allowed = u"，,;； 　+-()"_qs;
    bool digit = false;
    for (QChar c : cell) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (!allowed.contains(c))
            return false;
    }
    // An empty cell has no digit, so a blank row refuses the whole file.
    return digit;
}

std::optional<QList<SmsRecipient>> ReadRecipients(const QString &path, QString *error)
{
    QString reason;
    const auto sheets = ReadSpreadsheet(path, &reason);
    if (!sheets) {
        *error = msg::SmsOpenFileFailed + reason;
        return std::nullopt;
    }
    if (sheets->isEmpty()) {
        *error = msg::ImportNoSheet;
        return std::nullopt;
    }
    const SheetTable table(sheets->first());
    const int phoneColumn = table.column(msg::SmsPhoneColumn);
    if (phoneColumn < 0) {
        *error = msg::SmsNoPhoneColumn;
        return std::nullopt;
    }
    const int nameColumn = table.column(msg::SmsNameColumn);
    QList<SmsRecipient> recipients;
    for (qsizetype row = 0; row < table.rowCount(); ++row) {
        const QString phone = table.cell(row, phoneColumn);
        if (!IsPhoneCell(phone)) {
            *error = msg::ImportAtCell.arg(table.rowNumber(row)).arg(msg::SmsPhoneColumn, msg::SmsNotPhone.arg(phone));
            return std::nullopt;
        }
        // Without a name column, each name is a null QString.
        recipients.append({nameColumn >= 0 ? table.cell(row, nameColumn) : QString(), phone});
    }
    return recipients;
}

} // namespace tamsa

// Recipients from a spreadsheet the operator picks: the first sheet, its column "电话号码" and, when
// present, "接收人". Every row is checked before anything is taken: a row whose phone cell is no phone
// number makes the whole file refused, with the sheet row named.
#pragma once

#include "sendlist.h"

#include <optional>

namespace tamsa {

// The recipients in sheet order; nullopt with the operator's message in `error`.
std::optional<QList<SmsRecipient>> ReadRecipients(const QString &path, QString *error);

// A phone cell: digits, with separators between numbers, "+", "-" and brackets, and at least one digit.
bool IsPhoneCell(const QString &cell);

} // namespace tamsa

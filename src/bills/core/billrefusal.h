// A save or delete the server refused or cut off, as the operator reads it: a refusal names the line (or the head)
// and the field it concerns, found in the bill by the value the server quotes; a lost connection says, after asking
// the server again, whether the bill was saved (or deleted) and gives its number.
#pragma once

#include "bill.h"
#include "commitfate.h"
#include "servererror.h"

namespace tamsa::bills {

// The refusal of `bill`'s save: "第 N 行，" or "单据表头，", the sentence, then the server's text.
QString ExplainBillRefusal(const Bill &bill, const DbError &error);

// The text for bill `billNo` whose save (`deleting`: delete) lost its connection and whose fate is `fate`, with the
// server's text of `error` after it.
QString LostConnectionText(CommitFate fate, const QString &billNo, bool deleting, const DbError &error);

} // namespace tamsa::bills

// Stock taking: a count is started with a snapshot of the store's book stock, saved through the document engine
// as often as wanted (no stock effect, book quantities always from the snapshot), and audited once: the goods not
// counted optionally added at 0, lines without difference dropped, the differences posted, all in one transaction
// that first marks the count audited, so a second audit (from any workstation) posts nothing. At most one count is
// open in an account set; the snapshot exists exactly while it is open. Deleting an audited count takes its
// differences back (the engine's DeleteBill); an open count is cancelled, never deleted.
#pragma once

#include "billengine.h"

namespace tamsa::bills {

// The open count (IsFinish -1), or an empty text.
QString OpenCheck(Connection &connection);

// Opens a count of `storeId` (of the goods of category `typeCode` exactly, all goods when empty): its head and the
// snapshot in one transaction. Refused while another count is open. Numbered unless `billNo` is given.
BillOutcome StartCheck(Connection &connection, qint64 storeId, const QString &typeCode, const QDate &billDate,
    const BillContext &context, const QString &billNo = {});

// Audits open count `billNo`; `fullCount` adds every snapshot goods not counted with 0 counted.
BillOutcome AuditCheck(Connection &connection, const QString &billNo, bool fullCount, const BillContext &context);

// Throws open count `billNo` away with the snapshot.
BillOutcome CancelCheck(Connection &connection, const QString &billNo, const BillContext &context);

} // namespace tamsa::bills

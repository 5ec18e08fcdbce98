// Saving and deleting one row of a master table: client-numbered keys (max + 1, retried once with a
// fresh key when another workstation took it), automatic numeric codes, usage checks before a delete,
// and the operators' search condition. Values are bound parameters; table and column names pass
// sqlIdentifier. Database errors other than the ones named here reach the caller as DbError.
#pragma once

#include "connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace tamsa {

// The next free all-digit code of exactly `width` characters: the largest such code + 1, zero-padded
// ("0001" when none). Codes of another length or with other characters are ignored. A number wider than
// `width` is returned unpadded and stepped on while that code exists ("99" at width 2 gives "100", then "101").
QString NextCode(Connection &connection, const QString &table, const QString &field, int width);
// The code after `maxCode` (empty when none) as NextCode computes it, before the existence step.
QString nextCodeAfter(const QString &maxCode, int width);

// A table that refers to a master row: deleting is refused while `column` holds the row's `sourceField`.
struct UsageCheck
{
    QString table;
    QString column;
    QString sourceField; // the master's key column or "Code"
};

using FieldValues = QList<QPair<QString, SqlValue>>;

struct MasterTable
{
    QString table;
    QString keyField;
    // Balance columns that follow an opening column: a new row starts with the opening value; an edit
    // moves the balance by the change of the opening value, whatever else has moved it meanwhile.
    QList<QPair<QString, QString>> runningBalances {}; // (opening, balance)
};

enum class SaveStatus { Saved, Duplicate };
struct SaveResult
{
    SaveStatus status = SaveStatus::Saved;
    qint64 key = 0; // the row's key (a new one for an insert)
};

// Inserts a new row (`key` empty: max + 1; a unique-key violation is retried once with a fresh key) or
// updates row `key`. A unique-key violation that stays gives Duplicate and changes nothing. Runs under a savepoint
// when the connection is inside a transaction, so the caller's transaction stays usable.
SaveResult SaveMasterRecord(
    Connection &connection, const MasterTable &table, std::optional<qint64> key, const FieldValues &values);

enum class DeleteStatus { Deleted, Used };
// Deletes row `key` unless a usage check finds it or the database refuses it as still referred to.
DeleteStatus DeleteMasterRecord(
    Connection &connection, const MasterTable &table, qint64 key, const QList<UsageCheck> &usage = {});
// Whether any usage check finds the row (`row` holds the source fields by name).
bool IsRecordUsed(Connection &connection, const QList<UsageCheck> &usage, const QList<QPair<QString, SqlValue>> &row);

// The columns of master list `moduleCode` that hold cost prices: "******" without the "CPrice" right, on screen,
// in exports and prints. The list declarations and tamsa-cli's export both take them from here.
QStringList MasterCostFields(const QString &moduleCode);

// The list's condition for a search text: "1=1" when empty, else code or name containing it, as a
// condition fragment with the text as an escaped literal.
QString searchCondition(const QString &codeField, const QString &nameField, const QString &text);

} // namespace tamsa

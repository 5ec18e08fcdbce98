// Account sets: the registry of a server's account databases; choosing, creating, deleting,
// backing up and restoring a set. No widgets: the windows and tamsa-cli share these rules.
#pragma once

#include "connection.h"
#include "session.h"

#include <functional>
#include <optional>
#include <vector>

namespace tamsa {

// The edition of this program: it opens only sets registered with this Status.
inline constexpr int Edition = 4;
inline const QString DemoAccountSetName = u"演示帐套(服装版)"_qs;
inline const QString DemoDatabaseName = u"USample04"_qs;

// The registry's database as the system names it: "msdb", unless tests point it at a private one
// (the real registry is shared by everything on a server).
QString registryDatabase();
void setRegistryDatabase(const QString &name);

// The registry table, created from AccountSet.sql when missing (one creator at a time). Leaves the
// connection on the registry; false when the script failed (its message has been shown).
bool EnsureAccountRegistry(Connection &connection);

// A second session on the registry of the server `like` is connected to.
void openRegistry(Connection &registry, const Connection &like);

struct AccountSetRow
{
    int id = 0;
    QString name;
    QString databaseName;
    QString sqlPath;
    int status = 0;
    bool isPos = false;
    bool preview = true;

    bool ofThisEdition() const { return status == Edition; }
};

// Every registered set, of any edition, in the order of registration. `registry` is on the registry.
std::vector<AccountSetRow> ListAccountSets(Connection &registry);
std::optional<AccountSetRow> FindAccountSet(Connection &registry, const QString &databaseName);
void SetAccountSetPreview(Connection &registry, int id, bool visible);

// Fills the set's values of `session` from the registry and S_AccountInfo of the account database
// `connection` is on, creating the table and the set's row when missing. All or nothing: on
// failure the message is shown and `session` is untouched.
bool LoadAccountParams(Connection &connection, Session &session, int accountSetId);

// Moves `connection` into the set's database and loads its parameters. On failure the connection
// is back on the registry: another edition (message), an unreachable database (silent), or
// parameters that cannot be loaded (message).
bool OpenAccountSet(Connection &connection, Session &session, const AccountSetRow &row);

// The first administrator of the account database `connection` is on (by OperatorId): code and name.
std::optional<std::pair<QString, QString>> FirstAdministrator(Connection &connection);
// True when the first administrator's password is `password`; false without an administrator.
bool CheckAdminLogin(Connection &connection, const QString &password);

// What an operation tells the operator: the message of the outcome (empty: nothing to say).
struct Outcome
{
    enum Field { None, AccountName, DatabaseName, FileName };
    bool ok = false;
    QString message;
    Field focus = None; // where a refused entry needs correcting
    bool invalidInput = false; // refused for what was typed, before the server was asked
    QString reason; // the server's or tool's reason, for logs and tamsa-cli; never shown by the windows
    bool setClosed = false; // the session was left without an account set: one must be chosen again
};

using Progress = std::function<void(int percent)>;

struct DeleteHooks
{
    // The administrator login of the set, asked with the connection inside the set's database.
    std::function<bool(Connection &)> adminLogin;
    // Yes/No to "你真的要删除 [ name ] 吗？".
    std::function<bool(const QString &question)> confirm;
    // The database the program itself works in, which may not be dropped under it.
    QString databaseInUse;
};
struct DeleteOutcome
{
    enum Result { Unregistered, Deleted, NotAdmitted, Cancelled, Failed };
    Result result = Failed;
    QString reason;
};
// A set whose database is gone loses its registry row at once; otherwise an administrator of the
// set must log in and the deletion be confirmed. The connection ends on the registry.
DeleteOutcome DeleteAccountSet(Connection &connection, const AccountSetRow &row, const DeleteHooks &hooks);

// A new set from the empty account database DB.dat, registered with this edition. Refused when the
// name or database name is registered, or any database of that name exists; a failure leaves
// no database and no row behind. The connection ends on the registry.
Outcome CreateAccountSet(
    Connection &connection, const QString &name, const QString &databaseName, const Progress &progress = {});

// The demo set from USample.dat, only when the registry holds no set of this edition (and neither
// the demo's name nor its database is taken), its season moved to end the day before the server's
// today. Silent; a half-made database is dropped again.
bool CreateDemoAccountSet(Connection &connection);
// The same with another database name (tests: the demo's own name is shared by the whole server).
bool CreateDemoAccountSet(Connection &connection, const QString &databaseName);

// The backup file an operator typed: trimmed; a bare name lies in defaultBackupDirectory().
// Sets `error` to the message when it is empty or its directory does not exist.
QString backupFilePath(const QString &typed, QString *error);
QString defaultBackupDirectory();

// Writes the session's account database to `typed` (see backupFilePath).
Outcome BackupAccountSet(
    Connection &connection, const Session &session, const QString &typed, const Progress &progress = {});
// Replaces the session's account database with the backup `typed`, all or nothing; refused while
// anyone else is connected to it. Afterwards the connection is back in the set with the set's
// parameters reloaded into `session` (success, or a refused restore); when the set cannot be
// reopened or its parameters not loaded, the outcome fails with `setClosed` and the session is
// closed as by CloseAccountSet, also when an exception (a lost connection) leaves here.
Outcome RestoreAccountSet(
    Connection &connection, Session &session, const QString &typed, const Progress &progress = {});

// Back to the state before any set was chosen: an empty session, the connection on the registry
// when it still answers.
void CloseAccountSet(Connection &connection, Session &session);

} // namespace tamsa

/*
 * Manages account sets: each is a database listed in the AccountSet table of a registry database
 * ("msdb" unless set otherwise). One connection is switched between the registry and an account
 * database. Opening loads that account's parameters into the Session. Create and the demo first
 * claim a new database, restore a release file into it and only then register it, dropping it
 * again on failure. Delete needs an administrator login inside the account database before it
 * drops and unregisters it. Restore first leaves the set and afterwards reloads or closes it.
 * Database errors that mean a lost connection are rethrown, others become outcomes or messages.
 */
#include "accountsets.h"

#include "billdemo.h"
#include "messages.h"
#include "operators.h"
#include "serversettings.h"
#include "showmsg.h"
#include "sqlhelpers.h"
#include "sqltext.h"

#include <QDir>
#include <QFileInfo>

namespace tamsa {

namespace {

QString &registryName()
{
    // A function-local static, so the default holds before any setRegistryDatabase call and every
    // function here sees the same name.
    static QString name = u"msdb"_qs;
    return name;
}

void useRegistry(Connection &connection)
{
    // Compares physical names so a connection already on the registry is not switched again.
    if (connection.physicalDatabase() != physicalDatabaseName(registryName()))
        connection.useDatabase(registryName());
}

bool sameDatabase(const QString &a, const QString &b)
{
    return physicalDatabaseName(a) == physicalDatabaseName(b);
}

// Clean-up after a failed creation, on a session of its own: the caller's connection may be broken.
void discardDatabase(const Connection &like, const QString &database)
{
    try {
        Connection admin;
        // A session of its own on "master", so the database being dropped is not the one it is
        // connected to.
        admin.open(like.address(), u"master"_qs);
        DropDatabase(admin, database);
    } catch (const DbError &) {
        // Best effort while the caller's own error is on its way: that one decides, lost or not.
    }
}

AccountSetRow rowOf(const Result &r, int i)
{
    AccountSetRow row;
    row.id = static_cast<int>(toInt(r.value(i, u"AccSetID"_qs)));
    row.name = r.text(i, u"AccSetName"_qs);
    row.databaseName = r.text(i, u"DBName"_qs);
    row.sqlPath = r.text(i, u"SQLPath"_qs);
    row.status = static_cast<int>(toInt(r.value(i, u"Status"_qs)));
    row.isPos = toInt(r.value(i, u"IsPos"_qs)) != 0;
    // Integer flags count as true when non-zero.
    row.preview = toInt(r.value(i, u"Preview"_qs)) != 0;
    return row;
}

// Ends in a space so callers can append their own where or order clause.
const QString SelectSets = u"select AccSetID, AccSetName, DBName, SQLPath, Status, IsPos, Preview from AccountSet "_qs;

// Marks the outcome as bad input, with the field to focus; refuse() instead carries a reason and
// leaves invalidInput unset.
Outcome invalid(const QString &message, Outcome::Field focus)
{
    Outcome o;
    o.message = message;
    o.focus = focus;
    o.invalidInput = true;
    return o;
}

Outcome refuse(const QString &message, Outcome::Field focus, const QString &reason = QString())
{
    Outcome o;
    o.message = message;
    o.focus = focus;
    o.reason = reason;
    return o;
}

void report(const Progress &progress, int percent)
{
    // A null progress callback is simply skipped.
    if (progress)
        progress(percent);
}

} // namespace

QString registryDatabase()
{
    return registryName();
}

void setRegistryDatabase(const QString &name)
{
    // An empty name brings back the default "msdb".
    registryName() = name.isEmpty() ? u"msdb"_qs : name;
}

bool EnsureAccountRegistry(Connection &connection)
{
    useRegistry(connection);
    const auto missing
        = [&] { return connection.exec(u"select 1 where to_regclass('accountset') is null"_qs).rowCount() > 0; };
    if (!missing())
        return true;
    // Two workstations starting on a fresh server would otherwise race on creating the table.
    connection.exec(u"select pg_advisory_lock(hashtext('tamsa AccountSet'))"_qs);
    // Checked again under the lock: another workstation may have created the table while this one
    // waited, and then the script is not run a second time.
    const bool ok = !missing() || RunSqlScript(connection, releaseFile(u"AccountSet.sql"_qs));
    connection.exec(u"select pg_advisory_unlock(hashtext('tamsa AccountSet'))"_qs);
    return ok;
}

void openRegistry(Connection &registry, const Connection &like)
{
    registry.open(like.address(), registryName());
}

std::vector<AccountSetRow> ListAccountSets(Connection &registry)
{
    // Ordered by id so the list keeps the same order between calls.
    const Result r = registry.exec(SelectSets + u"order by AccSetID"_qs);
    std::vector<AccountSetRow> rows;
    rows.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        rows.push_back(rowOf(r, i));
    return rows;
}

std::optional<AccountSetRow> FindAccountSet(Connection &registry, const QString &databaseName)
{
    // The name is trimmed, so " demo " finds "demo".
    const Result r = registry.exec(SelectSets + u"where DBName = $1"_qs, {databaseName.trimmed()});
    if (r.rowCount() == 0)
        return std::nullopt;
    return rowOf(r, 0);
}

void SetAccountSetPreview(Connection &registry, int id, bool visible)
{
    // Stored as 1 or 0, matching the non-zero test in rowOf.
    registry.exec(u"update AccountSet set Preview = $1 where AccSetID = $2"_qs, {qint64(visible ? 1 : 0), qint64(id)});
}

bool LoadAccountParams(Connection &connection, Session &session, int accountSetId)
{
    // Works on a copy; the caller's session changes only at the end, so any failure leaves it as
    // it was.
    Session loaded = session;
    try {
        if (!TableExists(connection, u"S_AccountInfo"_qs)
            && !RunSqlScript(connection, releaseFile(u"Upgrade/S_AccountInfo.dat"_qs)))
            return false; // the script runner has said why
        // Adds a default row with Status 1 for this account when none exists; the not-exists guard
        // keeps repeated opens from adding duplicates.
        connection.exec(u"insert into S_AccountInfo (AccountId, Status) select $1::integer, 1 "
                        "where not exists (select 1 from S_AccountInfo where AccountId = $1::integer)"_qs,
            {qint64(accountSetId)});

        // The registry is read on a separate connection so that `connection` stays on the account
        // database.
        Connection registry;
        openRegistry(registry, connection);
        const Result set = registry.exec(SelectSets + u"where AccSetID = $1"_qs, {qint64(accountSetId)});
        const Result info = connection.exec(
            u"select Status, PreView, GetPrice, NegStock, SeleStore, BuyDispCPrice from S_AccountInfo "
            "where AccountId = $1"_qs,
            {qint64(accountSetId)});
        // Both the registry row and the parameter row are needed; a missing one gives a notice and
        // false.
        if (set.rowCount() == 0 || info.rowCount() == 0) {
            ShowMsg(msg::AccountParamsError.arg(msg::AccountNotFound), MsgNotice);
            return false;
        }
        const AccountSetRow row = rowOf(set, 0);
        loaded.accountSetId = row.id;
        loaded.accountSetName = row.name;
        loaded.databaseName = row.databaseName;
        loaded.sqlPath = row.sqlPath;
        loaded.posAccountSet = row.isPos;
        loaded.accountEnabled = static_cast<int>(toInt(info.value(0, u"Status"_qs)));
        loaded.printPreview = toInt(info.value(0, u"PreView"_qs)) != 0;
        loaded.priceRule = static_cast<int>(toInt(info.value(0, u"GetPrice"_qs)));
        loaded.negativeStockAllowed = toInt(info.value(0, u"NegStock"_qs)) != 0;
        loaded.posStoreChoice = toInt(info.value(0, u"SeleStore"_qs)) != 0;
        loaded.purchaseCostDisplay = toInt(info.value(0, u"BuyDispCPrice"_qs)) != 0;
    } catch (const DbError &e) {
        rethrowIfLost(e);
        ShowMsg(msg::AccountParamsError.arg(e.message()), MsgNotice);
        return false;
    }
    session = loaded;
    return true;
}

bool OpenAccountSet(Connection &connection, Session &session, const AccountSetRow &row)
{
    // An account set of another edition is refused before the connection leaves the registry.
    if (!row.ofThisEdition()) {
        ShowMsg(msg::AccountWrongEdition, MsgNotice);
        return false;
    }
    if (!UseDatabase(connection, row.databaseName))
        return false;
    if (LoadAccountParams(connection, session, row.id))
        return true;
    // Parameters could not be loaded, so the connection goes back to the registry instead of
    // staying on a half-opened set.
    UseDatabase(connection, registryName());
    return false;
}

std::optional<std::pair<QString, QString>> FirstAdministrator(Connection &connection)
{
    // The administrator with the lowest OperatorId, as (code, name).
    const Result r
        = connection.exec(u"select Code, Name from B_Operator where SysManager = 1 order by OperatorId limit 1"_qs);
    if (r.rowCount() == 0)
        return std::nullopt;
    return std::make_pair(r.text(0, 0), r.text(0, 1));
}

bool CheckAdminLogin(Connection &connection, const QString &password)
{
    const auto admin = FirstAdministrator(connection);
    // Without any administrator the login fails instead of being let through.
    return admin && CheckOperatorPassword(connection, admin->first, password);
}

DeleteOutcome DeleteAccountSet(Connection &connection, const AccountSetRow &row, const DeleteHooks &hooks)
{
    DeleteOutcome o;
    try {
        useRegistry(connection);
        auto removeRow = [&] { connection.exec(u"delete from AccountSet where AccSetID = $1"_qs, {qint64(row.id)}); };
        // The database is gone already, so only the registry row is removed.
        if (!DatabaseExists(connection, row.databaseName)) {
            removeRow();
            o.result = DeleteOutcome::Unregistered;
            return o;
        }
        // Returns the outcome untouched while the program itself works in that database.
        if (!hooks.databaseInUse.isEmpty() && sameDatabase(hooks.databaseInUse, row.databaseName))
            return o; // the program itself works in it
        if (!UseDatabase(connection, row.databaseName, &o.reason))
            return o;
        bool admitted = false;
        try {
            // The login hook runs inside the account database, where the operators are. Without a
            // hook nobody is admitted.
            admitted = hooks.adminLogin && hooks.adminLogin(connection);
        } catch (const DbError &e) {
            rethrowIfLost(e);
            o.reason = e.message(); // e.g. an account database without operators
        }
        // The connection leaves the account database before anything is dropped, whatever the
        // login gave.
        useRegistry(connection);
        if (!admitted) {
            // A refused login without an error is NotAdmitted; a database error during the login
            // makes it Failed, with the message as reason.
            o.result = o.reason.isEmpty() ? DeleteOutcome::NotAdmitted : DeleteOutcome::Failed;
            return o;
        }
        if (hooks.confirm && !hooks.confirm(msg::AccountDeleteQuestion.arg(row.name))) {
            o.result = DeleteOutcome::Cancelled;
            return o;
        }
        if (!DropDatabase(connection, row.databaseName, &o.reason))
            return o;
        // The registry row goes only after the drop has succeeded, so a failed drop leaves the set
        // listed.
        removeRow();
        o.result = DeleteOutcome::Deleted;
    } catch (const DbError &e) {
        rethrowIfLost(e);
        o.result = DeleteOutcome::Failed;
        o.reason = e.message();
    }
    return o;
}

Outcome CreateAccountSet(
    Connection &connection, const QString &nameIn, const QString &databaseIn, const Progress &progress)
{
    const QString name = nameIn.trimmed();
    const QString database = databaseIn.trimmed();
    // Checks run in order, so "  " is reported as an empty name before the database name is looked
    // at. A name such as "1acc" stops at the digit check and never reaches checkDatabaseName.
    if (name.isEmpty())
        return invalid(msg::CreateNameEmpty, Outcome::AccountName);
    if (!database.isEmpty() && database.front().isDigit())
        return invalid(msg::CreateDigitFirst, Outcome::DatabaseName);
    if (const QString bad = checkDatabaseName(database); !bad.isEmpty())
        return invalid(bad, Outcome::DatabaseName);
    report(progress, 10);
    try {
        useRegistry(connection);
    } catch (const DbError &e) {
        rethrowIfLost(e);
        return refuse(msg::CreateNoRegistry, Outcome::None, e.message());
    }
    try {
        // A clash on either the set name or the database name is reported on the account-name
        // field.
        if (connection.exec(u"select 1 from AccountSet where AccSetName = $1 or DBName = $2"_qs, {name, database})
                .rowCount()
            > 0)
            return refuse(msg::CreateExists, Outcome::AccountName);
        // A database nobody registered is somebody's data all the same.
        if (DatabaseExists(connection, database))
            return refuse(msg::CreateExists, Outcome::DatabaseName);
    } catch (const DbError &e) {
        rethrowIfLost(e);
        return refuse(msg::CreateNoRegistry, Outcome::None, e.message());
    }

    report(progress, 30);
    QString why;
    // Creating the empty database first claims the name: the restore then replaces only our own.
    if (!CreateDatabase(connection, database, &why))
        return refuse(msg::CreateFailed, Outcome::None, why);
    try {
        const QString dataPath = GetMasterDataPath(connection);
        // The release file is restored into the new database, using the data path of the master
        // database. That path is also stored as the set's SQLPath.
        if (!RestoreDatabase(connection, releaseFile(u"DB.dat"_qs), database, dataPath, &why)) {
            // Drops the half-made database and goes back to the registry before reporting the
            // failure.
            discardDatabase(connection, database);
            useRegistry(connection);
            return refuse(msg::CreateFailed, Outcome::None, why);
        }
        report(progress, 90);
        useRegistry(connection);
        connection.exec(u"insert into AccountSet (AccSetName, DBName, SQLPath, Status) values ($1, $2, $3, $4)"_qs,
            {name, database, dataPath, qint64(Edition)});
    } catch (const DbError &e) {
        // Clean-up comes before rethrowIfLost, so even a lost connection does not leave the new
        // database behind.
        discardDatabase(connection, database);
        rethrowIfLost(e);
        UseDatabase(connection, registryName());
        return refuse(msg::CreateFailed, Outcome::None, e.message());
    }
    report(progress, 100);
    Outcome o;
    o.ok = true;
    o.message = msg::CreateDone;
    return o;
}

bool CreateDemoAccountSet(Connection &connection)
{
    // Uses the standard demo database name.
    return CreateDemoAccountSet(connection, DemoDatabaseName);
}

bool CreateDemoAccountSet(Connection &connection, const QString &databaseName)
{
    const QString file = releaseFile(u"USample.dat"_qs);
    // Without the sample file nothing is created and nothing is reported.
    if (!QFileInfo(file).isFile())
        return false;
    try {
        useRegistry(connection);
        // Stops when the registry already has any set of this edition, or the demo name, or this
        // database name.
        if (connection
                .exec(u"select 1 from AccountSet where Status = $1 or AccSetName = $2 or DBName = $3"_qs,
                    {qint64(Edition), DemoAccountSetName, databaseName})
                .rowCount()
            > 0)
            return false;
    } catch (const DbError &e) {
        rethrowIfLost(e);
        return false;
    }
    // Shows the busy message for the rest of the function.
    BusyScope busy(msg::DemoCreating);
    // Fails when a database of that name exists already: it is left alone.
    if (!CreateDatabase(connection, databaseName))
        return false;
    try {
        const QString dataPath = GetMasterDataPath(connection);
        if (!RestoreDatabase(connection, file, databaseName, dataPath)) {
            discardDatabase(connection, databaseName);
            useRegistry(connection);
            return false;
        }
        {
            // The demo's seasons are moved on a connection of its own, which closes at the end of
            // this block before the set is registered.
            Connection demo;
            demo.open(connection.address(), databaseName);
            bills::MoveDemoSeason(demo);
        }
        useRegistry(connection);
        connection.exec(
            u"insert into AccountSet (AccSetName, DBName, SQLPath, Status, IsPos) values ($1, $2, $3, $4, 0)"_qs,
            {DemoAccountSetName, databaseName, dataPath, qint64(Edition)});
    } catch (const DbError &e) {
        discardDatabase(connection, databaseName);
        rethrowIfLost(e);
        UseDatabase(connection, registryName());
        return false;
    }
    return true;
}

QString defaultBackupDirectory()
{
    return QDir::homePath();
}

// A relative name resolves against the home directory: "a.bak" becomes home/a.bak, and "x/a.bak"
// fails when home/x is missing. An absolute name ignores the directory. `error` must not be null.
// It is cleared on success, and callers check it, not the returned path.
QString backupFilePath(const QString &typed, QString *error)
{
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        *error = msg::BackupNoFile;
        return {};
    }
    const QFileInfo file(QDir(defaultBackupDirectory()), name);
    if (!file.absoluteDir().exists()) {
        *error = msg::BackupNoPath;
        return {};
    }
    error->clear();
    return file.absoluteFilePath();
}

Outcome BackupAccountSet(Connection &connection, const Session &session, const QString &typed, const Progress &progress)
{
    QString error;
    const QString path = backupFilePath(typed, &error);
    if (!error.isEmpty())
        return invalid(error, Outcome::FileName);
    report(progress, 20);
    Outcome o;
    // The outcome's reason comes from BackupDatabase; the bar reaches 100 whether or not the
    // backup worked.
    o.ok = BackupDatabase(connection, session.databaseName, path, &o.reason);
    report(progress, 100);
    o.message = o.ok ? msg::BackupDone : msg::BackupNotDone;
    return o;
}

Outcome RestoreAccountSet(Connection &connection, Session &session, const QString &typed, const Progress &progress)
{
    QString error;
    const QString path = backupFilePath(typed, &error);
    if (!error.isEmpty())
        return invalid(error, Outcome::FileName);
    // Only an existing regular file is accepted; a directory of that name is refused as not found.
    if (!QFileInfo(path).isFile())
        return refuse(msg::FileNotFound.arg(path), Outcome::FileName);
    report(progress, 20);
    // Our own session must not hold the database that is replaced.
    QString why;
    if (!UseDatabase(connection, registryName(), &why))
        return refuse(msg::RestoreNotDone, Outcome::None, why);
    Outcome o;
    // From here the connection is out of the set: whatever fails, including an exception on its
    // way to the program's handler, leaves the session without a set rather than with the
    // parameters of a database that may have been replaced.
    try {
        const bool restored = RestoreDatabase(connection, path, session.databaseName, session.sqlPath, &o.reason);
        report(progress, 100);
        // The restored database brings its own parameters; they are loaded all or nothing.
        const bool reopened = UseDatabase(connection, session.databaseName, &why)
            && (!restored || LoadAccountParams(connection, session, session.accountSetId));
        o.ok = restored && reopened;
        // Three results: restored and reopened means done; restored but not reopened means
        // RestoreNotReopened; a failed restore means RestoreNotDone, even when reopening worked.
        o.message = o.ok ? msg::RestoreDone : restored ? msg::RestoreNotReopened : msg::RestoreNotDone;
        if (!reopened) {
            o.reason += why;
            CloseAccountSet(connection, session);
            o.setClosed = true;
        }
    } catch (...) {
        CloseAccountSet(connection, session);
        throw;
    }
    return o;
}

void CloseAccountSet(Connection &connection, Session &session)
{
    // The session is cleared first, so it is empty even when switching the connection fails.
    session = Session();
    if (connection.isOpen() && connection.physicalDatabase() != physicalDatabaseName(registryName())) {
        try {
            // Only a lost connection is rethrown; any other failure to switch back is swallowed,
            // since the session is already closed.
            connection.useDatabase(registryName());
        } catch (const DbError &e) {
            rethrowIfLost(e);
        }
    }
}

} // namespace tamsa

/*
 * Builds an account database from its SQL sources: the .sql files under account run in file-name
 * order, each cut into batches at GO lines, then the dictionary seed is loaded and, when a scale
 * above 0 is given, the demo script runs. createAccountDatabase creates the database through the
 * server connection, then builds it over a second connection opened on the new database. Failures
 * are raised as DbError, with the script's file name put before the server's message.
 */
#include "accountdb.h"

#include "sqlhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamsa::db {

void runAccountScript(Connection &connection, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(u"cannot read "_qs + path, QString(), false);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QString batch;
    auto flush = [&]() {
        if (!batch.trimmed().isEmpty()) {
            try {
                connection.execScript(batch);
            } catch (const DbError &e) {
                throw DbError(QFileInfo(path).fileName() + u": "_qs + e.message(), e.sqlState(), e.isConnectionLost());
            }
        }
        batch.clear();
    };
    // A line that reads GO in any case ends a batch; a batch holding only blank text is skipped,
    // and the last batch runs without needing a trailing GO.
    for (QString line : lines) {
        // The CR is stripped so CR LF files still match GO; other spaces are not trimmed, so " GO"
        // stays inside the batch.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.toUpper() == u"GO")
            flush();
        else
            batch += line + u'\n';
    }
    flush();
}

QStringList accountScripts(const QString &sourceDir)
{
    const QDir dir(sourceDir + u"/account"_qs);
    QStringList files;
    // Sorted by name, so the file names alone set the order the scripts run in.
    for (const QString &name : dir.entryList({u"*.sql"_qs}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

void buildAccountSchema(Connection &connection, const QString &sourceDir)
{
    const QStringList scripts = accountScripts(sourceDir);
    if (scripts.isEmpty())
        throw DbError(u"no account scripts in "_qs + sourceDir, QString(), false);
    for (const QString &path : scripts)
        runAccountScript(connection, path);
    loadDictionary(connection, sourceDir);
}

void fillDemo(Connection &connection, const QString &sourceDir, int scale)
{
    // set_config with false keeps the value for the whole session, so demo.sql, run next on this
    // connection, can read tamsa.demo_scale.
    connection.exec(u"select set_config('tamsa.demo_scale', $1, false)"_qs, {QString::number(scale)});
    runAccountScript(connection, sourceDir + u"/demo/demo.sql"_qs);
}

void createAccountDatabase(Connection &connection, const QString &name, const QString &sourceDir, int demoScale)
{
    QString reason;
    if (!CreateDatabase(connection, name, &reason))
        throw DbError(reason, QString(), false);
    Connection target;
    target.open(connection.address(), name);
    buildAccountSchema(target, sourceDir);
    if (demoScale > 0)
        fillDemo(target, sourceDir, demoScale);
    target.close();
}

} // namespace tamsa::db

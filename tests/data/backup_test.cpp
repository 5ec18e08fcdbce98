#include "filewatch.h"
#include "pgtest.h"
#include "serversettings.h"
#include "sqlhelpers.h"
#include "sqltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

QString rows(Connection &c)
{
    return c.exec(u"select string_agg(Name, ',' order by StoreId) from B_Store"_qs).text(0, 0);
}

// Turns the fresh `db` into an empty account set of ours (the shipped DB.dat); its connection is left on it.
void makeAccountSet(TestDatabase &db)
{
    Connection &c = db.connection();
    c.close(); // nobody may be connected to a database that is replaced
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    QString reason;
    ASSERT_TRUE(RestoreDatabase(admin, releaseFile(u"DB.dat"_qs), db.name(), QString(), &reason)) << qPrintable(reason);
    ASSERT_TRUE(UseDatabase(c, db.name()));
}

void addStores(Connection &c, const QString &values)
{
    c.exec(u"insert into B_Store (StoreId, Code, Name) values "_qs + values);
}

// Every row of every table, as one text: equal before and after means nothing changed.
QString checksum(Connection &c)
{
    QStringList sums;
    const Result tables = c.exec(u"select tablename from pg_tables where schemaname = 'public' order by tablename"_qs);
    for (int i = 0; i < tables.rowCount(); ++i) {
        const QString table = sqlIdentifier(tables.text(i, 0));
        sums << tables.text(i, 0) + u":"_qs
                + c.exec(u"select md5(coalesce(string_agg(t::text, E'\\n' order by t::text), '')) from public.%1 t"_qs
                             .arg(table))
                      .text(0, 0);
    }
    return sums.join(u' ');
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString leftOverDatabases(Connection &admin, const QString &name)
{
    return admin.exec(u"select count(*) from pg_database where datname like $1"_qs, {name + u"%_restore_%"_qs})
        .text(0, 0);
}

} // namespace

TEST(BackupRestore, ChangesAreUndoneByRestore)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"备份 it's.dat"_qs);
    TestDatabase db;
    makeAccountSet(db);
    Connection &c = db.connection();
    addStores(c, u"(1, '01', '总店'), (2, '02', 'O''Neil 分店')"_qs);
    c.exec(u"insert into M_Report (ModuleId, RptName, RptData) values ('frmBuy', 'a', '\\x0001'::bytea)"_qs);
    QString reason;
    ASSERT_TRUE(BackupDatabase(c, db.name(), file, &reason)) << qPrintable(reason);
    EXPECT_FALSE(QFile::exists(file + u".part"_qs));

    c.exec(u"delete from B_Store where StoreId = 1"_qs);
    addStores(c, u"(3, '03', '新店')"_qs);
    Connection elsewhere;
    elsewhere.open(testServer(), u"master"_qs);
    c.close(); // nobody may be connected to a database that is replaced
    ASSERT_TRUE(RestoreDatabase(elsewhere, file, db.name(), GetMasterDataPath(elsewhere), &reason))
        << qPrintable(reason);
    ASSERT_TRUE(UseDatabase(c, db.name()));
    EXPECT_EQ(rows(c), u"总店,O'Neil 分店"_qs);
    EXPECT_EQ(std::get<QByteArray>(c.exec(u"select RptData from M_Report where RptName = 'a'"_qs).value(0, 0)),
        QByteArray("\x00\x01", 2));
    // The restored set is the login's own; the role that loaded the rows keeps no right on it.
    EXPECT_EQ(c.exec(u"select count(*) from information_schema.role_table_grants where grantee = 'tamsa_restore'"_qs)
                  .text(0, 0),
        u"0"_qs);
}

TEST(BackupRestore, FailedRestoreLeavesTheDatabaseAsItWas)
{
    QTemporaryDir dir;
    TestDatabase db;
    makeAccountSet(db);
    Connection &c = db.connection();
    addStores(c, u"(1, '01', '总店')"_qs);
    QString reason;
    const QString good = dir.filePath(u"good.dat"_qs);
    ASSERT_TRUE(BackupDatabase(c, db.name(), good, &reason)) << qPrintable(reason);

    // A truncated backup: the restore breaks off halfway.
    const QByteArray whole = readAll(good);
    const QString broken = dir.filePath(u"broken.dat"_qs);
    writeAll(broken, whole.left(whole.size() * 2 / 3));

    addStores(c, u"(2, '02', '分店')"_qs);
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    c.close();
    EXPECT_FALSE(RestoreDatabase(admin, broken, db.name(), QString(), &reason));
    EXPECT_TRUE(reason.startsWith(u"恢复失败"_qs)) << qPrintable(reason);
    EXPECT_FALSE(RestoreDatabase(admin, dir.filePath(u"none.dat"_qs), db.name(), QString(), &reason));

    // While someone uses the database, a good backup is refused too, and nothing changes.
    ASSERT_TRUE(UseDatabase(c, db.name()));
    EXPECT_FALSE(RestoreDatabase(admin, good, db.name(), QString(), &reason));
    EXPECT_EQ(rows(c), u"总店,分店"_qs);
    // No temporary databases are left behind.
    EXPECT_EQ(leftOverDatabases(admin, db.name()), u"0"_qs);
}

TEST(BackupRestore, OnlyAnAccountSetOfOursIsRestoredAndNothingOfItRunsAsTheServersOwner)
{
    QTemporaryDir dir;
    // The server may run as another user, who must be able to leave the mark.
    QFile::setPermissions(dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther
            | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
    const QString mark = dir.filePath(u"ran"_qs);
    TestDatabase empty;
    makeAccountSet(empty);
    empty.connection().close(); // copied below
    TestDatabase set(empty.name());
    addStores(set.connection(), u"(1, '01', '总店')"_qs);
    QString reason;

    // Backups of databases that differ from an account set in one way each.
    const auto backupOf = [&](const QString &name, bool account, const QString &change) {
        TestDatabase other(account ? empty.name() : QString());
        other.connection().execScript(change);
        QString file = dir.filePath(name + u".dat"_qs);
        EXPECT_TRUE(BackupDatabase(other.connection(), other.name(), file, &reason)) << qPrintable(reason);
        return file;
    };
    const QString crafted = backupOf(u"crafted"_qs, true, u"select 1"_qs);
    {
        // A row loader's statement turned into a program run by the server, of the same length.
        QByteArray bytes = readAll(crafted);
        const qsizetype at = bytes.indexOf("COPY public.b_goods (");
        ASSERT_GE(at, 0);
        const qsizetype length = bytes.indexOf("FROM stdin;\n", at) + 12 - at;
        QByteArray attack = "COPY (SELECT 1) TO PROGRAM 'touch " + mark.toUtf8() + "';";
        ASSERT_LT(attack.size(), length);
        attack += QByteArray(length - attack.size() - 1, ' ') + '\n';
        bytes.replace(at, length, attack);
        writeAll(crafted, bytes);
    }
    const struct
    {
        QString file, why;
    } cases[] = {
        {backupOf(u"unrelated"_qs, false, u"create table orders (id int primary key, total numeric)"_qs),
            u"本系统没有的对象"_qs},
        {backupOf(u"function"_qs, true, u"create function public.extra() returns int language sql as 'select 1'"_qs),
            u"FUNCTION public extra()"_qs},
        {backupOf(u"table"_qs, true, u"create table public.b_extra (id int)"_qs), u"TABLE public b_extra"_qs},
        {backupOf(u"noversion"_qs, true, u"delete from S_Version"_qs), u"S_Version"_qs},
        {backupOf(u"newer"_qs, true, u"update S_Version set Version = 2"_qs), u"帐套版本 2.0000"_qs},
        {crafted, u"pg_execute_server_program"_qs},
    };
    Connection &c = set.connection();
    const QString before = checksum(c);
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    c.close();
    for (const auto &[file, why] : cases) {
        SCOPED_TRACE(qPrintable(file));
        EXPECT_FALSE(RestoreDatabase(admin, file, set.name(), QString(), &reason));
        EXPECT_TRUE(reason.startsWith(u"恢复失败"_qs) && reason.contains(why)) << qPrintable(reason);
    }
    EXPECT_FALSE(QFile::exists(mark)) << "a statement of the backup ran as the server's owner";
    ASSERT_TRUE(UseDatabase(c, set.name()));
    EXPECT_EQ(checksum(c), before);
    EXPECT_EQ(leftOverDatabases(admin, set.name()), u"0"_qs);
}

TEST(BackupRestore, FailedBackupKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"keep.dat"_qs);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("an older backup");
    f.close();
    TestDatabase db;
    QString reason;
    EXPECT_FALSE(BackupDatabase(db.connection(), u"no_such_database"_qs, file, &reason));
    EXPECT_TRUE(reason.startsWith(u"备份失败"_qs));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("an older backup"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"keep.dat"_qs})
        << "nothing left behind";
}

TEST(BackupRestore, ABackupReplacesTheOldFileInOneStepAndTouchesNothingElse)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"keep.dat"_qs);
    const QString notOurs = file + u".part"_qs;
    for (const auto &[path, bytes] : {std::pair {file, "an older backup"}, std::pair {notOurs, "somebody's file"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TestDatabase db;
    InPlaceWatch watch(dir.path());
    QString reason;
    ASSERT_TRUE(BackupDatabase(db.connection(), db.name(), file, &reason)) << qPrintable(reason);
    EXPECT_EQ(watch.changedInPlace(), QStringList()) << "the old backup is never removed before the new one is there";
    QFile f(notOurs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("somebody's file"));
    EXPECT_GT(QFileInfo(file).size(), 100);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList {u"keep.dat"_qs, u"keep.dat.part"_qs}));
}

/*
 * Tests backup and restore of a whole database through a file. A restore brings back the rows,
 * quotes and bytes as they were at backup time. A restore from a truncated or missing file, or
 * onto a database still in use, fails and leaves the rows and the list of databases unchanged. A
 * failed backup keeps the older file, and a good one swaps in the new file without rewriting the
 * old one in place or touching a neighbouring .part file.
 */
#include "filewatch.h"
#include "pgtest.h"
#include "sqlhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Joins every name in id order into one string, so a single comparison checks which rows exist,
// their order and their text.
QString rows(Connection &c)
{
    return c.exec(u"select string_agg(name, ',' order by id) from b_store"_qs).text(0, 0);
}

} // namespace

TEST(BackupRestore, ChangesAreUndoneByRestore)
{
    QTemporaryDir dir;
    // The space, apostrophe and non-ASCII characters in the file name check that the path reaches
    // the backup unaltered.
    const QString file = dir.filePath(u"备份 it's.dat"_qs);
    TestDatabase db;
    Connection &c = db.connection();
    c.exec(u"create table b_store (id int primary key, name text, pic bytea)"_qs);
    // A bytea holding a zero byte and a name with a doubled quote must both survive the round
    // trip.
    c.exec(u"insert into b_store values (1, '总店', '\\x0001'::bytea), (2, 'O''Neil 分店', null)"_qs);
    QString reason;
    ASSERT_TRUE(BackupDatabase(c, db.name(), file, &reason)) << qPrintable(reason);
    // A successful backup leaves no partial file beside the result.
    EXPECT_FALSE(QFile::exists(file + u".part"_qs));

    c.exec(u"delete from b_store where id = 1"_qs);
    c.exec(u"insert into b_store values (3, '新店', null)"_qs);
    // The restore runs over a connection to master, because the connection to the database itself
    // must be closed before it can be replaced.
    Connection elsewhere;
    elsewhere.open(testServer(), u"master"_qs);
    c.close(); // nobody may be connected to a database that is replaced
    ASSERT_TRUE(RestoreDatabase(elsewhere, file, db.name(), GetMasterDataPath(elsewhere), &reason))
        << qPrintable(reason);
    ASSERT_TRUE(UseDatabase(c, db.name()));
    EXPECT_EQ(rows(c), u"总店,O'Neil 分店"_qs);
    EXPECT_EQ(std::get<QByteArray>(c.exec(u"select pic from b_store where id = 1"_qs).value(0, 0)),
        QByteArray("\x00\x01", 2));
}

TEST(BackupRestore, FailedRestoreLeavesTheDatabaseAsItWas)
{
    QTemporaryDir dir;
    TestDatabase db;
    Connection &c = db.connection();
    c.exec(u"create table b_store (id int primary key, name text)"_qs);
    c.exec(u"insert into b_store values (1, '总店')"_qs);
    QString reason;
    const QString good = dir.filePath(u"good.dat"_qs);
    ASSERT_TRUE(BackupDatabase(c, db.name(), good, &reason)) << qPrintable(reason);

    // A truncated backup: the restore breaks off halfway.
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    const QString broken = dir.filePath(u"broken.dat"_qs);
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Keeps two thirds of the bytes, so the restore reads a valid start and then runs out of data.
    out.write(whole.left(whole.size() * 2 / 3));
    out.close();

    // This row exists only after the backup, so it is still there after a failed restore only if
    // nothing was replaced.
    c.exec(u"insert into b_store values (2, '分店')"_qs);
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
    EXPECT_EQ(admin.exec(u"select count(*) from pg_database where datname like $1"_qs, {db.name() + u"%_restore_%"_qs})
                  .text(0, 0),
        u"0"_qs);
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
    // The named database does not exist, so the dump fails; the reason must start with the
    // backup-failure text.
    EXPECT_FALSE(BackupDatabase(db.connection(), u"no_such_database"_qs, file, &reason));
    EXPECT_TRUE(reason.startsWith(u"备份失败"_qs));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("an older backup"));
    // Hidden files are listed too, so a leftover temporary file of any name would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"keep.dat"_qs})
        << "nothing left behind";
}

TEST(BackupRestore, ABackupReplacesTheOldFileInOneStepAndTouchesNothingElse)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"keep.dat"_qs);
    // Made beforehand under the name a partial backup might use; the backup must neither overwrite
    // nor delete it.
    const QString notOurs = file + u".part"_qs;
    for (const auto &[path, bytes] : {std::pair {file, "an older backup"}, std::pair {notOurs, "somebody's file"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TestDatabase db;
    // The watch starts before the backup, so any rewrite of the existing file during the backup is
    // recorded.
    InPlaceWatch watch(dir.path());
    QString reason;
    ASSERT_TRUE(BackupDatabase(db.connection(), db.name(), file, &reason)) << qPrintable(reason);
    EXPECT_EQ(watch.changedInPlace(), QStringList()) << "the old backup is never removed before the new one is there";
    QFile f(notOurs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("somebody's file"));
    // The placeholder held 15 bytes; more than 100 shows that a real backup replaced it.
    EXPECT_GT(QFileInfo(file).size(), 100);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList {u"keep.dat"_qs, u"keep.dat.part"_qs}));
}

/*
 * Tests the INI helpers on a file written in Windows style: a BOM, CRLF line endings, a comment
 * and spaces around keys and values. Reads ignore the case of section and key names, and writes
 * change one key while keeping every other line. Server settings written and read back must be
 * equal, the file must be readable only by its owner, and it must not contain the password as
 * plain text.
 */
#include "inifile.h"
#include "serversettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;

TEST(IniFile, ReadsWindowsFilesAndKeepsOtherLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Connection.ini"_qs);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file starts with a UTF-8 byte order mark, uses CRLF endings, and has spaces around the
    // equals sign and the value.
    f.write("\xEF\xBB\xBF; comment\r\n[System]\r\nServerName=(local)\r\nDBName = x \r\n\r\n[Other]\r\nA=1\r\n");
    f.close();

    // The section and key are given in a different case from the file, and the value x is expected
    // without its spaces.
    EXPECT_EQ(ReadIniString(path, u"system"_qs, u"servername"_qs), u"(local)"_qs);
    EXPECT_EQ(ReadIniString(path, u"System"_qs, u"DBName"_qs), u"x"_qs);
    EXPECT_EQ(ReadIniString(path, u"System"_qs, u"Missing"_qs), QString());
    EXPECT_EQ(ReadIniString(dir.filePath(u"none.ini"_qs), u"System"_qs, u"A"_qs), QString());

    ASSERT_TRUE(WriteIniString(path, u"System"_qs, u"LoginName"_qs, u"管理员"_qs));
    ASSERT_TRUE(WriteIniString(path, u"Other"_qs, u"A"_qs, u"2"_qs));
    // A section that does not exist yet is added, and a value containing = and ; reads back whole.
    ASSERT_TRUE(WriteIniString(path, u"New"_qs, u"K"_qs, u"v=w;x"_qs));
    EXPECT_EQ(ReadIniString(path, u"System"_qs, u"LoginName"_qs), u"管理员"_qs);
    EXPECT_EQ(ReadIniString(path, u"System"_qs, u"ServerName"_qs), u"(local)"_qs);
    EXPECT_EQ(ReadIniString(path, u"Other"_qs, u"A"_qs), u"2"_qs);
    EXPECT_EQ(ReadIniString(path, u"New"_qs, u"K"_qs), u"v=w;x"_qs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("; comment"));
}

TEST(IniFile, ServerSettingsRoundTripAndStayPrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Connection.ini"_qs);
    // The password contains ;, =, a newline and non-ASCII text, all characters that plain INI
    // lines cannot hold as they stand.
    const ServerAddress written {u"db.example:5433"_qs, u"tamsa"_qs, u"p;a=ss\n密码"_qs};
    ASSERT_TRUE(writeServerSettings(path, written));
    const ServerAddress read = readServerSettings(path);
    EXPECT_EQ(read.server, written.server);
    EXPECT_EQ(read.login, written.login);
    EXPECT_EQ(read.password, written.password);
    // Neither the group nor others may read or write the file.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(path) & others, 0);
    EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOwner);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Part of the password must not appear in the file's bytes, so it is not stored as plain text.
    EXPECT_FALSE(f.readAll().contains("p;a=ss"));
}

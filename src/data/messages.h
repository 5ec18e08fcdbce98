// The one catalogue of texts the system shows, kept exactly as operators see them
// (trailing blanks included). "%1" marks where a value goes.
#pragma once

#include <QString>

namespace tamsa::msg {

// Message box titles by kind.
inline const QString TitleNotice = u"提示"_qs;
inline const QString TitleWarning = u"警告"_qs;
inline const QString TitleError = u"错误"_qs;

// Server connection and scripts.
inline const QString Connecting = u"正在与服务器建立连接，请稍候..."_qs;
inline const QString Processing = u"正在处理，请稍候..."_qs;
inline const QString FileNotFound = u"文件%1不存在!"_qs;
inline const QString ScriptError = u"脚本文件中含有不符合SQL语法的语句！原因："_qs;
inline const QString ComputerNameUnknown = u"Unkown"_qs;

// The embedded local server.
inline const QString LocalNoServerBinaries
    = u"找不到 PostgreSQL 15 服务器程序（initdb、pg_ctl）。请先运行 scripts/setup.sh 安装。"_qs;
inline const QString LocalInitFailed = u"无法创建本地数据库目录 %1。原因：%2"_qs;
inline const QString LocalStartFailed = u"无法启动本地数据库服务器（%1）。原因：%2"_qs;
inline const QString LocalNoServiceUser
    = u"以 root 身份运行时，本地数据库需要系统用户 postgres。请安装 postgresql-15 软件包。"_qs;
inline const QString LocalBusyByOther = u"本地数据库目录 %1 正被另一个进程（%2）占用。"_qs;

// Names and database names.
inline const QString BadIdentifier = u"名称“%1”无效。"_qs;
inline const QString BadDatabaseName
    = u"数据库名称“%1”无效：只能使用字母、数字和下划线，以字母或下划线开头，最多 63 个字符。"_qs;
inline const QString ReservedDatabaseName = u"数据库名称“%1”是系统保留的名称，不能使用。"_qs;

// Backup and restore.
inline const QString BackupFailed = u"备份失败。原因：%1"_qs;
inline const QString RestoreFailed = u"恢复失败，原数据库未作任何改动。原因：%1"_qs;
inline const QString ToolMissing = u"找不到程序 %1。"_qs;

} // namespace tamsa::msg

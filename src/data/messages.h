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
// QString::arg fills the lowest-numbered marker, here the only one, and the name lands directly
// between the characters with no blank: FileNotFound.arg("a.sql") gives "文件a.sql不存在!".
inline const QString FileNotFound = u"文件%1不存在!"_qs;
// This text ends in a colon and carries no marker, so the reason has to be appended by
// concatenation; calling arg on it would leave the text unchanged.
inline const QString ScriptError = u"脚本文件中含有不符合SQL语法的语句！原因："_qs;
inline const QString ComputerNameUnknown = u"Unkown"_qs;

// Reaching a server.
inline const QString ConnectTimedOut = u"连接服务器超时。"_qs;
// Two markers: %1 is the registry database's name and %2 the reason. With chained calls the first
// arg fills %1 and the second fills %2.
inline const QString RegistryCreateFailed = u"服务器上没有帐套登记数据库 %1，创建它失败。原因：%2"_qs;

// The embedded local server.
inline const QString LocalNoServerBinaries
    = u"找不到 PostgreSQL 15 服务器程序（initdb、pg_ctl）。请先运行 scripts/setup.sh 安装。"_qs;
// LocalCluster uses this in two stages. initialise fills %1 with the data directory and fills %2
// with the literal "%1", which leaves a new marker. runTool then fills that marker with the tool's
// output, or with the tool's name when the output is empty. Example: arg("/d/pgdata", "%1")
// followed by arg("initdb") ends in "…目录 /d/pgdata。原因：initdb". holdInUse puts "mkdir" where the
// reason goes.
inline const QString LocalInitFailed = u"无法创建本地数据库目录 %1。原因：%2"_qs;
// Used for starting and also for stopping. stopServer builds it, but the error is swallowed there.
// %1 is the data directory, lockFile() or inUseFile(), depending on which step failed. %2 is a
// system error text, QSaveFile's errorString, or tool output filled in the same two stages as
// LocalInitFailed.
inline const QString LocalStartFailed = u"无法启动本地数据库服务器（%1）。原因：%2"_qs;
// Thrown by initialise before anything is created, when the process runs with effective uid 0 and
// getpwnam finds no "postgres" entry.
inline const QString LocalNoServiceUser
    = u"以 root 身份运行时，本地数据库需要系统用户 postgres。请安装 postgresql-15 软件包。"_qs;
// clearStaleLock fills this with .arg(dataDirectory()).arg(pid). It is thrown only when the pid in
// postmaster.pid answers kill(pid, 0), or is refused with EPERM, and /proc/<pid>/comm reads
// "postgres".
inline const QString LocalBusyByOther = u"本地数据库目录 %1 正被另一个进程（%2）占用。"_qs;
// initialise throws this before touching anything, when the path exists but is not a directory or
// is a non-empty one. The text promises that no file was changed, so any step moved ahead of that
// check must keep the promise true.
inline const QString LocalDirNotUsable
    = u"本地数据库目录 %1 不是空目录，也不是可用的数据库，程序没有改动其中的任何文件。"
      "请检查其中的内容，移走或清空该目录后再试。"_qs;

// Names and database names.
inline const QString BadIdentifier = u"名称“%1”无效。"_qs;
// The 63-character ceiling matches PostgreSQL's identifier length limit. Any validator that
// reports this text should check the same three rules it states.
inline const QString BadDatabaseName
    = u"数据库名称“%1”无效：只能使用字母、数字和下划线，以字母或下划线开头，最多 63 个字符。"_qs;
inline const QString ReservedDatabaseName = u"数据库名称“%1”是系统保留的名称，不能使用。"_qs;

// Backup and restore.
inline const QString BackupFailed = u"备份失败。原因：%1"_qs;
// The text tells the operator the original database is untouched. It fits only failure paths that
// really leave it so.
inline const QString RestoreFailed = u"恢复失败，原数据库未作任何改动。原因：%1"_qs;
// %1 is the program's name or path, as the caller passes it.
inline const QString ToolMissing = u"找不到程序 %1。"_qs;

// ---- Report templates and printing ---------------------------------------------------------
// Template manager and name prompt.
inline const QString RptEditCaption = u"报表编辑"_qs;
inline const QString RptNameCaption = u"报表名称输入"_qs;
inline const QString RptNameLabel = u"报表名称："_qs;
// %1 sits inside square brackets, so the caller passes the bare template name without brackets of
// its own.
inline const QString RptUseAsTemplate = u"您要用 [%1] 作为模板吗？"_qs;
// Like several texts here, this ends in a trailing blank that the catalogue keeps on purpose.
// Trimming it changes what operators see.
inline const QString RptStandardNoDelete = u"报表[标准样式]不允许删除！ "_qs;
inline const QString RptConfirmDelete = u"您真的要删除该报表吗？ "_qs;
// The delete refusal above quotes this same name inside its own text. Renaming one without the
// other makes the two disagree.
inline const QString RptStandardName = u"标准样式"_qs;
inline const QString RptDesignMenu = u"设计报表..."_qs;
inline const QString RptNameExists = u"本模块已有名为[%1]的报表，请换一个名称。"_qs;
inline const QString RptSaveFailed = u"报表保存失败！原因：%1"_qs;
inline const QString RptPrintFailed = u"报表打印失败！原因：%1"_qs;
// %1 is the file, %2 the reason the template could not be imported.
inline const QString RptImportFailed = u"文件[%1]不是可以导入的报表模板：%2"_qs;
inline const QString RptFileReadFailed = u"无法读取文件[%1]。"_qs;
inline const QString RptFileWriteFailed = u"无法写入文件[%1]。"_qs;
inline const QString RptNotFound = u"报表已被删除或不存在。"_qs;
inline const QString RptNoPrinter = u"没有可用的打印机，请先安装打印机。"_qs;
inline const QString RptTextNotFound = u"没有找到“%1”。"_qs;
inline const QString RptCategoryExtension = u"扩展函数"_qs;
// The part before the slash shows the call form with its argument type, and the part after it
// describes the function. Both are one string shown as a single entry.
inline const QString RptDToCCDescription = u"DToCC(<float>)/将金额转换成人民币大写"_qs;
inline const QString RptTemplateUnknown = u"没有名为“%1”的报表模板！"_qs;
// What a document's standard template prints around its lines (the bill windows label their head alike).
inline const QString BillNoLabel = u"单据编号："_qs;
inline const QString BillDateLabel = u"开单日期："_qs;
inline const QString RptOperatorLabel = u"操作员："_qs;
inline const QString RptCapitalsLabel = u"金额大写："_qs;
inline const QString RptMadeByLabel = u"制单："_qs;
inline const QString RptCheckedByLabel = u"审核："_qs;
inline const QString RptReceivedByLabel = u"收货人："_qs;
// RptYes and RptNo are the two words printed for a true and a false value.
inline const QString RptYes = u"是"_qs;
inline const QString RptNo = u"否"_qs;

// Reading a template (the reason follows the first text).
inline const QString TplInvalid = u"报表模板有错误：%1"_qs;
// Reading-template failures are meant to be nested into TplInvalid. For example,
// TplInvalid.arg(TplBadValue.arg("x")) yields "报表模板有错误：x 的值无效。".
inline const QString TplUnknownFormat = u"报表模板格式无法识别（不是本系统的报表模板）。"_qs;
// %1 is the template's version number that is newer than the one supported.
inline const QString TplTooNew = u"报表模板的版本 %1 比本程序支持的版本新，请升级程序。"_qs;
// %1 carries the JSON parser's own error text.
inline const QString TplBadJson = u"内容不是有效的 JSON（%1）。"_qs;
inline const QString TplBadValue = u"%1 的值无效。"_qs;
inline const QString TplUnknownType = u"%1 的类型“%2”无法识别。"_qs;
inline const QString TplBadPicture = u"%1 的图片无法读取。"_qs;
// %1 is the size limit as the caller formats it, units included.
inline const QString TplTooLarge = u"模板过大（超过 %1）。"_qs;
inline const QString TplDuplicateName = u"名称“%1”重复。"_qs;
// %1 names the item holding the reference and %2 the band it names that does not exist.
inline const QString TplBadReference = u"%1 引用了不存在的带区“%2”。"_qs;
// %1 is where the expression sits and %2 is one of the Expr texts below, nested the same way as
// the template reasons.
inline const QString TplBadExpression = u"%1 中的表达式有错误：%2"_qs;

// Expressions.
inline const QString ExprUnexpectedEnd = u"表达式不完整"_qs;
// ExprUnexpected and ExprMissing quote a token in curly quotes, so the token is passed without
// quotes.
inline const QString ExprUnexpected = u"无法理解“%1”"_qs;
inline const QString ExprMissing = u"缺少“%1”"_qs;
inline const QString ExprUnknownFunction = u"未知函数“%1”"_qs;
inline const QString ExprArgCount = u"函数“%1”的参数个数不对"_qs;
// One text covers two limits, length and nesting depth, so the operator is not told which one was
// hit.
inline const QString ExprTooComplex = u"表达式过长或嵌套过深"_qs;
inline const QString ExprNestedAggregate = u"聚合函数不能嵌套"_qs;
inline const QString ExprUnknownName = u"未知的名称“%1”"_qs;
inline const QString BarcodeFailed = u"条形码“%1”无法编码：%2"_qs;

// Preview and designer.
inline const QString PreviewCaption = u"打印预览"_qs;
// Two markers in order: the current page and the page count. arg(2).arg(5) gives "第 2 页 / 共 5 页".
inline const QString PreviewPageOf = u"第 %1 页 / 共 %2 页"_qs;
// Only "%1" is a marker. The trailing percent sign has no digit after it, so arg leaves it as
// written: arg(150) gives "150%".
inline const QString PreviewZoom = u"%1%"_qs;
// %1 is the report's name, shown in the designer's caption.
inline const QString DesignerCaption = u"报表设计 - %1"_qs;
inline const QString DesignerDiscard = u"报表已修改，要放弃修改吗？"_qs;

// The form framework.
inline const QString DictionaryMissing = u"没有找到该模块的数据字典！ "_qs;
// The trailing blank in this and its neighbours belongs to the text as shown.
inline const QString DictionaryAccessFailed = u"存取数据库时失败！ "_qs;
inline const QString DictionaryNoKey = u"数据字典中没有设置主键！ "_qs;
inline const QString NoModuleRight = u"您没有授权使用该功能！ "_qs;
inline const QString LogEnter = u"进入"_qs;
inline const QString LogLeave = u"正常退出"_qs;
// Six asterisks shown in place of a value; the count is fixed and says nothing about the hidden
// value's length.
inline const QString Masked = u"******"_qs;
inline const QString SetColumnCaption = u"设置列"_qs;
inline const QString SetColumnAll = u"全部字段列表："_qs;
inline const QString SetColumnSelected = u"选择字段列表："_qs;
inline const QString ButtonOk = u"确定"_qs;
inline const QString ButtonCancel = u"取消"_qs;
inline const QString SaveLayoutFailed = u"保存界面失败。"_qs;
inline const QString ExportFailed = u"导出失败：%1"_qs;
// Why a spreadsheet could not be written, and whether a file the chooser did not name may be replaced.
inline const QString ExportCannotCreate = u"无法在该位置创建文件 %1"_qs;
inline const QString ExportCannotWrite = u"无法写入文件 %1"_qs;
inline const QString ExportCannotReplace = u"无法替换文件 %1"_qs;
// A question: the caller needs a yes or no answer before replacing the file named in %1.
inline const QString FileExistsReplace = u"文件 %1 已存在，是否替换？"_qs;
inline const QString FooterTotal = u"合计"_qs;
inline const QString RowNumberTitle = u"序号"_qs;

// Query conditions.
inline const QString CondGroup = u"定义条件"_qs;
inline const QString CondFieldLabel = u"条件名："_qs;
inline const QString CondOperatorLabel = u"比较符号："_qs;
inline const QString CondValueLabel = u"条件值："_qs;
inline const QString CondStartLabel = u"开始日期："_qs;
inline const QString CondEndLabel = u"结束日期："_qs;
inline const QString CondGridTitle = u"已定义查询条件"_qs;
inline const QString CondColumnName = u"条件名称"_qs;
inline const QString CondColumnOperator = u"比较符"_qs;
inline const QString CondColumnValue = u"条件值"_qs;
inline const QString CondReset = u"重新设置"_qs;
inline const QString CondAdd = u"添加条件"_qs;
inline const QString CondDelete = u"删除条件"_qs;
// The blank between the two characters is part of the caption, which sets these two buttons apart
// from ButtonOk and ButtonCancel.
inline const QString CondOk = u"确 定"_qs;
inline const QString CondCancel = u"取 消"_qs;
inline const QString CondChooseField = u"请选择条件名！ "_qs;
inline const QString CondChooseOperator = u"请选择比较符！ "_qs;
inline const QString CondEnterValue = u"请输入条件值！ "_qs;
inline const QString CondNotNumber = u"你输入的不是数值,请输入数值！ "_qs;
// The example "06-12" is month and day with no year.
inline const QString CondBadBirthday = u"你输入的生日格式不正确！正确格式如:06-12 "_qs;
inline const QString CondEnterDates = u"请输入起止日期！ "_qs;
// "\r" breaks the message into two lines. %1 is the condition's name inside square brackets.
inline const QString CondMissingBase = u"查询条件 [%1] 为必须添加的条件！\r请将它添加到查询条件中。"_qs;
// CondEquals through CondBelongs are the comparison words offered in the condition dialog. The
// saved conditions show them in the "比较符" column.
inline const QString CondEquals = u"等于"_qs;
inline const QString CondContains = u"包含"_qs;
inline const QString CondGreater = u"大于"_qs;
inline const QString CondLess = u"小于"_qs;
inline const QString CondGreaterEqual = u"大于等于"_qs;
inline const QString CondLessEqual = u"小于等于"_qs;
inline const QString CondNotEqual = u"不等于"_qs;
inline const QString CondBelongs = u"属于"_qs;
// Date-span label and the "to" word placed between the start and end dates.
inline const QString CondDateSpan = u"时间段："_qs;
inline const QString CondDateTo = u"至"_qs;

// ---- Application shell: start-up, login, main window, account parameters ------------------
// Server connection dialog.
inline const QString ConnectCaption = u"设置服务器连接"_qs;
// "(local)" here is the same server name that starts the embedded cluster on first use. Changing
// that keyword means changing this text with it.
inline const QString ConnectHeader
    = u"服务器名称是指 PostgreSQL 服务器的主机名（可带“:端口”），“(local)”表示本机自带的数据库;"
      "管理员名称是指有建库权限的 PostgreSQL 登录名"_qs;
inline const QString ConnectServerName = u"服务器名称："_qs;
inline const QString ConnectLoginName = u"管理员名称："_qs;
inline const QString ConnectLoginPwd = u"管理员口令："_qs;
// Trailing blank kept. The text gives no reason, only that the connection failed.
inline const QString ConnectFailed = u"不能连接到指定的服务器！请确认输入的信息正确。 "_qs;
// %1 is the ini file's path. WriteIniString and WriteIniStrings return false on failure and leave
// the caller to show this.
inline const QString ConnectIniWriteFailed = u"无法保存服务器连接设置到文件 %1。"_qs;

// Operator login and passwords.
inline const QString LoginCaption = u"用户登录"_qs;
inline const QString LoginUserName = u"用户名："_qs;
inline const QString LoginPassword = u"密　码："_qs;
inline const QString LoginWrongPassword = u"输入的密码不正确！ "_qs;
inline const QString ChangePassCaption = u"修改密码"_qs;
inline const QString ChangePassUserName = u"用户名称："_qs;
// The full-width spaces pad these labels to the width of "确认新密码", so the edit boxes line up.
inline const QString ChangePassOld = u"旧　密　码："_qs;
inline const QString ChangePassNew = u"新　密　码："_qs;
inline const QString ChangePassNew1 = u"确认新密码："_qs;
inline const QString ChangePassWrongOld = u"输入的旧密码不正确！"_qs;
// Shown when the new password and its confirmation differ. ChangePassWrongOld covers the old
// password check separately.
inline const QString ChangePassMismatch = u"新密码与确认新密码不相同！ "_qs;
inline const QString ChangePassDone = u"更改密码成功！"_qs;

// Main window.
inline const QString MainCaption = u"Tamsa管理软件"_qs;
inline const QString StatusSystemNormal = u"系统状态：正常"_qs;
inline const QString StatusEnabled = u"帐套状态：已启用"_qs;
inline const QString StatusNotEnabled = u"帐套状态：未启用"_qs;
inline const QString StatusAccountSet = u"当前帐套："_qs;
inline const QString StatusOperator = u"当前操作员："_qs;
inline const QString QuitQuestion = u"您真的要退出系统吗？"_qs;
// A statement, not a question: the text tells the operator the program will quit.
inline const QString ServerLostQuit = u"无法连接到服务器！ 系统将退出。"_qs;
inline const QString HelpMissing = u"找不到帮助文件 %1。"_qs;
inline const QString AboutCaption = u"关于本系统"_qs;
inline const QString AboutProduct = u"Tamsa进销存管理系统"_qs;
inline const QString AboutVersionLabel = u"版本："_qs;
inline const QString AboutVersion = u"V8.1"_qs;
inline const QString AboutBuild = u"[Build: 20050824]"_qs;
inline const QString AboutEdition = u"服装版"_qs;

// Account parameters.
inline const QString AccountInfoCaption = u"帐套参数"_qs;
inline const QString AccountInfoCompanyPage = u"公司信息"_qs;
inline const QString AccountInfoParamsPage = u"帐套参数"_qs;
inline const QString AccountInfoIsPos = u"该帐套为POS帐套"_qs;
// "\r\n" pairs break the text into three lines inside the message box. The same pattern returns in
// StoreOtherPos.
inline const QString AccountInfoOtherPos
    = u"发现已有一个帐套被设置为POS帐套！\r\n系统只允许一个帐套为POS帐套，如果要想把该帐套\r\n"
      "设置为POS帐套，请先取消当前的POS帐套。"_qs;
inline const QString AccountInfoPosInUse = u"如果前台有POS机正在使用,请不要取消该POS帐套！"_qs;
inline const QString AccountInfoSaveFailed = u"保存数据失败！ "_qs;
// The rule stated is strictly greater than zero, so zero is refused as well.
inline const QString AccountInfoBadRate = u"系数A必须是大于0的数字。"_qs;

// ---- Account sets, backup, restore and new account sets ------------------------------------
// The account chooser.
inline const QString AccountCaption = u"选择帐套"_qs;
inline const QString AccountWelcome = u"欢迎使用我公司软件!"_qs;
inline const QString AccountColName = u"帐套名称"_qs;
inline const QString AccountColDatabase = u"数据库名称"_qs;
inline const QString AccountColPos = u"POS帐套"_qs;
inline const QString AccountChoose = u"选择帐套"_qs;
inline const QString AccountNew = u"新建帐套"_qs;
inline const QString AccountDelete = u"删除帐套"_qs;
inline const QString AccountChangeLink = u"更改连接"_qs;
inline const QString AccountExit = u"退出"_qs;
// Shown when an account set does not match this software's edition.
inline const QString AccountWrongEdition = u"软件版本与帐套不符！不能使用该帐套。"_qs;
inline const QString AccountParamsError = u"初始化帐套参数错误！原因：%1"_qs;
inline const QString AccountNotFound = u"未找到指定帐套。"_qs;
// %1 is the account set's name, shown inside brackets padded with blanks.
inline const QString AccountDeleteQuestion = u"你真的要删除 [ %1 ] 吗？"_qs;
inline const QString AccountDeleteFailed = u"删除帐套失败! 失败原因：可能有人在使用该帐套。"_qs;
inline const QString AccountLinkChanged = u"更改服务器连接后需退出系统，然后请重新进入。"_qs;
// 〖〗 brackets are part of the text, so the name passed in %1 carries none.
inline const QString AccountHideQuestion = u"您真的要设置〖%1〗为隐藏状态吗？"_qs;
inline const QString AccountShowQuestion = u"您真的要设置帐套〖%1〗为可见状态吗？"_qs;
inline const QString AccountNoAdministrator = u"该帐套没有系统管理员，不能删除。"_qs;
// %1 is the administrator's name. The full-width spaces line this label up with others of its
// kind.
inline const QString AccountAdminPassword = u"系统管理员[%1]的密　码："_qs;
inline const QString AccountAdminRefused = u"系统管理员密码不正确，帐套未删除。"_qs;
inline const QString DemoCreating = u"正在创建演示帐套，请销候..."_qs;

// New account set.
inline const QString CreateCaption = u"新建帐套"_qs;
inline const QString CreateAccountName = u"帐 套 名"_qs;
inline const QString CreateDatabaseName = u"数据库名"_qs;
inline const QString CreateDefaultName = u"第一套帐"_qs;
// The default database name starts with a letter and uses only letters and digits, so it passes
// the BadDatabaseName rules and the CreateDigitFirst check.
inline const QString CreateDefaultDatabase = u"A2002"_qs;
inline const QString CreateNote = u"注意：新帐套建在当前连接的服务器上"_qs;
inline const QString CreateOk = u"创建"_qs;
// Two trailing blanks, kept as shown.
inline const QString CreateDigitFirst = u"数据库名的第一个字符不能为数字!  "_qs;
inline const QString CreateNoRegistry = u"不能连接到MSDB数据库!  "_qs;
inline const QString CreateExists = u"已存在相同的帐套名或者数据库名!  "_qs;
inline const QString CreateFailed = u"创建帐套失败！ "_qs;
inline const QString CreateDone = u"恭喜您! 创建帐套成功。 "_qs;
inline const QString CreateNameEmpty = u"请输入帐套名！"_qs;

// Backup and restore windows.
inline const QString BackupCaption = u"数据备份"_qs;
inline const QString BackupFileLabel = u"备份文件名："_qs;
inline const QString BackupSetLabel = u"备份帐套名："_qs;
inline const QString BackupOk = u"备份"_qs;
inline const QString BackupNote1 = u"说明：1、备份可防止因意外而造成的数据损失,建议常备份。"_qs;
inline const QString BackupNote2 = u"2、建议在无人使用该帐套时进行备份。"_qs;
inline const QString BackupNote3 = u"3、备份文件保存在本机（运行本程序的计算机）上。"_qs;
inline const QString BackupSaveTitle = u"保存备份文件"_qs;
// QFileDialog filter syntax: a description followed by the pattern in parentheses.
inline const QString BackupFilter = u"Database Backup Files (*.dat)"_qs;
inline const QString BackupNoFile = u"请输入备份文件名！"_qs;
inline const QString BackupNoPath = u"您输入的文件路径不存在！"_qs;
inline const QString BackupDone = u"帐套备份成功！"_qs;
inline const QString BackupNotDone = u"帐套备份不成功！"_qs;
inline const QString RestoreCaption = u"数据恢复"_qs;
inline const QString RestoreFileLabel = u"文件名："_qs;
inline const QString RestoreSetLabel = u"帐套名："_qs;
inline const QString RestoreOk = u"恢复"_qs;
inline const QString RestoreNote1 = u"说明：1、恢复数据时请确认没有人正在使用该帐套。"_qs;
inline const QString RestoreNote2 = u"2、恢复数据会覆盖当前帐套的数据，在恢复前请考虑清楚。"_qs;
inline const QString RestoreNote3 = u"3、恢复数据读取的是本机（运行本程序的计算机）上的备份文件。"_qs;
inline const QString RestoreOpenTitle = u"打开备份文件"_qs;
// "\n" puts the question on a line of its own below the warning.
inline const QString RestoreQuestion = u"提示：恢复数据会覆盖现有帐套的数据。\n你真的要恢复数据吗？"_qs;
inline const QString RestoreDone = u"帐套恢复成功！"_qs;
inline const QString RestoreNotDone = u"帐套恢复不成功！请确认没有人正在使用该帐套。"_qs;
inline const QString RestoreNotReopened = u"帐套已恢复，但不能打开该帐套！请重新选择帐套。"_qs;

// tamsa-cli sets.
inline const QString SetsUnknown = u"没有数据库为“%1”的帐套。"_qs;
// SetsDeleted and SetsUnregistered show %1 inside square brackets padded with blanks.
inline const QString SetsDeleted = u"帐套[ %1 ]已删除。"_qs;
inline const QString SetsUnregistered = u"帐套[ %1 ]的数据库已不存在，已从帐套列表中删除。"_qs;
// Names the environment variable the command-line tool reads for the administrator's password.
// Renaming the variable means changing this hint too.
inline const QString SetsAdminPasswordHint = u"系统管理员的密码由环境变量 TAMSA_ADMIN_PASSWORD 给出。"_qs;

// ---- Master files: lists, edit dialogs, category trees, choosers ---------------------------
inline const QString BaseSqlError = u"数据字典中的SQL语句有语法错误！ "_qs;
inline const QString BaseDeleteQuestion = u"你真的要删除该资料吗？"_qs;
// BaseDeleteUsed and TreeUsed carry the same words but differ in their final mark, so they are
// separate texts.
inline const QString BaseDeleteUsed = u"该资料已发生了业务关系,不能删除。"_qs;
inline const QString BaseNoExportData = u"没有可以导出的数据！"_qs;
inline const QString BaseDeleteButton = u"删除"_qs;
inline const QString BaseSystemData = u"不能删除系统数据！"_qs;
inline const QString BaseSearchLabel = u"查找："_qs;
inline const QString LogDelete = u"删除"_qs;
inline const QString LogNew = u"新增"_qs;
inline const QString LogEdit = u"修改"_qs;
// The key name is only part of the caption; this text does not bind the key.
inline const QString DetailAddNew = u"新增(F2)"_qs;
inline const QString DetailSave = u"保存(F4)"_qs;
inline const QString DetailExit = u"退出(Esc)"_qs;
inline const QString DetailSaved = u"保存数据成功！ "_qs;
inline const QString DetailLeaveUnsaved = u"资料未保存,确定要退出吗？"_qs;
inline const QString DetailBadNumber = u"“%1”必须是数字。"_qs;
// The example date shows the year-month-day form with dashes that the field expects.
inline const QString DetailBadDate = u"“%1”必须是日期（如 2005-08-24）。"_qs;
inline const QString NameEmpty = u"名称不能为空！"_qs;
inline const QString CodeEmpty = u"代码不能为空！"_qs;
inline const QString SaveFailed = u"保存数据失败！"_qs;
// SaveFailedCodeExists and SaveFailedSameCode say the same thing in different words and
// punctuation. Each is kept as operators see it.
inline const QString SaveFailedCodeExists = u"保存数据失败！代码已经存在。"_qs;
inline const QString SaveFailedSameCode = u"保存数据失败！已存在相同的代码！"_qs;
inline const QString StoreNameEmpty = u"仓库名称不能为空！"_qs;
inline const QString EmployNameEmpty = u"员工名称不能为空！"_qs;
inline const QString ColorNameEmpty = u"颜色名称不能为空！"_qs;
inline const QString SizeNameEmpty = u"尺码名称不能为空！"_qs;
inline const QString SIOTypeChooseDirection = u"请选择出入库类型！"_qs;
inline const QString Suspended = u"暂停使用"_qs;

// Category trees.
inline const QString TreeBadCode = u"格式代码或编码不合法！ "_qs;
// The tree limits (depth and children per node) are not in these texts, so callers must not expect
// a number to fill.
inline const QString TreeTooDeep = u"分类级数已超过最大数！ "_qs;
inline const QString TreeTooManyChildren = u"该结点下的子结点数将超过最大数！不能再增加结点 "_qs;
inline const QString TreeHasChildren = u"该结点包含下级子结点,不能删除！ "_qs;
inline const QString TreeDeleteQuestion = u"您真的要删除该类别吗？"_qs;
inline const QString TreeUsed = u"该资料已发生了业务关系,不能删除！"_qs;
inline const QString TreeAddNew = u"新增(F2)"_qs;
inline const QString TreeEdit = u"修改(F3)"_qs;
inline const QString TreeDelete = u"删除(F5)"_qs;
inline const QString TreeOk = u"确定"_qs;
inline const QString TreeClose = u"退出"_qs;
inline const QString TypeEditCaption = u"分类编辑"_qs;
inline const QString TypeEditCode = u"类别代码："_qs;
inline const QString TypeEditName = u"类别名称："_qs;

// Choosers.
inline const QString SelectByCode = u"按代码过滤"_qs;
inline const QString SelectByName = u"按名称过滤"_qs;
// "&" before a letter marks the Qt mnemonic, so Alt plus that letter triggers the button. The four
// buttons of this chooser use F, S, A and X, each letter once.
inline const QString SelectSearch = u"查找(&F)"_qs;
inline const QString SelectChoose = u"选中(&S)"_qs;
inline const QString SelectAddNew = u"新增(&A)"_qs;
inline const QString SelectClose = u"退出(&X)"_qs;
// The 200 is written into the text. If the chooser's row limit changes, this hint has to change
// with it.
inline const QString SelectHint = u"只显示了前200条记录,如要得到更多记录请用查找"_qs;

// Goods, clients and suppliers: saving and importing.
inline const QString GoodsNameEmpty = u"货品名称不能为空！"_qs;
inline const QString GoodsCodeEmpty = u"货品代码不能为空！"_qs;
inline const QString GoodsOptionEmpty = u"颜色尺码选项不能为空！"_qs;
inline const QString GoodsColorGroupEmpty = u"颜色组不能为空！"_qs;
inline const QString GoodsSizeGroupEmpty = u"尺码组不能为空！"_qs;
// One text covers three kinds of clash (code, barcode, name), so it does not say which one failed.
inline const QString GoodsSaveFailed = u"保存数据失败！ 已存在相同的代码、条码或名称。"_qs;
inline const QString ImportOpenFailed = u"无法打开指定的文件！原因:"_qs;
inline const QString ImportGoodsFormat = u"没有找到货品代码或名称,导入文件的格式不正确！"_qs;
inline const QString ImportClientFormat = u"没有找到客户代码或名称,导入文件的格式不正确！"_qs;
inline const QString ImportSupplierFormat = u"没有找到供应商代码或名称,导入文件的格式不正确！"_qs;
inline const QString ImportFailed = u"导入数据失败！原因："_qs;
// The reserved code and name are spelled inside the texts. Any check that refuses them must use
// the same values.
inline const QString ClientReservedCode = u"SK9898为系统保留代码,不能使用该代码！"_qs;
inline const QString ClientReservedName = u"<散客>为系统保留，被用于零售客户！"_qs;
// "第57行，“成本价”列：" in front of what is wrong with that cell.
inline const QString ImportAtCell = u"第%1行，“%2”列：%3"_qs;
// ImportAtRow is for faults of a whole row: %1 the row number, %2 the reason, such as
// ImportNotNumber.arg("abc").
inline const QString ImportAtRow = u"第%1行：%2"_qs;
inline const QString ImportNotNumber = u"“%1”不是数字。"_qs;
inline const QString ImportUnknownCategory = u"没有名为“%1”的货品类别。"_qs;
inline const QString ImportUnknownColorGroup = u"没有名为“%1”的颜色组。"_qs;
inline const QString ImportUnknownSizeGroup = u"没有名为“%1”的尺码组。"_qs;
// %1 is the repeated value and %2 the earlier row holding it. For example, arg("A01").arg(3) gives
// "“A01”与第3行重复。".
inline const QString ImportDuplicateInFile = u"“%1”与第%2行重复。"_qs;
inline const QString ImportCodeExists = u"代码“%1”已存在。"_qs;
inline const QString ImportBarCodeExists = u"条形码“%1”已存在。"_qs;
inline const QString ImportNameExists = u"名称“%1”已存在。"_qs;
// Limits importing opening amounts to the system administrator.
inline const QString ImportOpeningNotAllowed = u"只有系统管理员可以导入期初金额。"_qs;
// Promises that nothing was imported, which fits only when the import is undone as a whole.
inline const QString ImportCancelled = u"导入已取消，没有导入任何数据。"_qs;
inline const QString ImportNoSheet = u"文件中没有工作表。"_qs;
// %1 is the count of rows imported.
inline const QString ImportDone = u"导入了 %1 行。"_qs;
inline const QString SheetTooLarge = u"文件过大或已损坏。"_qs;
// Names the formats accepted: .xlsx, .xls and CSV, the same three the import filter below offers.
inline const QString SheetUnknownFormat = u"不是 Excel（.xlsx、.xls）或 CSV 文件。"_qs;

// ---- The goods, client, supplier and group windows ---------------------------------------------
inline const QString BaseImportButton = u"导入"_qs;
// ";;" separates QFileDialog filters. The last filter, "(*)", lets any file be chosen, and
// SheetUnknownFormat then answers for files in other formats.
inline const QString ImportFileFilter = u"Excel 文件 (*.xlsx *.xls);;CSV 文件 (*.csv);;所有文件 (*)"_qs;
inline const QString ImportProgress = u"正在导入……"_qs;
inline const QString GoodsSearchLabel = u"查找条件(&F)："_qs;
inline const QString GoodsSameCode = u"已存在相同的代码！"_qs;
inline const QString GoodsSameBarCode = u"已存在相同的条形码！"_qs;
// A question: saving has already succeeded, and the answer only decides whether a copy is started.
inline const QString GoodsSavedCopy = u"保存数据成功！复制该货品资料吗？"_qs;
inline const QString GoodsPrintBarCodes = u"打条码"_qs;
inline const QString DetailCopy = u"复制(F8)"_qs;
inline const QString TabBase = u"基本信息"_qs;
inline const QString TabOther = u"其它信息"_qs;
inline const QString TabStock = u"库存信息"_qs;
inline const QString TabPromotion = u"促销设置"_qs;
inline const QString BarCodeListCaption = u"条形码"_qs;
inline const QString BarCodeDeleteRows = u"删除行"_qs;
// The caption is the two characters ">>" alone.
inline const QString BarCodeReports = u">>"_qs;
inline const QString BarCodePrint = u"打印"_qs;
inline const QString BarCodeExport = u"导出"_qs;
inline const QString BarCodeExportTitle = u"导出文件"_qs;
inline const QString ColorGroupNameEmpty = u"颜色组名称不能为空！"_qs;
inline const QString SizeGroupNameEmpty = u"尺码组名称不能为空！"_qs;
inline const QString ColorGroupUsed = u"该颜色组已被货品资料使用，不能删除！"_qs;
inline const QString SizeGroupUsed = u"该尺码组已被货品资料使用，不能删除！"_qs;
inline const QString GroupMembers = u"组成员列表："_qs;
inline const QString GroupColors = u"颜色列表："_qs;
inline const QString GroupSizes = u"尺码列表："_qs;
inline const QString ClientNameEmpty = u"客户名称不能为空！"_qs;
inline const QString ClientSaveFailed = u"保存数据失败！已存在相同的代码或名称。"_qs;
inline const QString SupplierNameEmpty = u"供应商名称不能为空！"_qs;
inline const QString SupplierSaveFailed = u"保存数据失败！已存在相同的代码或名称！"_qs;
inline const QString StoreIsPos = u"该仓库为POS销售仓库"_qs;
// The same three-line "\r\n" layout as AccountInfoOtherPos, for the one POS store instead of the
// one POS account set.
inline const QString StoreOtherPos
    = u"发现已有一个仓库被设置为POS仓库！\r\n系统只允许一个仓库为POS仓库，如果要想把该仓库\r\n"
      "设置为POS仓库，请先取消当前的POS仓库。"_qs;
// A warning and a question in one text, split by "\r\n". The answer decides whether the POS store
// is cleared.
inline const QString StorePosClear
    = u"警告：如果前台有POS机正在使用, 请不要取消该POS仓库！\r\n你真的要取消该POS仓库吗？"_qs;
inline const QString AlarmCaption = u"商品库存报警设置"_qs;
inline const QString AlarmTab = u"报警设置"_qs;
inline const QString AlarmStore = u"仓  库："_qs;
inline const QString AlarmGoodsName = u"商品名称："_qs;
inline const QString AlarmEdit = u"修改"_qs;
inline const QString AlarmDelete = u"删除"_qs;
inline const QString AlarmSave = u"保存"_qs;
// The blanks on each side of the word are part of the caption.
inline const QString AlarmClose = u" 退出 "_qs;
inline const QString AlarmChooseStore = u"请选择仓库！"_qs;
// The texts ask for limits greater than zero, and the third asks that the lower limit not exceed
// the upper one.
inline const QString AlarmLowerNegative = u"库存下限要大于零"_qs;
inline const QString AlarmUpperNegative = u"库存上限要大于零"_qs;
inline const QString AlarmLowerAboveUpper = u"库存下限不得大于库存上限"_qs;
inline const QString AlarmColorEmpty = u"颜色不能为空"_qs;
inline const QString AlarmSizeEmpty = u"尺码不能为空"_qs;
inline const QString AlarmDuplicate = u"已存在相同的商品！"_qs;
inline const QString AlarmSaveFailed = u"保存数据失败！原因："_qs;

// ---- Bills: saving, deleting, reversing and posting ------------------------------------------
inline const QString BillSaveFailed = u"单据保存失败！失败原因："_qs;
// Ends in a trailing blank and gives no reason of its own; it points the operator at the network.
inline const QString BillNoFailed = u"取单号失败! 请确认网络连接是否正常。 "_qs;
inline const QString BillCSCorrected = u"发现数据不一致，系统自动更正。"_qs;
// \"%1\" puts the goods name in straight double quotes. "\n\n" leaves a blank line before the hint
// about the account parameter.
inline const QString BillNegativeStock
    = u"货品\"%1\" 的出库数量可能使库存变为负数！\n\n如果允许负库存，请在帐套参数中设置。"_qs;
inline const QString BillDateEmpty = u"开单日期不能为空！"_qs;
inline const QString BillOrderSupplierEmpty = u"供应商不能为空！ "_qs;
inline const QString BillSupplierEmpty = u"供应商不能为空！ 请选择供应商。 "_qs;
inline const QString BillStoreEmpty = u"仓库不能为空！ 请选择仓库。 "_qs;
inline const QString BillOrderDetailEmpty = u"单据明细不能为空！ "_qs;
inline const QString BillDetailEmpty = u"单据明细不能为空！  "_qs;
// Two trailing blanks, kept exactly as shown.
inline const QString BillTotalBelowPaid = u"单据总金额不能小于已付金额！  "_qs;
inline const QString BillRCashEmpty = u"请选择[退现款]还是[冲应付款]！"_qs;
inline const QString BillRCashBankEmpty = u"收款帐户不能为空！"_qs;
inline const QString BillOverReturn = u"退货数量不能大于进货数量！ "_qs;
inline const QString BillBuyBelowReturned = u"进货数量不能小于已退货数量！ "_qs;
inline const QString BillOrderTakenNoDelete = u"该单已发生了收货业务，不能删除！ "_qs;
inline const QString BillOrderLineTaken = u"已发生了收货业务,不能删除！ "_qs;
// "\r\n" breaks the refusal before the hint to delete or reverse the payment first.
inline const QString BillBuyPaidNoRed = u"该单已发生付款业务，不能冲红！\r\n除非你先删除或冲红相应的付款单。 "_qs;
// %1 and %2 are filled in order by the caller. The two "Failed" variants add %3 for the error
// reason.
inline const QString BillLogNew = u"新增单据(%1) (%2)"_qs;
inline const QString BillLogEdit = u"修改单据(%1) (%2)"_qs;
inline const QString BillLogNewFailed = u"新增单据发生错误(%1) (%2) (错误原因:%3)"_qs;
inline const QString BillLogEditFailed = u"修改单据发生错误(%1) (%2) (错误原因:%3)"_qs;
inline const QString BillLogDeleted = u"删除单据:%1"_qs;
// Refusals of our own where the original silently allowed damage.
inline const QString BillGone = u"单据已被删除或不存在！"_qs;
// Shown when the bill changed under this user since it was opened. The text asks for a reopen
// before saving again.
inline const QString BillChanged = u"单据已被其他用户修改，请重新打开后再保存！"_qs;
inline const QString BillAlreadyRed = u"该单已被冲红，不能再次冲红！"_qs;
inline const QString BillRedNotAllowed = u"该类单据不能冲红！"_qs;
inline const QString BillBuyPaidNoDelete = u"该单已发生付款业务，不能删除！\r\n除非你先删除或冲红相应的付款单。 "_qs;
inline const QString BillBuyReturnedNoDelete = u"该单已发生退货业务，不能删除！"_qs;
inline const QString BillBuyReturnedNoRed = u"该单已发生退货业务，不能冲红！"_qs;
// %1 is the bill number, placed with no blanks around it.
inline const QString BillNumberTaken = u"单据编号%1已存在！"_qs;
inline const QString BillKindUnknown = u"未知的单据类型“%1”。"_qs;
// %1 sits in curly single quotes followed by a blank, as the text was written.
inline const QString BillUnitRateWrong = u"货品‘%1’ 的单位换算率设置错误！"_qs;
inline const QString BillUnitFieldMissing = u"数据字典设置错误，没有找到Unit字段。"_qs;
// ---- Bill windows ------------------------------------------------------------------------------
inline const QString BillNothingToPrint = u"没有可打印的数据！ "_qs;
// The seven-day limit is spelled in the text. Whatever compares the date must use the same span.
inline const QString BillDateFarAhead = u"这张单据的日期超过当前日期七天以上,是否继续保存？"_qs;
inline const QString BillAskDelete = u"单据被删除将不能恢复，您真的要删除该单吗？"_qs;
inline const QString BillAskLeaveUnsaved = u"数据没有保存，你真的要退出吗？"_qs;
inline const QString BillQtyTimesPriceZero = u"数量乘以单价不能为0！"_qs;
inline const QString BillEnterBarCode = u"请输入条形码！"_qs;
inline const QString BillEnterQty = u"请输入数量！"_qs;
inline const QString BillNotEditingGoods = u"单据不是在编辑状态，不能输入货品！"_qs;
inline const QString BillBarCodeNotFound = u"没有找到该条形码！"_qs;
inline const QString BillConversionError = u"转换错！"_qs;
inline const QString BillOrderBelowTaken = u"订货数量不能小于已收货数量！ "_qs;
inline const QString BillBuyOverOrder = u"进货数量已大于订货数量！ "_qs;
inline const QString BillBuyNotSavedNoPay = u"进货单没有保存！不能进行收款。"_qs;
inline const QString BillBuyFullyPaid = u"该进货单已付完款！"_qs;
// %1 is the largest number of labels allowed.
inline const QString LabelsTooMany = u"条码标签不能超过%1张！"_qs;
inline const QString BillTotalLabel = u"合计"_qs;
// Two markers separated by two blanks, filled in order.
inline const QString BillMatrixCaption = u"货品: %1  %2"_qs;
// %1 sits inside 〖〗, so the name passed carries no brackets.
inline const QString BillUnitCaption = u"选择单位 —〖%1〗"_qs;
// A line of goods with colours or sizes must say which: its quantity comes only from the matrix.
inline const QString BillCSRowsMissing = u"货品‘%1’ 有颜色尺码，请在颜色尺码明细中输入数量！"_qs;

// ---- Bills: sales documents, payments and receipts, sale price adjustments --------------------
inline const QString BillClientEmpty = u"客户不能为空！ "_qs;
// BillClientEmpty and BillReturnClientEmpty differ only in a trailing blank, and so do the store
// pair. Each is kept separate as shown.
inline const QString BillReturnClientEmpty = u"客户不能为空！"_qs;
inline const QString BillSaleStoreEmpty = u"仓库不能为空！ "_qs;
inline const QString BillReturnStoreEmpty = u"仓库不能为空！"_qs;
inline const QString BillSaleBankEmpty = u"收款帐户不能为空！ "_qs;
inline const QString BillSReturnRCashEmpty = u"请选择[退现款]还是[冲应收款]！"_qs;
inline const QString BillSReturnBankEmpty = u"付款帐户不能为空！"_qs;
inline const QString BillTotalBelowReceived = u"单据总金额不能小于已收金额！ "_qs;
inline const QString BillSaleBelowReturned = u"销售数量不能小于已退货数量！ "_qs;
inline const QString BillSaleOverReturn = u"退货数量不能大于销售数量！ "_qs;
inline const QString BillSOrderTakenNoDelete = u"该单已发生了发货业务，不能删除！ "_qs;
// The same layout as BillBuyPaidNoRed, for sales and receipts.
inline const QString BillSaleReceivedNoRed = u"该单已发生收款业务，不能冲红！\r\n除非你先删除或冲红相应的收款单。 "_qs;
inline const QString BillPosNoEdit = u"POS日结单不能修改！"_qs;
inline const QString BillPosNoDelete = u"POS日结单不能删除！"_qs;
// Both texts are questions. The caller continues only on a yes.
inline const QString BillCreditExceeded = u"客户欠款金额已经超过其信用额度, 是否继续？"_qs;
inline const QString BillBelowCost = u"货品\"%1\"的销售价小于成本价, 是否继续？"_qs;
inline const QString SaleTotalZeroQuantity = u"明细中有数量为0的记录！"_qs;
inline const QString PayStyleEmpty = u"付款类型不能为空！ "_qs;
inline const QString ChargeStyleEmpty = u"收款类型不能为空！ "_qs;
inline const QString PayBankEmpty = u"付款帐户不能为空！ "_qs;
inline const QString ChargeBankEmpty = u"收款帐户不能为空！ "_qs;
inline const QString PayAmountEmpty = u"未输入付款金额！ "_qs;
inline const QString ChargeAmountEmpty = u"未输入收款金额！ "_qs;
// Refused unless the amount entered equals the sum of the detail lines.
inline const QString PayAmountMismatch = u"付款金额必须与付款明细的总金额相等！ "_qs;
inline const QString ChargeAmountMismatch = u"收款金额必须与收款明细的总金额相等！ "_qs;
inline const QString PayOverSettled = u"本次付款不能大于未付金额！"_qs;
inline const QString ChargeOverSettled = u"本次收款不能大于未收金额！"_qs;
// Refusals of our own where the original silently allowed damage.
inline const QString BillSaleReceivedNoDelete
    = u"该单已发生收款业务，不能删除！\r\n除非你先删除或冲红相应的收款单。 "_qs;

// ---- Bill windows: sales, payments and receipts, sale price adjustments ----------------------
inline const QString BillSaleBelowCost = u"销售单价小于成本价！ "_qs;
inline const QString BillSaleOverOrder = u"销售数量已大于订货数量！ "_qs;
inline const QString PayNotEditingPick = u"单据不是在编辑状态，不能选择进货单！"_qs;
inline const QString ChargeNotEditingPick = u"单据不是在编辑状态，不能选择销售单！"_qs;
inline const QString PayEnterSupplier = u"请先输入供应商！"_qs;
inline const QString ChargeEnterClient = u"请先输入客户！"_qs;
inline const QString PayEnterAmount = u"请输入付款金额！"_qs;
inline const QString ChargeEnterAmount = u"请输入收款金额！"_qs;
inline const QString PayPickCaption = u"未付款单据"_qs;
inline const QString ChargePickCaption = u"未收款单据"_qs;
inline const QString SaleNotSavedNoCharge = u"销售单没有保存！不能进行收款。"_qs;
inline const QString SaleFullyCharged = u"该销售单已收完款！"_qs;
inline const QString BillExportCheckFailed = u"导出数据失败！原因："_qs;
// A QFileDialog filter for text files, written with no blank before the parenthesis.
inline const QString BillCheckFileFilter = u"Check File(*.Txt)"_qs;

// ---- SMS messaging ---------------------------------------------------------------------------
inline const QString SmsCaption = u"短信管理"_qs;
// The connection panel, by the gateway's answer.
inline const QString SmsConnected = u"连接服务器成功"_qs;
// One text for each answer the SMS gateway can give on connecting and logging in.
inline const QString SmsConnectFailed = u"连接服务器失败"_qs;
inline const QString SmsConnectTimedOut = u"连接服务器超时"_qs;
inline const QString SmsLoginRefused = u"登录失败，帐号有误"_qs;
inline const QString SmsLoggedInElsewhere = u"登录失败，相同帐号已在别处登录"_qs;
// Ends in a colon with no marker, so the count is appended. The next text is the same prefix with
// "未取得" already joined on.
inline const QString SmsBalance = u"可用短信数:"_qs;
inline const QString SmsBalanceUnknown = u"可用短信数:未取得"_qs;
inline const QString SmsCannotConnect = u"无法连接到短信服务器！请确认输入的信息正确."_qs;
inline const QString SmsSettingsNotSaved = u"设置没有保存：无法写入文件 %1。"_qs;
inline const QString SmsAskSend = u"是否真的要发送？"_qs;
inline const QString SmsSendTitle = u"发送"_qs;
inline const QString SmsSucceeded = u"成功"_qs;
inline const QString SmsFailed = u"失败"_qs;
// %1 is the message being sent and %2 the total. For example, arg(3).arg(10) gives "正在发送 3/10".
inline const QString SmsSending = u"正在发送 %1/%2"_qs;
inline const QString SmsBadTime = u"输入的时间格式错误！"_qs;
inline const QString SmsOpenFileFailed = u"打开文件出错！原因："_qs;
inline const QString SmsNoPhoneColumn = u"没有找到“电话号码”列"_qs;
// %1 is the cell's text that failed the phone-number check.
inline const QString SmsNotPhone = u"“%1”不是电话号码。"_qs;
inline const QString SmsPhoneColumn = u"电话号码"_qs;
inline const QString SmsNameColumn = u"接收人"_qs;
inline const QString SmsStatusColumn = u"状态"_qs;
// ReadIniString returns an empty string for a missing file, section or key, so absent SMS settings
// look like empty values.
inline const QString SmsNoSettings = u"Connection.ini 中没有完整的短信服务器设置。"_qs;

// ---- The multi-select goods chooser ----------------------------------------------------------
inline const QString GoodsChooserCaption = u"选择货品"_qs;
// This chooser adds a barcode filter to the code and name filters of the single chooser.
inline const QString GoodsChooserByBarCode = u"按条码过滤"_qs;
inline const QString GoodsChooserFilterLabel = u"过滤条件(&F)："_qs;
inline const QString GoodsChooserSearch = u"过滤"_qs;
inline const QString GoodsChooserAddNew = u"新增货品(&N)"_qs;
// The mnemonics &N, &A, &O and &C differ from one another and from &F in the filter label, so each
// Alt key reaches one control.
inline const QString GoodsChooserAdd = u"添加(&A)"_qs;
inline const QString GoodsChooserChoose = u"选中(&O)"_qs;
inline const QString GoodsChooserClose = u"退出(&C)"_qs;
// The same 200-row hint as SelectHint but ends in "过滤", the word this chooser's button uses.
inline const QString GoodsChooserHint = u"只显示了前200条记录,如要得到更多记录请用过滤"_qs;

// ---- Reports, bill lists and the business history --------------------------------------------
inline const QString RptConditionLabel = u"查询条件："_qs;
// The "all" word shown when no query condition is set.
inline const QString RptConditionAll = u"全部"_qs;
inline const QString RptSpareButton = u"备用"_qs;
inline const QString RptExportTitle = u"导出文件"_qs;
inline const QString BillListCaption = u"单据列表"_qs;
// Caption of the sale price adjustment list, a separate text from the general BillListCaption.
inline const QString AdjSalePriceListCaption = u"销售调价单列表"_qs;
inline const QString BillListFilterLabel = u"过滤条件："_qs;
inline const QString BillListFilter = u"过滤"_qs;
inline const QString BillListOK = u"确定"_qs;
inline const QString BillListCancel = u"取消"_qs;
inline const QString BillListPrint = u"打印"_qs;
inline const QString HistoryCaption = u"经营历程"_qs;
inline const QString HistoryOpenBill = u"操作单据"_qs;
// Shown when a history row names a bill type with no window to open.
inline const QString HistoryUnknownType = u"不能处理该单据类型！"_qs;

// ---- Stock, production and cash documents --------------------------------------------------
inline const QString MoveOutStoreEmpty = u"调出仓库不能为空！ "_qs;
inline const QString MoveInStoreEmpty = u"调入仓库不能为空！ "_qs;
// Refused when the outgoing and incoming stores are the same.
inline const QString MoveSameStore = u"调出仓库不能与调入仓库相同！ "_qs;
inline const QString MoveShopTakenNoDelete = u"该配货单已发生调拨业务，不能删除！ "_qs;
inline const QString MoveShopLineTaken = u"已发生了调拨业务,不能删除！ "_qs;
inline const QString CheckStoreEmpty = u"盘点仓库不能为空！ "_qs;
inline const QString CheckChooseStore = u"请选择要盘点的仓库！"_qs;
inline const QString CheckNotAuditedNoDelete = u"该盘点单未审核，不能删除！"_qs;
inline const QString CheckAuditedNoEdit = u"该盘点单已审核，不能修改！"_qs;
inline const QString CheckAlreadyAudited = u"该盘点单已审核或已取消！"_qs;
// Only one unaudited stock-taking bill may be open at a time.
inline const QString CheckAlreadyOpen = u"已有未审核的盘点单，请先审核或取消该盘点！"_qs;
inline const QString CheckStartFailed = u"开始盘点失败！原因："_qs;
inline const QString CheckAuditFailed = u"结束盘点错误！原因:"_qs;
inline const QString CheckAskCancel = u"您真的要取消本次盘点吗？"_qs;
inline const QString InOutTypeEmpty = u"出入库名称不能为空！"_qs;
inline const QString InOutRSUnitEmpty = u"收发单位不能为空！"_qs;
inline const QString CombineGoodsEmpty = u"组装/拆卸货品不能为空！ "_qs;
inline const QString CombineQtyEmpty = u"组装/拆卸货品数量不能为空！ "_qs;
inline const QString CombineColorEmpty = u"颜色不能为空！ "_qs;
inline const QString CombineSizeEmpty = u"尺码不能为空！ "_qs;
// The assembled goods' quantity must be non-zero.
inline const QString CombineQtyZero = u"成品数量不能为0！"_qs;
inline const QString ModelGoodsEmpty = u"成品名称不能为空！"_qs;
inline const QString ModelColorEmpty = u"颜色不能为空！"_qs;
inline const QString ModelSizeEmpty = u"尺码不能为空！"_qs;
inline const QString DrawStoreEmpty = u"仓库名称不能为空！"_qs;
// Kept as shown, including its extra word, so it stays separate from IncomeBankEmpty.
inline const QString ExpenseBankEmpty = u"付款帐户口不能为空！ "_qs;
inline const QString IncomeBankEmpty = u"收款帐户不能为空！ "_qs;
inline const QString BankInEmpty = u"转入帐户不能为空！ "_qs;
inline const QString BankOutEmpty = u"转出帐户不能为空！ "_qs;
// Both accounts of a transfer must differ, and BankAmountZero refuses a zero amount.
inline const QString BankSameAccount = u"转出帐户与转入帐户不能相同！ "_qs;
inline const QString BankAmountZero = u"金额不能为0！ "_qs;
// ---- Purchase windows: taking over, paying, order entry ----------------------------------------
inline const QString BillNotEditingNoOrder = u"单据不是在编辑状态，不能选择订单！"_qs;
inline const QString BillNotEditingNoBuy = u"单据不是在编辑状态，不能选择进货单！"_qs;
inline const QString BillSupplierFirst = u"请先输入供应商！"_qs;
inline const QString OrderListPurchaseCaption = u"选择进货订单"_qs;
inline const QString OrderListSaleCaption = u"选择销售订单"_qs;
inline const QString OrderListPrompt = u"请从下表中选择一张订单："_qs;
inline const QString BuyListCaption = u"选择进货单"_qs;
inline const QString OrderInputCaption = u"订货录入"_qs;
inline const QString OrderInputStartDate = u"请输入开始日期！"_qs;
inline const QString OrderInputEndDate = u"请输入结束日期！"_qs;
inline const QString OrderInputStore = u"请选择仓库！"_qs;
// The status word for an order already fully taken.
inline const QString BillOrderFinished = u"已完成"_qs;
// ---- Sales windows: taking over; the latest prices in bills ------------------------------------
inline const QString BillNotEditingNoSale = u"单据不是在编辑状态，不能选择销售单！"_qs;
inline const QString BillClientFirst = u"请先输入客户！"_qs;
inline const QString SaleListCaption = u"选择销售单"_qs;
inline const QString HistoryChooseSupplier = u"请选择供应商！"_qs;
inline const QString HistoryChooseClient = u"请选择客户！"_qs;
inline const QString HistoryBuyCaption = u"最近进货价"_qs;
// Captions of the latest buying and selling prices. The two "Choose" texts above come first when
// no party is set.
inline const QString HistorySaleCaption = u"最近销售价"_qs;

// ---- Goods list: grid entry -----------------------------------------------------------------------
inline const QString GoodsGridEntry = u"表格录入"_qs;
// Saving the layout is refused while grid entry is on.
inline const QString GoodsGridNoLayout = u"表格录入状态不能保存界面！"_qs;

// ---- Stock, production, cash and bank windows -------------------------------------------------
inline const QString MoveNotEditingNoPick = u"单据不是在编辑状态，不能选择单！"_qs;
// Both stores must be set before a distribution bill can be picked.
inline const QString MoveStoresFirst = u"调出仓库或调入仓库不可为空"_qs;
inline const QString MoveShopListCaption = u"取配货单"_qs;
inline const QString CheckNotAudited = u"盘点单未审核"_qs;
inline const QString CheckSelectCaption = u"选择盘点仓库和商品"_qs;
inline const QString CheckSelectNote = u"说明：如果没有选择货品类别，则盘点该仓库的所有货品"_qs;
inline const QString CheckOptionsCaption = u"选择操作方式"_qs;
// The two ways to finish stock-taking. They differ in whether goods not counted keep their stock
// or have it set to zero.
inline const QString CheckPartial = u"商品部分盘点（没有盘到的商品库存保持不变）"_qs;
inline const QString CheckFull = u"商品全部盘点（没有盘到的商品库存清为零）"_qs;
inline const QString InOutIncoming = u"入库类"_qs;
inline const QString InOutOutgoing = u"出库类"_qs;
inline const QString InOutDeliverer = u"发货单位："_qs;
inline const QString InOutReceiver = u"收货单位："_qs;
inline const QString InOutEither = u"收发货单位："_qs;
inline const QString IETypeCaption = u"收入支出类别"_qs;
inline const QString MoveShopBillListCaption = u"选择配送单"_qs;
inline const QString StockInOutListCaption = u"其他出入库列表"_qs;
inline const QString ExpenseListCaption = u"费用单列表"_qs;
inline const QString MoveShopQuerying = u"正在查询数据，请稍等..."_qs;
// "\r\n" splits the warning from the limit. %1 is the largest quantity that may be entered.
inline const QString DrawOverStock = u"输入的数量可能使库存数量变为负数！\r\n输入数量不能大于%1"_qs;

// ---- Report windows: drill-down, charts ---------------------------------------------------------
inline const QString RptUnknownBillType = u"不能处理该类型单据！"_qs;
inline const QString RptChart = u"图表"_qs;
inline const QString RptChartBar = u"柱形图"_qs;
inline const QString RptChartLine = u"折线图"_qs;
inline const QString RptChartValue = u"数值："_qs;
inline const QString RptChartPdf = u"导出PDF"_qs;
// A QFileDialog filter for saving the chart as PDF.
inline const QString RptChartPdfFilter = u"PDF (*.pdf)"_qs;
inline const QString RptChartNoData = u"没有可以绘图的数据！"_qs;
inline const QString RptChartClose = u"退出"_qs;
inline const QString TreePrint = u"打印"_qs;
inline const QString TreeCodeTitle = u"编号"_qs;
inline const QString TreeNameTitle = u"名称"_qs;
inline const QString AlarmPrint = u"打印"_qs;

// ---- Distribution: what a double-click in its lines needs ---------------------------------------
inline const QString MoveShopChooseStores = u"请选择出入仓库！ "_qs;
// Both distribution prompts end in a trailing blank, kept as shown.
inline const QString MoveShopEnterPeriod = u"请输入销售时间段！ "_qs;

// ---- Stock taking by colour and size, assembly models -------------------------------------------
inline const QString CheckSameGoods = u"该货品已有盘点记录，请选择操作方式："_qs;
// The two answers to CheckSameGoods: add the new count to the old one, or replace it.
inline const QString CheckAddUp = u"累加原来的盘点数量"_qs;
inline const QString CheckOverwrite = u"覆盖原来的盘点数量"_qs;
inline const QString CheckUncounted = u"显示未盘点货品"_qs;
inline const QString CheckUncountedCaption = u"未盘点的货品列表"_qs;
inline const QString CheckDifferences = u"有盈亏的货品列表"_qs;
inline const QString CombineModelCaption = u"选择组装模型"_qs;
inline const QString CombineModelNote = u"说明：双击鼠标选定"_qs;
inline const QString CombineAssemble = u"组装货品"_qs;
inline const QString CombineDismantle = u"拆卸货品"_qs;
inline const QString CombineAssembleQty = u"组装数量"_qs;
inline const QString CombineDismantleQty = u"拆卸数量"_qs;

// Report windows: the quantities of a row's goods by colour and size.
inline const QString RptQuantityDetail = u"数量明细"_qs;
// %1 is the goods name inside 〖〗, shown after the fixed caption words.
inline const QString RptQuantityDetailTitle = u"货品明细-〖货品: %1〗"_qs;

} // namespace tamsa::msg

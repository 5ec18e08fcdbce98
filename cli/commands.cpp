/*
 * Implements each tamsa-cli subcommand as a function that takes the parsed Options and returns the
 * exit code. A command first checks its positional words and required options, returning 2 after a
 * usage line, then connects through open, which layers --server, --login and TAMSA_PASSWORD over
 * Connection.ini. The bill, check, export and sms receive commands then log in an operator and
 * test that operator's module rights before calling the engine. Failures are written to stderr
 * through error, and results go to stdout as plain lines. Backup, restore and demo connect to
 * master, sets connects to the registry database, and the rest connect to --database.
 */
#include "commands.h"

#include "accountdb.h"
#include "accountsets.h"
#include "billdemo.h"
#include "billengine.h"
#include "billno.h"
#include "billreport.h"
#include "capitals.h"
#include "columnspec.h"
#include "dictionary.h"
#include "gridexport.h"
#include "masterimport.h"
#include "masterrecord.h"
#include "messages.h"
#include "operators.h"
#include "painter.h"
#include "rights.h"
#include "rowsetmodel.h"
#include "serversettings.h"
#include "smsconnect.h"
#include "smsinbox.h"
#include "smssend.h"
#include "sqlhelpers.h"
#include "sqltext.h"
#include "stockcheck.h"

#include <QDate>
#include <QFile>
#include <cstdio>
#include <map>
#include <optional>

namespace tamsa::cli {

namespace {

// Every failure path in this file writes its message here before returning 1 or 2, so stdout
// carries only results and a caller can read it without filtering.
void error(const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

// The server of Connection.ini, with the command line's overrides; the password only
// ever comes from the environment.
ServerAddress serverOf(const Options &options)
{
    // An override applies only when its flag was given, so an explicit --server "" still replaces
    // the ini value, while leaving --server out keeps it.
    ServerAddress address = readServerSettings(connectionIniPath());
    if (options.serverGiven)
        address.server = options.server;
    if (options.loginGiven)
        address.login = options.login;
    // This tests whether the variable is set, not whether it is empty, so TAMSA_PASSWORD set to an
    // empty string still replaces the ini password with an empty one.
    if (qEnvironmentVariableIsSet("TAMSA_PASSWORD"))
        address.password = qEnvironmentVariable("TAMSA_PASSWORD");
    return address;
}

// On failure it prints the server's reason and returns false, and every caller then returns 1,
// since the command line itself was well formed.
bool open(Connection &connection, const Options &options, const QString &database)
{
    const ServerAddress a = serverOf(options);
    QString reason;
    if (!ConnectServer(connection, a.server, a.login, database, a.password, &reason)) {
        error(u"无法连接到服务器：%1"_qs.arg(reason));
        return false;
    }
    return true;
}

// Returns false after naming the missing option; callers count this as a malformed command line
// (exit 2). Some callers print their usage line as well, so both lines appear.
bool require(const QString &value, const char *option)
{
    if (value.isEmpty()) {
        error(u"缺少参数 %1"_qs.arg(QString::fromLatin1(option)));
        return false;
    }
    return true;
}

// The operator a command acts as (--operator, default "01"), logged in with the password of
// TAMSA_OPERATOR_PASSWORD: its rights decide what the command may do and see.
std::optional<QString> logInOperator(Connection &connection, const Options &options)
{
    // When TAMSA_OPERATOR_PASSWORD is unset, qEnvironmentVariable yields an empty string, so the
    // default operator "01" is checked against an empty password.
    const QString code = options.operatorCode.isEmpty() ? u"01"_qs : options.operatorCode;
    if (!CheckOperatorPassword(connection, code, qEnvironmentVariable("TAMSA_OPERATOR_PASSWORD"))) {
        error(msg::LoginWrongPassword);
        return std::nullopt;
    }
    return code;
}
} // namespace

// These are the exported forms of open and logInOperator declared in commands.h. They behave
// exactly as the helpers do, including the error line printed on failure.
bool openDatabase(Connection &connection, const Options &options, const QString &database)
{
    return open(connection, options, database);
}

std::optional<QString> logInAs(Connection &connection, const Options &options)
{
    return logInOperator(connection, options);
}

// When no B_Operator row has this code, the code itself is returned. For example, an unknown "07"
// yields "07", so printouts and bill contexts always get a non-empty name.
QString operatorName(Connection &connection, const QString &code)
{
    const Result who = connection.exec(u"select Name from B_Operator where Code = $1"_qs, {code});
    return who.rowCount() ? who.text(0, 0) : code;
}

// Takes exactly one positional amount and prints it in Chinese capitals via DToCC. It touches no
// database, so it needs neither --database nor any connection options.
int capitals(const Options &options)
{
    if (options.positional.size() != 1) {
        error(u"用法：tamsa-cli capitals AMOUNT"_qs);
        return 2;
    }
    const auto amount = Decimal::parse(options.positional[0]);
    // A leading "+" is refused even when Decimal::parse accepts it. For example, "+12.5" exits 2
    // while "12.5" is printed. Leading blanks are trimmed first, so " +1" is refused too.
    if (!amount || options.positional[0].trimmed().startsWith(u'+')) {
        error(u"金额格式不正确：%1"_qs.arg(options.positional[0]));
        return 2;
    }
    std::printf("%s\n", qUtf8Printable(DToCC(*amount)));
    return 0;
}

// Runs the whole file against --database. RunSqlScript's result alone decides the exit code, and
// this function prints nothing of its own on failure.
int script(const Options &options)
{
    if (options.positional.size() != 1 || !require(options.database, "--database")) {
        error(u"用法：tamsa-cli script FILE --database NAME"_qs);
        return 2;
    }
    Connection connection;
    if (!open(connection, options, options.database))
        return 1;
    return RunSqlScript(connection, options.positional[0]) ? 0 : 1;
}

// The session opens master, not the account database; the target database is passed to
// BackupDatabase by name together with the --file path.
int backup(const Options &options)
{
    if (!require(options.database, "--database") || !require(options.file, "--file"))
        return 2;
    Connection connection;
    if (!open(connection, options, u"master"_qs))
        return 1;
    QString reason;
    if (!BackupDatabase(connection, options.database, options.file, &reason)) {
        error(reason);
        return 1;
    }
    return 0;
}

// As with backup, the session connects to master and names the target database in the call; any
// failure reason from RestoreDatabase is printed as one error.
int restore(const Options &options)
{
    if (!require(options.database, "--database") || !require(options.file, "--file"))
        return 2;
    Connection connection;
    if (!open(connection, options, u"master"_qs))
        return 1;
    QString reason;
    if (!RestoreDatabase(connection, options.file, options.database, QString(), &reason)) {
        error(reason);
        return 1;
    }
    return 0;
}

// Draws the next document number for KEY. An empty result is taken to mean the key does not exist,
// which prints an error and exits 1.
int billno(const Options &options)
{
    if (options.positional.size() != 1 || !require(options.database, "--database")) {
        error(u"用法：tamsa-cli billno KEY --database NAME"_qs);
        return 2;
    }
    Connection connection;
    if (!open(connection, options, options.database))
        return 1;
    const QString number = GetBillNo(connection, options.positional[0]);
    if (number.isEmpty()) {
        error(u"取单号失败：没有单据编号“%1”。"_qs.arg(options.positional[0]));
        return 1;
    }
    std::printf("%s\n", qUtf8Printable(number));
    return 0;
}

int sets(const Options &options)
{
    const QStringList &p = options.positional;
    const QString verb = p.value(0);
    // Each verb needs an exact word count. "list" takes none, "create" takes NAME and DBNAME, and
    // "delete" takes DBNAME. For example, "sets delete" without DBNAME exits 2 before any
    // connection is made.
    if (!((verb == u"list" && p.size() == 1) || (verb == u"create" && p.size() == 3)
            || (verb == u"delete" && p.size() == 2))) {
        error(u"用法：tamsa-cli sets list | sets create NAME DBNAME | sets delete DBNAME"_qs);
        return 2;
    }
    Connection connection;
    // EnsureAccountRegistry runs before every verb, so even a plain list works on a server whose
    // registry has not been prepared yet.
    if (!open(connection, options, registryDatabase()) || !EnsureAccountRegistry(connection))
        return 1;

    if (verb == u"list") {
        std::printf("AccSetID\tAccSetName\tDBName\tStatus\tIsPos\tPreview\n");
        // The output is tab-separated under a header line, with isPos and preview printed as 0 or
        // 1.
        for (const AccountSetRow &s : ListAccountSets(connection))
            std::printf("%d\t%s\t%s\t%d\t%d\t%d\n", s.id, qUtf8Printable(s.name), qUtf8Printable(s.databaseName),
                s.status, s.isPos ? 1 : 0, s.preview ? 1 : 0);
        return 0;
    }
    if (verb == u"create") {
        // The Outcome decides the exit code: invalidInput maps to 2 and any other failure to 1.
        // The reason is appended on its own line only when it is non-empty.
        const Outcome o = CreateAccountSet(connection, p[1], p[2]);
        if (!o.ok) {
            error(o.reason.isEmpty() ? o.message : o.message + u'\n' + o.reason);
            return o.invalidInput ? 2 : 1;
        }
        std::printf("%s\n", qUtf8Printable(o.message));
        return 0;
    }
    // The set is found by its database name, the DBNAME word. When no registered set matches, the
    // command exits 1 before any deletion hook runs.
    const auto row = FindAccountSet(connection, p[1]);
    if (!row) {
        error(msg::SetsUnknown.arg(p[1]));
        return 1;
    }
    // The command itself is the confirmation; the administrator's password comes from the environment.
    DeleteHooks hooks;
    // The variable is read when the hook is called, not when it is built. An unset
    // TAMSA_ADMIN_PASSWORD gives an empty password, as the usage text states.
    hooks.adminLogin = [](Connection &c) { return CheckAdminLogin(c, qEnvironmentVariable("TAMSA_ADMIN_PASSWORD")); };
    const DeleteOutcome o = DeleteAccountSet(connection, *row, hooks);
    switch (o.result) {
    case DeleteOutcome::Unregistered:
        std::printf("%s\n", qUtf8Printable(msg::SetsUnregistered.arg(row->name)));
        return 0;
    case DeleteOutcome::Deleted:
        std::printf("%s\n", qUtf8Printable(msg::SetsDeleted.arg(row->name)));
        return 0;
    case DeleteOutcome::NotAdmitted:
        error(msg::AccountAdminRefused + u'\n' + msg::SetsAdminPasswordHint);
        return 1;
    // Cancelled and Failed both leave the switch and reach the generic failure message below,
    // which carries o.reason on a second line when there is one.
    case DeleteOutcome::Cancelled:
    case DeleteOutcome::Failed:
        break;
    }
    error(o.reason.isEmpty() ? msg::AccountDeleteFailed : msg::AccountDeleteFailed + u'\n' + o.reason);
    return 1;
}

int importFile(const Options &options)
{
    // positional.value(0) returns an empty string when no word was given, and that is never a key.
    // So a bare "import" still takes the usage path instead of indexing past the list.
    static const std::map<QString, ImportKind> kinds {{u"goods"_qs, ImportKind::Goods},
        {u"clients"_qs, ImportKind::Clients}, {u"suppliers"_qs, ImportKind::Suppliers}};
    const auto kind = kinds.find(options.positional.value(0));
    if (options.positional.size() != 2 || kind == kinds.end() || !require(options.database, "--database")) {
        error(u"用法：tamsa-cli import goods|clients|suppliers FILE --database NAME"_qs);
        return 2;
    }
    Connection connection;
    if (!open(connection, options, options.database))
        return 1;
    const ImportOutcome o = ImportMasterFile(connection, kind->second, options.positional[1]);
    if (!o.ok) {
        error(o.message);
        return 1;
    }
    // On success only the count of imported rows is printed; o.message is shown only on failure.
    std::printf("%lld\n", static_cast<long long>(o.imported));
    return 0;
}

int exportList(const Options &options)
{
    if (options.positional.size() != 1 || !require(options.database, "--database")
        || !require(options.xlsx, "--xlsx")) {
        error(u"用法：tamsa-cli export MODULE --xlsx FILE --database NAME [--operator CODE]"_qs);
        return 2;
    }
    const QString module = options.positional[0];
    Connection connection;
    if (!open(connection, options, options.database))
        return 1;
    const auto operatorCode = logInOperator(connection, options);
    if (!operatorCode)
        return 1;
    // LoadDictionary failing exits 1 without an error line of this function's own.
    const auto entry = LoadDictionary(connection, module);
    if (!entry)
        return 1;
    RowSetModel model;
    // FillCondition with "1=1" fills the dictionary query's condition with an always-true filter,
    // so every row of the module's list is exported.
    model.setRowSet(RowSet::fromResult(connection.exec(FillCondition(entry->sql, u"1=1"_qs))));
    QList<ColumnSpec> columns = ColumnSpec::fromDictionary(*entry);
    // Every column's masked flag is overwritten. For example, with cost fields {"CPrice"} and an
    // operator lacking the CPrice right, a column "cprice" is masked (the comparison ignores case)
    // and all other columns are unmasked. When the module has no cost fields, or the operator
    // holds the right, the columns keep what fromDictionary set.
    if (const QStringList cost = MasterCostFields(module);
        !cost.isEmpty() && !HasModuleRight(connection, *operatorCode, u"CPrice"_qs))
        for (ColumnSpec &c : columns)
            c.masked = cost.contains(c.field, Qt::CaseInsensitive);
    model.setColumns(columns);
    QString reason;
    if (!exportToXlsx(model, options.xlsx, &reason)) {
        error(msg::ExportFailed.arg(reason));
        return 1;
    }
    // Prints the number of rows in the model, which is the number written to the file.
    std::printf("%d\n", model.rowCount());
    return 0;
}

int demo(const Options &options)
{
    bool ok = true;
    // An empty --scale means 1, with ok left true. "--scale 3" gives 3, while "--scale x" sets ok
    // to false and "--scale 0" fails the scale < 1 test; both exit 2.
    const int scale = options.scale.isEmpty() ? 1 : options.scale.toInt(&ok);
    if (!require(options.database, "--database") || !ok || scale < 1 || !options.positional.isEmpty()) {
        error(u"用法：tamsa-cli demo --database NAME [--scale N]（N 为正整数）"_qs);
        return 2;
    }
    // checkDatabaseName returns a non-empty problem text when the name is refused, and that is
    // treated as malformed input before any connection is made.
    if (const QString problem = checkDatabaseName(options.database); !problem.isEmpty()) {
        error(problem);
        return 2;
    }
    Connection connection;
    if (!open(connection, options, u"master"_qs))
        return 1;
    db::createAccountDatabase(connection, options.database, QStringLiteral(TAMSA_DB_SOURCE_DIR), scale);
    // The same connection switches from master to the new database, so the counts and the demo
    // bills below both run inside it.
    connection.useDatabase(options.database);
    const Result r = connection.exec(u"select (select count(*) from B_Goods), (select count(*) from B_CSBarCode), "
                                     "(select count(*) from B_Client), (select count(*) from B_Supplier)"_qs);
    std::printf("goods %s, bar codes %s, clients %s, suppliers %s\n", qUtf8Printable(r.text(0, 0)),
        qUtf8Printable(r.text(0, 1)), qUtf8Printable(r.text(0, 2)), qUtf8Printable(r.text(0, 3)));
    // A season of documents through the engine, so the demo's figures are those of its bills, ending the day before
    // as the program's demo set does.
    try {
        // EnterDemoSeason must run before MoveDemoSeason. The printed summary lists each saved
        // bill kind with its count, joined by commas.
        const bills::DemoSeasonCounts season = bills::EnterDemoSeason(connection, scale);
        bills::MoveDemoSeason(connection);
        QStringList parts;
        for (const auto &[kind, n] : season.saved)
            parts << u"%1 %2"_qs.arg(kind).arg(n);
        std::printf("bills: %s\n", qUtf8Printable(parts.join(u", "_qs)));
    } catch (const std::runtime_error &e) {
        // A DbError is first handed to rethrowIfLost. If that returns, the error is printed like
        // any other runtime_error and the command exits 1.
        if (const auto *db = dynamic_cast<const DbError *>(&e))
            rethrowIfLost(*db);
        error(QString::fromStdString(e.what()));
        return 1;
    }
    return 0;
}

namespace {

// A stored document to PDF as its window prints it for the operator: his rights and masking, the account set's name
// from the registry. Prints the page count.
int billPrint(const Options &options, const bills::BillKind &kind)
{
    // The bill kind needs a window declaration to be printed. A kind without one is a command-line
    // error (exit 2) and is caught before any connection is opened.
    const bills::BillWindowKind *declaration = bills::findBillWindowKind(kind.moduleCode);
    if (!declaration) {
        error(msg::BillKindUnknown.arg(kind.numberingKey));
        return 2;
    }
    // Two connections are used: one to the account database for the bill and rights, and one to
    // the registry for the account set's id and name.
    Connection connection, registry;
    if (!open(connection, options, options.database))
        return 1;
    const auto code = logInOperator(connection, options);
    if (!code)
        return 1;
    const ModuleRights rights = EvaluateRights(connection, *code, kind.moduleCode);
    // Printing needs administrator rights, or both permission to open the module and its acPrint
    // action.
    if (!rights.administrator && (!rights.mayOpen || !rights.allows(u"acPrint"_qs))) {
        error(msg::NoModuleRight);
        return 1;
    }
    bills::BillPrinting printing;
    if (!open(registry, options, registryDatabase()) || !EnsureAccountRegistry(registry))
        return 1;
    // When the registry has no set for this database, printing keeps its default account set id
    // and name, and printing goes on.
    if (const auto set = FindAccountSet(registry, options.database)) {
        printing.accountSetId = set->id;
        printing.accountSetName = set->name;
    }
    printing.operatorName = operatorName(connection, *code);
    printing.costVisible = HasModuleRight(connection, *code, u"CPrice"_qs);
    printing.priceVisible = HasModuleRight(connection, *code, u"Price"_qs);
    QString why;
    // positional[2] is the bill number, guaranteed present because bill only calls this with three
    // words. An empty --template is passed through unchanged.
    const auto report = bills::PrepareBillReport(
        connection, *declaration, options.positional[2], options.templateFile, printing, &why);
    if (!report) {
        error(why);
        return 1;
    }
    if (!reports::writePdf(*report, options.pdf)) {
        error(msg::RptFileWriteFailed.arg(options.pdf));
        return 1;
    }
    // Only the page count goes to stdout; the PDF itself is written to --pdf.
    std::printf("%d\n", int(report->pages.size()));
    return 0;
}

} // namespace

int bill(const Options &options)
{
    using namespace tamsa::bills;
    const QStringList &p = options.positional;
    const QString verb = p.value(0);
    // save needs KIND and --json; delete, red and show need KIND and BILLNO; print also needs
    // --pdf. For example, "bill print Sale1 X1" without --pdf exits 2.
    const bool wellFormed = (verb == u"save" && p.size() == 2 && !options.json.isEmpty())
        || ((verb == u"delete" || verb == u"red" || verb == u"show") && p.size() == 3)
        || (verb == u"print" && p.size() == 3 && !options.pdf.isEmpty());
    if (!wellFormed || !require(options.database, "--database")) {
        error(u"用法：tamsa-cli bill save KIND --json FILE [--billno NO] | bill delete|red|show KIND BILLNO | "
              "bill print KIND BILLNO --pdf OUT [--template NAME] --database NAME [--operator CODE]"_qs);
        return 2;
    }
    const BillKind *kind = findBillKind(p[1]);
    if (!kind) {
        error(msg::BillKindUnknown.arg(p[1]));
        return 2;
    }
    // print branches off here to billPrint, which does its own connection, login and rights check.
    if (verb == u"print")
        return billPrint(options, *kind);
    std::optional<Bill> input;
    // The JSON is read and parsed before connecting, so an unreadable or malformed file exits 2
    // without touching the server.
    if (verb == u"save") {
        QFile file(options.json);
        if (!file.open(QIODevice::ReadOnly)) {
            error(msg::FileNotFound.arg(options.json));
            return 2;
        }
        QString reason;
        input = billFromJson(file.readAll(), &reason);
        if (!input) {
            error(reason);
            return 2;
        }
    }

    Connection connection;
    if (!open(connection, options, options.database))
        return 1;
    // The operator acts with its own rights, as after logging in at a workstation.
    const auto loggedIn = logInOperator(connection, options);
    if (!loggedIn)
        return 1;
    const QString &code = *loggedIn;
    BillContext context;
    context.operatorName = operatorName(connection, code);
    context.negStock = ReadNegStock(connection);
    context.secondUnitLines = options.secondUnit;
    const ModuleRights rights = EvaluateRights(connection, code, kind->moduleCode);
    // show needs only permission to open the module. Otherwise delete maps to acDel, red to
    // acMakeRed, and save to acNew or acEdit. For example, "bill save Sale1 --json x.json --billno
    // XS1" requires acEdit, and the same command without --billno requires acNew.
    const QString action = verb == u"show" ? QString()
        : verb == u"delete"                ? u"acDel"_qs
        : verb == u"red"                   ? u"acMakeRed"_qs
        : options.billNo.isEmpty()         ? u"acNew"_qs
                                           : u"acEdit"_qs;
    if (!rights.administrator && (!rights.mayOpen || (!action.isEmpty() && !rights.allows(action)))) {
        error(msg::NoModuleRight);
        return 1;
    }

    if (verb == u"show") {
        auto stored = LoadBill(connection, *kind, p[2]);
        if (!stored) {
            error(msg::BillGone);
            return 1;
        }
        // stored is a modifiable copy, so dropping the head's xmin entry changes only what is
        // printed here.
        stored->head.remove(u"xmin"_qs);
        std::fputs(billToJson(*stored).constData(), stdout);
        return 0;
    }
    // Headless, a question the window would ask (credit limit, price below cost) is reported and answered yes.
    if (verb == u"save")
        for (const QString &q : BillQuestions(connection, *kind, *input))
            std::fprintf(stderr, "%s\n", qUtf8Printable(q));
    // A successful delete prints nothing. save prints the saved bill's number, and red prints the
    // number of the new red bill, both taken from o.billNo.
    const BillOutcome o = verb == u"save" ? SaveBill(connection, *kind, *input, context, options.billNo)
        : verb == u"delete"               ? DeleteBill(connection, *kind, p[2], context)
                                          : MakeRedBill(connection, *kind, p[2], context);
    if (!o.ok) {
        error(o.message);
        return 1;
    }
    if (verb != u"delete")
        std::printf("%s\n", qUtf8Printable(o.billNo));
    return 0;
}

namespace {

// Logged in to the SMS service with the settings of Connection.ini; false with the reason printed.
bool connectSms(SmsGateway &gateway)
{
    // Both send and receive go through here, so incomplete SMS settings fail the same way before
    // any network call. A non-zero ConnectSms code is turned into text by SmsConnectText.
    const SmsSettings settings = ReadSmsSettings(connectionIniPath());
    if (!SmsSettingsComplete(settings)) {
        error(msg::SmsNoSettings);
        return false;
    }
    const int result = ConnectSms(gateway, settings);
    if (result != 0) {
        error(SmsConnectText(result));
        return false;
    }
    return true;
}

// One line per number: the number and "成功" or "失败". Exit 1 when any failed.
int smsSend(const Options &options)
{
    const QStringList numbers = SplitPhoneNumbers(options.to);
    QDateTime at;
    // --at is checked before the usage test, so a malformed time reports SmsBadTime with exit 2
    // rather than the usage line. Its format must match exactly, seconds included.
    if (!options.at.isEmpty()) {
        at = QDateTime::fromString(options.at, u"yyyy-MM-dd hh:mm:ss"_qs);
        if (!at.isValid()) {
            error(msg::SmsBadTime);
            return 2;
        }
    }
    // positional must hold only the word "send". Numbers come from SplitPhoneNumbers on --to, and
    // an empty result counts as a usage error.
    if (numbers.isEmpty() || options.positional.size() != 1) {
        error(u"用法：tamsa-cli sms send --to NUMBER[,NUMBER…] --text TEXT [--at \"yyyy-MM-dd hh:mm:ss\"]"_qs);
        return 2;
    }
    PelorinGateway gateway;
    if (!connectSms(gateway))
        return 1;
    bool allSent = true;
    const QString text = SmsMessageText(options.text);
    for (const QString &number : numbers) {
        // A send counts as successful when gateway.send returns a value above zero. Every number
        // is tried even after a failure, because sent is computed before it is combined into
        // allSent.
        const bool sent = gateway.send(number, text, SmsSendTime(at)) > 0;
        allSent = allSent && sent;
        std::printf("%s\t%s\n", qUtf8Printable(number), qUtf8Printable(sent ? msg::SmsSucceeded : msg::SmsFailed));
    }
    gateway.disconnect();
    return allSent ? 0 : 1;
}

// Stores what arrived for the operator in M_Message and prints it: time, number, text.
int smsReceive(const Options &options)
{
    // positional must hold only the word "receive"; the operator login decides which operator id
    // the stored messages are filed under.
    if (!require(options.database, "--database") || options.positional.size() != 1) {
        error(u"用法：tamsa-cli sms receive --database NAME [--operator CODE]"_qs);
        return 2;
    }
    Connection connection;
    if (!open(connection, options, options.database))
        return 1;
    const auto operatorCode = logInOperator(connection, options);
    if (!operatorCode)
        return 1;
    PelorinGateway gateway;
    if (!connectSms(gateway))
        return 1;
    // The messages are stored first and the gateway is disconnected before printing, so a slow
    // stdout does not hold the SMS session open.
    const QList<StoredMessage> stored
        = ReceiveSmsMessages(connection, gateway, SmsOperatorId(connection, *operatorCode));
    gateway.disconnect();
    for (const StoredMessage &m : stored)
        std::printf("%s\t%s\t%s\n", qUtf8Printable(m.time.toString(u"yyyy-MM-dd hh:mm:ss"_qs)), qUtf8Printable(m.phone),
            qUtf8Printable(m.text));
    return 0;
}

} // namespace

int sms(const Options &options)
{
    // Dispatches on the first positional word; each branch checks the rest of the command line
    // itself.
    const QString what = options.positional.value(0);
    if (what == u"send")
        return smsSend(options);
    if (what == u"receive")
        return smsReceive(options);
    error(u"用法：tamsa-cli sms send|receive …"_qs);
    return 2;
}

int check(const Options &options)
{
    using namespace tamsa::bills;
    const QStringList &p = options.positional;
    const QString verb = p.value(0);
    // start takes STORECODE and an optional TYPECODE; audit and cancel take only BILLNO. For
    // example, "check audit" without a number exits 2.
    const bool wellFormed = (verb == u"start" && (p.size() == 2 || p.size() == 3))
        || ((verb == u"audit" || verb == u"cancel") && p.size() == 2);
    if (!wellFormed || !require(options.database, "--database")) {
        error(u"用法：tamsa-cli check start STORECODE [TYPECODE] | check audit BILLNO [--full] | check cancel BILLNO "
              "--database NAME [--operator CODE]"_qs);
        return 2;
    }
    Connection connection;
    if (!open(connection, options, options.database))
        return 1;
    const auto loggedIn = logInOperator(connection, options);
    if (!loggedIn)
        return 1;
    BillContext context;
    context.operatorName = operatorName(connection, *loggedIn);
    context.negStock = ReadNegStock(connection);
    // Rights are evaluated for the frmCheck module. start requires acNew, and audit and cancel
    // both require acEdit.
    const ModuleRights rights = EvaluateRights(connection, *loggedIn, u"frmCheck"_qs);
    const QString action = verb == u"start" ? u"acNew"_qs : u"acEdit"_qs;
    if (!rights.administrator && (!rights.mayOpen || !rights.allows(action))) {
        error(msg::NoModuleRight);
        return 1;
    }
    BillOutcome o;
    if (verb == u"start") {
        // An unknown store code gives store id 0, which StartCheck receives and judges itself. A
        // missing TYPECODE becomes an empty string through p.value(2), and the count is opened for
        // today's date.
        const Result store = connection.exec(u"select StoreId from B_Store where Code = $1"_qs, {p[1]});
        o = StartCheck(
            connection, store.rowCount() ? toInt(store.value(0, 0)) : 0, p.value(2), QDate::currentDate(), context);
    } else if (verb == u"audit") {
        o = AuditCheck(connection, p[1], options.fullCount, context);
    } else {
        o = CancelCheck(connection, p[1], context);
    }
    if (!o.ok) {
        error(o.message);
        return 1;
    }
    // All three verbs print o.billNo on success.
    std::printf("%s\n", qUtf8Printable(o.billNo));
    return 0;
}

} // namespace tamsa::cli

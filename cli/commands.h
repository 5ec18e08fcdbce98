// The subcommands of tamsa-cli. Each returns the process exit code: 0 success,
// 1 the operation failed, 2 the command line or its input was malformed.
#pragma once

#include <QStringList>
#include <optional>

namespace tamsa {
class Connection;
}

namespace tamsa::cli {

struct Options
{
    QStringList positional;
    QString database, file, server, login, xlsx, json, billNo, operatorCode, scale, to, text, at;
    QString from, csv, pdf, templateFile, data; // report, template, render; bill print: the template's name
    QStringList where; // report: FIELD=VALUE, each one --where
    bool serverGiven = false, loginGiven = false;
    bool secondUnit = false; // bill save: lines of Unit 2 are in the second unit
    bool fullCount = false; // check audit: goods not counted are counted 0
};

int capitals(const Options &options);
int script(const Options &options);
int backup(const Options &options);
int restore(const Options &options);
int billno(const Options &options);
// sets list | sets create NAME DBNAME | sets delete DBNAME
int sets(const Options &options);
// import goods|clients|suppliers FILE --database NAME: prints the number of rows imported.
int importFile(const Options &options);
// export MODULECODE --xlsx FILE --database NAME [--operator CODE]: the module's list as the operator sees it.
int exportList(const Options &options);
// demo --database NAME [--scale N]: a new account database with the demo data of that scale.
int demo(const Options &options);
// bill save KIND --json FILE [--billno NO] | bill delete KIND NO | bill red KIND NO | bill show KIND NO |
// bill print KIND NO --pdf OUT [--template NAME]
int bill(const Options &options);
// check start STORECODE [TYPECODE] | check audit BILLNO [--full] | check cancel BILLNO
int check(const Options &options);
// sms send --to NUMBER[,NUMBER…] --text TEXT [--at TIME] | sms receive --database NAME [--operator CODE]:
// through the SMS service of Connection.ini; send prints each number's result, receive stores what arrived
// in the account set and prints it.
int sms(const Options &options);

// report MODULECODE [--from DATE --to DATE] [--where FIELD=VALUE]... --csv|--xlsx|--pdf OUT --database NAME
// [--operator CODE]: a bill list or report as its window shows it to that operator; prints the row count.
int report(const Options &options);
// template standard MODULECODE --database NAME: the module's generated standard template (JSON) on stdout.
int templateCommand(const Options &options);
// render --template FILE [--data FILE.json] --pdf OUT: a template laid out over the data; prints the page count.
int render(const Options &options);

// Shared by the subcommands: the account connection (an error line when it fails) and the operator.
bool openDatabase(Connection &connection, const Options &options, const QString &database);
std::optional<QString> logInAs(Connection &connection, const Options &options);
// The operator's name, his code when there is no such operator.
QString operatorName(Connection &connection, const QString &code);

} // namespace tamsa::cli

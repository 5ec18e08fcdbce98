// tamsa-cli COMMAND [ARGS] [--server S] [--login L]
// Results go to standard output, errors to standard error with a non-zero exit code.
#include "commands.h"
#include "localcluster.h"
#include "showmsg.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

// Printed to stdout with exit 0 for --help or -h, and to stderr with exit 2 when there are no
// arguments, the command is unknown, or parsing fails. It must list the same commands and options
// as the commands map and parse.
const char Usage[]
    = "usage: tamsa-cli COMMAND [ARGS] [--server NAME] [--login NAME]\n"
      "  capitals AMOUNT                          amount in Chinese capitals\n"
      "  script FILE --database NAME              run a SQL script (batches split on GO)\n"
      "  backup --database NAME --file PATH       back up an account database\n"
      "  restore --database NAME --file PATH      restore it (all or nothing)\n"
      "  billno KEY --database NAME               draw the next document number of KEY\n"
      "  sets list                                the registered account sets\n"
      "  sets create NAME DBNAME                  a new account set from the empty account database\n"
      "  sets delete DBNAME                       delete an account set (administrator password\n"
      "                                           from TAMSA_ADMIN_PASSWORD, empty when unset)\n"
      "  import goods|clients|suppliers FILE --database NAME\n"
      "                                           import a spreadsheet (.xlsx, .xls, .csv)\n"
      "  export MODULE --xlsx FILE --database NAME [--operator CODE]\n"
      "                                           a master list as that operator sees it (default 01,\n"
      "                                           its password in TAMSA_OPERATOR_PASSWORD)\n"
      "  demo --database NAME [--scale N]         a new account database with demo data: masters and\n"
      "                                           12 weeks of business per N, ending yesterday\n"
      "  bill save KIND --json FILE [--billno NO] [--second-unit] --database NAME [--operator CODE]\n"
      "                                           save a document (KIND: BOrder, Buy, BReturn, SOrder,\n"
      "                                           Sale1, Sale2, SReturn, Pay, Charge, AdjSalePrice, Move,\n"
      "                                           MoveShop, Check, StockInOut, InitStock, Combine,\n"
      "                                           DrawItem, MMaterial, PPlan, Expense, Income, BankInOut; a\n"
      "                                           payment's lines name BillType, RBillNo, Amount); with\n"
      "                                           --billno replace that stored one; --second-unit: lines\n"
      "                                           of Unit 2 are in the second unit; prints its number;\n"
      "                                           questions a window would ask go to stderr\n"
      "  bill delete KIND NO | bill red KIND NO | bill show KIND NO --database NAME\n"
      "                                           delete, reverse (prints the red bill's number) or\n"
      "                                           print a document as JSON; the operator (default 01)\n"
      "                                           has its rights, its password in TAMSA_OPERATOR_PASSWORD\n"
      "  bill print KIND NO --pdf OUT [--template NAME] --database NAME [--operator CODE]\n"
      "                                           a document to PDF as its window prints it for that\n"
      "                                           operator (default template 标准样式); prints the page count\n"
      "  check start STORE [TYPE] | check audit NO [--full] | check cancel NO --database NAME\n"
      "                                           open a stock count of a store (code; a goods category),\n"
      "                                           audit it (--full: goods not counted count 0), or drop it\n"
      "  sms send --to NUMBER[,NUMBER...] --text TEXT [--at \"yyyy-MM-dd hh:mm:ss\"]\n"
      "                                           send a text (one result line per number)\n"
      "  sms receive --database NAME [--operator CODE]\n"
      "                                           store the messages that arrived and print them\n"
      "                                           (the SMS service of Connection.ini)\n"
      "  report MODULECODE [--from DATE --to DATE] [--where FIELD=VALUE]... --csv|--xlsx|--pdf OUT\n"
      "         --database NAME [--operator CODE]\n"
      "                                           a bill list or report as that operator sees it; prints\n"
      "                                           its row count (dates YYYY-MM-DD, default as the window)\n"
      "  template standard MODULECODE --database NAME\n"
      "                                           the module's generated standard template (JSON)\n"
      "  render --template FILE [--data FILE.json] --pdf OUT\n"
      "                                           lay a template out over {\"master\": [...], \"detail\":\n"
      "                                           [...], \"variables\": {...}}; prints the page count\n"
      "The server settings come from Connection.ini; --server takes \"(local)\", host[:port]\n"
      "or a socket directory. A password is read from TAMSA_PASSWORD only.\n";

// Messages of the shared helpers become error lines.
class StderrSink : public tamsa::MessageSink
{
public:
    // Both the numeric kind and the first string are ignored, so every message from the shared
    // helpers becomes one plain UTF-8 line on stderr.
    void message(int, const QString &, const QString &text) override
    {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    }
    // Busy notices are discarded, so nothing is printed for them.
    void busy(const QString &) override { }
};

// Qt's own notices (no XDG_RUNTIME_DIR under cron, say) are not the command's: stderr carries its messages only.
void qtMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Debug, info and warning messages are dropped, and only critical and fatal ones reach stderr.
    // The handler is installed before the application object is built, so notices raised while it
    // is built are filtered too.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

// Walks the words once. An option that takes a value consumes the next word, a flag sets its bool,
// and any other word starting with "--" fails the parse. All remaining words go to positional in
// order, so options may sit anywhere: "save --json a.json Sale1" gives positional [save, Sale1].
// When an option is repeated the last value wins, except --where, which appends.
bool parse(const QStringList &args, tamsa::cli::Options &o)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Fails when the option is the last word; for example, a trailing "--database" exits 2.
        // The next word is taken whatever it is, so "--database --full" sets the database to
        // "--full". The given flag is set only when a value was taken.
        auto take = [&](QString &target, bool *given = nullptr) {
            if (i + 1 >= args.size())
                return false;
            // Pre-incrementing i moves past the value, so the loop does not read it again as an
            // option or positional word.
            target = args[++i];
            if (given)
                *given = true;
            return true;
        };
        bool ok = true;
        if (a == u"--database")
            ok = take(o.database);
        else if (a == u"--file")
            ok = take(o.file);
        else if (a == u"--xlsx")
            ok = take(o.xlsx);
        else if (a == u"--operator")
            ok = take(o.operatorCode);
        else if (a == u"--scale")
            ok = take(o.scale);
        else if (a == u"--json")
            ok = take(o.json);
        else if (a == u"--billno")
            ok = take(o.billNo);
        else if (a == u"--full")
            o.fullCount = true;
        else if (a == u"--second-unit")
            o.secondUnit = true;
        else if (a == u"--to")
            ok = take(o.to);
        else if (a == u"--text")
            ok = take(o.text);
        else if (a == u"--at")
            ok = take(o.at);
        else if (a == u"--from")
            ok = take(o.from);
        else if (a == u"--where")
            ok = take(o.where.emplace_back());
        else if (a == u"--csv")
            ok = take(o.csv);
        else if (a == u"--pdf")
            ok = take(o.pdf);
        else if (a == u"--template")
            ok = take(o.templateFile);
        else if (a == u"--data")
            ok = take(o.data);
        else if (a == u"--server")
            ok = take(o.server, &o.serverGiven);
        else if (a == u"--login")
            ok = take(o.login, &o.loginGiven);
        else if (a.startsWith(u"--"))
            return false; // unknown, or --password: a password is never taken from a command line
        else
            o.positional << a;
        // Any failed take ends the parse at once, and main then prints the usage and exits 2.
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// Picks a GUI or core application, installs the stderr sink, looks up the command word, parses the
// rest and runs the command. The command's return value becomes the process exit code.
int main(int argc, char **argv)
{
    qInstallMessageHandler(qtMessages);
    // Drawing a PDF needs fonts, and fonts a GUI application (without a screen).
    bool draws = argc > 1 && (qstrcmp(argv[1], "report") == 0 || qstrcmp(argv[1], "render") == 0);
    // The scan starts at argv[2] because argv[1] is the command word. Any "--pdf" word, such as in
    // bill print, also makes the run draw.
    for (int i = 2; i < argc; ++i)
        draws = draws || qstrcmp(argv[i], "--pdf") == 0;
    // offscreen is set only when the user has not chosen a platform, so an explicit
    // QT_QPA_PLATFORM is respected.
    if (draws && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The unique_ptr holds either application type through its QCoreApplication base and keeps it
    // alive for the whole command, since commands may use it until main returns.
    const std::unique_ptr<QCoreApplication> application
        = draws ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    // The guard is constructed before any command runs and destroyed when main returns, whether
    // the command returned normally or its exception was caught below.
    tamsa::EmbeddedClusterGuard stopLocalServer;
    StderrSink sink;
    // The sink is a local of main, and it stays valid because it lives until main returns.
    tamsa::setMessageSink(&sink);

    // Command lookup is an exact, case-sensitive match of the first word, so "Bill" is unknown and
    // exits 2.
    const std::map<QString, std::function<int(const tamsa::cli::Options &)>> commands {
        {u"capitals"_qs, tamsa::cli::capitals},
        {u"script"_qs, tamsa::cli::script},
        {u"backup"_qs, tamsa::cli::backup},
        {u"restore"_qs, tamsa::cli::restore},
        {u"billno"_qs, tamsa::cli::billno},
        {u"sets"_qs, tamsa::cli::sets},
        {u"import"_qs, tamsa::cli::importFile},
        {u"export"_qs, tamsa::cli::exportList},
        {u"demo"_qs, tamsa::cli::demo},
        {u"bill"_qs, tamsa::cli::bill},
        {u"check"_qs, tamsa::cli::check},
        {u"sms"_qs, tamsa::cli::sms},
        {u"report"_qs, tamsa::cli::report},
        {u"template"_qs, tamsa::cli::templateCommand},
        {u"render"_qs, tamsa::cli::render},
    };
    // Drops the program name, so args[0] is the command word.
    QStringList args = app.arguments().mid(1);
    // Help is recognized only as the first word; "bill --help" reaches parse as an unknown option
    // and exits 2.
    if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h") {
        std::fputs(Usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    // takeFirst removes the command word, so parse sees only that command's arguments and options.
    const auto command = commands.find(args.takeFirst());
    tamsa::cli::Options options;
    if (command == commands.end() || !parse(args, options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Any std::exception escaping a command is printed as one line and turned into exit 1.
    // Exceptions of other types are not caught here.
    try {
        return command->second(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

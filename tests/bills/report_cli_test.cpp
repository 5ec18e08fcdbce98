// tamsa-cli report, template and render as a black box: a bill list written as CSV, .xlsx and PDF under the
// period and FIELD=VALUE conditions (matched literally), a module's standard template, and a template rendered
// over data given as JSON.
#include "accounttemplate.h"
#include "billengine.h"
#include "billkind.h"
#include "billtestdata.h"
#include "spreadsheet.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

// One tamsa-cli run: its exit code and its standard output and error, each trimmed, so a test can
// compare `out` directly with the row count the command prints.
struct CliRun
{
    int code;
    QString out, err;
};

// Each test gets its own database built from accountTemplate(), a temporary directory for the
// files it writes, and the three purchases saved in SetUp.
class ReportCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        seedBillMasters(c);
        // Three purchases of today, told apart by their memos.
        for (const char *memo : {"a'b\\c%d_e", "a'b\\cXdYe", "plain"}) {
            Bill b = billHead(1, 1);
            b.head.set(u"Memo"_qs, QString::fromUtf8(memo));
            b.lines.push_back(billLine(1, "2", "3.5"));
            // An ASSERT in SetUp stops the test at the first purchase that fails to save.
            // `numbers` keeps the bill numbers in save order.
            const BillOutcome o = SaveBill(c, *findBillKind(u"Buy"_qs), b, {u"系统管理员"_qs, false});
            ASSERT_TRUE(o.ok) << qPrintable(o.message);
            numbers << o.billNo;
        }
    }
    // The connection options are appended only when `database` is true, because `render` is run
    // with false and gets no database. The run is waited on for up to 120 seconds.
    CliRun cli(QStringList args, bool database = true)
    {
        if (database)
            args << u"--database"_qs << db.name() << u"--server"_qs << testServer().server << u"--login"_qs
                 << testServer().login;
        QProcess p;
        p.start(QString::fromUtf8(TAMSA_CLI), args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    // Reads the whole file as UTF-8. The open is not checked, so a file that cannot be read comes
    // back as an empty string and fails the callers' later checks.
    QString read(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // Runs pdftotext with "-" as its output so the PDF's text arrives on standard output. This
    // needs pdftotext on the PATH.
    QString pdfText(const QString &path)
    {
        QProcess p;
        p.start(u"pdftotext"_qs, {path, u"-"_qs});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // `c` is declared after `db` so that the reference binds to a database that is already
    // constructed.
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    QTemporaryDir dir;
    QStringList numbers;
};

} // namespace

TEST_F(ReportCli, BillListAsCsvXlsxAndPdf)
{
    const QString csv = dir.filePath(u"list.csv"_qs);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    struct Case
    {
        QStringList where;
        QStringList found;
    };
    // The first case expects `numbers` itself, so it passes only if the bills were numbered in
    // sorted order. "Memo=%" finds nothing because `%` is not taken as a wildcard, and the
    // quote-breaking value finds nothing because it is compared as a plain memo.
    const QList<Case> cases {
        {{}, numbers},
        {{u"Memo=a'b\\c%d_e"_qs}, {numbers[0]}},
        {{u"Memo=%"_qs}, {}},
        {{u"BillNo="_qs + numbers[2]}, {numbers[2]}},
        {{u"Memo=x' or '1'='1"_qs}, {}},
    };
    for (const Case &k : cases) {
        QStringList args {u"report"_qs, u"frmBuyBillList"_qs, u"--from"_qs, today, u"--to"_qs, today, u"--csv"_qs, csv};
        for (const QString &w : k.where)
            args << u"--where"_qs << w;
        const CliRun r = cli(args);
        ASSERT_EQ(r.code, 0) << qPrintable(r.err);
        // On success the command prints only the number of rows it wrote.
        EXPECT_EQ(r.out, QString::number(k.found.size()));
        // Rows end in CRLF. After the header row, the first column of each row is the bill number.
        const QStringList lines = read(csv).split(u"\r\n"_qs, Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines[0].startsWith(u"单据编号,开单日期"_qs)) << qPrintable(lines[0]);
        QStringList found;
        for (const QString &line : lines.mid(1))
            found << line.section(u',', 0, 0);
        // The report's row order is not part of what is checked, so the numbers are sorted before
        // comparing.
        found.sort();
        EXPECT_EQ(found, k.found) << qPrintable(k.where.join(u' '));
    }

    // The default period is the window's (the last 30 days); a bad date or condition is a command-line error.
    const QString xlsx = dir.filePath(u"list.xlsx"_qs);
    // With no --from or --to, today's three bills still fall inside the default period.
    CliRun r = cli({u"report"_qs, u"frmBuyBillList"_qs, u"--xlsx"_qs, xlsx});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, u"3"_qs);
    QString why;
    const auto sheets = ReadSpreadsheet(xlsx, &why);
    ASSERT_TRUE(sheets) << qPrintable(why);
    // Four rows: the header plus the three bills.
    EXPECT_EQ(sheets->value(0).rows.size(), 4);
    // Month 13 is not a date, "1=1" names no field, frmNothing is no module, and the last call
    // asks for no output file. Each of these ends with exit code 2.
    EXPECT_EQ(cli({u"report"_qs, u"frmBuyBillList"_qs, u"--from"_qs, u"2024-13-01"_qs, u"--csv"_qs, csv}).code, 2);
    EXPECT_EQ(cli({u"report"_qs, u"frmBuyBillList"_qs, u"--where"_qs, u"1=1"_qs, u"--csv"_qs, csv}).code, 2);
    EXPECT_EQ(cli({u"report"_qs, u"frmNothing"_qs, u"--csv"_qs, csv}).code, 2);
    EXPECT_EQ(cli({u"report"_qs, u"frmBuyBillList"_qs}).code, 2);

    const QString pdf = dir.filePath(u"list.pdf"_qs);
    r = cli({u"report"_qs, u"frmBuyBillList"_qs, u"--from"_qs, today, u"--to"_qs, today, u"--pdf"_qs, pdf});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QString text = pdfText(pdf);
    for (const QString &no : numbers)
        EXPECT_TRUE(text.contains(no)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"21"_qs)) << qPrintable(text); // 3 × 7.00
    // The period line shows today as both its start and its end.
    EXPECT_TRUE(text.contains(u"时间段: %1至%1"_qs.arg(today))) << qPrintable(text);
}

TEST_F(ReportCli, StandardTemplateAndRender)
{
    // The standard template is printed as JSON on standard output, and it must contain a SUM(
    // expression.
    CliRun r = cli({u"template"_qs, u"standard"_qs, u"frmBuyBillList"_qs});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonObject tpl = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_FALSE(tpl.isEmpty()) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(u"SUM("_qs)) << qPrintable(r.out);
    EXPECT_EQ(cli({u"template"_qs, u"standard"_qs, u"frmBuy"_qs}).code, 0);
    // An unknown module gives exit code 1 here, where the same module passed to `report` gives 2.
    EXPECT_EQ(cli({u"template"_qs, u"standard"_qs, u"frmNothing"_qs}).code, 1);

    const QString tplPath = dir.filePath(u"t.json"_qs), dataPath = dir.filePath(u"d.json"_qs),
                  pdf = dir.filePath(u"r.pdf"_qs);
    QFile t(tplPath);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // The printed template is written to a file because `render` reads its template from a path.
    t.write(r.out.toUtf8());
    t.close();
    QFile d(dataPath);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    // The expected 19.5 is 12.5 + 7, the sum of the two detail amounts. The variable's value must
    // appear verbatim in the PDF text.
    d.write(R"({"master": [{"BillNo": "X1"}], "detail": [{"BillNo": "JH-0001", "Amount": 12.5},
        {"BillNo": "JH-0002", "Amount": 7}], "variables": {"查询条件": "全部单据"}})");
    d.close();
    // `render` works on the JSON data alone, so it is run without any connection options.
    r = cli({u"render"_qs, u"--template"_qs, tplPath, u"--data"_qs, dataPath, u"--pdf"_qs, pdf}, false);
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, u"1"_qs);
    const QString text = pdfText(pdf);
    for (const char *s : {"JH-0001", "JH-0002", "19.5", "全部单据"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << qPrintable(text);
    // Leaving out --data and the output file gives exit code 2.
    EXPECT_EQ(cli({u"render"_qs, u"--template"_qs, tplPath}, false).code, 2);
}

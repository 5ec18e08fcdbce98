// Every bill list and report declared, on the demo set of a scale (argument 1, default 1), beside the bare SQL of
// its dictionary entry under the same condition, the median of a few runs each (argument 2, default 3). "list" is
// what its window does: the rows read into memory and the footer totals summed; "bare" only runs the statement.
// Each is measured under its default condition (what the window opens with) and over the last year.
//
// The engine-made demo season lies in the past and grows slowly with the scale, so a year of documents ending
// today is added in bulk, scale × 2 sales, scale cash sales, about scale / 2.5 purchases, returns
// and orders a day (about a million detail lines at scale 100). They are written straight into the bill tables:
// the reports read bills, not the stock or balances they post.
//
// Last, 1,000 rows of the goods sales detail are laid out with the report's standard template and written to PDF.
//   QT_QPA_PLATFORM=offscreen build/bin/lists_bench 100
#include "accountdb.h"
#include "benchmeasure.h"
#include "benchserver.h"
#include "billdemo.h"
#include "dictionary.h"
#include "layout.h"
#include "moduletemplate.h"
#include "painter.h"
#include "reportdecl.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace tamsa;
using namespace tamsa::bench;
using namespace tamsa::reports;

namespace {

struct BulkKind
{
    const char *prefix, *master, *detail, *party;
    int perDay, lines;
    bool cost; // sales lines carry their cost price
};

// A year of documents ending today, numbered "Y…" so they never meet the engine's numbers.
void addBulkYear(Connection &c, int scale)
{
    const int minor = std::max(1, scale / 5);
    const BulkKind kinds[] {
        {"YS1", "O_Sale1", "O_Sale1Detail", "ClientId", 2 * scale, 8, true},
        {"YS2", "O_Sale2", "O_Sale2Detail", "ClientId", scale, 6, true},
        {"YSR", "O_SReturn", "O_SReturnDetail", "ClientId", minor, 3, true},
        {"YSO", "O_SOrder", "O_SOrderDetail", "ClientId", minor, 5, false},
        {"YB", "I_Buy", "I_BuyDetail", "SupplierId", 2 * minor, 10, false},
        {"YBR", "I_BReturn", "I_BReturnDetail", "SupplierId", std::max(1, scale / 20), 3, false},
        {"YBO", "I_BOrder", "I_BOrderDetail", "SupplierId", minor, 5, false},
    };
    for (const BulkKind &k : kinds) {
        const QString party = QLatin1String(k.party);
        const QString partyTable = party == u"ClientId" ? u"B_Client"_qs : u"B_Supplier"_qs;
        const bool orders = QByteArray(k.master).endsWith("Order");
        c.exec(u"insert into %1 (BillNo, BillDate, %2, %3ExeManId, Amount, Operator) "
               "select '%4' || to_char(d, 'YYYYMMDD') || lpad(n::text, 5, '0'), d + make_interval(mins => n), "
               "p.a[1 + (n * 7 + extract(doy from d)::int) %% cardinality(p.a)], %5"
               "e.a[1 + n %% cardinality(e.a)], 0, '系统管理员' "
               "from generate_series(current_date - 364, current_date, interval '1 day') d, "
               "generate_series(1, %6) n, (select array_agg(%2 order by %2) as a from %7) p, "
               "(select array_agg(StoreId order by StoreId) as a from B_Store) s, "
               "(select array_agg(EmployId order by EmployId) as a from B_Employ) e"_qs
                   .arg(QLatin1String(k.master), party, orders ? QString() : u"StoreId, "_qs, QLatin1String(k.prefix),
                       orders ? QString() : u"s.a[1 + n %% cardinality(s.a)], "_qs)
                   .arg(k.perDay)
                   .arg(partyTable)
                   .replace(u"%%"_qs, u"%"_qs));
        c.exec(u"insert into %1 (BillNo, ItemNo, GoodsId, Quantity, Price, Discount, TaxRate, Amount%2) "
               "select m.BillNo, i, g.a[1 + (abs(hashtext(m.BillNo)) + i * 97) % cardinality(g.a)], 1 + (i + "
               "length(m.BillNo)) % 5, 20 + i * 3, 100, 17, round((1 + (i + length(m.BillNo)) % 5) * (20 + i * 3) "
               "* 1.17, 2)%3 from %4 m, generate_series(1, %5) i, "
               "(select array_agg(GoodsId order by GoodsId) as a from B_Goods) g where m.BillNo like '%6%'"_qs
                   .arg(QLatin1String(k.detail), k.cost ? u", CPrice"_qs : QString(),
                       k.cost ? u", round((20 + i * 3) * 0.6, 2)"_qs : QString(), QLatin1String(k.master))
                   .arg(k.lines)
                   .arg(QLatin1String(k.prefix)));
        c.exec(u"update %1 m set Amount = s.a from (select BillNo, sum(Amount) as a from %2 where BillNo like '%3%' "
               "group by BillNo) s where m.BillNo = s.BillNo"_qs.arg(
                   QLatin1String(k.master), QLatin1String(k.detail), QLatin1String(k.prefix)));
    }
}

struct Figures
{
    int rows = 0;
    double list = 0, bare = 0;
};

Figures measure(Connection &c, const ReportDeclaration &d, const QString &condition, int runs)
{
    std::vector<double> listTimes, bareTimes;
    Figures f;
    const QString bare = ReportStatement(c, d.vTableId, condition);
    // Whichever ran first would read the tables from disk for both.
    c.exec(bare);
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        const RowSet rows = RunReport(c, d, condition);
        for (const QString &field : d.sumFields.mid(1))
            if (rows.hasColumn(field))
                (void)rows.sum(field);
        listTimes.push_back(seconds(start));
        f.rows = rows.rowCount();
        start = Clock::now();
        c.exec(bare);
        bareTimes.push_back(seconds(start));
    }
    f.list = median(listTimes);
    f.bare = median(bareTimes);
    return f;
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    try {
        const BenchServer benchServer("lists");
        Connection c;
        c.open(benchServer.address(), u"master"_qs);
        const QString source = QStringLiteral(TAMSA_DB_SOURCE_DIR);
        const QString name = u"bench_lists_%1"_qs.arg(scale);
        if (benchServer.kept() && c.exec(u"select 1 from pg_database where datname = $1"_qs, {name}).rowCount() == 1) {
            // A kept set of this scale is reused with the sources' views and dictionary of today.
            c.useDatabase(name);
            c.exec(u"delete from S_VTable"_qs);
            db::loadDictionary(c, source);
            db::runAccountScript(c, source + u"/account/60-views.sql"_qs);
            db::runAccountScript(c, source + u"/account/80-indexes.sql"_qs);
            std::printf("kept demo set of scale %d reused\n", scale);
        } else {
            auto built = Clock::now();
            db::createAccountDatabase(c, name, source, scale);
            c.useDatabase(name);
            bills::EnterDemoSeason(c, 1);
            std::printf("demo set of scale %d with one season of bills built in %.1f s\n", scale, seconds(built));
            built = Clock::now();
            addBulkYear(c, scale);
            std::printf("a year of documents added in %.1f s\n", seconds(built));
        }
        c.exec(u"analyze"_qs);
        const Result lines = c.exec(u"select (select count(*) from O_Sale1Detail) + (select count(*) from "
                                    "O_Sale2Detail) + (select count(*) from O_SReturnDetail) + (select count(*) from "
                                    "I_BuyDetail) + (select count(*) from I_BReturnDetail) + (select count(*) from "
                                    "I_BOrderDetail) + (select count(*) from O_SOrderDetail)"_qs);
        std::printf("detail lines of purchases, sales, returns and orders: %s; load average %.2f\n",
            qUtf8Printable(lines.text(0, 0)), loadAverage());
        const QDate today = QDate::currentDate();
        const QDate yearAgo = today.addDays(-364);
        const QueryCondition year = DateRangeCondition(u"BillDate"_qs, yearAgo, today);
        std::printf("%-22s | %8s %9s %9s | %8s %9s %9s\n", "module", "rows", "list (s)", "bare (s)", "rows", "list (s)",
            "bare (s)");
        std::printf("%-22s | %28s | %28s\n", "", "default condition", "last 365 days");
        double worst = 0;
        for (const ReportDeclaration &d : reportDeclarations()) {
            const Figures byDefault = measure(c, d, DefaultCondition(d).sql, runs);
            const Figures byYear = measure(c, d, PeriodCondition(d, yearAgo, today).sql, runs);
            worst = std::max({worst, byDefault.list, byYear.list});
            std::printf("%-22s | %8d %9.4f %9.4f | %8d %9.4f %9.4f\n", qUtf8Printable(d.moduleCode), byDefault.rows,
                byDefault.list, byDefault.bare, byYear.rows, byYear.list, byYear.bare);
        }
        std::printf("slowest list or report: %.4f s; load average %.2f\n", worst, loadAverage());

        // 1,000 rows of a real report through its standard template to PDF.
        const ReportDeclaration &detail = *findReportDeclaration(u"frmRptGoodsSale_D"_qs);
        const RowSet rows = RunReport(c, detail, year.sql);
        const std::optional<ReportTemplate> tpl = ModuleStandardTemplate(c, detail.moduleCode);
        if (!tpl || rows.rowCount() < 1000)
            throw std::runtime_error("no template or fewer than 1,000 rows for the PDF figure");
        MemoryReportData data;
        MemoryDataSet &set = data.add(Data1, rows.columnNames());
        for (int r = 0; r < 1000; ++r) {
            std::vector<SqlValue> values;
            values.reserve(size_t(rows.columnCount()));
            for (int col = 0; col < rows.columnCount(); ++col)
                values.push_back(rows.value(r, col));
            set.addRow(std::move(values));
        }
        ReportVariables variables;
        variables.setText(u"查询条件"_qs, year.text);
        variables.setText(u"操作员"_qs, u"系统管理员"_qs);
        QTemporaryDir dir;
        std::vector<double> times;
        qsizetype pages = 0;
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            const PreparedReport report = layoutReport(*tpl, data, variables);
            writePdf(report, dir.filePath(u"rows.pdf"_qs));
            times.push_back(seconds(start));
            pages = report.pages.size();
        }
        std::printf("1,000 rows of %s, standard template, layout + PDF: %.3f s (%lld pages); load average %.2f\n",
            qUtf8Printable(detail.moduleCode), median(times), pages, loadAverage());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Every bill list and report declared, on the demo set of a scale (argument 1, default 1) over its whole season:
// the list as its window reads it (its dictionary SQL narrowed by the period) beside the bare dictionary SQL, the
// median of a few runs each (argument 2, default 5).
#include "accountdb.h"
#include "benchmeasure.h"
#include "benchserver.h"
#include "billdemo.h"
#include "dictionary.h"
#include "reportdecl.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

using namespace tamsa;
using namespace tamsa::bench;
using namespace tamsa::reports;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        const BenchServer benchServer("lists");
        Connection c;
        c.open(benchServer.address(), u"master"_qs);
        const auto built = Clock::now();
        db::createAccountDatabase(c, u"bench_lists"_qs, QStringLiteral(TAMSA_DB_SOURCE_DIR), scale);
        c.useDatabase(u"bench_lists"_qs);
        bills::EnterDemoSeason(c, scale);
        c.exec(u"analyze"_qs);
        std::printf("demo set of scale %d built in %.1f s\n", scale, seconds(built));
        const Result span = c.exec(u"select min(BillDate)::date, max(BillDate)::date from I_Buy"_qs);
        const QueryCondition period = DateRangeCondition(u"BillDate"_qs,
            QDate::fromString(span.text(0, 0), Qt::ISODate), QDate::fromString(span.text(0, 1), Qt::ISODate));
        std::printf("%-22s %8s %12s %12s\n", "module", "rows", "list (s)", "bare SQL (s)");
        for (const ReportDeclaration &d : reportDeclarations()) {
            std::vector<double> listTimes, bareTimes;
            int rows = 0;
            const QString bare = FillCondition(GetViewSql(c, d.vTableId), u"1=1"_qs);
            for (int i = 0; i < runs; ++i) {
                auto start = Clock::now();
                rows = RunReport(c, d, period.sql).rowCount();
                listTimes.push_back(seconds(start));
                start = Clock::now();
                c.exec(bare);
                bareTimes.push_back(seconds(start));
            }
            std::printf(
                "%-22s %8d %12.4f %12.4f\n", qUtf8Printable(d.moduleCode), rows, median(listTimes), median(bareTimes));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Prints the framework's figures on a throw-away cluster (run offscreen: QT_QPA_PLATFORM=offscreen):
//  - bill numbers drawn per second on 1 and 8 connections;
//  - dictionary load plus grid build for an entry of 40 columns and 10,000 rows: time and memory.
#include "benchmeasure.h"
#include "benchserver.h"
#include "billno.h"
#include "datagrid.h"
#include "dictionary.h"

#include <QApplication>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace tamsa;
using namespace tamsa::bench;

int main(int argc, char **argv)
{
    // Set before QApplication is built, because the platform plugin is chosen at construction. The
    // grid below can then be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const BenchServer benchServer("framework");
        const ServerAddress &server = benchServer.address();
        Connection c;
        c.open(server, u"postgres"_qs);
        // Creates one 'Buy' numbering row for GetBillNo, and an empty S_VTable to hold the
        // dictionary entry inserted later.
        c.execScript(
            u"create table B_BillNo (BillID text primary key, Prefix text, MachineID text, "
            "BillDate timestamp(0), Num integer);"
            "insert into B_BillNo values ('Buy', 'JH', '001', current_date, 1);"
            "create table S_VTable (VTableID text primary key, Name text, Type text, VTSql text, Fields text)"_qs);

        // Each pass starts `connections` threads. Each thread opens its own Connection and draws
        // 1000 numbers. The clock starts before the threads connect, so connecting is counted. For
        // example, 8 threads finishing in 2 s print 4000 per second.
        for (int connections : {1, 8}) {
            constexpr int Draws = 1000;
            std::vector<std::thread> threads;
            threads.reserve(static_cast<size_t>(connections));
            const auto start = Clock::now();
            for (int t = 0; t < connections; ++t)
                threads.emplace_back([&] {
                    Connection own;
                    own.open(server, u"postgres"_qs);
                    // Any empty bill number aborts the whole run, so a failing draw cannot be
                    // timed as a success.
                    for (int i = 0; i < Draws; ++i)
                        if (GetBillNo(own, u"Buy"_qs).isEmpty())
                            std::abort();
                });
            for (auto &t : threads)
                t.join();
            std::printf("bill numbers, %d connection(s): %8.0f per second\n", connections,
                connections * Draws / seconds(start));
        }

        DictEntry entry;
        QStringList select;
        for (int i = 1; i <= 40; ++i) {
            const QString field = u"F%1"_qs.arg(i);
            // Forty visible columns of width 80; the last flag is true only for F1.
            entry.columns.append({field, u"字段%1"_qs.arg(i), {}, 80, true, true, false, i == 1});
            // Every fourth column is numeric and the rest are text, so the grid gets mixed types.
            // For example, i = 4 gives "(g * 1.25)::numeric(18,2) as F4", and i = 1 gives "'文本' ||
            // g || '_1' as F1".
            select << (i % 4 == 0 ? u"(g * 1.25)::numeric(18,2) as %1"_qs.arg(field)
                                  : u"'文本' || g || '_%1' as %2"_qs.arg(i).arg(field));
        }
        // The stored query ends in a literal %s, which FillCondition later replaces with the
        // condition.
        c.exec(u"insert into S_VTable values ('frmBench', 'bench', '报表', $1, $2)"_qs,
            {u"select "_qs + select.join(u", "_qs) + u" from generate_series(1, 10000) g where %s"_qs,
                serializeFields(entry)});
        // Memory and time run from before the dictionary load until the grid has been shown and
        // events processed.
        const long before = residentKiB();
        const auto start = Clock::now();
        const auto loaded = LoadDictionary(c, u"frmBench"_qs);
        DataGrid grid;
        grid.setColumns(ColumnSpec::fromDictionary(*loaded), u"frmBench"_qs);
        // The condition "1=1" selects all 10,000 generated rows.
        grid.setRows(RowSet::fromResult(c.exec(FillCondition(loaded->sql, u"1=1"_qs))));
        grid.resize(1200, 800);
        grid.show();
        // Runs the pending show, layout and paint events before the clock is read.
        QApplication::processEvents();
        // The row count comes from the grid's model, so the printed figure confirms how many rows
        // actually arrived.
        std::printf("dictionary + grid, 40 columns x %d rows: %.3f s, +%ld KiB resident\n", grid.model()->rowCount(),
            seconds(start), residentKiB() - before);
        c.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

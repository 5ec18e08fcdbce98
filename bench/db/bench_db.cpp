// Prints the account database's figures on a throw-away cluster (no fsync, like the tests):
//  - restore time of DB.dat and of the demo set USample.dat;
//  - UpdateStockDetailQty calls per second on 1 and 4 connections, against the same number of plain
//    single-row UPDATEs of the same rows as the lower bound.
// Usage: bench_db [CALLS_PER_CONNECTION]
#include "benchmeasure.h"
#include "benchserver.h"
#include "serversettings.h"
#include "sqlhelpers.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace tamsa;
using namespace tamsa::bench;

namespace {

struct Cell
{
    qint64 goods, store, color, size;
};

// Runs `calls` statements on each of `connections` sessions at once; returns calls per second.
double rate(const ServerAddress &server, const QString &database, const std::vector<Cell> &cells, int connections,
    int calls, const QString &sql)
{
    std::vector<std::unique_ptr<Connection>> sessions;
    for (int i = 0; i < connections; ++i) {
        sessions.push_back(std::make_unique<Connection>());
        sessions.back()->open(server, database);
    }
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(connections));
    for (int t = 0; t < connections; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < calls; ++i) {
                // Each connection works its own rows, as workstations posting different bills do.
                const Cell &c = cells[static_cast<size_t>((i * connections + t) % static_cast<int>(cells.size()))];
                sessions[static_cast<size_t>(t)]->exec(sql, {c.goods, c.store, c.color, c.size});
            }
        });
    }
    for (auto &th : threads)
        th.join();
    return connections * calls / seconds(start);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::atoi(argv[1]) : 5000;
    try {
        const BenchServer benchServer("db");
        const ServerAddress &server = benchServer.address();
        Connection admin;
        admin.open(server, u"master"_qs);
        QString reason;
        for (const auto &[file, db] :
            {std::pair {u"DB.dat"_qs, u"bench_empty"_qs}, {u"USample.dat"_qs, u"bench_demo"_qs}}) {
            const auto start = Clock::now();
            if (!RestoreDatabase(admin, releaseFile(file), db, QString(), &reason)) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(reason));
                return 1;
            }
            std::printf("restore %-12s %6.2f s\n", qPrintable(file), seconds(start));
        }
        Connection demo;
        demo.open(server, u"bench_demo"_qs);
        const Result r = demo.exec(
            u"select GoodsId, StoreId, ColorId, SizeId from D_StockDetail order by 1, 2, 3, 4 limit 400"_qs);
        std::vector<Cell> cells;
        cells.reserve(static_cast<size_t>(r.rowCount()));
        for (int i = 0; i < r.rowCount(); ++i)
            cells.push_back({toInt(r.value(i, 0)), toInt(r.value(i, 1)), toInt(r.value(i, 2)), toInt(r.value(i, 3))});
        if (cells.empty()) {
            std::fprintf(stderr, "the demo set has no stock rows\n");
            return 1;
        }
        const QString function = u"select UpdateStockDetailQty(0, 1, $1, $2, $3, $4, 1)"_qs;
        const QString plain = u"update D_StockDetail set Quantity = Quantity + 1 "
                              "where GoodsId = $1 and StoreId = $2 and ColorId = $3 and SizeId = $4"_qs;
        for (int connections : {1, 4}) {
            const double f = rate(server, u"bench_demo"_qs, cells, connections, calls, function);
            const double p = rate(server, u"bench_demo"_qs, cells, connections, calls, plain);
            std::printf("%d connection(s): UpdateStockDetailQty %8.0f calls/s, plain UPDATE %8.0f/s, ratio %.2f\n",
                connections, f, p, f / p);
        }
        demo.close();
        admin.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

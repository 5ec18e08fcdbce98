// Prints the data layer's figures:
//  - the embedded default's cold start (initdb + start) and warm start (start of an existing cluster);
//  - a one-row parameterised query through Connection::exec against raw libpq on the same session.
// Usage: bench_data [ROUNDS]
#include "connection.h"
#include "localcluster.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <libpq-fe.h>

using namespace tamsa;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the wall-clock seconds from start to now as a double; steady_clock is used so that a
// change of the system clock during a run cannot skew the figure.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times `rounds` executions of the one-row select straight through libpq on the given session. Ids
// cycle through 1..1000 (round 0 asks for 1, round 999 for 1000, round 1000 for 1 again), so every
// query hits a row that main inserted.
double rawRounds(PGconn *conn, int rounds)
{
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        const QByteArray id = QByteArray::number(i % 1000 + 1);
        const char *values[] = {id.constData()};
        // With null types, lengths and formats, the one parameter goes as text and the server
        // infers its type; the final 0 asks for text results.
        PGresult *r = PQexecParams(
            conn, "select name, price from b_goods where goodsid = $1", 1, nullptr, values, nullptr, nullptr, 0);
        // Any status other than tuples-OK, or any row count other than one, aborts the process, so
        // a broken run can never print a time.
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1)
            std::abort();
        PQclear(r);
    }
    return secondsSince(start);
}

// Runs the same query and id cycle through Connection::exec with the id as a qint64, so both paths
// do the same work. It aborts if the row is missing or its name comes back empty.
double layerRounds(Connection &c, int rounds)
{
    const QString sql = u"select name, price from b_goods where goodsid = $1"_qs;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        const Result r = c.exec(sql, {qint64(i % 1000 + 1)});
        if (r.rowCount() != 1 || r.text(0, 0).isEmpty())
            std::abort();
    }
    return secondsSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Defaults to 20000 rounds: that gives 2000 warm-up rounds per path, then five passes of 4000
    // rounds each per path.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir dir(u"/tmp/tamsa-bench-XXXXXX"_qs);
    // Leaves the temporary directory owner rwx and group/other r-x, instead of owner-only.
    QFile::setPermissions(dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther | QFile::ReadOther | QFile::ExeGroup
            | QFile::ReadGroup);
    // The cluster lives in "local" under the temporary directory, which QTemporaryDir removes when
    // main returns.
    LocalCluster cluster(dir.filePath(u"local"_qs));
    try {
        auto start = Clock::now();
        // This first start, on an empty directory, is the cold start.
        cluster.start();
        std::printf("embedded default, cold start (initdb + start): %.2f s  (target <= 5 s)\n", secondsSince(start));
        // After a stop, starting the same now-initialised directory again measures the warm start.
        cluster.stop();
        start = Clock::now();
        cluster.start();
        std::printf("embedded default, warm start:                  %.2f s  (target <= 1.5 s)\n", secondsSince(start));
        // What every later process pays: finding the server running (lock files and one ping).
        constexpr int joins = 200;
        start = Clock::now();
        for (int i = 0; i < joins; ++i)
            LocalCluster(dir.filePath(u"local"_qs)).start();
        std::printf("embedded default, joining a running server:    %.2f ms\n", secondsSince(start) / joins * 1e3);
        start = Clock::now();
        for (int i = 0; i < joins; ++i)
            (void)cluster.isRunning();
        std::printf("  of which the ping alone:                     %.2f ms\n", secondsSince(start) / joins * 1e3);
    } catch (const LocalClusterError &e) {
        // A cluster failure ends the run with exit code 1 before any connection is tried.
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        return 1;
    }

    Connection c;
    // Connects over the cluster's socket directory as the cluster's user, with an empty password,
    // to the postgres database.
    c.open({cluster.socketDirectory(), cluster.user(), QString()}, u"postgres"_qs);
    c.execScript(u"create table b_goods (goodsid int primary key, name text, price numeric(18,4));"
                 "insert into b_goods select g, '货品' || g, g * 1.25 from generate_series(1, 1000) g"_qs);
    // One tenth of the rounds on each path first, so the first timed pass does not pay for cold
    // caches or plans.
    rawRounds(c.handle(), rounds / 10); // warm caches on both paths
    layerRounds(c, rounds / 10);
    double raw = 0, layer = 0;
    // Both totals cover exactly `rounds` queries when rounds divides by 5. Per-query microseconds
    // are total seconds / rounds * 1e6.
    for (int pass = 0; pass < 5; ++pass) { // interleaved, so drift hits both alike
        raw += rawRounds(c.handle(), rounds / 5);
        layer += layerRounds(c, rounds / 5);
    }
    std::printf("one-row parameterised query, %d rounds:\n", rounds);
    std::printf("  raw libpq:      %8.1f us/query\n", raw / rounds * 1e6);
    std::printf("  Connection:     %8.1f us/query\n", layer / rounds * 1e6);
    // A value above 1 means the layer is slower; for example, 30 us against 25 us prints 1.20x.
    std::printf("  ratio:          %8.2fx  (target <= 1.2x)\n", layer / raw);
    c.close();
    cluster.stop();
    return 0;
}

// Saving a purchase through the document engine, side by side with a raw lower bound, on a throw-away cluster
// with fsync on:
//  - a 500-line purchase with 10 colour-size rows per line: time, statements sent, and the ratio to the same rows
//    written with bulk INSERTs and one set-based stock upsert in one transaction;
//  - the statements of a 5-line purchase, which must equal those of the 500-line one.
// Usage: bench_bills [LINES] [RUNS]
#include "benchserver.h"
#include "billengine.h"
#include "serversettings.h"
#include "sqlhelpers.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace tamsa;
using namespace tamsa::bench;
using namespace tamsa::bills;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Bill purchase(int lines)
{
    Bill b;
    b.head.set(u"BillDate"_qs, QDate::currentDate());
    b.head.set(u"SupplierId"_qs, qint64(1));
    b.head.set(u"StoreId"_qs, qint64(1));
    for (int i = 0; i < lines; ++i) {
        BillLine line;
        line.row.set(u"GoodsId"_qs, qint64(i + 1));
        line.row.set(u"Price"_qs, Decimal(10 + i % 7));
        for (qint64 color = 1; color <= 5; ++color)
            for (qint64 size = 1; size <= 2; ++size) {
                Row cs;
                cs.set(u"ColorId"_qs, color);
                cs.set(u"SizeId"_qs, size);
                cs.set(u"Quantity"_qs, Decimal(2));
                line.cs.push_back(cs);
            }
        line.row.set(u"Quantity"_qs, Decimal(20));
        b.lines.push_back(line);
    }
    return b;
}

// The same rows without the engine: master, lines and colour-size rows as bulk inserts, then one upsert of the
// stock; one transaction.
void rawSave(Connection &c, const QString &billNo, int lines)
{
    Transaction tx(c);
    c.exec(u"insert into I_Buy (BillNo, BillDate, SupplierId, StoreId, Amount) values ($1, current_date, 1, 1, 0)"_qs,
        {billNo});
    c.exec(u"insert into I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity, Price, Amount) "
           "select $1, g, g, 20, 10 + (g - 1) % 7, 20 * (10 + (g - 1) % 7) from generate_series(1, $2::integer) g"_qs,
        {billNo, qint64(lines)});
    c.exec(u"insert into I_BuyDetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity) "
           "select $1, g, c, s, 2 from generate_series(1, $2::integer) g, generate_series(1, 5) c, "
           "generate_series(1, 2) s"_qs,
        {billNo, qint64(lines)});
    c.exec(u"insert into D_StockDetail as t (GoodsId, StoreId, ColorId, SizeId, Quantity) "
           "select g, 1, c, s, 2 from generate_series(1, $1::integer) g, generate_series(1, 5) c, "
           "generate_series(1, 2) s "
           "on conflict (GoodsId, StoreId, ColorId, SizeId) do update set Quantity = t.Quantity + excluded.Quantity"_qs,
        {qint64(lines)});
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    try {
        const BenchServer benchServer("bills", true);
        const ServerAddress &server = benchServer.address();
        Connection admin;
        admin.open(server, u"master"_qs);
        QString reason;
        if (!RestoreDatabase(admin, releaseFile(u"DB.dat"_qs), u"bench_bills"_qs, QString(), &reason)) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(reason));
            return 1;
        }
        Connection c;
        c.open(server, u"bench_bills"_qs);
        c.exec(u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总仓')"_qs);
        c.exec(u"insert into B_Supplier (SupplierId, Code, Name) values (1, '01', '供应商')"_qs);
        c.exec(u"insert into B_Color (ColorId, Code, Name) select c, lpad(c::text, 2, '0'), 'C' || c "
               "from generate_series(1, 5) c"_qs);
        c.exec(u"insert into B_Size (SizeId, Code, Name) select s, lpad(s::text, 2, '0'), 'S' || s "
               "from generate_series(1, 2) s"_qs);
        c.exec(u"insert into B_Goods (GoodsId, Code, Name, CSOptions) select g, lpad(g::text, 5, '0'), 'G' || g, 3 "
               "from generate_series(1, $1::integer) g"_qs,
            {qint64(std::max(lines, 5))});
        c.exec(u"update S_AccountInfo set NegStock = 0"_qs);
        const BillKind &buy = *findBillKind(u"Buy"_qs);
        const BillContext context {u"bench"_qs, false};
        SaveBill(c, buy, purchase(5), context); // reads the table columns once, as a running program has

        std::vector<double> engine, raw;
        int statements = 0;
        for (int i = 0; i < runs; ++i) {
            auto start = Clock::now();
            const BillOutcome o = SaveBill(c, buy, purchase(lines), context);
            engine.push_back(seconds(start));
            if (!o.ok) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(o.message));
                return 1;
            }
            statements = o.statements;
            start = Clock::now();
            rawSave(c, u"RAW%1"_qs.arg(i), lines);
            raw.push_back(seconds(start));
        }
        const int fewStatements = SaveBill(c, buy, purchase(5), context).statements;
        const double e = median(engine), r = median(raw);
        std::printf("purchase of %d lines x 10 colour-size rows (fsync on, median of %d)\n", lines, runs);
        std::printf("  engine SaveBill   %7.3f s, %d statements (5 lines: %d)\n", e, statements, fewStatements);
        std::printf("  raw bulk + upsert %7.3f s, 5 statements\n", r);
        std::printf("  ratio             %7.2f\n", e / r);
        c.close();
        admin.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

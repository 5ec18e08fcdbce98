// Stock documents through the document engine, beside raw lower bounds, on a throw-away cluster with fsync on:
//  - auditing a stock count of GOODS goods x 10 colour-size rows (every row with a difference): AuditCheck against
//    the same postings written raw (mark audited, one upsert of the colour-size stock, one of the totals, clear the
//    snapshot) in one transaction, measured in the same run;
//  - saving that count through the engine (book quantities from the snapshot), once;
//  - a 500-line transfer with 10 colour-size rows per line, median of RUNS, against the same rows written raw
//    (bulk INSERTs; of the colour-size stock and of the goods' totals each one conditional update out of the
//    sending store and one upsert into the receiving one, as the engine keeps both).
// Usage: bench_stock [GOODS] [RUNS]
// With BENCH_EXPLAIN=1 the audit of the engine-saved count and one more transfer print every statement's plan
// and timings (those inside server functions and triggers too) on stderr; with BENCH_EXPLAIN=2 only the
// statements sent, with their durations and plans; with BENCH_EXPLAIN=3 those and the statements inside server
// functions taking 1 ms or more.
#include "benchmeasure.h"
#include "benchpurchase.h"
#include "benchserver.h"
#include "billengine.h"
#include "serversettings.h"
#include "sqlhelpers.h"
#include "stockcheck.h"

#include <QCoreApplication>
#include <cstdio>

using namespace tamsa;
using namespace tamsa::bench;
using namespace tamsa::bills;

namespace {

// The count's lines as its saves leave them: every colour-size row counted one above its book quantity.
void fillCount(Connection &c, const QString &billNo)
{
    Transaction tx(c);
    c.exec(u"insert into D_CheckDetail (BillNo, ItemNo, GoodsId, Quantity, AccountQty, RealQty, CPrice, Amount) "
           "select $1, t.GoodsId, t.GoodsId, 10, t.Quantity, t.Quantity + 10, 1, 10 from D_TmpStock t"_qs,
        {billNo});
    c.exec(u"insert into D_CheckDetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity, AccountQty, RealQty) "
           "select $1, t.GoodsId, t.ColorId, t.SizeId, 1, t.Quantity, t.Quantity + 1 from D_TmpStockDetail t"_qs,
        {billNo});
    tx.commit();
    // Both audits plan with the count's real size.
    c.exec(u"analyze D_CheckDetail, D_CheckDetailCS, D_TmpStock, D_TmpStockDetail"_qs);
}

// The audit's writes without the engine: mark it, post the colour-size rows and the totals, clear the snapshot.
void rawAudit(Connection &c, const QString &billNo)
{
    Transaction tx(c);
    c.exec(u"update D_Check set IsFinish = 1 where BillNo = $1 and IsFinish = -1"_qs, {billNo});
    c.exec(u"insert into D_StockDetail as s (GoodsId, StoreId, ColorId, SizeId, Quantity) "
           "select d.GoodsId, 1, x.ColorId, x.SizeId, x.Quantity from D_CheckDetail d "
           "join D_CheckDetailCS x on x.BillNo = d.BillNo and x.ItemNo = d.ItemNo where d.BillNo = $1 "
           "on conflict (GoodsId, StoreId, ColorId, SizeId) do update set Quantity = s.Quantity + excluded.Quantity"_qs,
        {billNo});
    c.exec(u"insert into D_Stock as s (GoodsId, StoreId, Quantity) "
           "select d.GoodsId, 1, d.Quantity from D_CheckDetail d where d.BillNo = $1 "
           "on conflict (GoodsId, StoreId) do update set Quantity = s.Quantity + excluded.Quantity"_qs,
        {billNo});
    c.exec(u"delete from D_TmpStockDetail"_qs);
    c.exec(u"delete from D_TmpStock"_qs);
    tx.commit();
}

// A transfer of `lines` lines from store 1 to store 2 without the engine, in one transaction: the same rows the
// engine writes, the stock totals of both stores included.
void rawTransfer(Connection &c, const QString &billNo, int lines)
{
    Transaction tx(c);
    c.exec(
        u"insert into D_Move (BillNo, BillDate, OutStoreId, InStoreId, Amount) values ($1, current_date, 1, 2, 0)"_qs,
        {billNo});
    c.exec(u"insert into D_MoveDetail (BillNo, ItemNo, GoodsId, Quantity, CPrice, Amount) "
           "select $1, g, g, 20, 1, 20 from generate_series(1, $2::integer) g"_qs,
        {billNo, qint64(lines)});
    c.exec(u"insert into D_MoveDetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity) "
           "select $1, g, c, s, 2 from generate_series(1, $2::integer) g, generate_series(1, 5) c, "
           "generate_series(1, 2) s"_qs,
        {billNo, qint64(lines)});
    c.exec(u"update D_StockDetail set Quantity = Quantity - 2 "
           "where StoreId = 1 and GoodsId <= $1::integer and Quantity >= 2"_qs,
        {qint64(lines)});
    c.exec(u"insert into D_StockDetail as t (GoodsId, StoreId, ColorId, SizeId, Quantity) "
           "select g, 2, c, s, 2 from generate_series(1, $1::integer) g, generate_series(1, 5) c, "
           "generate_series(1, 2) s "
           "on conflict (GoodsId, StoreId, ColorId, SizeId) do update set Quantity = t.Quantity + excluded.Quantity"_qs,
        {qint64(lines)});
    c.exec(
        u"update D_Stock set Quantity = Quantity - 20 where StoreId = 1 and GoodsId <= $1::integer and Quantity >= 20"_qs,
        {qint64(lines)});
    c.exec(
        u"insert into D_Stock as t (GoodsId, StoreId, Quantity) select g, 2, 20 from generate_series(1, $1::integer) g "
        "on conflict (GoodsId, StoreId) do update set Quantity = t.Quantity + excluded.Quantity"_qs,
        {qint64(lines)});
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int goods = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    try {
        const BenchServer benchServer("stock", true);
        const ServerAddress &server = benchServer.address();
        Connection admin;
        admin.open(server, u"master"_qs);
        QString reason;
        if (!RestoreDatabase(admin, releaseFile(u"DB.dat"_qs), u"bench_stock"_qs, QString(), &reason)) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(reason));
            return 1;
        }
        Connection c;
        c.open(server, u"bench_stock"_qs);
        c.exec(u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总仓'), (2, '02', '门店')"_qs);
        c.exec(u"insert into B_Color (ColorId, Code, Name) select c, lpad(c::text, 2, '0'), 'C' || c "
               "from generate_series(1, 5) c"_qs);
        c.exec(u"insert into B_Size (SizeId, Code, Name) select s, lpad(s::text, 2, '0'), 'S' || s "
               "from generate_series(1, 2) s"_qs);
        c.exec(u"insert into B_Goods (GoodsId, Code, Name, CSOptions, CPrice) "
               "select g, lpad(g::text, 5, '0'), 'G' || g, 3, 1 from generate_series(1, $1::integer) g"_qs,
            {qint64(goods)});
        c.exec(u"insert into D_StockDetail (GoodsId, StoreId, ColorId, SizeId, Quantity) "
               "select g, 1, c, s, 1000 from generate_series(1, $1::integer) g, generate_series(1, 5) c, "
               "generate_series(1, 2) s"_qs,
            {qint64(goods)});
        c.exec(u"insert into D_Stock (GoodsId, StoreId, Quantity) select g, 1, 10000 "
               "from generate_series(1, $1::integer) g"_qs,
            {qint64(goods)});
        c.exec(u"update S_AccountInfo set NegStock = 0"_qs);
        // Statistics for what the set-up filled, as autovacuum gathers them for tables that changed. The bill
        // tables stay as a new account set has them, never analysed: statistics taken of an empty table would
        // plan the foreign-key checks of a bill's rows as scans of a table that had no rows, and autovacuum never
        // takes them of a table nothing was written to.
        c.exec(u"vacuum analyze B_Store, B_Color, B_Size, B_Goods, D_Stock, D_StockDetail, S_AccountInfo"_qs);
        const BillContext context {u"bench"_qs, false};

        const long backend = long(toInt(c.exec(u"select pg_backend_pid()"_qs).value(0, 0)));
        const auto report = [](const char *what, const Cost &cost) {
            std::printf("  %-22s %7.3f s, CPU %6.3f s (client %5.3f)", what, cost.wall, cost.cpu, cost.client);
        };
        const auto ratio = [](const Cost &engine, const Cost &raw) {
            std::printf("  ratio                  %7.2f    CPU %6.2f\n", engine.wall / raw.wall, engine.cpu / raw.cpu);
        };

        std::vector<Cost> engine, raw;
        for (int i = 0; i < runs; ++i) {
            BillOutcome started = StartCheck(c, 1, {}, QDate::currentDate(), context);
            if (!started.ok) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(started.message));
                return 1;
            }
            fillCount(c, started.billNo);
            BillOutcome o;
            engine.push_back(measure(backend, [&] { o = AuditCheck(c, started.billNo, false, context); }));
            if (!o.ok) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(o.message));
                return 1;
            }
            started = StartCheck(c, 1, {}, QDate::currentDate(), context);
            fillCount(c, started.billNo);
            raw.push_back(measure(backend, [&] { rawAudit(c, started.billNo); }));
        }
        std::printf("audit of a count of %d goods x 10 colour-size rows (fsync on, median of %d; CPU: this process "
                    "and its backend)\n",
            goods, runs);
        report("engine AuditCheck", median(engine));
        std::printf("\n");
        report("raw set-based postings", median(raw));
        std::printf("\n");
        ratio(median(engine), median(raw));

        // The same count entered and saved through the engine once.
        const BillOutcome started = StartCheck(c, 1, {}, QDate::currentDate(), context);
        Bill count;
        count.head.set(u"BillDate"_qs, QDate::currentDate());
        count.head.set(u"StoreId"_qs, qint64(1));
        for (int g = 1; g <= goods; ++g) {
            BillLine line;
            line.row.set(u"GoodsId"_qs, qint64(g));
            for (qint64 color = 1; color <= 5; ++color)
                for (qint64 size = 1; size <= 2; ++size) {
                    Row cs;
                    cs.set(u"ColorId"_qs, color);
                    cs.set(u"SizeId"_qs, size);
                    cs.set(u"RealQty"_qs, Decimal(999));
                    line.cs.push_back(cs);
                }
            count.lines.push_back(line);
        }
        BillOutcome savedCount;
        report("engine SaveBill of it", measure(backend, [&] {
            savedCount = SaveBill(c, *findBillKind(u"Check"_qs), std::move(count), context, started.billNo);
        }));
        std::printf(", %d statements%s\n", savedCount.statements, savedCount.ok ? "" : " (failed)");
        const int explain = qEnvironmentVariableIntValue("BENCH_EXPLAIN");
        if (explain)
            explainStatements(c, explain);
        BillOutcome auditedCount;
        report(
            "its AuditCheck", measure(backend, [&] { auditedCount = AuditCheck(c, started.billNo, false, context); }));
        std::printf("%s\n", auditedCount.ok ? "" : " (failed)");
        if (explain)
            stopExplaining(c);

        // The audits rewrote every stock row of store 1 a dozen times within minutes; autovacuum would have
        // cleared the dead rows and taken new statistics before a shop's next transfer.
        c.exec(u"vacuum analyze D_Stock, D_StockDetail"_qs);

        // Transfers of 500 lines from store 1 to store 2, each beside a raw one.
        const int moved = std::min(goods, 500);
        const BillKind &move = *findBillKind(u"Move"_qs);
        const auto transfer = [&] {
            Bill b = purchase(moved);
            b.head.remove(u"StoreId"_qs);
            b.head.remove(u"SupplierId"_qs);
            b.head.set(u"OutStoreId"_qs, qint64(1));
            b.head.set(u"InStoreId"_qs, qint64(2));
            return b;
        };
        std::vector<Cost> transfers, rawTransfers;
        int statements = 0;
        for (int i = 0; i < runs; ++i) {
            Bill b = transfer();
            BillOutcome o;
            transfers.push_back(measure(backend, [&] { o = SaveBill(c, move, std::move(b), context); }));
            if (!o.ok) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(o.message));
                return 1;
            }
            statements = o.statements;
            rawTransfers.push_back(measure(backend, [&] { rawTransfer(c, u"RAWM%1"_qs.arg(i), moved); }));
        }
        if (explain) {
            explainStatements(c, explain);
            SaveBill(c, move, transfer(), context);
            stopExplaining(c);
        }
        std::printf("transfer of %d lines x 10 colour-size rows (fsync on, median of %d)\n", moved, runs);
        report("engine SaveBill", median(transfers));
        std::printf(", %d statements\n", statements);
        report("raw bulk + update", median(rawTransfers));
        std::printf(", 7 statements\n");
        ratio(median(transfers), median(rawTransfers));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Saving documents through the document engine, side by side with raw lower bounds, on a throw-away cluster
// with fsync on:
//  - a 500-line purchase with 10 colour-size rows per line: time, statements sent, and the ratio to the same rows
//    written with bulk INSERTs and one set-based stock upsert in one transaction;
//  - the same for a 500-line sale on account, whose stock test guards every row it lowers;
//  - the statements of 5-line bills, which must equal those of the 500-line ones;
//  - one receipt settling 1,000 open sales, and its red reversal.
// Usage: bench_bills [LINES] [RUNS] [BILLS]
// With BENCH_EXPLAIN=1 one more purchase, sale and receipt are saved after the measured ones, with every
// statement's plan and timings (those inside server functions and triggers too) printed on stderr; with
// BENCH_EXPLAIN=2 only the statements sent, with their durations and plans; with BENCH_EXPLAIN=3 those and the
// statements inside server functions taking 1 ms or more. The raw purchase is explained after the engine's, so
// the statements of the two can be set side by side.
#include "benchmeasure.h"
#include "benchpurchase.h"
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

namespace {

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

// The same rows as a sale of `lines` lines without the engine: bulk inserts, then one conditional update of the
// stock that refuses to go below zero; one transaction.
void rawSale(Connection &c, const QString &billNo, int lines)
{
    Transaction tx(c);
    c.exec(u"insert into O_Sale1 (BillNo, BillDate, ClientId, StoreId, Amount) values ($1, current_date, 1, 1, 0)"_qs,
        {billNo});
    c.exec(u"insert into O_Sale1Detail (BillNo, ItemNo, GoodsId, Quantity, Price, Amount) "
           "select $1, g, g, 20, 10 + (g - 1) % 7, 20 * (10 + (g - 1) % 7) from generate_series(1, $2::integer) g"_qs,
        {billNo, qint64(lines)});
    c.exec(u"insert into O_Sale1DetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity) "
           "select $1, g, c, s, 2 from generate_series(1, $2::integer) g, generate_series(1, 5) c, "
           "generate_series(1, 2) s"_qs,
        {billNo, qint64(lines)});
    c.exec(u"update D_StockDetail set Quantity = Quantity - 2 "
           "where StoreId = 1 and GoodsId <= $1::integer and Quantity >= 2"_qs,
        {qint64(lines)});
    tx.commit();
}

// A receipt of style 应收款 settling every open sale of client 1.
Bill receiptOfAll(Connection &c)
{
    Bill b;
    b.head.set(u"BillDate"_qs, QDate::currentDate());
    b.head.set(u"ClientId"_qs, qint64(1));
    b.head.set(u"ChargeStyle"_qs, u"应收款"_qs);
    b.head.set(u"BankId"_qs, qint64(1));
    const Result r = c.exec(u"select BillNo, NotChargeAmount from vChargeSaleBill where ClientId = 1 "
                            "and NotChargeAmount <> 0 order by BillNo"_qs);
    Decimal total;
    for (int i = 0; i < r.rowCount(); ++i) {
        BillLine l;
        l.row.set(u"BillType"_qs, qint64(1));
        l.row.set(u"RBillNo"_qs, r.value(i, 0));
        l.row.set(u"Amount"_qs, toDecimal(r.value(i, 1)));
        total = total + toDecimal(r.value(i, 1));
        b.lines.push_back(l);
    }
    b.head.set(u"Amount"_qs, total);
    return b;
}

// Saves one more purchase with every statement's plan printed.
void explainSave(Connection &c, const BillKind &kind, Bill bill, const BillContext &context, int detail)
{
    explainStatements(c, detail);
    const auto start = Clock::now();
    SaveBill(c, kind, std::move(bill), context);
    std::fprintf(stderr, "explained save: %.3f s\n", seconds(start));
    stopExplaining(c);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    const int bills = argc > 3 ? std::atoi(argv[3]) : 1000;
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
        c.exec(u"insert into B_Client (ClientId, Code, Name) values (1, '01', '客户')"_qs);
        c.exec(u"insert into B_Bank (BankId, Code, Name) values (1, '01', '现金') on conflict do nothing"_qs);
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

        const long backend = long(toInt(c.exec(u"select pg_backend_pid()"_qs).value(0, 0)));
        const auto report = [&](const char *what, const Cost &cost, int statements) {
            std::printf("  %-17s %7.3f s, CPU %6.3f s (client %5.3f), %d statements\n", what, cost.wall, cost.cpu,
                cost.client, statements);
        };
        const auto ratio = [](const Cost &engine, const Cost &raw) {
            std::printf("  ratio             %7.2f    CPU %6.2f\n", engine.wall / raw.wall, engine.cpu / raw.cpu);
        };
        // The bill is built before the clock starts: the window holds it in memory already.
        const auto save = [&](const BillKind &kind, Bill bill, BillOutcome *outcome) {
            return measure(backend, [&] { *outcome = SaveBill(c, kind, std::move(bill), context); });
        };

        std::vector<Cost> engine, raw;
        int statements = 0;
        for (int i = 0; i < runs; ++i) {
            BillOutcome o;
            engine.push_back(save(buy, purchase(lines), &o));
            if (!o.ok) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(o.message));
                return 1;
            }
            statements = o.statements;
            raw.push_back(measure(backend, [&] { rawSave(c, u"RAW%1"_qs.arg(i), lines); }));
        }
        const int explain = qEnvironmentVariableIntValue("BENCH_EXPLAIN");
        if (explain) {
            explainSave(c, buy, purchase(lines), context, explain);
            explainStatements(c, explain);
            const auto start = Clock::now();
            rawSave(c, u"RAWX"_qs, lines);
            std::fprintf(stderr, "explained raw save: %.3f s\n", seconds(start));
            stopExplaining(c);
        }
        const int fewStatements = SaveBill(c, buy, purchase(5), context).statements;
        std::printf("purchase of %d lines x 10 colour-size rows (fsync on, median of %d; CPU: this process and its "
                    "backend)\n",
            lines, runs);
        report("engine SaveBill", median(engine), statements);
        std::printf("    (5 lines: %d statements)\n", fewStatements);
        report("raw bulk + upsert", median(raw), 5);
        ratio(median(engine), median(raw));

        // Sales out of the stock the purchases brought in: engine and raw sales take exactly what engine and raw
        // purchases put in, so the last sale still finds its stock.
        const BillKind &sale1 = *findBillKind(u"Sale1"_qs);
        SaveBill(c, sale1, purchase(5, u"ClientId"_qs), context);
        std::vector<Cost> saleEngine, saleRaw;
        for (int i = 0; i < runs; ++i) {
            BillOutcome o;
            saleEngine.push_back(save(sale1, purchase(lines, u"ClientId"_qs), &o));
            if (!o.ok) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(o.message));
                return 1;
            }
            statements = o.statements;
            saleRaw.push_back(measure(backend, [&] { rawSale(c, u"RAWS%1"_qs.arg(i), lines); }));
        }
        const int fewSale = SaveBill(c, sale1, purchase(5, u"ClientId"_qs), context).statements;
        std::printf("sale on account of %d lines x 10 colour-size rows (fsync on, median of %d)\n", lines, runs);
        report("engine SaveBill", median(saleEngine), statements);
        std::printf("    (5 lines: %d statements)\n", fewSale);
        report("raw bulk + update", median(saleRaw), 4);
        ratio(median(saleEngine), median(saleRaw));

        // Open sales to settle: written directly, they only need to be there.
        c.exec(u"delete from O_Sale1 where BillNo like 'RAWS%'"_qs);
        c.exec(u"update O_Sale1 set TakeAmount = Amount"_qs);
        c.exec(u"insert into O_Sale1 (BillNo, BillDate, ClientId, StoreId, Amount) "
               "select 'OPEN' || lpad(g::text, 6, '0'), current_date, 1, 1, 100 + g % 37 "
               "from generate_series(1, $1::integer) g"_qs,
            {qint64(bills)});
        // Each receipt is reversed again, so every run settles the same open sales.
        const BillKind &charge = *findBillKind(u"Charge"_qs);
        std::vector<Cost> settles, reversals;
        size_t settled = 0;
        int settleStatements = 0, redStatements = 0;
        for (int i = 0; i < runs; ++i) {
            Bill all = receiptOfAll(c);
            settled = all.lines.size();
            BillOutcome o, red;
            settles.push_back(save(charge, std::move(all), &o));
            if (!o.ok) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(o.message));
                return 1;
            }
            reversals.push_back(measure(backend, [&] { red = MakeRedBill(c, charge, o.billNo, context); }));
            if (!red.ok) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(red.message));
                return 1;
            }
            settleStatements = o.statements;
            redStatements = red.statements;
        }
        if (explain)
            explainSave(c, sale1, purchase(lines, u"ClientId"_qs), context, explain);
        if (explain)
            explainSave(c, charge, receiptOfAll(c), context, explain);
        std::printf("one receipt settling %zu open sales (fsync on, median of %d)\n", settled, runs);
        report("engine SaveBill", median(settles), settleStatements);
        report("its red reversal", median(reversals), redStatements);
        c.close();
        admin.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// The purchase window offscreen on a throw-away cluster:
//  - bar-code entry of one line, from the scanned composed colour-size bar code to the line in the grid, with
//    GOODS goods (10 colour-size bar codes each) in the account set; target 5 ms;
//  - opening a stored 500-line purchase (10 colour-size rows per line) in the window; target 0.3 s.
// Usage: bench_billwindows [GOODS] [RUNS]
#include "benchmeasure.h"
#include "benchpurchase.h"
#include "benchserver.h"
#include "billengine.h"
#include "frmbill.h"
#include "serversettings.h"
#include "sqlhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace tamsa;
using namespace tamsa::bench;
using namespace tamsa::bills;

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, since the platform plugin is chosen then; the
    // window runs with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int goods = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    try {
        const BenchServer benchServer("billwindows");
        const ServerAddress &server = benchServer.address();
        Connection admin;
        admin.open(server, u"master"_qs);
        QString reason;
        if (!RestoreDatabase(admin, releaseFile(u"DB.dat"_qs), u"bench_billwindows"_qs, QString(), &reason)) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(reason));
            return 1;
        }
        Connection c;
        c.open(server, u"bench_billwindows"_qs);
        // Five colours and two sizes, put into colour group 1 and size group 1, give every goods
        // 10 colour-size pairs.
        c.execScript(u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总仓');"
                     "insert into B_Supplier (SupplierId, Code, Name) values (1, '01', '供应商');"
                     "insert into B_Color (ColorId, Code, Name) select c, lpad(c::text, 2, '0'), 'C' || c "
                     "  from generate_series(1, 5) c;"
                     "insert into B_Size (SizeId, Code, Name) select s, lpad(s::text, 2, '0'), 'S' || s "
                     "  from generate_series(1, 2) s;"
                     "insert into B_CGroup (CGroupId, Name) values (1, '五色');"
                     "insert into B_CGroupDetail select 1, c from generate_series(1, 5) c;"
                     "insert into B_SGroup (SGroupId, Name) values (1, '两码');"
                     "insert into B_SGroupDetail select 1, s from generate_series(1, 2) s;"_qs);
        // The time printed covers the goods, their bar codes and the analyze.
        auto start = Clock::now();
        c.exec(u"insert into B_Goods (GoodsId, Code, Name, BarCode, CSOptions, CGroupId, SGroupId) "
               "select g, lpad(g::text, 6, '0'), 'G' || g, 'B' || lpad(g::text, 6, '0'), 3, 1, 1 "
               "from generate_series(1, $1::integer) g"_qs,
            {qint64(goods)});
        // Each composed bar code is the goods bar code, colour code and size code joined: goods
        // 42, colour 3, size 2 gives B0000420302.
        c.exec(u"insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode) select g.GoodsId, x.ColorId, z.SizeId, "
               "g.BarCode || x.Code || z.Code from B_Goods g join B_CGroupDetail cg on cg.CGroupId = g.CGroupId "
               "join B_Color x on x.ColorId = cg.ColorId join B_SGroupDetail sg on sg.SGroupId = g.SGroupId "
               "join B_Size z on z.SizeId = sg.SizeId"_qs);
        // Statistics for the new rows, so bar-code lookups are planned on the real table sizes.
        c.exec(u"analyze"_qs);
        std::printf("%d goods, %s colour-size bar codes made in %.1f s\n", goods,
            qPrintable(c.exec(u"select count(*) from B_CSBarCode"_qs).text(0, 0)), seconds(start));

        Session session;
        AppContext ctx {c, session};
        std::unique_ptr<TfrmBill> w(static_cast<TfrmBill *>(CreateBillWindow(ctx, u"frmBuy"_qs)));
        w->show();
        // Lets the show events settle before anything is timed.
        QCoreApplication::processEvents();

        // Bar-code entry: distinct goods, each scan a new line.
        w->action(CommonAction::acNew)->trigger();
        w->document().head().set(u"SupplierId"_qs, qint64(1));
        w->document().head().set(u"StoreId"_qs, qint64(1));
        w->mnuBarCodeInput->setChecked(true);
        w->chkNoInputQty->setChecked(true);
        std::vector<double> scans, painted;
        for (int i = 0; i < 100; ++i) {
            // Stepping by 997 spreads the scans over the goods; with 100,000 goods all 100 picks
            // differ, since 99 × 997 = 98,703 stays below the modulus (i = 1 picks goods 998).
            const qint64 g = 1 + (qint64(i) * 997) % goods;
            // Built in the same form as the stored bar codes: i = 1 gives B0009980202.
            w->edtBarCode->setText(u"B%1%2%3"_qs.arg(g, 6, 10, QChar(u'0'))
                                       .arg(1 + i % 5, 2, 10, QChar(u'0'))
                                       .arg(1 + i % 2, 2, 10, QChar(u'0')));
            // The clock starts after the text is set, so only the handling of Return is measured.
            start = Clock::now();
            QTest::keyClick(w->edtBarCode, Qt::Key_Return);
            scans.push_back(seconds(start) * 1000);
            // Measured from the same start, so this time includes the entry time above.
            QCoreApplication::processEvents(); // the grid painted
            painted.push_back(seconds(start) * 1000);
        }
        // Sorted so index size/2 gives the median and size*9/10 the 90th percentile (50 and 90 for
        // 100 scans).
        for (auto *v : {&scans, &painted})
            std::sort(v->begin(), v->end());
        std::printf("bar-code entry of one line, into the grid: median %6.2f ms, 90th %6.2f ms (target 5 ms)\n",
            scans[scans.size() / 2], scans[scans.size() * 9 / 10]);
        std::printf("                     and the grid painted: median %6.2f ms, 90th %6.2f ms\n",
            painted[painted.size() / 2], painted[painted.size() * 9 / 10]);
        // Drops the scanned bill before a stored one is opened.
        w->action(CommonAction::acCancel)->trigger();

        // Opening a stored 500-line bill.
        const BillOutcome saved = SaveBill(c, *findBillKind(u"Buy"_qs), purchase(500), {u"bench"_qs, true});
        if (!saved.ok) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(saved.message));
            return 1;
        }
        std::vector<double> opens;
        // Every run reopens the same bill, and the time includes the processEvents that paints it.
        for (int i = 0; i < runs; ++i) {
            start = Clock::now();
            w->openBill(saved.billNo);
            QCoreApplication::processEvents();
            opens.push_back(seconds(start));
        }
        // The line count shows how many of the 500 saved lines the window loaded.
        std::printf("opening a 500-line bill        median %6.3f s (target 0.3 s), %d lines on show\n", median(opens),
            w->document().lines().rowCount());
        w->close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

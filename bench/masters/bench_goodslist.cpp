// Prints how the goods list opens on N goods (default 100,000) on a throw-away cluster, offscreen: the time
// from showing the window to its first rows on screen, and the resident memory of the process then
// (targets: <= 1 s, <= 200 MB), and the time until the whole list is there.
// Usage: bench_goodslist [GOODS]
#include "accountdb.h"
#include "appcontext.h"
#include "benchmeasure.h"
#include "benchserver.h"
#include "datagrid.h"
#include "frmbasedatabase.h"
#include "masterwindows.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace tamsa;
using namespace tamsa::bench;

namespace {

// Set in main just before the window is created, and read by PaintWatch when the first rows are
// painted.
Clock::time_point start;

// The moment the grid first paints rows, and how many it had then.
class PaintWatch : public QObject
{
public:
    // Watches the viewport of the grid's view, because the rows are painted there rather than on
    // the grid widget itself.
    explicit PaintWatch(DataGrid *grid)
        : m_grid(grid)
    {
        grid->view()->viewport()->installEventFilter(this);
    }
    // Records the time and row count at the first Paint event after rows exist; earlier paints of
    // an empty grid are ignored. It returns false so that the paint still goes through.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && first < 0 && m_grid->rows().rowCount() > 0) {
            first = seconds(start);
            rows = m_grid->rows().rowCount();
        }
        return false;
    }
    // Stays -1 until rows are first painted; main spins on it.
    double first = -1;
    int rows = 0;

private:
    DataGrid *m_grid;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Defaults to 100,000 goods, the figure the targets refer to.
    const int goods = argc > 1 ? std::atoi(argv[1]) : 100000;
    try {
        const BenchServer benchServer("goodslist");
        Connection admin;
        admin.open(benchServer.address(), u"master"_qs);
        db::createAccountDatabase(admin, u"bench_goodslist"_qs, QStringLiteral(TAMSA_DB_SOURCE_DIR));
        Connection c;
        c.open(benchServer.address(), u"bench_goodslist"_qs);
        c.execScript(u"insert into B_GoodsType (Code, Name) values ('001', '上装'), ('002', '下装');"_qs);
        // Builds all goods in one statement from generate_series($1); even ids get type 001 and
        // odd ids 002. For example, g = 7 gives code 000007 and bar code 690000000007.
        c.exec(u"insert into B_Goods (GoodsId, Code, Name, FullName, BarCode, Model, TypeCode, Unit1, SPrice1, "
               "SPrice2, CPrice, LastBuyPrice, TopQty, DownQty, PArea, Brand, Memo) "
               "select g, lpad(g::text, 6, '0'), '货品' || g, '锦绣牌时尚货品' || g, '69' || lpad(g::text, 10, '0'), "
               "'M-' || (g % 50), case when g % 2 = 0 then '001' else '002' end, '件', 199, 180, 88.5, 90, 300, 10, "
               "'上海服装厂', '锦绣', '' from generate_series(1, $1) g"_qs,
            {qint64(goods)});
        // Refreshes the planner statistics on the bulk-filled table before the list queries it.
        c.exec(u"vacuum analyze B_Goods"_qs);

        Session session;
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        AppContext context {c, session};
        const long before = residentKiB();
        start = Clock::now();
        // The window is owned as a QDialog; static_cast assumes that frmGoods creates a
        // TfrmBaseDataBase.
        std::unique_ptr<QDialog> window(CreateMasterWindow(context, u"frmGoods"_qs, nullptr));
        auto *list = static_cast<TfrmBaseDataBase *>(window.get());
        list->resize(1280, 800);
        list->show();
        // Installed after show(); the paint events queued by show() are still handled in the loop
        // below.
        PaintWatch watch(list->gdBaseData);
        while (watch.first < 0)
            QApplication::processEvents();
        // After the first paint, keeps processing events until every goods row is in the grid.
        // seconds(start) in the print then gives the all-rows time.
        while (list->gdBaseData->rows().rowCount() < goods)
            QApplication::processEvents();
        // Memory is printed in MB by integer division of KiB by 1024, both in total and as the
        // growth since before the window existed.
        std::printf("goods list on %d goods: first %d rows on screen after %.3f s (target <= 1 s), all rows after "
                    "%.3f s, %ld MB resident (+%ld MB for the list; target <= 200 MB)\n",
            goods, watch.rows, watch.first, seconds(start), residentKiB() / 1024, (residentKiB() - before) / 1024);
        // The window goes before the connection it was given through `context` is closed.
        window.reset();
        c.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

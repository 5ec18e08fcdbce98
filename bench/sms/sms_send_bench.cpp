// Sending one text to N numbers (default 300) through the gateway simulator on loopback, the way the
// messaging window does: the send list in a table view, the sending on its own thread, each row's status
// coming back as a signal. A 5 ms timer on the event loop measures how long the loop was kept from it.
// Prints the total time, the longest stall beyond the timer's interval, and the rows that succeeded.
#include "sendlist.h"
#include "sim/sim.h"
#include "smsconnect.h"
#include "smssend.h"
#include "tunables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <cstdio>

using namespace tamsa;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 300;

    sim::TcpGateway server;
    pelorin::tunables().server_port = server.port();
    PelorinGateway gateway(10);
    const int connected = ConnectSms(gateway, {u"127.0.0.1"_qs, u"1001"_qs, u"bench"_qs, u"1234"_qs});
    if (connected != 0) {
        std::fprintf(stderr, "connect: %d\n", connected);
        return 1;
    }

    SendListModel list;
    SendListFilter filter;
    filter.setSourceModel(&list);
    QTableView view;
    view.setModel(&filter);
    view.resize(600, 400);
    view.show();
    QList<SmsSendRow> rows;
    for (int i = 0; i < count; ++i) {
        const QString phone = u"138%1"_qs.arg(i, 8, 10, QChar(u'0'));
        list.append({u"客户%1"_qs.arg(i), phone});
        rows.append({i, phone});
    }

    // The window is up and painted before anything is sent, as the messaging window is.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    constexpr int TickMs = 5;
    QElapsedTimer clock, sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });

    SmsSendRun run(gateway, rows, u"您订购的货品已到店，欢迎光临。"_qs, QString());
    QObject::connect(&run, &SmsSendRun::rowSent, &list, &SendListModel::setStatus);
    QObject::connect(&run, &SmsSendRun::finished, &app, [&] { QCoreApplication::quit(); });
    ticker.start(TickMs);
    clock.start();
    sinceTick.start();
    run.start();
    QApplication::exec();
    const qint64 totalMs = clock.elapsed();
    gateway.disconnect();

    int succeeded = 0;
    for (int i = 0; i < list.rowCount(); ++i)
        succeeded += list.status(i) == u"成功" ? 1 : 0;
    const double stallMs = static_cast<double>(longestGap) / 1e6 - TickMs;
    std::printf("numbers sent:            %d (%d succeeded)\n", count, succeeded);
    std::printf("total time:              %lld ms (%.1f numbers/s)\n", static_cast<long long>(totalMs),
        totalMs > 0 ? count * 1000.0 / static_cast<double>(totalMs) : 0.0);
    std::printf("longest event-loop stall: %.1f ms (beyond the %d ms timer)\n", std::max(stallMs, 0.0), TickMs);
    return succeeded == count && stallMs <= 100 ? 0 : 1;
}

// tamsa: the start-up, then the main window until the operator quits.
#include "appearance.h"
#include "conditionpickers.h"
#include "frmbill.h"
#include "frminputcs.h"
#include "frmmain.h"
#include "frmselectgoods.h"
#include "localcluster.h"
#include "serversettings.h"
#include "smsgateway.h"
#include "widgetmessagesink.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connected socket pair: the signal handler writes to end 1, and Qt watches end 0. Both stay -1
// when socketpair fails.
int terminationPipe[2] = {-1, -1};

// Only a write happens here. Qt objects are reached later in the event loop, when the notifier
// sees the byte. The write's result is ignored.
void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loops like a normal quit, so the embedded server is stopped on the way out.
void quitOnTerminationSignals(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationPipe) != 0)
        return;
    // Parented to app, so it lives as long as the event loop.
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::exit(0); });
    // SA_RESTART restarts system calls interrupted by these signals instead of failing them. The
    // handlers are installed only after the socket pair exists, so the write never goes to -1.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Destroyed before app on every return from main, including a failed start-up.
    tamsa::EmbeddedClusterGuard stopLocalServer;
    quitOnTerminationSignals(app);
    installAppearance(app);
    WidgetMessageSink sink;
    tamsa::setMessageSink(&sink);

    tamsa::Connection connMain;
    tamsa::PelorinGateway sms;
    // The lambdas below capture context by reference. It is declared before main, so it outlives
    // the main window.
    tamsa::AppContext context {connMain, tamsa::session()};
    context.sms = &sms;
    context.pickConditionValue
        = [&context](QWidget *owner, int rType) { return PickConditionValue(context, owner, rType); };
    context.chooseGoods = [&context](QWidget *owner, const QString &text, const QString &storeId,
                              const GoodsPickedHandler &picked) { ChooseGoods(context, owner, text, storeId, picked); };
    context.billWindow = [&context](QWidget *owner, const QString &module, const QString &billNo) {
        return CreateStoredBillWindow(context, module, billNo, owner);
    };
    context.colorSizeView = [&context](QWidget *owner, qint64 goodsId, const tamsa::RowSet &quantities,
                                const QString &title) -> QDialog * {
        return TfrmInputCS::viewOf(context, owner, goodsId, quantities, title);
    };
    TfrmMain main(context, tamsa::connectionIniPath());
    // A start-up that did not complete (failed, refused or cancelled) is a failed run.
    if (!main.StartUp())
        return EXIT_FAILURE;
    main.showMaximized();
    return QApplication::exec();
}

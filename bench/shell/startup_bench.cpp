// Start-up speed and memory: from process start to the main window on the embedded default, with
// a warm cluster, the chooser and login answered as an operator would (the demo set, 系统管理员, empty
// password). The parent keeps the private cluster running and starts itself RUNS times.
//   build/bin/shell_bench [RUNS]        (QT_QPA_PLATFORM=offscreen without a display)
#include "appearance.h"
#include "frmmain.h"
#include "frmuserlogin.h"
#include "localcluster.h"
#include "serversettings.h"
#include "widgetmessagesink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds since this process was started by the kernel (exec, loading and Qt included).
double sinceProcessStart()
{
    QFile stat(u"/proc/self/stat"_qs);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - startTicks / ticks) * 1000.0;
}

long statusKb(const char *key)
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Answers the chooser and the login as soon as each is up.
void answerDialogs()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *login = qobject_cast<TfrmUserLogin *>(modal)) {
            login->btnOK->click();
            return;
        }
        if (modal->objectName() == u"frmAccount")
            for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
                if (b->text() == u"选择帐套")
                    b->click();
    });
    timer->start(5);
}

int once(int argc, char **argv)
{
    QApplication app(argc, argv);
    installAppearance(app);
    WidgetMessageSink sink;
    tamsa::setMessageSink(&sink);
    tamsa::Connection connMain;
    tamsa::AppContext context {connMain, tamsa::session()};
    TfrmMain main(context, tamsa::connectionIniPath());
    answerDialogs();
    if (!main.StartUp())
        return 1;
    main.showMaximized();
    QTimer::singleShot(0, [&] {
        std::printf("%.1f %ld %ld\n", sinceProcessStart(), statusKb("VmRSS:"), statusKb("VmHWM:"));
        main.confirmQuit = false;
        QApplication::quit();
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--once") == 0)
        return once(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    // A private server and settings, so the figures do not depend on the user's own.
    const QString base = QDir::temp().filePath(u"tamsa-shell-bench"_qs);
    QDir().mkpath(base);
    QFile::setPermissions(base,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    qputenv("TAMSA_LOCAL_DIR", QFile::encodeName(base + u"/server"_qs));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + u"/config"_qs));
    qunsetenv("TAMSA_CONNECTION_INI");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tamsa::EmbeddedClusterGuard stop;
    tamsa::embeddedCluster().start(); // warm: the runs find it running

    QList<double> times;
    QList<long> rss, peak;
    for (int i = 0; i <= runs; ++i) { // the first run creates the demo set and is not counted
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--once"_qs});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start-up failed: %s\n", child.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (i == 0)
            continue;
        times << f.value(0).toDouble();
        rss << f.value(1).toLong();
        peak << f.value(2).toLong();
    }
    std::sort(times.begin(), times.end());
    std::sort(rss.begin(), rss.end());
    std::sort(peak.begin(), peak.end());
    std::printf("start-up to main window (%s, warm cluster, %d runs): median %.0f ms, min %.0f ms, max %.0f ms\n",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "X11" : qgetenv("QT_QPA_PLATFORM").constData(), runs,
        times[times.size() / 2], times.first(), times.last());
    std::printf("resident memory with the main window up: median %ld KiB (peak %ld KiB)\n", rss[rss.size() / 2],
        peak[peak.size() / 2]);
    return 0;
}

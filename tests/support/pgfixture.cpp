// Starts or stops the throw-away cluster that a test run shares.
//   pgfixture start DIR   a fresh cluster in DIR (an old one left by an aborted run is removed)
//   pgfixture stop DIR    stops it and removes DIR
#include "localcluster.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != u"start" && args[1] != u"stop")) {
        std::fprintf(stderr, "usage: pgfixture start|stop DIR\n");
        return 2;
    }
    const QString &dir = args[2];
    tamsa::LocalCluster cluster(dir, {.durable = false});
    try {
        cluster.stop();
        QDir(dir).removeRecursively();
        if (args[1] == u"start") {
            cluster.start();
            std::printf("cluster running in %s\n", qUtf8Printable(cluster.socketDirectory()));
        }
    } catch (const tamsa::LocalClusterError &e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        return 1;
    }
    return 0;
}

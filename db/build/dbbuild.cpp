// Builds the release data into a share directory with a throw-away cluster:
//   tamsa-dbbuild SOURCE_DIR SHARE_DIR WORK_DIR
// AccountSet.sql, DB.dat (an empty account set), USample.dat (the demo set: masters, opening stock and a season of
// documents at fixed dates, which creating the demo account set moves up to the day before),
// Upgrade/S_AccountInfo.dat, Upgrade/S_Version.dat, Upgrade/View.dat and Upgrade/Procedure.dat.
#include "accountdb.h"
#include "billdemo.h"
#include "localcluster.h"
#include "sqlhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace tamsa;

namespace {

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw DbError(u"cannot copy "_qs + from + u" to "_qs + to, QString(), false);
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void dump(Connection &server, const QString &database, const QString &file)
{
    QString reason;
    if (!BackupDatabase(server, database, file, &reason))
        throw DbError(reason, QString(), false);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: tamsa-dbbuild SOURCE_DIR SHARE_DIR WORK_DIR\n");
        return 2;
    }
    const QString &source = args[1], &share = args[2], &work = args[3];
    LocalCluster cluster(work, {.durable = false});
    int rc = 0;
    try {
        cluster.stop();
        QDir(work).removeRecursively();
        cluster.start();
        Connection server;
        server.open({cluster.socketDirectory(), cluster.user(), QString()}, u"master"_qs);

        QDir().mkpath(share + u"/Upgrade"_qs);
        db::createAccountDatabase(server, u"tamsa_release_empty"_qs, source);
        dump(server, u"tamsa_release_empty"_qs, share + u"/DB.dat"_qs);
        db::createAccountDatabase(server, u"usample04"_qs, source, 1);
        {
            Connection demo;
            demo.open(server.address(), u"usample04"_qs);
            bills::EnterDemoSeason(demo, 1);
        }
        dump(server, u"usample04"_qs, share + u"/USample.dat"_qs);

        copyFile(source + u"/registry/AccountSet.sql"_qs, share + u"/AccountSet.sql"_qs);
        copyFile(source + u"/account/10-version.sql"_qs, share + u"/Upgrade/S_Version.dat"_qs);
        copyFile(source + u"/account/11-accountinfo.sql"_qs, share + u"/Upgrade/S_AccountInfo.dat"_qs);
        copyFile(source + u"/account/60-views.sql"_qs, share + u"/Upgrade/View.dat"_qs);
        copyFile(source + u"/account/70-functions.sql"_qs, share + u"/Upgrade/Procedure.dat"_qs);
        server.close();
    } catch (const std::runtime_error &e) { // the server's, the cluster's, or a demo bill the engine refused
        std::fprintf(stderr, "tamsa-dbbuild: %s\n", e.what());
        rc = 1;
    }
    try {
        cluster.stop();
    } catch (const LocalClusterError &) { }
    QDir(work).removeRecursively();
    return rc;
}

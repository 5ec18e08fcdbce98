// tamsa-cli sets as a black box on the server's shared registry (names unique to this test).
#include "accountsets.h"
#include "messages.h"
#include "pgtest.h"
#include "sqlhelpers.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

struct CliRun
{
    int code;
    QString out, err;
};

// Prepends the "sets" verb and appends --server and --login from testServer(), then runs the
// TAMSA_CLI binary. TAMSA_ADMIN_PASSWORD is set only when the argument is non-null. The default
// QString() is null, so the child otherwise gets the system environment unchanged.
CliRun sets(QStringList args, const QString &adminPassword = QString())
{
    args.prepend(u"sets"_qs);
    args << u"--server"_qs << testServer().server << u"--login"_qs << testServer().login;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!adminPassword.isNull())
        env.insert(u"TAMSA_ADMIN_PASSWORD"_qs, adminPassword);
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(TAMSA_CLI), args);
    // Waits at most two minutes (120000 ms); the exit code and output are read afterwards in
    // either case.
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(CliSets, CreateListDelete)
{
    const QString name = uniqueName(u"命令行帐套"_qs);
    // The "Cli_" prefix makes the name mixed-case, so the upper-case and lower-case variants below
    // test matching that ignores case.
    const QString db = u"Cli_"_qs + uniqueName(u"s"_qs);
    const QString dbLower = db.toLower();
    struct Step
    {
        QStringList args;
        QString adminPassword;
        int code;
        // An empty out means stdout must be empty. An empty err is contained in any stderr, so it
        // checks nothing.
        QString out, err; // out: exact line; err: contained
    };
    // Traced in order: create succeeds; the same database in upper case is refused as existing
    // (1); a name starting with a digit is a usage error (2); a wrong admin password refuses the
    // delete (1); the lower-case name deletes the set; a second delete reports it unknown (1); no
    // verb, a missing database argument and an unknown verb all exit with 2.
    const Step steps[] = {
        {{u"create"_qs, name, db}, {}, 0, msg::CreateDone, {}},
        {{u"create"_qs, name + u"2"_qs, db.toUpper()}, {}, 1, {}, msg::CreateExists},
        {{u"create"_qs, name + u"2"_qs, u"1abc"_qs}, {}, 2, {}, msg::CreateDigitFirst},
        {{u"delete"_qs, db}, u"wrong"_qs, 1, {}, msg::AccountAdminRefused},
        {{u"delete"_qs, dbLower}, {}, 0, msg::SetsDeleted.arg(name), {}},
        {{u"delete"_qs, db}, {}, 1, {}, msg::SetsUnknown.arg(db)},
        {{}, {}, 2, {}, {}},
        {{u"create"_qs, name}, {}, 2, {}, {}},
        {{u"remove"_qs, db}, {}, 2, {}, {}},
    };
    for (const Step &s : steps) {
        const CliRun r = sets(s.args, s.adminPassword);
        const QString what = s.args.join(u' ');
        EXPECT_EQ(r.code, s.code) << qPrintable(what) << qPrintable(r.err);
        EXPECT_EQ(r.out, s.out.isEmpty() ? QString() : s.out + u"\n"_qs) << qPrintable(what);
        EXPECT_TRUE(r.err.contains(s.err)) << qPrintable(what) << qPrintable(r.err);
        // After each successful create, the list must start with the header and hold the new row
        // with Status 4, IsPos 0 and Preview 1.
        if (s.args.value(0) == u"create" && s.code == 0) {
            const CliRun list = sets({u"list"_qs});
            EXPECT_EQ(list.code, 0);
            EXPECT_TRUE(list.out.startsWith(u"AccSetID\tAccSetName\tDBName\tStatus\tIsPos\tPreview\n"_qs));
            // The match starts at the tab before the name, so the generated AccSetID is not
            // checked.
            EXPECT_TRUE(list.out.contains(u"\t%1\t%2\t4\t0\t1\n"_qs.arg(name, db))) << qPrintable(list.out);
        }
    }
    // The check runs in "master", so it shows the database itself was dropped and not only its
    // registry row.
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    EXPECT_FALSE(DatabaseExists(admin, db));
}

TEST(CliSets, ARowWhoseDatabaseIsGoneIsRemovedWithoutAPassword)
{
    ASSERT_EQ(sets({u"list"_qs}).code, 0); // the registry table exists from here on
    const QString name = uniqueName(u"孤儿"_qs);
    const QString db = uniqueName(u"orphan"_qs);
    Connection registry;
    registry.open(testServer(), u"msdb"_qs);
    // Registers a database that was never created, with status 4 like a normal set.
    registry.exec(u"insert into AccountSet (AccSetName, DBName, Status) values ($1, $2, 4)"_qs, {name, db});
    // The output must say the row was unregistered even with this password in the environment.
    const CliRun r = sets({u"delete"_qs, db}, u"not needed"_qs);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, msg::SetsUnregistered.arg(name) + u"\n"_qs);
    EXPECT_EQ(registry.exec(u"select 1 from AccountSet where DBName = $1"_qs, {db}).rowCount(), 0);
}

// A lost connection always reaches the program's error guard: every operation that turns database
// errors into a local failure of its own still lets the loss through. Each case runs on a session
// whose server process was ended from outside.
#include "accountfixture.h"
#include "errorguard.h"
#include "frmaccountinfo.h"
#include "frmreportedit.h"
#include "messages.h"
#include "printmenu.h"
#include "reportdata.h"
#include "sqlhelpers.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// A minimal report host for the print functions: a fixed module code, empty in-memory data,
// preview before printing and no widget.
class Host : public reports::ReportHost
{
public:
    explicit Host(AppContext &context)
        : m_context(context)
    { }
    QString moduleCode() const override { return u"frmRptGoodsSale_D"_qs; }
    AppContext &appContext() override { return m_context; }
    const reports::ReportData &reportData() override { return m_data; }
    void SetReportVariables(reports::ReportVariables &) override { }
    bool previewBeforePrint() override { return true; }
    QWidget *hostWidget() override { return nullptr; }

private:
    AppContext &m_context;
    reports::MemoryReportData m_data;
};

// The fixture replaces the unexpected-error handler for the whole test. reachedGuard becomes true
// only for a DbError that reports a lost connection, and false for any other exception. The
// previous handler is put back in the destructor.
class LostConnection
    : public testing::Test
    , public AccountSetsFixture
{
protected:
    // session is declared before context, so it is already built when context binds to it.
    LostConnection()
        : context {connection(), session}
    {
        previous = setUnexpectedErrorHandler([this](const std::exception &e) {
            const auto *db = dynamic_cast<const DbError *>(&e);
            reachedGuard = db ? std::optional<bool>(db->isConnectionLost()) : std::optional<bool>(false);
        });
    }
    ~LostConnection() override { setUnexpectedErrorHandler(previous); }

    // Ends the server process of the account connection and waits until it is gone.
    void loseConnection()
    {
        // The backend pid of the account connection is read before that connection is ended.
        const QString pid = connection().exec(u"select pg_backend_pid()"_qs).text(0, 0);
        // The termination runs from the registry connection and waits up to 10000 ms for the
        // backend to exit.
        registry().exec(u"select pg_terminate_backend($1::integer, 10000)"_qs, {pid});
    }

    Session session;
    AppContext context;
    RecordingSink sink;
    // If it stays empty, the guard never ran.
    std::optional<bool> reachedGuard; // set by the guard: whether it saw a lost connection
    UnexpectedErrorHandler previous;
};

} // namespace

TEST_F(LostConnection, ReachesTheGuardFromEveryLocalCatch)
{
    QString db;
    const int id = makeSet(u"断线"_qs, Edition, true, &db);
    QTemporaryDir dir;
    const QString script = dir.filePath(u"s.sql"_qs);
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("select 1\nGO\n");
    }
    Host host(context);
    std::unique_ptr<TfrmAccountInfo> parameters;
    QAction template1;
    template1.setObjectName(u"R1"_qs);
    QMenu menu;
    // The registry row is looked up only when the case runs, and it must exist because it is
    // dereferenced.
    const auto row = [&] { return *FindAccountSet(registry(), db); };

    enum Where { Registry, InTheSet };
    struct Case
    {
        const char *name;
        Where where;
        std::function<void()> run;
        // This runs while the connection is still live, so the dialog is built before the loss.
        std::function<void()> before = {}; // on the live session
    };
    const Case cases[] = {
        {"script runner", InTheSet, [&] { RunSqlScript(connection(), script); }},
        {"creating a database", Registry, [&] { CreateDatabase(connection(), uniqueName(u"lost"_qs)); }},
        {"dropping a database", Registry, [&] { DropDatabase(connection(), uniqueName(u"lost"_qs)); }},
        {"switching to a missing database", InTheSet, [&] { UseDatabase(connection(), uniqueName(u"lost"_qs)); }},
        {"loading the parameters", InTheSet, [&] { LoadAccountParams(connection(), session, id); }},
        {"deleting a set", Registry, [&] { DeleteAccountSet(connection(), row(), {}); }},
        {"creating a set", Registry, [&] { CreateAccountSet(connection(), u"新建"_qs, uniqueName(u"lost"_qs)); }},
        {"creating the demo set", Registry, [&] { CreateDemoAccountSet(connection(), uniqueName(u"lost"_qs)); }},
        {"the print menu", InTheSet, [&] { reports::BuildPrintMenu(&menu, host, {}); }},
        {"printing a template", InTheSet, [&] { reports::PrintTemplate(host, &template1); }},
        {"the template manager", InTheSet,
            [&] {
                reports::TfrmReportEdit manager(host, reports::defaultPrompts());
                manager.show();
            }},
        {"saving the account parameters", InTheSet, [&] { parameters->btnOK->click(); },
            [&] {
                parameters = std::make_unique<TfrmAccountInfo>(context, nullptr);
                parameters->show();
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reopens the connection, to the registry or to the set's database, because the
        // previous case killed it.
        connection().open(testServer(), c.where == Registry ? registryDatabase() : db);
        session = Session();
        // Cases in the set first load its parameters, so they start from a working session.
        ASSERT_TRUE(c.where == Registry || LoadAccountParams(connection(), session, id));
        if (c.before)
            c.before();
        sink.messages.clear();
        reachedGuard.reset();
        loseConnection();
        // Each operation must let the loss reach the guard and show no message box of its own.
        guarded(c.run);
        EXPECT_EQ(reachedGuard, std::optional<bool>(true));
        EXPECT_TRUE(sink.messages.isEmpty()) << "no local message: " << qPrintable(sink.messages.value(0).text);
    }
}

TEST_F(LostConnection, RefusalsOnALiveSessionStayLocal)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(u"bad.sql"_qs);
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("select * from no_such_table\n");
    }
    // On a live connection, each of these refusals returns false locally.
    guarded([&] {
        EXPECT_FALSE(UseDatabase(connection(), uniqueName(u"missing"_qs)));
        EXPECT_FALSE(RunSqlScript(connection(), script));
        EXPECT_FALSE(DropDatabase(connection(), uniqueName(u"missing"_qs)));
    });
    // The guard is never reached, and the only message shown is the script's error.
    EXPECT_FALSE(reachedGuard.has_value());
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(sink.messages[0].text.startsWith(msg::ScriptError));
    // The connection still answers after the three refusals.
    EXPECT_EQ(connection().exec(u"select 1"_qs).rowCount(), 1) << "still where it was";
}

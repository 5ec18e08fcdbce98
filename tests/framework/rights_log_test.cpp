/*
 * Tests module rights and the system log on a fresh account database built from accountTemplate().
 * The rights test calls grant() once per case, so operator A9 holds exactly that case's rights on
 * module frmT. It then checks that EvaluateRights (whether the module opens, and which actions it
 * unlocks) and HasModuleRight agree with those rights, and finishes with operator 01 as
 * administrator. The log test seeds two old rows, calls WriteLog, and checks which old rows
 * survive and that quoted text comes back unchanged.
 */
#include "accounttemplate.h"
#include "operators.h"
#include "rights.h"
#include "systemlog.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// An operator "A9" with the given rights of module "frmT", and a kind of right that unlocks nothing.
void grant(Connection &c, const QStringList &rights)
{
    // The on conflict clauses let grant run once per case against the same database: the module,
    // rights and operator go in on the first call and are left alone afterwards.
    c.exec(
        u"insert into S_Module (ModuleCode, MID, ModuleName) values ('frmT', 9999, '测试模块') on conflict do nothing"_qs);
    // Only t0 is marked IsBase; t1 and t2 name the actions acNew and acPrint that the cases expect
    // to see.
    c.exec(
        u"insert into S_Right (RightCode, RightName, IsBase, Active) values "
        "('t0', '浏览', 1, ''), ('t1', '新增', 0, 'acNew'), ('t2', '打印', 0, 'acPrint'), ('t9', '其他', 0, 'acFoo') "
        "on conflict do nothing"_qs);
    c.exec(u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (90, 'A9', '张三', '', 0) "
           "on conflict do nothing"_qs);
    // Clears A9's earlier grants, so each case sees only its own rows; an empty list leaves A9
    // with no grant row at all.
    c.exec(u"delete from S_UserRight where UserCode = 'A9'"_qs);
    for (const QString &r : rights)
        c.exec(u"insert into S_UserRight (UserCode, ModuleCode, RightCode) values ('A9', 'frmT', $1)"_qs, {r});
}

} // namespace

TEST(Rights, GrantsDecideOpeningAndActions)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    struct Case
    {
        QStringList rights;
        bool mayOpen;
        QStringList actions;
    };
    // Traced: t0,t1,t2 opens the module with {acNew, acPrint}, while t0,t9 opens it but adds no
    // action.
    const Case cases[] = {
        {{}, false, {}},
        {{u"t1"_qs}, false, {}}, // an action right without the base right opens nothing
        {{u"t0"_qs}, true, {}},
        {{u"t0"_qs, u"t1"_qs, u"t2"_qs}, true, {u"acNew"_qs, u"acPrint"_qs}},
        {{u"t0"_qs, u"t9"_qs}, true, {}},
    };
    for (const Case &k : cases) {
        grant(c, k.rights);
        const ModuleRights r = EvaluateRights(c, u"A9"_qs, u"frmT"_qs);
        EXPECT_EQ(r.mayOpen, k.mayOpen) << qPrintable(k.rights.join(u','));
        // Both sides become sets, so the order in which EvaluateRights lists actions does not
        // matter.
        EXPECT_EQ(QSet<QString>(r.actions), QSet<QString>(k.actions.begin(), k.actions.end()));
        // HasModuleRight is expected true whenever any row exists, so for the t1-only case it is
        // true even though mayOpen is false.
        EXPECT_EQ(HasModuleRight(c, u"A9"_qs, u"frmT"_qs), !k.rights.isEmpty());
    }
    // The administrator holds everything without a single grant row.
    const ModuleRights admin = EvaluateRights(c, u"01"_qs, u"frmT"_qs);
    EXPECT_TRUE(admin.administrator && admin.mayOpen);
    // The administrator's action list is as long as GuardedActions, the full set of guarded
    // actions.
    EXPECT_EQ(admin.actions.size(), GuardedActions.size());
    EXPECT_TRUE(HasModuleRight(c, u"01"_qs, u"CPrice"_qs));
    // A9 never receives a CPrice grant in any case, so only the administrator passes this check.
    EXPECT_FALSE(HasModuleRight(c, u"A9"_qs, u"CPrice"_qs));
}

TEST(SystemLog, KeepsThirtyDaysByDayAndStoresTextVerbatim)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    // Empties the log so that string_agg below sees only the two rows seeded here and the one
    // WriteLog adds.
    c.exec(u"delete from M_SystemLog"_qs);
    // The two rows straddle the cut: one exactly thirty days back at midnight, and one in the last
    // minute of day thirty-one. The expected result keeps the first and drops the second, so age
    // is counted by day and not by hours.
    c.exec(u"insert into M_SystemLog (OccurTime, ComputerName, UserName, ExPlain) values "
           "(current_date - 30, 'pc', 'u', 'thirty'), (current_date - 31 + time '23:59', 'pc', 'u', 'thirty-one')"_qs);
    WriteLog(c, u"O'Neil 张"_qs, u"进入含'引号的模块"_qs);
    EXPECT_EQ(scalar(c, u"select string_agg(ExPlain, ',' order by LogId) from M_SystemLog"_qs),
        u"thirty,进入含'引号的模块"_qs);
    EXPECT_EQ(scalar(c, u"select UserName from M_SystemLog where ExPlain like '进入%'"_qs), u"O'Neil 张"_qs);
    // Casting the boolean to text gives 'true', so it can be compared as a string through scalar.
    EXPECT_EQ(
        scalar(c, u"select (OccurTime::date = current_date)::text from M_SystemLog where ExPlain like '进入%'"_qs),
        u"true"_qs);
}

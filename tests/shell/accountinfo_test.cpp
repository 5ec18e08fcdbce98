// The account parameters window offscreen, on a private registry with two sets.
#include "accountsets.h"
#include "frmaccountinfo.h"
#include "serversettings.h"
#include "shelltest.h"
#include "sqlhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace tamsa;
using namespace tamsa::test;

namespace {

class AccountInfoTest : public AccountTest
{
protected:
    AccountInfoTest()
    {
        // The script builds the AccountSet table in the empty registry; throwing here stops the
        // fixture, so no test runs against a registry without that table.
        if (!RunSqlScript(registry.connection(), releaseFile(u"AccountSet.sql"_qs)))
            throw std::runtime_error("AccountSet.sql failed");
        // Points registry lookups at this private database; the destructor sets an empty name
        // again so later tests do not keep using it.
        setRegistryDatabase(registry.name());
        Connection &r = registry.connection();
        // The current set's row names the test's own account database, and its AccSetID becomes
        // both the session's set and the AccountId that the parameter rows are keyed by.
        session.accountSetId = static_cast<int>(toInt(
            r.exec(u"insert into AccountSet (AccSetName, DBName, Status) values ('本店', $1, 4) returning AccSetID"_qs,
                 {db.name()})
                .value(0, 0)));
        // A second set is already flagged IsPos = 1, so the current set cannot take the POS flag
        // while this one holds it; its id is kept for the registry checks.
        otherId = static_cast<int>(
            toInt(r.exec(u"insert into AccountSet (AccSetName, DBName, Status, IsPos) values ('分店', 'other', 4, 1) "
                         "returning AccSetID"_qs)
                      .value(0, 0)));
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        // Two parameter rows, one for the current set and a stray one with id 999; the first test
        // shows that opening the window leaves only the current set's row.
        db.connection().exec(u"delete from S_AccountInfo"_qs);
        db.connection().exec(u"insert into S_AccountInfo (AccountId, Status, CorpName) values ($1, 1, '本店公司'), "
                             "(999, 1, '旧帐套')"_qs,
            {qint64(session.accountSetId)});
    }
    ~AccountInfoTest() override { setRegistryDatabase(QString()); }

    // Runs a one-parameter query on the registry and returns its single value as text, for example
    // a set's IsPos as "0" or "1".
    QString registryValue(const QString &sql, int id) { return scalar(registry.connection(), sql, {qint64(id)}); }

    TestDatabase registry;
    int otherId = 0;
};

} // namespace

TEST_F(AccountInfoTest, OpeningKeepsOnlyThisSetsRowEvenWhenCancelled)
{
    // Cancelling still leaves the stray row deleted: string_agg over the remaining AccountIds
    // yields just the session's id.
    TfrmAccountInfo w(ctx, nullptr);
    QString corpName;
    // Reads the loaded company name and cancels from inside the modal loop; exec() returns after
    // the click.
    whenModal([&](QDialog &) {
        corpName = w.edits[u"CorpName"_qs]->text();
        w.btnCancel->click();
    });
    w.exec();
    EXPECT_EQ(corpName, u"本店公司"_qs);
    EXPECT_EQ(scalarText(u"select string_agg(AccountId::text, ',') from S_AccountInfo"_qs),
        QString::number(session.accountSetId));
}

TEST_F(AccountInfoTest, TheSecondPosSetIsRefusedAndTheOtherStaysThePosSet)
{
    RecordingSink sink;
    // Because otherId already holds the POS flag, the click is undone at once, one error is
    // recorded, and OK leaves IsPos at 1 on the other set and 0 on this one.
    TfrmAccountInfo w(ctx, nullptr);
    bool tickedAfter = true;
    whenModal([&](QDialog &) {
        w.chkIsPos->click();
        tickedAfter = w.chkIsPos->isChecked();
        w.btnOK->click();
    });
    w.exec();
    EXPECT_FALSE(tickedAfter);
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].kind, MsgError);
    EXPECT_EQ(sink.messages[0].text,
        u"发现已有一个帐套被设置为POS帐套！\r\n系统只允许一个帐套为POS帐套，如果要想把该帐套\r\n"
        "设置为POS帐套，请先取消当前的POS帐套。"_qs);
    EXPECT_EQ(registryValue(u"select IsPos from AccountSet where AccSetID = $1"_qs, otherId), u"1"_qs);
    EXPECT_EQ(registryValue(u"select IsPos from AccountSet where AccSetID = $1"_qs, session.accountSetId), u"0"_qs);
}

TEST_F(AccountInfoTest, SavedParametersReachTheSessionAtOnce)
{
    // Clearing every POS flag first lets this set take it without the refusal seen in the previous
    // test.
    registry.connection().exec(u"update AccountSet set IsPos = 0"_qs);
    RecordingSink sink;
    TfrmAccountInfo w(ctx, nullptr);
    whenModal([&](QDialog &) {
        w.edits[u"CorpName"_qs]->setText(u"新公司"_qs);
        w.rgGetPrice->button(3)->click();
        w.edits[u"CPriceRate"_qs]->setText(u"1.3"_qs);
        w.dbchkNegStock->setChecked(true);
        w.dbchkPreView->setChecked(false);
        w.chkIsPos->click();
        w.btnOK->click();
    });
    w.exec();
    EXPECT_TRUE(sink.messages.isEmpty());
    // The new price rule, stock and preview choices and the POS flag are read from the session
    // right after OK, without reloading the set.
    EXPECT_EQ(session.priceRule, 3);
    EXPECT_TRUE(session.negativeStockAllowed);
    EXPECT_FALSE(session.printPreview);
    EXPECT_TRUE(session.posAccountSet);
    // The cast to numeric(9,1) makes the stored factor print as 1.3 whatever its stored form.
    EXPECT_EQ(
        scalarText(u"select CorpName || ' ' || CPriceRate::numeric(9,1) from S_AccountInfo"_qs), u"新公司 1.3"_qs);
    EXPECT_EQ(registryValue(u"select IsPos from AccountSet where AccSetID = $1"_qs, session.accountSetId), u"1"_qs);
}

TEST_F(AccountInfoTest, UntickingWarnsAndABadFactorKeepsTheWindowOpen)
{
    // This set becomes the only POS set, so unticking gives the warning instead of the refusal.
    registry.connection().exec(u"update AccountSet set IsPos = 0"_qs);
    registry.connection().exec(
        u"update AccountSet set IsPos = 1 where AccSetID = $1"_qs, {qint64(session.accountSetId)});
    RecordingSink sink;
    TfrmAccountInfo w(ctx, nullptr);
    bool openAfterBadRate = false;
    whenModal([&](QDialog &) {
        w.chkIsPos->click();
        w.edits[u"CPriceRate"_qs]->setText(u"abc"_qs);
        w.btnOK->click();
        openAfterBadRate = w.isVisible();
    });
    w.exec();
    EXPECT_TRUE(openAfterBadRate);
    ASSERT_EQ(sink.messages.size(), 2);
    EXPECT_EQ(sink.messages[0].kind, MsgWarning);
    EXPECT_EQ(sink.messages[0].text, u"如果前台有POS机正在使用,请不要取消该POS帐套！"_qs);
    EXPECT_EQ(sink.messages[1].text, u"系数A必须是大于0的数字。"_qs);
    // OK failed on the bad factor, so the unticked flag never reaches the registry.
    EXPECT_EQ(registryValue(u"select IsPos from AccountSet where AccSetID = $1"_qs, session.accountSetId), u"1"_qs);
}

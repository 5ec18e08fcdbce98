// The seed data of an account database: every dictionary entry is well formed and runs against the real schema
// with the columns it lists; the rights tables hang together and know every module the menus open.
#include "accountdb.h"
#include "accounttemplate.h"
#include "sqlhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// The modules the main menu, its sub-menus and the navigation panels open, menu by menu.
const char *const kMenuModules[] = {
    "frmOperator frmSystemLog frmMobileMessage frmAccountInfo frmClearData frmDelBillData frmBackupDB "
    "frmRestoreDB",
    "frmSupplier frmClient frmStore frmColor frmCGroup frmSize frmSGroup frmGoods frmSIOType frmArea frmClientType "
    "frmStoreType frmGoodsType frmDepartment frmEmploy frmPayType frmBank frmIEType frmStoreAlarm frmInitStock",
    "frmBOrder frmBuy frmBReturn frmPay frmRptSupplier_T frmRptSupplier_D frmRptGoodsBuy_T frmRptGoodsBuy_TCS "
    "frmRptGoodsBuy_D frmRptExeManBuy_T frmRptExeManBuy_D frmRptNotPay_Buy frmRptBOrder_D frmRptPay_T "
    "frmRptPayDetail",
    "frmSOrder frmSale1 frmSale2 frmSReturn frmCharge frmAdjSalePrice frmRptClientSale_T frmRptClientSale_D "
    "frmRptGoodsType_T frmRptGoodsSale_T frmRptGoodsSale_TCS frmRptGoodsSale_D frmRptExeManSale_T "
    "frmRptExeManSale_D frmRptStoreSale_T frmRptStoreSale_D frmRptGoodsProfit_T frmRptSaleProfit_T "
    "frmRptSaleProfit_D frmRptSaleProfit_B frmRptNotPay_Sale frmRptSOrder_D frmRptCharge_T frmRptChargeDetail_A "
    "frmRptChargeDetail",
    "frmMMaterial frmPPlan frmDrawItem frmCombine",
    "frmMove frmCheck frmStockInOut frmMoveShop frmRptStock_Curr frmRptStockDetail_CS frmRptGoodsStock "
    "frmRptStockCS frmRptGoodsInOut_TCS frmRptGoodsInOut_T frmRptGoodsInOut_D frmRptMove_T frmRptMove_D "
    "frmRptStockInOut_T frmRptStockInOut_D frmRptStockLack_T frmRptStockLack_D frmRptStockOver_T "
    "frmRptStockOver_D",
    "frmExpense frmIncome frmBankInOut frmRptBank_T frmRptBank_D frmRptExpense_T frmInCome_T",
    "frmPay frmCharge frmRptPay_T frmRptCharge_T frmRptProfitTotal",
    "frmPosMachine frmPosClassNo frmPosOperator frmPosRightSet frmPosOptions frmVIPCards frmVIPChangePass "
    "frmAutoDiscount frmVIPSaving frmRptVIPCard_D frmRptVIPCard_T frmRptInsiderSale_D frmRptInsiderSale_T "
    "frmVIPCardPoint_D frmVIPCardPoint_T frmGoodsTicket frmPosBill frmPosOperator_T frmRptPosMachine_T "
    "frmRptClassNo_T frmRptPOSDiscount_T frmRptPosSale_D frmPosCloseOff",
    "frmRptClientGoods_T frmRptStoreGoods_ST frmRptExeManGoods_ST frmSaleDay_T frmRptGoodsMonthSale_T "
    "frmRptClientMonthSale_T frmRptSupplierGoods_T frmRptStoreGoods_BT frmRptExeManGoods_BT frmRptInOutItem_T "
    "frmRptGoodTypeStoreIO_T frmHistoryBill",
    // opened by other windows: bill lists, the goods' bar codes; and the two price switches
    "frmBOrderBillList frmBuyBillList frmBReturnBillList frmSOrderBillList frmSale1BillList frmSale2BillList "
    "frmSReturnBillList frmPayBillList frmChargeBillList frmMoveBillList frmMoveShopBillList frmCheckBillList "
    "frmStockInOutList frmCombineBillList frmMMaterialList frmPPlanList frmDrawItemList frmExpenseBillList "
    "frmIncomeBillList frmBankInOutList frmAdjSalePriceList frmPosBillList frmBarCodeList CPrice Price",
};

const QSet<QString> kTypes {u"单据"_qs, u"基础数据"_qs, u"报表"_qs};

// What is wrong with a Fields text, or "" when it is a column list of the versioned form.
QString fieldsProblem(const QString &text, QStringList *fieldNames, int *keys, QString *keyField)
{
    // Text that is not valid JSON yields a document that is not an object, so the first test below
    // catches it.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject o = doc.object();
    // The version must be exactly 1, and hasEFieldName must be a JSON boolean, not just present.
    if (!doc.isObject() || o.value(u"version"_qs).toInt() != 1 || !o.value(u"hasEFieldName"_qs).isBool())
        return u"Fields is not a versioned column list"_qs;
    const QJsonArray columns = o.value(u"columns"_qs).toArray();
    if (columns.isEmpty())
        return u"no columns"_qs;
    for (const auto &v : columns) {
        const QJsonObject c = v.toObject();
        // A missing key reads as undefined, which is not a string, so absent names fail here too.
        for (const char *key : {"FieldName", "CFieldName", "EFieldName"}) {
            if (!c.value(QString::fromLatin1(key)).isString())
                return QString::fromLatin1(key) + u" is not a text"_qs;
        }
        // isDouble holds for every JSON number, whole ones included.
        if (!c.value(u"FWidth"_qs).isDouble())
            return u"FWidth is not a number"_qs;
        for (const char *key : {"IsReadOnly", "IsVisible", "IsFix", "IsKey"}) {
            // The default -1 catches flags that are missing or not numbers (a JSON true included);
            // a fraction such as 0.5 also reads as -1, so only whole 0 or 1 pass.
            const int flag = c.value(QString::fromLatin1(key)).toInt(-1);
            if (flag != 0 && flag != 1)
                return QString::fromLatin1(key) + u" is not 0 or 1"_qs;
        }
        *fieldNames << c.value(u"FieldName"_qs).toString();
        // keys counts every key column while keyField keeps only the last one seen, so keyField is
        // meaningful only when keys is 1.
        if (c.value(u"IsKey"_qs).toInt() == 1) {
            ++*keys;
            *keyField = c.value(u"FieldName"_qs).toString();
        }
    }
    // An empty string is the success signal the caller compares against.
    return QString();
}

// The statement a window runs to open an empty row set of the entry; a "%s" that is the argument list of a function
// gets a null for each argument.
QString emptyQuery(Connection &c, const QString &type, const QString &sql)
{
    // Documents get no formatting: the condition is appended to the whole statement, so "select *
    // from X" becomes "select * from X where 1=2" and the window still sees every column but no
    // rows.
    if (type == u"单据"_qs)
        return sql + u" where 1=2"_qs;
    // For formatted entries the placeholder becomes the condition, so "… where %s" runs as "…
    // where 1=2".
    QString empty = u"1=2"_qs;
    // Matches the first word followed directly by "(%s)", as in "select * from f_stock(%s)", where
    // the placeholder is a function's argument list rather than a condition.
    const QRegularExpressionMatch call = QRegularExpression(u"(\\w+)\\(%s\\)"_qs).match(sql);
    if (call.hasMatch()) {
        // pronargs is the declared argument count; lower() is needed because PostgreSQL stores
        // unquoted identifiers in lower case.
        const int arguments
            = scalar(c, u"select pronargs from pg_proc where proname = lower($1)"_qs, {call.captured(1)}).toInt();
        EXPECT_GT(arguments, 0) << qPrintable(call.captured(1));
        // For example, three arguments give "null, null, null", so f_stock(%s) runs as
        // f_stock(null, null, null).
        empty = QStringList(arguments, u"null"_qs).join(u", "_qs);
    }
    QString filled = sql;
    // Every "%s" is substituted before "%%" collapses to "%"; in the other order "%%s" would turn
    // into "%s" and be substituted too.
    filled.replace(u"%s"_qs, empty);
    return filled.replace(u"%%"_qs, u"%"_qs);
}

// Each test gets its own database built from the account template; c is declared after db, so it
// is initialised from an already constructed database.
class Seed : public ::testing::Test
{
protected:
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
};

TEST_F(Seed, EveryDictionaryEntryRunsAndDeliversItsColumns)
{
    // The oid of b_operator as text, compared below with each delivered column's source table.
    const QString operatorTable = scalar(c, u"select 'b_operator'::regclass::oid"_qs);
    const Result rows = c.exec(u"select VTableID, Type, VTSql, Fields from S_VTable order by VTableID"_qs);
    ASSERT_GT(rows.rowCount(), 0);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString id = rows.text(r, 0), type = rows.text(r, 1), sql = rows.text(r, 2);
        // Every failure in this iteration is labelled with the entry's id.
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(kTypes.contains(type)) << qPrintable(type);

        QStringList fieldNames;
        int keys = 0;
        QString keyField;
        const QString problem = fieldsProblem(rows.text(r, 3), &fieldNames, &keys, &keyField);
        EXPECT_EQ(problem, QString());
        if (type == u"基础数据"_qs) {
            // Master lists need exactly one key because the single keyField is what the table
            // check below looks up.
            EXPECT_EQ(keys, 1) << "a master list has exactly one key column";
            // Deleting and numbering use the table after the first "from" and the key column: both must exist.
            const QString table = QRegularExpression(u"\\bfrom\\s+(\\w+)"_qs, QRegularExpression::CaseInsensitiveOption)
                                      .match(sql)
                                      .captured(1);
            // information_schema keeps unquoted names in lower case, so both names are lowered;
            // the count comes back as text and must be "1".
            EXPECT_EQ(scalar(c,
                          u"select count(*) from information_schema.columns where table_schema = 'public' "
                          "and table_name = lower($1) and column_name = lower($2)"_qs,
                          {table, keyField}),
                u"1"_qs)
                << "key column " << qPrintable(keyField) << " is not in table " << qPrintable(table);
        }

        // Formatted templates hold one "%s" and otherwise only "%%"; documents are not formatted.
        QString bare = sql;
        // Dropping "%%" first leaves only real placeholders: "like 'a%%' and %s" becomes "like 'a'
        // and %s", one placeholder and one percent sign, while a single "%" in "like 'a%'" makes
        // the two counts differ.
        bare.remove(u"%%"_qs);
        const qsizetype placeholders = bare.count(u"%s"_qs);
        EXPECT_EQ(placeholders, type == u"单据"_qs ? 0 : 1);
        EXPECT_EQ(bare.count(u'%'), placeholders) << "a lone percent sign";

        // A fresh transaction per entry keeps each statement's effects apart; it also ends when
        // continue leaves the iteration.
        Transaction tx(c); // left unfinished: whatever the statement does is rolled back
        Result result;
        try {
            // Catching DbError records the failure and moves to the next entry instead of ending
            // the loop; the column checks are skipped because there is no result.
            result = c.exec(emptyQuery(c, type, sql));
        } catch (const DbError &e) {
            ADD_FAILURE() << qPrintable(e.message());
            continue;
        }
        QSet<QString> delivered;
        for (int col = 0; col < result.columnCount(); ++col) {
            // Names are lowered so listed fields match whatever case the server reports.
            delivered.insert(result.columnName(col).toLower());
            // Only a column named password whose source is b_operator is flagged; a password
            // column from another table passes.
            EXPECT_FALSE(result.columnName(col).compare(u"password"_qs, Qt::CaseInsensitive) == 0
                && QString::number(result.sourceTable(col)) == operatorTable)
                << "an operator password column is delivered";
        }
        for (const QString &field : fieldNames)
            EXPECT_TRUE(delivered.contains(field.toLower())) << "not delivered: " << qPrintable(field);
    }
}

TEST_F(Seed, EverySeedFileIsLoaded)
{
    // completeBaseName strips only the last suffix, so "frmBuy.json" must have a row with VTableID
    // "frmBuy".
    const QStringList files = db::dictionaryFiles(QStringLiteral(TAMSA_DB_SOURCE_DIR));
    ASSERT_FALSE(files.isEmpty());
    for (const QString &path : files) {
        const QString key = QFileInfo(path).completeBaseName();
        EXPECT_EQ(scalar(c, u"select count(*) from S_VTable where VTableID = $1"_qs, {key}), u"1"_qs)
            << qPrintable(key);
    }
}

TEST(SeedLoader, RefusesMalformedEntriesAndNormalisesColumns)
{
    // Builds one report entry with a fixed query holding one placeholder; extra is spliced in
    // before the columns array and column fills that array.
    const auto entry = [](const QString &id, const QString &extra, const QString &column) {
        return u"{\"VTableID\": \""_qs + id
            + u"\", \"Name\": \"x\", \"Type\": \"报表\", \"VTSql\": \"select 1 as A where %s\""_qs + extra
            + u", \"columns\": ["_qs + column + u"]}"_qs;
    };
    // Only the two names are given; the flags and widths are left for the loader to fill, as the
    // expected object at the end shows.
    const QString good = u"{\"FieldName\": \"A\", \"CFieldName\": \"甲\"}"_qs;
    const struct
    {
        const char *why;
        QString file, text;
    } bad[] = {
        {"not JSON", u"frmX"_qs, u"{"_qs},
        {"key differs from file", u"frmX"_qs, entry(u"frmY"_qs, QString(), good)},
        {"unknown entry key", u"frmX"_qs, entry(u"frmX"_qs, u", \"Sql\": \"\""_qs, good)},
        {"unknown type", u"frmX"_qs, entry(u"frmX"_qs, QString(), good).replace(u"报表"_qs, u"列表"_qs)},
        {"no columns", u"frmX"_qs, entry(u"frmX"_qs, QString(), QString())},
        {"misspelt flag", u"frmX"_qs,
            entry(u"frmX"_qs, QString(), u"{\"FieldName\": \"A\", \"CFieldName\": \"甲\", \"IsVisble\": 0}"_qs)},
        {"flag out of range", u"frmX"_qs,
            entry(u"frmX"_qs, QString(), u"{\"FieldName\": \"A\", \"CFieldName\": \"甲\", \"IsKey\": 2}"_qs)},
        {"no field name", u"frmX"_qs, entry(u"frmX"_qs, QString(), u"{\"CFieldName\": \"甲\"}"_qs)},
    };
    TestDatabase target(accountTemplate());
    Connection &c = target.connection();
    // Every refused file must leave the row count as it was, so a failed load adds nothing.
    const QString before = scalar(c, u"select count(*) from S_VTable"_qs);
    // Each load writes a single file into its own dictionary folder; the temporary directory goes
    // away when the lambda returns.
    const auto load = [&c](const QString &file, const QString &text) {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(u"dictionary"_qs);
        QFile f(dir.filePath(u"dictionary/"_qs + file + u".json"_qs));
        // A write failure throws runtime_error rather than DbError, so EXPECT_THROW reports it as
        // a failure rather than as a refusal.
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the seed file");
        f.write(text.toUtf8());
        f.close();
        db::loadDictionary(c, dir.path());
    };
    for (const auto &b : bad) {
        EXPECT_THROW(load(b.file, b.text), DbError) << b.why;
        EXPECT_EQ(scalar(c, u"select count(*) from S_VTable"_qs), before) << b.why;
    }

    // This entry pads the field name and uses booleans for flags, so the stored form shows how the
    // loader normalises them.
    load(u"frmX"_qs,
        entry(u"frmX"_qs, u", \"hasEFieldName\": true"_qs,
            u"{\"FieldName\": \" A \", \"CFieldName\": \"甲\", \"IsVisible\": false, \"IsKey\": true}"_qs));
    const QJsonObject fields
        = QJsonDocument::fromJson(scalar(c, u"select Fields from S_VTable where VTableID = 'frmX'"_qs).toUtf8())
              .object();
    EXPECT_EQ(fields.value(u"version"_qs).toInt(), 1);
    EXPECT_TRUE(fields.value(u"hasEFieldName"_qs).toBool());
    // Normalised: the name is trimmed, booleans become 0 or 1, the missing EFieldName becomes an
    // empty text, and FWidth and the unset flags become 0.
    const QJsonObject expected {{u"FieldName"_qs, u"A"_qs}, {u"CFieldName"_qs, u"甲"_qs}, {u"EFieldName"_qs, u""_qs},
        {u"FWidth"_qs, 0}, {u"IsReadOnly"_qs, 0}, {u"IsVisible"_qs, 0}, {u"IsFix"_qs, 0}, {u"IsKey"_qs, 1}};
    EXPECT_EQ(fields.value(u"columns"_qs).toArray(), QJsonArray {expected});
}

TEST_F(Seed, RightsHangTogether)
{
    // Each query string-aggregates the offending codes, so it yields null when nothing is wrong
    // and any text names the offenders.
    const struct
    {
        const char *what, *sql;
    } empty[] = {
        {"modules without a known group",
            "select string_agg(ModuleCode, ' ') from S_Module m "
            "where not exists (select 1 from S_ModuleGroup g where g.MGroupCode = m.MGroupCode)"},
        {"groups without the base right",
            "select string_agg(MGroupCode, ' ') from S_ModuleGroup g where not exists (select 1 from "
            "S_ModuleGroupRight gr join S_Right r on r.RightCode = gr.RightCode "
            "where gr.MGroupCode = g.MGroupCode and r.IsBase = 1)"},
        {"groups without modules",
            "select string_agg(MGroupCode, ' ') from S_ModuleGroup g "
            "where not exists (select 1 from S_Module m where m.MGroupCode = g.MGroupCode)"},
        {"rights unlocking an unknown action",
            "select string_agg(RightCode, ' ') from S_Right where coalesce(Active, '') "
            "not in ('', 'acNew', 'acEdit', 'acDel', 'acMakeRed', 'acPrint')"},
        {"actions not unlocked by exactly one right",
            "select string_agg(a, ' ') from unnest(array['acNew', 'acEdit', 'acDel', 'acMakeRed', 'acPrint']) a "
            "where (select count(*) from S_Right where Active = a and IsBase = 0) <> 1"},
        {"base rights that also unlock an action",
            "select string_agg(RightCode, ' ') from S_Right where IsBase = 1 and coalesce(Active, '') <> ''"},
        {"windows every operator may open that became modules",
            "select string_agg(ModuleCode, ' ') from S_Module where ModuleCode in ('frmChangePass')"},
        {"module names that are empty or shared",
            "select string_agg(ModuleName, ' ') from (select ModuleName from S_Module group by ModuleName "
            "having count(*) > 1 or trim(ModuleName) = '') d"},
    };
    // An empty QString means the query found no offender.
    for (const auto &check : empty)
        EXPECT_EQ(scalar(c, QString::fromUtf8(check.sql)), QString()) << check.what;

    for (const char *menu : kMenuModules) {
        // SkipEmptyParts drops empty pieces from doubled spaces; codes listed under two menus,
        // such as frmPay and frmCharge, are simply checked twice.
        for (const QString &code : QString::fromUtf8(menu).split(u' ', Qt::SkipEmptyParts))
            EXPECT_EQ(scalar(c, u"select count(*) from S_Module where ModuleCode = $1"_qs, {code}), u"1"_qs)
                << qPrintable(code);
    }
}

// The shipped empty account set carries the same seed as the databases the tests build.
TEST(ReleaseData, EmptyAccountSetHoldsTheSeed)
{
    // If the variable is unset, the path falls back to "/DB.dat".
    const QString dbDat = qEnvironmentVariable("TAMSA_DATA_DIR") + u"/DB.dat"_qs;
    Connection admin;
    // The master connection creates and drops the restored database and is not used for the
    // comparisons.
    admin.open(testServer(), u"master"_qs);
    const QString name = uniqueName(u"seed"_qs);
    QString reason;
    // reason carries the restore's explanation into the failure message; the assertion returns
    // early, so nothing is dropped when the restore fails.
    ASSERT_TRUE(RestoreDatabase(admin, dbDat, name, QString(), &reason)) << qPrintable(reason);
    {
        // The built database and the connection to the restored one live only in this block, so
        // both are gone before DropDatabase runs.
        TestDatabase built(accountTemplate());
        Connection shipped;
        shipped.open(testServer(), name);
        // Only row counts are compared, table by table, so equal counts with different contents
        // would still pass.
        for (const char *table : {"S_VTable", "S_Module", "S_ModuleGroup", "S_Right", "S_ModuleGroupRight"}) {
            const QString count = u"select count(*) from "_qs + QString::fromLatin1(table);
            EXPECT_EQ(scalar(shipped, count), scalar(built.connection(), count)) << table;
        }
        // One named module is checked by content, covering the text of at least one row beyond the
        // counts.
        EXPECT_EQ(scalar(shipped, u"select ModuleName from S_Module where ModuleCode = 'frmOperator'"_qs),
            u"操作员及权限"_qs);
    }
    // Runs after every comparison, including failed ones, because EXPECT failures do not leave the
    // test.
    DropDatabase(admin, name);
}

} // namespace

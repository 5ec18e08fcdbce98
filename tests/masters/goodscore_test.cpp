// Saving goods: checks, numbering, duplicates, defaults and the colour/size bar codes.
#include "goodscore.h"
#include "mastersfixture.h"
#include "messages.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

GoodsRecord goods(const QString &code, const QString &barCode, int option = CSNone, qint64 cGroup = -1,
    qint64 sGroup = -1, int format = 1)
{
    GoodsRecord g;
    g.code = code;
    g.name = u"货品"_qs + code;
    g.barCode = barCode;
    g.csOptions = option;
    g.cGroupId = cGroup;
    g.sGroupId = sGroup;
    g.barFormat = format;
    return g;
}

qint64 save(Connection &c, GoodsRecord g)
{
    // InsertGoods writes the new key back into the batch, which is why the id is read from
    // batch[0] after the commit.
    std::vector<GoodsRecord> batch {std::move(g)};
    Transaction t(c);
    InsertGoods(c, batch, {.recordEdits = true});
    t.commit();
    return batch[0].goodsId;
}

} // namespace

TEST(GoodsCore, ComposedBarCodes)
{
    struct Case
    {
        int option, format;
        const char16_t *expected;
    } cases[] = {{3, 2, u"69001M01"}, {3, 1, u"6900101M"}, {3, 0, u"69001M01"}, {2, 1, u"69001M"}, {1, 1, u"6900101"},
        {0, 1, u"69001"}};
    for (const Case &c : cases)
        EXPECT_EQ(ComposeBarCode(u"69001"_qs, c.option, c.format, u"01"_qs, u"M"_qs), QString::fromUtf16(c.expected))
            << c.option << "/" << c.format;
}

// The code grid entry proposes for the next goods.
TEST(GoodsCore, NextGridCodeStepsNumbersOnAndKeepsOtherCodes)
{
    // A code of plain ASCII digits steps on and keeps its width: 00012 gives 00013, and 99 grows
    // to 100. Codes with letters, an empty code and full-width digits come back unchanged.
    const std::pair<QString, QString> cases[] = {{u"00012"_qs, u"00013"_qs}, {u"99"_qs, u"100"_qs}, {u"0"_qs, u"1"_qs},
        {u"A12"_qs, u"A12"_qs}, {u"12A"_qs, u"12A"_qs}, {QString(), QString()}, {u"１２"_qs, u"１２"_qs}};
    for (const auto &[code, next] : cases)
        EXPECT_EQ(NextGridCode(code), next) << qPrintable(code);
}

TEST(GoodsCore, ChecksInTheDialogsOrder)
{
    struct Case
    {
        GoodsRecord g;
        QString expected;
    };
    GoodsRecord unnamed = goods(u"1"_qs, {});
    unnamed.name = u"  "_qs;
    // The checks run in order: a name of only spaces fails first, then a missing colour group when
    // the option includes colours, then a missing size group when it includes sizes.
    const Case cases[] = {{unnamed, msg::GoodsNameEmpty}, {goods(u"1"_qs, {}, 1), msg::GoodsColorGroupEmpty},
        {goods(u"1"_qs, {}, 3, -1, 1), msg::GoodsColorGroupEmpty}, {goods(u"1"_qs, {}, 2, 1), msg::GoodsSizeGroupEmpty},
        {goods(u"1"_qs, {}, 3, 1, -1), msg::GoodsSizeGroupEmpty}, {goods(u"1"_qs, {}, 3, 1, 1), QString()},
        {goods(u"1"_qs, {}), QString()}};
    for (const Case &c : cases)
        EXPECT_EQ(CheckGoods(c.g), c.expected) << qPrintable(c.expected);
}

TEST(GoodsCore, OneGoodsGetsKeyCodeDefaultsAndBarCodes)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    seedMasters(c);

    // An empty code is numbered 00001, and IsUsed and IsStock default to 1. The single bar-code
    // row has no colour or size (-1/-1). One edit row is written because recordEdits is set.
    const qint64 plain = save(c, goods({}, u"69001"_qs));
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(scalar(c, u"select Code || '/' || IsUsed || '/' || IsStock from B_Goods where GoodsId = 1"_qs),
        u"00001/1/1"_qs);
    EXPECT_EQ(barCodeRows(c, plain), QStringList {u"-1/-1=69001"_qs});
    EXPECT_EQ(scalar(c, u"select count(*) from B_GoodsEdit where GoodsId = 1"_qs), u"1"_qs);

    // Colour group 2 with size group 1 gives 10 combinations. With format 2 the size comes before
    // the colour, so the first row is 69002S01.
    const qint64 both = save(c, goods({}, u"69002"_qs, CSColorsAndSizes, 2, 1, 2));
    EXPECT_EQ(both, 2);
    EXPECT_EQ(scalar(c, u"select Code from B_Goods where GoodsId = 2"_qs), u"00002"_qs);
    const QStringList rows = barCodeRows(c, both);
    EXPECT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.first(), u"1/1=69002S01"_qs);

    // An explicit code like A1 is kept; colour group 2 yields colours 1 and 2.
    const qint64 colours = save(c, goods(u"A1"_qs, u"69003"_qs, CSColors, 2));
    EXPECT_EQ(barCodeRows(c, colours), (QStringList {u"1/-1=6900301"_qs, u"2/-1=6900302"_qs}));
    // Without a base bar code the goods has no rows.
    EXPECT_TRUE(barCodeRows(c, save(c, goods(u"A2"_qs, {}, CSColors, 2))).isEmpty());
}

TEST(GoodsCore, DuplicatesAreRefusedAndNothingStays)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    save(c, goods(u"X1"_qs, u"111"_qs));
    struct Case
    {
        std::vector<GoodsRecord> batch;
        QString message, column;
        qsizetype index;
    };
    std::vector<Case> cases;
    // x1 clashes with the stored X1 regardless of case, at batch index 1. A bar code of 111 is
    // already taken. N1 and n1 clash within a single batch, and the message names n1.
    cases.push_back({{goods(u"N1"_qs, {}), goods(u"x1"_qs, {})}, msg::GoodsSaveFailed, u"货品代码"_qs, 1});
    cases.push_back({{goods(u"N1"_qs, u"111"_qs)}, msg::GoodsSaveFailed, u"条形码"_qs, 0});
    cases.push_back(
        {{goods(u"N1"_qs, {}), goods(u"n1"_qs, {})}, msg::ImportCodeExists.arg(u"n1"_qs), u"货品代码"_qs, 1});
    for (Case &k : cases) {
        // The transaction is never committed; the count below confirms that no refused row
        // remained.
        Transaction t(c);
        try {
            InsertGoods(c, k.batch);
            ADD_FAILURE() << "accepted " << qPrintable(k.message);
        } catch (const MasterError &e) {
            EXPECT_EQ(e.message(), k.message);
            EXPECT_EQ(e.column(), k.column);
            EXPECT_EQ(e.index(), k.index);
        }
    }
    EXPECT_EQ(scalar(c, u"select count(*) from B_Goods"_qs), u"1"_qs);
    // After the refusal a corrected save goes through.
    EXPECT_EQ(save(c, goods(u"X2"_qs, u"112"_qs)), 2);
}

TEST(GoodsCore, GroupMembershipChangesRebuildBarCodes)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    seedMasters(c);
    const qint64 id = save(c, goods(u"G1"_qs, u"690"_qs, CSColorsAndSizes, 2, 1));
    const qint64 bare = save(c, goods(u"G2"_qs, {}, CSColorsAndSizes, 2, 1));
    ASSERT_EQ(barCodeRows(c, id).size(), 10);
    // Swapping a colour for another keeps the count but still rebuilds.
    c.exec(u"delete from B_CGroupDetail where CGroupId = 2 and ColorId = 2"_qs);
    c.exec(u"insert into B_CGroupDetail values (2, 5)"_qs);
    RebuildGroupBarCodes(c, GroupKind::Color, 2);
    const QStringList rows = barCodeRows(c, id);
    EXPECT_EQ(rows.size(), 10);
    EXPECT_TRUE(rows.contains(u"5/3=69005L"_qs)) << qPrintable(rows.join(u' '));
    EXPECT_FALSE(rows.join(u' ').contains(u"2/"_qs));
    // A sixth size in group 1 makes 2 colours × 6 sizes = 12 rows.
    c.exec(u"insert into B_SGroupDetail values (1, -1)"_qs);
    RebuildGroupBarCodes(c, GroupKind::Size, 1);
    EXPECT_EQ(barCodeRows(c, id).size(), 12);
    EXPECT_TRUE(barCodeRows(c, bare).isEmpty());
}

TEST(GoodsCore, BarCodeLookupAndCollisions)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    seedMasters(c);
    // Goods a composes 12301 from base 123 and colour 01, which is goods b's own bar code. The
    // lookup returns both, with the composed hit first.
    const qint64 a = save(c, goods(u"C1"_qs, u"123"_qs, CSColors, 2));
    const qint64 b = save(c, goods(u"C2"_qs, u"12301"_qs));
    const auto hits = FindBarCode(c, u"12301"_qs);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].goodsId, a);
    EXPECT_EQ(hits[0].colorId, 1);
    EXPECT_EQ(hits[1].goodsId, b);
    EXPECT_EQ(CollidingBarCodes(c, {a}), QStringList {u"12301"_qs});
    // A scanner set to lower case still finds composed codes with letters in them.
    const qint64 sized = save(c, goods(u"C3"_qs, u"ABC"_qs, CSSizes, -1, 1));
    for (const QString &scanned : {u"abcm"_qs, u"ABCm"_qs, u"aBcM"_qs}) {
        const auto found = FindBarCode(c, scanned);
        ASSERT_EQ(found.size(), 1) << qPrintable(scanned);
        EXPECT_EQ(found[0].goodsId, sized);
    }
    // The base code alone, typed in lower case, still gives exactly one hit.
    EXPECT_EQ(FindBarCode(c, u"abc"_qs).size(), 1);
}

TEST(GoodsCore, AKeyTakenMeanwhileIsRetriedOnceThenReported)
{
    // A trigger plays the other workstation: it takes the next key just before our rows go in, `times` times.
    struct Case
    {
        int times;
        QString message;
        qint64 id;
    } cases[] = {{1, QString(), 2}, {2, msg::GoodsSaveFailed, 0}};
    for (const Case &k : cases) {
        // A fresh database for each case restarts the ids, and the sequence and trigger are
        // created anew.
        TestDatabase db(accountTemplate());
        Connection &c = db.connection();
        save(c, goods(u"K1"_qs, {}));
        // pg_trigger_depth() = 0 keeps the trigger's own insert from firing it again.
        c.execScript(u"create sequence other_station;"
                     "create function other_station() returns trigger language plpgsql as $$ begin "
                     "if nextval('other_station') <= "_qs
            + QString::number(k.times)
            + u" then insert into B_Goods (GoodsId, Code, Name) "
              "select max(GoodsId) + 1, 'OTHER' || currval('other_station'), 'x' from B_Goods; end if; "
              "return null; end $$;"
              "create trigger other_station before insert on B_Goods for each statement "
              "when (pg_trigger_depth() = 0) execute function other_station();"_qs);
        try {
            EXPECT_EQ(save(c, goods(u"K2"_qs, {})), k.id);
            EXPECT_TRUE(k.message.isEmpty());
        } catch (const MasterError &e) {
            EXPECT_EQ(e.message(), k.message);
        }
    }
}

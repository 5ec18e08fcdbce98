/*
 * Tests RowSet, RowSetModel and xlsx export on sample(), a four-row set with columns Code, Name
 * and Price. The sample's changes are accepted, so every row starts Unchanged. The RowSet tests
 * cover multi-key sorting, filtering, sums, row states and deletions. The model test adds
 * ColumnSpec entries, then checks number formats, masking and hidden columns. It also checks that
 * exportToXlsx replaces an existing file in one step, and it reads the written sheet back with
 * unzip.
 */
#include "columnspec.h"
#include "filewatch.h"
#include "gridexport.h"
#include "rowset.h"
#include "rowsetmodel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;

namespace {

Decimal dec(const char *t)
{
    // value() presumes the parse succeeded; only numeric literals are passed in.
    return Decimal::parse(QString::fromLatin1(t)).value();
}

RowSet sample()
{
    RowSet rows({u"Code"_qs, u"Name"_qs, u"Price"_qs});
    // Two rows share code B and two share price 10.5, so the sorting test has ties to break.
    const std::tuple<const char *, const char16_t *, const char *> data[]
        = {{"B", u"张三", "10.5"}, {"A", u"李四", "2"}, {"B", u"阿明", "3.25"}, {"C", u"王五", "10.5"}};
    for (const auto &[code, name, price] : data) {
        const int r = rows.appendRow();
        rows.setValue(r, 0, QString::fromLatin1(code));
        rows.setValue(r, 1, QString::fromUtf16(name));
        rows.setValue(r, 2, dec(price));
    }
    // Accepting here makes every row Unchanged, so a later setValue shows up as Modified.
    rows.acceptChanges();
    return rows;
}

QString column(const RowSet &rows, const QString &field)
{
    QStringList values;
    for (int r = 0; r < rows.rowCount(); ++r)
        values << rows.text(r, field);
    // Unsorted, the Code column gives "B,A,B,C".
    return values.join(u',');
}

} // namespace

TEST(RowSet, SortsByManyKeysStablyNumbersByValueNamesByPinyin)
{
    RowSet rows = sample();
    // Field names match regardless of case. Traced: prices 10.5 B, 10.5 C, 3.25 B, 2 A give
    // B,C,B,A. So true sorts Price descending by numeric value (as text, "2" would beat "10.5"),
    // and false sorts Code ascending within ties.
    rows.sort({{u"PRICE"_qs, true}, {u"code"_qs, false}});
    EXPECT_EQ(column(rows, u"Code"_qs), u"B,C,B,A"_qs);
    rows.sort({{u"Name"_qs, false}});
    // Pinyin order a, li, wang, zhang puts 阿明 first and 张三 last.
    EXPECT_EQ(column(rows, u"Name"_qs), u"阿明,李四,王五,张三"_qs);
}

TEST(RowSet, StatesFilterAndSums)
{
    RowSet rows = sample();
    rows.setFilter([](const RowSet &set, const std::vector<SqlValue> &row) {
        // The predicate gets the whole set and a raw row; the column is found by the lower-case
        // name "code".
        return toText(row[static_cast<size_t>(set.columnIndex(u"code"_qs))]) == u"B";
    });
    EXPECT_EQ(rows.rowCount(), 2);
    // Only the two B rows count: 10.5 + 3.25 = 13.75.
    EXPECT_EQ(rows.sum(u"Price"_qs), dec("13.75"));
    // Row 0 is counted within the filtered view, so this changes the first B row from 10.5;
    // originalValue still reports 10.5.
    rows.setValue(0, u"Price"_qs, dec("1"));
    EXPECT_EQ(rows.state(0), RowSet::Modified);
    EXPECT_EQ(toDecimal(rows.originalValue(0, 2)), dec("10.5"));
    // Removing a saved row records it in deletedRows.
    rows.removeRow(1);
    EXPECT_EQ(rows.deletedRows().size(), 1u);
    rows.clearFilter();
    // Without the filter, three of the original four rows remain.
    EXPECT_EQ(rows.rowCount(), 3);
    const int added = rows.appendRow();
    EXPECT_EQ(rows.state(added), RowSet::Inserted);
    rows.removeRow(added); // an unsaved row simply goes
    EXPECT_EQ(rows.deletedRows().size(), 1u);
    rows.acceptChanges();
    EXPECT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.state(0), RowSet::Unchanged);
}

TEST(RowSetModel, FormatsAndMasksOnScreenAndInExports)
{
    RowSetModel model;
    model.setRowSet(sample());
    QList<ColumnSpec> columns(3);
    columns[0].field = u"Code"_qs;
    columns[0].title = u"编码"_qs;
    columns[1].field = u"Name"_qs;
    columns[1].title = u"名称"_qs;
    columns[1].visible = false;
    columns[2].field = u"Price"_qs;
    columns[2].title = u"成本价"_qs;
    columns[2].format = u"0.##"_qs;
    model.setColumns(columns);
    // The format "0.##" drops trailing zeros: 10.5 stays 10.5 and 3.25 stays 3.25.
    EXPECT_EQ(model.displayText(0, 2), u"10.5"_qs);
    EXPECT_EQ(model.displayText(2, 2), u"3.25"_qs);
    EXPECT_EQ(formatNumber(dec("2"), u"0.00"_qs), u"2.00"_qs);
    EXPECT_EQ(formatNumber(dec("2.123456"), u"0.#####"_qs), u"2.12346"_qs);
    // -0.5 rounded to a whole number gives -1, so halves round away from zero.
    EXPECT_EQ(formatNumber(dec("-0.5"), u"0"_qs), u"-1"_qs);

    // Masking through columnsForUpdate takes effect on the next data() call.
    model.columnsForUpdate()[2].masked = true;
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), u"******"_qs);
    // The edit role is masked as well, so an editor cannot show the real value either.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toString(), u"******"_qs);

    QTemporaryDir dir;
    QString error;
    {
        QFile old(dir.filePath(u"out.xlsx"_qs));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older export");
    }
    tamsa::test::InPlaceWatch watch(dir.path());
    // The path has no extension; the directory listing below shows that .xlsx is added to it.
    ASSERT_TRUE(exportToXlsx(model, dir.filePath(u"out"_qs), &error)) << qPrintable(error);
    EXPECT_EQ(watch.changedInPlace(), QStringList()) << "the old file is replaced in one step";
    // Hidden files are listed too, so any leftover temporary file would fail this check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"out.xlsx"_qs});
    EXPECT_EQ(exportPath(u"a.xlsx"_qs), u"a.xlsx"_qs);
    // The sheet holds what the grid showed: the mask, never a cost, and no hidden column.
    QProcess unzip;
    // With -p, unzip writes both parts to standard output, one after the other, so a single string
    // covers the strings table and the sheet.
    unzip.start(u"unzip"_qs,
        {u"-p"_qs, dir.filePath(u"out.xlsx"_qs), u"xl/sharedStrings.xml"_qs, u"xl/worksheets/sheet1.xml"_qs});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheet.contains(u"******"_qs));
    EXPECT_TRUE(sheet.contains(u"编码"_qs));
    // The price column is masked, so its value must not reach the file.
    EXPECT_FALSE(sheet.contains(u"10.5"_qs));
    EXPECT_FALSE(sheet.contains(u"名称"_qs));
}

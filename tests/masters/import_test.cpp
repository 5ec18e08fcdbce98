// Imports from .xlsx and .csv files, and tamsa-cli's import and export, against a real account database.
#include "goodscore.h"
#include "masterimport.h"
#include "mastersfixture.h"
#include "messages.h"
#include "spreadsheet.h"
#include "sqltext.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iconv.h>
#include <xlsxwriter.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

using Rows = QList<QStringList>;

// An .xlsx written by libxlsxwriter: text cells, and cells that look like numbers as numbers.
void writeXlsx(const QString &path, const QString &sheetName, const Rows &rows)
{
    // Strings are passed to libxlsxwriter as UTF-8, and the path in the file system's encoding.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.toUtf8().constData());
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            bool isNumber = false;
            const double n = rows[r][c].toDouble(&isNumber);
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            if (isNumber && r > 0 && !rows[r][c].startsWith(u'0'))
                worksheet_write_number(sheet, row, col, n, nullptr);
            else if (!rows[r][c].isEmpty())
                worksheet_write_string(sheet, row, col, rows[r][c].toUtf8().constData(), nullptr);
        }
    // The file is only complete once the workbook is closed.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// CSV text in UTF-8 without a byte-order mark, CRLF after every row; a cell containing a comma,
// quote or newline is quoted with its quotes doubled, so 引号"和,逗号 becomes "引号""和,逗号".
QByteArray csvText(const Rows &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        // The cell is taken by value, so the quote doubling changes only this copy.
        for (QString cell : row)
            cells << (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n')
                    ? u'"' + cell.replace(u"\""_qs, u"\"\""_qs) + u'"'
                    : cell);
        text += cells.join(u',') + u"\r\n"_qs;
    }
    return text.toUtf8();
}

QByteArray toGbk(const QByteArray &utf8)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    // Twice the UTF-8 size plus 8 bytes: GBK needs 1 byte for each 1-byte ASCII character and 2
    // bytes for each 3-byte CJK character, so the room is ample.
    QByteArray out(utf8.size() * 2 + 8, '\0');
    QByteArray in = utf8;
    char *ip = in.data();
    char *op = out.data();
    size_t il = static_cast<size_t>(in.size()), ol = static_cast<size_t>(out.size());
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // ol is the room iconv left unused, so cutting it off leaves exactly the converted bytes.
    out.truncate(out.size() - static_cast<qsizetype>(ol));
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The goods import's column titles, in the order goodsRows fills them.
const QStringList GoodsHeader {u"货品代码"_qs, u"货品简称"_qs, u"条形码"_qs, u"货品类别"_qs, u"成本价"_qs,
    u"销售价1"_qs, u"颜色组"_qs, u"尺码组"_qs};

// n goods rows below the header: code G0001..., every third with the four colours and five sizes.
Rows goodsRows(int n)
{
    // Goods i is at rows[i], which is sheet row i + 1 since the header is row 1; for i = 3 the
    // code is G0003 and the bar code 69000003.
    Rows rows {GoodsHeader};
    for (int i = 1; i <= n; ++i)
        rows << QStringList {u"G%1"_qs.arg(i, 4, 10, QChar(u'0')), u"货品%1"_qs.arg(i),
            u"69%1"_qs.arg(i, 6, 10, QChar(u'0')), u"上装"_qs, u"12.5"_qs, u"39"_qs,
            i % 3 == 0 ? u"四色"_qs : QString(), i % 3 == 0 ? u"五码"_qs : QString()};
    return rows;
}

// A fresh account database seeded with the masters, and an empty temporary folder for files, both
// per instance.
struct Fixture
{
    Fixture()
        : db(accountTemplate())
    {
        seedMasters(db.connection());
    }
    TestDatabase db;
    QTemporaryDir dir;
    Connection &c() { return db.connection(); }
    QString count(const QString &table) { return scalar(c(), u"select count(*) from "_qs + table); }
};

} // namespace

TEST(Spreadsheet, ReadsXlsxCsvInUtf8AndGbk)
{
    QTemporaryDir dir;
    // Leading zeros, an embedded quote and comma, a line break and a 13-digit number must all read
    // back as the same text from every format.
    const Rows rows {{u"代码"_qs, u"名称"_qs, u"数"_qs}, {u"00012"_qs, u"引号\"和,逗号"_qs, u"6901234567890"_qs},
        {u"A2"_qs, u"多\n行"_qs, u"1.5"_qs}};
    writeXlsx(dir.filePath(u"a.xlsx"_qs), u"表一"_qs, rows);
    writeFile(dir.filePath(u"u.csv"_qs), csvText(rows));
    // The same UTF-8 CSV preceded by a byte-order mark.
    writeFile(dir.filePath(u"b.csv"_qs), "\xEF\xBB\xBF" + csvText(rows));
    writeFile(dir.filePath(u"g.csv"_qs), toGbk(csvText(rows)));
    for (const char *name : {"a.xlsx", "u.csv", "b.csv", "g.csv"}) {
        QString error;
        const auto sheets = ReadSpreadsheet(dir.filePath(QString::fromLatin1(name)), &error);
        ASSERT_TRUE(sheets) << name << qPrintable(error);
        ASSERT_EQ(sheets->size(), 1);
        const Sheet &s = sheets->first();
        ASSERT_EQ(s.rows.size(), 3) << name;
        for (int r = 0; r < 3; ++r) {
            // Row numbers count from 1, as in the sheet.
            EXPECT_EQ(s.rows[r].number, r + 1) << name;
            EXPECT_EQ(s.rows[r].cells, rows[r]) << name << " row " << r;
        }
        if (QByteArray(name) == "a.xlsx") {
            EXPECT_EQ(s.name, u"表一"_qs);
        }
    }
    QString error;
    // Starts with a zip signature but is not a workbook: the reader must refuse it and give an
    // error text.
    writeFile(dir.filePath(u"z.xlsx"_qs), QByteArray("PK\x03\x04garbage", 11));
    EXPECT_FALSE(ReadSpreadsheet(dir.filePath(u"z.xlsx"_qs), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(MasterImport, RefusedFilesLeaveNothingAndNameTheRow)
{
    struct Case
    {
        const char *name;
        std::function<void(Rows &)> change;
        QString message; // the whole text, or its start after "导入数据失败！原因："
        int row;
    };
    // r[n] is sheet row n + 1, so r[56] is row 57; row 0 is given when the file is refused as a
    // whole, with no row to name.
    const Case cases[] = {
        {"missing name column",
            [](Rows &r) {
                for (auto &row : r)
                    row.removeAt(1);
            },
            msg::ImportGoodsFormat, 0},
        {"bad number at row 57", [](Rows &r) { r[56][4] = u"12元"_qs; },
            msg::ImportFailed + u"第57行，“成本价”列：“12元”不是数字。"_qs, 57},
        {"unknown category", [](Rows &r) { r[20][3] = u"鞋子"_qs; },
            msg::ImportFailed + u"第21行，“货品类别”列：没有名为“鞋子”的货品类别。"_qs, 21},
        {"duplicate code in the file", [](Rows &r) { r[70][0] = u"g0003"_qs; },
            msg::ImportFailed + u"第71行，“货品代码”列：“g0003”与第4行重复。"_qs, 71},
        {"unknown colour group", [](Rows &r) { r[9][6] = u"八色"_qs; },
            msg::ImportFailed + u"第10行，“颜色组”列：没有名为“八色”的颜色组。"_qs, 10},
        {"code already stored", [](Rows &r) { r[89][0] = u"OLD"_qs; },
            msg::ImportFailed + u"第90行，“货品代码”列：代码“OLD”已存在。"_qs, 90},
        {"empty name", [](Rows &r) { r[30][1] = u" "_qs; },
            msg::ImportFailed + u"第31行，“货品简称”列：货品名称不能为空！"_qs, 31},
    };
    Fixture f;
    // Stored before the cases, so "OLD" is a taken code and exactly one goods exists before each
    // import.
    f.c().exec(u"insert into B_Goods (GoodsId, Code, Name) values (1, 'OLD', '旧货')"_qs);
    for (const Case &k : cases) {
        Rows rows = goodsRows(100);
        k.change(rows);
        const QString path = f.dir.filePath(u"g.xlsx"_qs);
        writeXlsx(path, u"Sheet1"_qs, rows);
        const ImportOutcome o = ImportMasterFile(f.c(), ImportKind::Goods, path);
        EXPECT_FALSE(o.ok) << k.name;
        EXPECT_EQ(o.message, k.message) << k.name;
        EXPECT_EQ(o.sheetRow, k.row) << k.name;
        // After any refusal only the goods stored above remains and no bar code was written.
        EXPECT_EQ(f.count(u"B_Goods"_qs), u"1"_qs) << k.name;
        EXPECT_EQ(f.count(u"B_CSBarCode"_qs), u"0"_qs) << k.name;
    }
}

TEST(MasterImport, GoodsLikeTheDialogsAndTextsVerbatim)
{
    Fixture f;
    // Quote, backslash, percent and underscore, characters special in SQL string literals and LIKE
    // patterns, must be stored as typed.
    const QString odd = u"O'Brien \\ 50% a_b “引号”"_qs;
    Rows rows = goodsRows(30);
    rows[5][0] = u"Q'1\\%_"_qs;
    rows[5][1] = odd;
    // A row without a code, counted as skipped rather than refused.
    rows << QStringList {QString(), u"没有代码的行"_qs};
    // The same file as GBK CSV, UTF-8 CSV and .xlsx imports the same.
    for (const char *format : {"xlsx", "utf8", "gbk"}) {
        // A fresh database per format, so the three imports do not collide on codes.
        Fixture g;
        const QString path = g.dir.filePath(QByteArray(format) == "xlsx" ? u"g.xlsx"_qs : u"g.csv"_qs);
        if (QByteArray(format) == "xlsx")
            writeXlsx(path, u"货品"_qs, rows);
        else
            writeFile(path, QByteArray(format) == "gbk" ? toGbk(csvText(rows)) : csvText(rows));
        int calls = 0;
        const ImportOutcome o = ImportMasterFile(
            g.c(), ImportKind::Goods, path, {.progress = [&](qsizetype, qsizetype) { return ++calls > 0; }});
        ASSERT_TRUE(o.ok) << format << qPrintable(o.message);
        EXPECT_EQ(o.imported, 30);
        EXPECT_EQ(o.skipped, 1);
        EXPECT_GT(calls, 0);
        EXPECT_EQ(scalar(g.c(), u"select Name from B_Goods where Code = $1"_qs, {u"Q'1\\%_"_qs}), odd) << format;
        // Of goods 1 to 30, the 10 with i divisible by 3 get 4 colours × 5 sizes = 20 bar codes
        // each, and the other 20 one each.
        EXPECT_EQ(scalar(g.c(), u"select count(*) from B_CSBarCode"_qs), u"220"_qs) << format; // 10*20 + 20*1
        // A null in any of these columns would make the whole concatenation null, so the match
        // also shows none of them is null.
        EXPECT_EQ(scalar(g.c(),
                      u"select TypeCode || CPrice::text || FullName || Unit1 || IsUsed || IsStock "
                      "from B_Goods where Code = 'G0001'"_qs),
            u"00112.50000011"_qs);
    }
    // Imported goods have exactly the rows a dialog save of the same goods gives.
    Rows file = goodsRows(3);
    const QString path = f.dir.filePath(u"g.csv"_qs);
    writeFile(path, csvText(file));
    ASSERT_TRUE(ImportMasterFile(f.c(), ImportKind::Goods, path).ok);
    GoodsRecord same;
    same.code = u"D0003"_qs;
    same.name = u"对照"_qs;
    same.barCode = u"69000003X"_qs;
    // The same colours and sizes as G0003, whose 四色 and 五码 groups are taken here as ids 1 and 1.
    same.csOptions = CSColorsAndSizes;
    same.cGroupId = 1;
    same.sGroupId = 1;
    std::vector<GoodsRecord> batch {same};
    {
        Transaction t(f.c());
        // InsertGoods fills in batch[0].goodsId, read below.
        InsertGoods(f.c(), batch);
        t.commit();
    }
    const qint64 imported = scalar(f.c(), u"select GoodsId from B_Goods where Code = 'G0003'"_qs).toLongLong();
    QStringList dialogRows = barCodeRows(f.c(), batch[0].goodsId);
    // Removing the X from the base, as in 1/1=69000003XS01 becoming 1/1=69000003S01, leaves rows
    // that must equal the imported goods' rows.
    dialogRows.replaceInStrings(u"=69000003X"_qs, u"=69000003"_qs);
    EXPECT_EQ(barCodeRows(f.c(), imported), dialogRows);
    EXPECT_EQ(
        scalar(f.c(), u"select count(distinct (IsUsed, IsStock, CSOptions, BarFormat)) from B_Goods"_qs), u"2"_qs);
}

TEST(MasterImport, CancelKeepsNothing)
{
    Fixture f;
    const QString path = f.dir.filePath(u"g.csv"_qs);
    writeFile(path, csvText(goodsRows(3000)));
    const ImportOutcome o = ImportMasterFile(f.c(), ImportKind::Goods, path,
        {.progress = [](qsizetype done, qsizetype total) { return done < total / 2 + 100; }});
    EXPECT_TRUE(o.cancelled);
    EXPECT_EQ(o.message, msg::ImportCancelled);
    EXPECT_EQ(f.count(u"B_Goods"_qs), u"0"_qs);
}

TEST(MasterImport, ClientsAndSuppliersWithOpeningBalances)
{
    Fixture f;
    const Rows clients {{u"客户代码"_qs, u"客户简称"_qs, u"期初金额"_qs, u"信用额度"_qs, u"手机"_qs},
        {u"0001"_qs, u"甲"_qs, u"80"_qs, u"1000"_qs, u"13800000000"_qs}, {QString(), u"无代码"_qs},
        {u"0002"_qs, u"乙"_qs}};
    const QString path = f.dir.filePath(u"客户.xlsx"_qs);
    writeXlsx(path, u"客户"_qs, clients);
    ImportOutcome o = ImportMasterFile(f.c(), ImportKind::Clients, path);
    ASSERT_TRUE(o.ok) << qPrintable(o.message);
    EXPECT_EQ(o.imported, 2);
    // 0002 gets zero balances; Contactor shows as empty text rather than null, and the absent
    // mobile phone as null.
    EXPECT_EQ(scalar(f.c(),
                  u"select string_agg(Code || ':' || FirstReceive || ':' || Receive || ':' || Contactor || "
                  "':' || coalesce(MobilePhone, '-'), ' ' order by ClientId) from B_Client"_qs),
        u"0001:80.00:80.00::13800000000 0002:0.00:0.00::-"_qs);

    struct Case
    {
        Rows rows;
        ImportOptions options;
        QString message;
    };
    const Case cases[] = {
        {{{u"客户代码"_qs, u"客户简称"_qs}, {u"0003"_qs, u"丙"_qs}, {u"sk9898"_qs, u"丁"_qs}}, {},
            msg::ImportFailed + u"第3行，“客户代码”列："_qs + msg::ClientReservedCode},
        {{{u"客户代码"_qs, u"客户简称"_qs}, {u"0003"_qs, u" 散客 "_qs}}, {},
            msg::ImportFailed + u"第2行，“客户简称”列："_qs + msg::ClientReservedName},
        {{{u"客户代码"_qs, u"客户简称"_qs}, {u"0003"_qs, u"丙"_qs}, {u"0004"_qs, u"甲"_qs}}, {},
            msg::ImportFailed + u"第3行，“客户简称”列：名称“甲”已存在。"_qs},
        {{{u"客户代码"_qs, u"客户简称"_qs, u"期初金额"_qs}, {u"0003"_qs, u"丙"_qs, u"5"_qs}},
            {.mayImportOpeningAmounts = false},
            msg::ImportFailed + u"第2行，“期初金额”列："_qs + msg::ImportOpeningNotAllowed},
        {{{u"客户代码"_qs, u"联系人"_qs}, {u"0003"_qs, u"丙"_qs}}, {}, msg::ImportClientFormat},
    };
    for (const Case &k : cases) {
        // The file keeps its .xlsx name; the reader goes by the content.
        writeFile(path, csvText(k.rows)); // CSV content under an .xlsx name: chosen by content
        o = ImportMasterFile(f.c(), ImportKind::Clients, path, k.options);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, k.message);
    }
    // None of the refused files added a client.
    EXPECT_EQ(f.count(u"B_Client"_qs), u"2"_qs);

    const QString suppliers = f.dir.filePath(u"供应商.csv"_qs);
    writeFile(suppliers,
        toGbk(csvText({{u"供应商代码"_qs, u"供应商简称"_qs, u"期初金额"_qs}, {u"S1"_qs, u"供一"_qs, u"-12.5"_qs}})));
    o = ImportMasterFile(f.c(), ImportKind::Suppliers, suppliers);
    ASSERT_TRUE(o.ok) << qPrintable(o.message);
    EXPECT_EQ(scalar(f.c(), u"select FirstPay || '/' || Payable || '/' || FullName from B_Supplier"_qs),
        u"-12.50/-12.50/"_qs);
}

namespace {

struct CliRun
{
    int code;
    QString out, err;
};

// Runs the command-line tool on the test server with the given arguments, waits up to two minutes
// and returns its exit code and both outputs decoded as UTF-8.
CliRun cli(const QStringList &args, const QString &database)
{
    QProcess p;
    p.start(QString::fromUtf8(TAMSA_CLI),
        args
            + QStringList {
                u"--database"_qs, database, u"--server"_qs, testServer().server, u"--login"_qs, testServer().login});
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// One part of an .xlsx, read with unzip (independent of our reader).
QString zipPart(const QString &file, const QString &part)
{
    QProcess p;
    // unzip -p writes the named member of the archive to standard output.
    p.start(u"unzip"_qs, {u"-p"_qs, file, part});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(MasterCli, ImportAndMaskedExport)
{
    Fixture f;
    Rows rows = goodsRows(60);
    // rows[56] is sheet row 57, and column 5 is 销售价1.
    rows[56][5] = u"abc"_qs;
    const QString bad = f.dir.filePath(u"bad.csv"_qs);
    writeFile(bad, csvText(rows));
    CliRun r = cli({u"import"_qs, u"goods"_qs, bad}, f.db.name());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), msg::ImportFailed + u"第57行，“销售价1”列：“abc”不是数字。"_qs);
    EXPECT_EQ(f.count(u"B_Goods"_qs), u"0"_qs);

    rows[56][5] = u"88"_qs;
    // Goods 1 gets code 00012, to check that the export keeps the leading zeros.
    rows[1][0] = u"00012"_qs;
    writeFile(bad, csvText(rows));
    r = cli({u"import"_qs, u"goods"_qs, bad}, f.db.name());
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // On success the tool prints only the number of goods imported.
    EXPECT_EQ(r.out, u"60\n"_qs);

    // A second operator without the manager flag, whose export is expected to be masked.
    f.c().exec(
        u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (2, '02', '店员', '', 0)"_qs);
    for (const auto &[op, masked] : {std::pair {u"01"_qs, false}, std::pair {u"02"_qs, true}}) {
        const QString out = f.dir.filePath(u"list-"_qs + op); // ".xlsx" is added
        r = cli({u"export"_qs, u"frmGoods"_qs, u"--xlsx"_qs, out, u"--operator"_qs, op}, f.db.name());
        ASSERT_EQ(r.code, 0) << qPrintable(r.err);
        EXPECT_EQ(r.out, u"60\n"_qs);
        const QString strings = zipPart(out + u".xlsx"_qs, u"xl/sharedStrings.xml"_qs);
        const QString sheet = zipPart(out + u".xlsx"_qs, u"xl/worksheets/sheet1.xml"_qs);
        for (const char16_t *text : {u"货品代码", u"货品简称", u"成本价", u"货品59", u"00012", u"上装"})
            EXPECT_TRUE(strings.contains(QString::fromUtf16(text)))
                << qPrintable(op) << " " << qPrintable(QString::fromUtf16(text));
        EXPECT_FALSE(strings.contains(u"货品ID"_qs)); // hidden column
        // Masked cells are written as ****** in place of the cost price, so 12.5 is missing from
        // the sheet for operator 02 only.
        EXPECT_EQ(strings.contains(u"******"_qs), masked) << qPrintable(op);
        EXPECT_EQ(sheet.contains(u"<v>12.5</v>"_qs), !masked) << qPrintable(op);
        // The header row plus one row per goods, 61 in all.
        EXPECT_EQ(sheet.count(u"<row "_qs), 61);
    }
}

TEST(MasterCli, DemoAccountDatabase)
{
    const QString name = uniqueName(u"demo"_qs);
    const QStringList server {u"--server"_qs, testServer().server, u"--login"_qs, testServer().login};
    QProcess p;
    // Scale 1 builds a full demo account; the output starts with the goods and bar-code counts.
    p.start(QString::fromUtf8(TAMSA_CLI),
        QStringList {u"demo"_qs, u"--database"_qs, name, u"--scale"_qs, u"1"_qs} + server);
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << qPrintable(QString::fromUtf8(p.readAllStandardError()));
    EXPECT_TRUE(out.startsWith(u"goods 251, bar codes "_qs)) << qPrintable(out); // and the gift set
    p.start(QString::fromUtf8(TAMSA_CLI),
        QStringList {u"demo"_qs, u"--database"_qs, name, u"--scale"_qs, u"0"_qs} + server);
    ASSERT_TRUE(p.waitForFinished(30000));
    // Scale 0 is refused with exit code 2.
    EXPECT_EQ(p.exitCode(), 2);
    // The demo database was created by the tool, not by a fixture, so it is dropped here through
    // the server's master database.
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    admin.exec(u"drop database if exists "_qs + sqlIdentifier(name));
}

TEST(MasterImport, ClientsFromAnExcel97FileUseTheSheetNamedAfterIt)
{
    Fixture f;
    const QString path = QString::fromUtf8(TAMSA_MASTERS_TEST_DATA) + u"/客户.xls"_qs;
    const auto sheets = ReadSpreadsheet(path);
    ASSERT_TRUE(sheets);
    // The workbook has two sheets, and the clients are on the second; rows[1] is its first data
    // row.
    ASSERT_EQ(sheets->size(), 2);
    EXPECT_EQ(sheets->at(1).rows[1].cells, (QStringList {u"0001"_qs, u"甲商行"_qs, u"80"_qs, u"6901234567890"_qs}));
    const ImportOutcome o = ImportMasterFile(f.c(), ImportKind::Clients, path);
    ASSERT_TRUE(o.ok) << qPrintable(o.message);
    EXPECT_EQ(o.imported, 2);
    EXPECT_EQ(o.skipped, 1);
    // The phone 6901234567890 is read as the text shown, not as a number in another form.
    EXPECT_EQ(scalar(f.c(),
                  u"select string_agg(Code || ':' || Receive || ':' || Phone, ' ' order by Code) "
                  "from B_Client"_qs),
        u"0001:80.00:6901234567890 0002:12.50:021-1234"_qs);
}

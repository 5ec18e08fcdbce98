// Reading files the operator picks: what a crafted or malformed file may cost, and where it stops.
#include "messages.h"
#include "spreadsheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <minizip/zip.h>

using namespace tamsa;

namespace {

// An .xlsx of one sheet whose cell A1 of the second row holds `cellBytes` letters, written part by
// part and the long cell in pieces, so the test never holds it whole.
void writeXlsxWithLongCell(const QString &path, qint64 cellBytes)
{
    // APPEND_STATUS_CREATE starts a new archive; the 64-bit calls allow entries past 4 GiB.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    // Each part becomes one zip entry: pieces[0], then repeatLetters letters, then pieces[1].
    // value() returns an empty array for a missing piece, so a one-piece part writes only its
    // text.
    const auto part = [&](const char *name, const QList<QByteArray> &pieces, qint64 repeatLetters = 0) {
        // Deflate at level 1 squeezes the long run of identical letters, so even the 80 MiB case
        // leaves a small file on disk.
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1), ZIP_OK);
        const auto write = [&](const QByteArray &bytes) {
            ASSERT_EQ(zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        };
        write(pieces.value(0));
        // The letters are written one mebibyte at a time, with the last chunk trimmed by left().
        // For example, 32768 letters take a single write.
        const QByteArray letters(1 << 20, 'a');
        for (qint64 left = repeatLetters; left > 0; left -= letters.size())
            write(letters.left(static_cast<qsizetype>(std::min<qint64>(left, letters.size()))));
        write(pieces.value(1));
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    };
    part("xl/workbook.xml",
        {R"(<workbook><sheets><sheet name="货品" sheetId="1" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"});
    part("xl/_rels/workbook.xml.rels",
        {R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"});
    // Row 1 holds a header; the long text lands in cell B2, between the sheet's opening and
    // closing pieces.
    part("xl/worksheets/sheet1.xml",
        {R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>货品代码</t></is></c></row>)"
         R"(<row r="2"><c r="B2" t="inlineStr"><is><t>)",
            R"(</t></is></c></row></sheetData></worksheet>)"},
        cellBytes);
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Spreadsheet, ASheetOrCellOverTheCapIsRefusedNamingTheCap)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        qint64 cellBytes;
        QString error; // empty: read
    } cases[] = {
        {"whole.xlsx", 32767, {}},
        {"cell.xlsx", 32768, msg::SheetCellTooLong.arg(u"货品"_qs).arg(2).arg(u"B"_qs).arg(32767)},
        {"sheet.xlsx", 80LL << 20, msg::SheetPartTooLarge.arg(u"货品"_qs).arg(64)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeXlsxWithLongCell(path, c.cellBytes);
        QString error;
        const auto sheets = ReadSpreadsheet(path, &error);
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            ASSERT_TRUE(sheets);
            // rows.value(1) is the second row and cells.value(1) is column B; its length must
            // equal the number of letters written.
            EXPECT_EQ(sheets->first().rows.value(1).cells.value(1).size(), c.cellBytes);
        } else {
            EXPECT_FALSE(sheets);
        }
    }
    // The same cap on a CSV cell.
    writeFile(dir.filePath(u"long.csv"_qs), "代码,名称\n1," + QByteArray(40000, 'a') + "\n");
    QString error;
    EXPECT_FALSE(ReadSpreadsheet(dir.filePath(u"long.csv"_qs), &error));
    EXPECT_EQ(error, msg::SheetCellTooLong.arg(u"long"_qs).arg(2).arg(u"B"_qs).arg(32767));
}

TEST(Spreadsheet, ACsvRowWithAnotherNumberOfColumnsIsRefusedNamingIt)
{
    QTemporaryDir dir;
    const struct
    {
        const char *text;
        QString error; // empty: read
    } cases[] = {
        {"代码,名称,单价\n1,衬衫,10\n\n2,\"裤,子\",20\n", {}},
        {"代码,名称,单价\n1,衬衫,10\n2,裤子\n", msg::ImportAtRow.arg(3).arg(msg::SheetColumnCount.arg(2).arg(3))},
        {"代码,名称,单价\n1,衬衫,10,多\n", msg::ImportAtRow.arg(2).arg(msg::SheetColumnCount.arg(4).arg(3))},
        {"代码,名称,单价\n1,衬衫,\n", {}}, // an empty last cell is still a column
        {"代码,名称,单价\n\"1\n2\",衬衫\n3,裤子,5\n", msg::ImportAtRow.arg(2).arg(msg::SheetColumnCount.arg(2).arg(3))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = dir.filePath(u"rows.csv"_qs);
        writeFile(path, c.text);
        QString error;
        const auto sheets = ReadSpreadsheet(path, &error);
        // A result is expected exactly when no error is expected.
        EXPECT_EQ(bool(sheets), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
    }
}

// Prints what reading an import file costs when one cell of a small .xlsx unpacks to N MB (default 300):
// the file's size, the time to read it (or to refuse it) and the process's peak resident memory.
#include "benchmeasure.h"
#include "spreadsheet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <minizip/zip.h>

using namespace tamsa;
using namespace tamsa::bench;

namespace {

// VmHWM of /proc/self/status: the most this process has held.
long peakResidentKiB()
{
    // Linux-only source; if the file cannot be opened or has no VmHWM line, it returns 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Adds one deflated entry at level 9 with the zip64 flag set: `head`, then `letters` bytes of 'a',
// then `tail`. It returns false if any write or the close fails.
bool put(zipFile zip, const char *name, const QByteArray &head, qint64 letters = 0, const QByteArray &tail = {})
{
    if (zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1) != ZIP_OK)
        return false;
    bool ok = zipWriteInFileInZip(zip, head.constData(), static_cast<unsigned>(head.size())) == ZIP_OK;
    const QByteArray chunk(1 << 20, 'a');
    // Writes in 1 MiB chunks; min trims the last chunk. For example, 300 << 20 letters take 300
    // full writes, and 1.5 MiB would take one full write and one of 512 KiB.
    for (qint64 left = letters; ok && left > 0; left -= chunk.size())
        ok = zipWriteInFileInZip(zip, chunk.constData(), static_cast<unsigned>(std::min<qint64>(left, chunk.size())))
            == ZIP_OK;
    // The tail is written only if everything before it succeeded.
    ok = ok && zipWriteInFileInZip(zip, tail.constData(), static_cast<unsigned>(tail.size())) == ZIP_OK;
    // The close comes first in the expression, so the entry is closed even when a write failed.
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The cell holds megabytes << 20 bytes; the default 300 gives 314,572,800 letters.
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 300;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cell.xlsx"));
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    // The smallest workbook the reader is fed: the workbook names sheet rId1, the relations point
    // rId1 at worksheets/sheet1.xml, and the sheet has one inline-string cell A1 holding the run
    // of letters. A run of one letter deflates very well, so the .xlsx stays small while its cell
    // is huge.
    const bool written = zip
        && put(zip, "xl/workbook.xml",
            R"(<workbook><sheets><sheet name="s" sheetId="1" r:id="rId1" xmlns:r="r"/></sheets></workbook>)")
        && put(zip, "xl/_rels/workbook.xml.rels",
            R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)")
        && put(zip, "xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>)",
            megabytes << 20, R"(</t></is></c></row></sheetData></worksheet>)");
    if (zipClose(zip, nullptr) != ZIP_OK || !written) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
        return 1;
    }
    // VmHWM never falls, so reading it before the call shows how much of the final peak predates
    // the read.
    const long before = peakResidentKiB();
    const auto start = Clock::now();
    QString error;
    // A null result means the file was refused, and the reason in `error` is printed in place of
    // "read".
    const auto sheets = ReadSpreadsheet(path, &error);
    std::printf(".xlsx of %lld KiB, one cell of %lld MB: %s in %.2f s, peak resident %ld MiB (%ld MiB before)\n",
        QFileInfo(path).size() / 1024, megabytes,
        sheets ? "read" : qUtf8Printable(QStringLiteral("refused (") + error + u')'), seconds(start),
        peakResidentKiB() / 1024, before / 1024);
    return 0;
}

/*
 * Reads an operator's spreadsheet file into a list of Sheet, each a name plus numbered rows of
 * cell texts. ReadSpreadsheet checks the size and the first bytes, then hands the file to an .xlsx
 * reader built on minizip and QXmlStreamReader, an .xls reader built on FreeXL, or a
 * delimited-text reader. All three readers drop trailing blank cells and empty rows through
 * addRow. SheetTable then treats a sheet's first row as trimmed headers and serves the rows after
 * it by header position.
 */
#include "spreadsheet.h"

#include "messages.h"
#include "texthelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <minizip/unzip.h>

namespace tamsa {

namespace {

constexpr qint64 MaxFileBytes = 200LL << 20; // what the operator picks
constexpr qint64 MaxPartBytes = 400LL << 20; // one part of an .xlsx, uncompressed (guards against zip bombs)
constexpr int MaxRows = 1048576; // Excel's own limits
constexpr int MaxColumns = 16384;

// A whole number without ".0" or an exponent; other numbers in their shortest exact-looking form.
QString numberText(double value)
{
    // Whole numbers below 1e15 print as integers, so 12.0 gives "12". Other numbers use 15
    // significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20".
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

QString numberText(const QString &stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // Text that does not parse as a number is kept exactly as stored.
    return ok ? numberText(value) : stored;
}

void addRow(Sheet &sheet, int number, QStringList cells)
{
    // Trailing blank cells are dropped, and a row with nothing left is not added, so row numbers
    // can have gaps.
    while (!cells.isEmpty() && cells.last().trimmed().isEmpty())
        cells.removeLast();
    if (!cells.isEmpty())
        sheet.rows.push_back({number, std::move(cells)});
}

// ---- .xlsx ----

// The parts of an .xlsx through minizip, the zip library libxlsxwriter itself uses (QuaZip exports
// minizip's symbols with another ABI, and the two cannot share a process).
class Zip
{
public:
    // A failed open leaves m_zip null, which open() reports, and the destructor closes only a real
    // handle.
    explicit Zip(const QString &path)
        : m_zip(unzOpen64(QFile::encodeName(path).constData()))
    { }
    ~Zip()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;
    bool open() const { return m_zip != nullptr; }
    // The part's bytes; std::nullopt when missing; raises std::runtime_error when too large or damaged.
    std::optional<QByteArray> part(const QString &name)
    {
        // Named so that the call reads plainly; part names are matched without regard to case.
        constexpr int CaseInsensitive = 2;
        if (unzLocateFile(m_zip, name.toUtf8().constData(), CaseInsensitive) != UNZ_OK)
            return std::nullopt;
        unz_file_info64 info {};
        // The declared size is checked before reading, and the running total is checked again
        // below, since the header may understate it.
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.uncompressed_size > static_cast<ZPOS64_T>(MaxPartBytes))
            throw std::runtime_error("too large");
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw std::runtime_error("damaged");
        QByteArray data;
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        for (;;) {
            const int n = unzReadCurrentFile(m_zip, chunk.data(), static_cast<unsigned>(chunk.size()));
            if (n < 0) {
                unzCloseCurrentFile(m_zip);
                throw std::runtime_error("damaged");
            }
            if (n == 0)
                break;
            data.append(chunk.constData(), n);
            // Reading stops as soon as the part passes MaxPartBytes, so memory grows to at most
            // one chunk past the limit.
            if (data.size() > MaxPartBytes) {
                unzCloseCurrentFile(m_zip);
                throw std::runtime_error("too large");
            }
        }
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            throw std::runtime_error("damaged");
        return data;
    }

private:
    unzFile m_zip;
};

QString attribute(const QXmlStreamReader &xml, QStringView name)
{
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == name)
            return a.value().toString();
    return {};
}

// The text of a string item (<si> or <is>), runs joined, phonetic hints left out.
QString stringItem(QXmlStreamReader &xml)
{
    QString text;
    // The item ends at the closing tag of the element it started on, so the same loop reads both
    // <si> and inline <is>.
    const QString end = xml.name().toString();
    // phonetic counts nesting inside <rPh>, so any <t> within a phonetic run is left out.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"rPh")
            ++phonetic;
        else if (xml.isEndElement() && xml.name() == u"rPh")
            --phonetic;
        else if (xml.isStartElement() && xml.name() == u"t" && phonetic == 0)
            text += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

// "BC12" -> 54 (zero-based column); -1 when malformed.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        // The letters are read in base 26 with A as 1: "BC" gives 2*26+3 = 55, returned as 54. The
        // first digit ends the scan.
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        // The scan stops once the column passes the sheet limit, so long runs of letters cannot
        // overflow.
        if (column > MaxColumns)
            return -1;
    }
    // A reference with no leading letters is malformed.
    return i == 0 ? -1 : column - 1;
}

void readWorksheet(const QByteArray &data, const QStringList &shared, Sheet &sheet)
{
    QXmlStreamReader xml(data);
    int rowNumber = 0;
    QStringList cells;
    bool inRow = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row") {
            const QString r = attribute(xml, u"r");
            // A row without r continues from the previous number. An r outside 1 to MaxRows aborts
            // the whole file.
            rowNumber = r.isEmpty() ? rowNumber + 1 : r.toInt();
            if (rowNumber <= 0 || rowNumber > MaxRows)
                throw std::runtime_error("bad row");
            cells.clear();
            inRow = true;
        } else if (xml.isEndElement() && xml.name() == u"row") {
            addRow(sheet, rowNumber, cells);
            inRow = false;
        } else if (inRow && xml.isStartElement() && xml.name() == u"c") {
            const QString ref = attribute(xml, u"r");
            // A cell without r goes right after the last cell of its row.
            const int column = ref.isEmpty() ? static_cast<int>(cells.size()) : columnOf(ref);
            if (column < 0)
                throw std::runtime_error("bad cell");
            const QString type = attribute(xml, u"t");
            QString value;
            // Reads up to the cell's end, taking <v> or the text of an inline <is>; other children
            // such as <f> are passed over.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"v")
                    value = xml.readElementText();
                else if (xml.isStartElement() && xml.name() == u"is")
                    value = stringItem(xml);
                else if (xml.isEndElement() && xml.name() == u"c")
                    break;
            }
            // Type s indexes the shared strings, and an out-of-range index gives empty text. Type
            // n, or no type, normalises the number, and type b becomes 1 or 0. Other types keep
            // their text as read.
            if (type == u"s") {
                const int index = value.toInt();
                value = index >= 0 && index < shared.size() ? shared[index] : QString();
            } else if (type.isEmpty() || type == u"n") {
                value = numberText(value);
            } else if (type == u"b") {
                value = value == u"1" ? u"1"_qs : u"0"_qs;
            }
            // Missing columns are filled with empty text, and a cell for a column already filled
            // replaces it.
            while (cells.size() < column)
                cells << QString();
            if (cells.size() == column)
                cells << value;
            else
                cells[column] = value;
        }
    }
    // Malformed XML throws here, and readXlsx reports it with the too-large message.
    if (xml.hasError())
        throw std::runtime_error(xml.errorString().toStdString());
}

std::optional<QList<Sheet>> readXlsx(const QString &path, QString *error)
{
    Zip zip(path);
    if (!zip.open()) {
        *error = msg::SheetUnknownFormat;
        return std::nullopt;
    }
    try {
        const auto workbook = zip.part(u"xl/workbook.xml"_qs);
        const auto rels = zip.part(u"xl/_rels/workbook.xml.rels"_qs);
        // Without the workbook part and its relationships, the file is not treated as a
        // spreadsheet.
        if (!workbook || !rels) {
            *error = msg::SheetUnknownFormat;
            return std::nullopt;
        }
        QHash<QString, QString> targets;
        QXmlStreamReader r(*rels);
        while (!r.atEnd()) {
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Relationship") {
                QString target = attribute(r, u"Target");
                // Targets that start with a slash lose the slash; relative ones are placed under
                // xl/, so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
                target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_qs + target;
                targets.insert(attribute(r, u"Id"), target);
            }
        }
        QStringList shared;
        // The shared-strings part is optional; without it, type s cells read as empty.
        if (const auto strings = zip.part(u"xl/sharedStrings.xml"_qs)) {
            QXmlStreamReader x(*strings);
            while (!x.atEnd())
                if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si")
                    shared << stringItem(x);
        }
        QList<Sheet> sheets;
        QXmlStreamReader w(*workbook);
        while (!w.atEnd()) {
            if (w.readNext() != QXmlStreamReader::StartElement || w.name() != u"sheet")
                continue;
            Sheet sheet;
            sheet.name = attribute(w, u"name");
            // Each sheet is found through its relationship id, matched by local name "id". A
            // missing part gives an empty sheet that still keeps its name and place.
            const auto data = zip.part(targets.value(attribute(w, u"id")));
            if (data)
                readWorksheet(*data, shared, sheet);
            sheets << sheet;
        }
        if (w.hasError())
            throw std::runtime_error(w.errorString().toStdString());
        return sheets;
    } catch (const std::exception &) {
        *error = msg::SheetTooLarge;
        return std::nullopt;
    }
}

// ---- .xls ----

std::optional<QList<Sheet>> readXls(const QString &path, QString *error)
{
    const void *handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    // Closer frees the FreeXL handle on every return, including the error returns below.
    struct Closer
    {
        const void *h;
        ~Closer()
        {
            if (h)
                freexl_close(h);
        }
    } closer {handle};
    // A file that FreeXL cannot open is reported with the too-large message.
    if (opened != FREEXL_OK) {
        *error = msg::SheetTooLarge;
        return std::nullopt;
    }
    unsigned int count = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    QList<Sheet> sheets;
    // FreeXL takes sheet indices as unsigned short, hence the 0xFFFF bound.
    for (unsigned int index = 0; index < count && index <= 0xFFFF; ++index) {
        const auto s = static_cast<unsigned short>(index);
        Sheet sheet;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, s, &name) == FREEXL_OK && name)
            sheet.name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle, s) != FREEXL_OK
            || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
            *error = msg::SheetTooLarge;
            return std::nullopt;
        }
        // Every row within the dimensions is read; addRow numbers them from 1 and drops the empty
        // ones.
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList cells;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                QString text;
                // A cell FreeXL cannot read, or one of a type not listed, stays empty text.
                if (freexl_get_cell_value(handle, r, c, &v) == FREEXL_OK) {
                    switch (v.type) {
                    case FREEXL_CELL_INT:
                        text = QString::number(v.value.int_value);
                        break;
                    case FREEXL_CELL_DOUBLE:
                        text = numberText(v.value.double_value);
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    // FreeXL delivers dates and times as text, and they are kept as given.
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        text = QString::fromUtf8(v.value.text_value);
                        break;
                    default:
                        break;
                    }
                }
                cells << text;
            }
            addRow(sheet, static_cast<int>(r) + 1, cells);
        }
        sheets << sheet;
    }
    return sheets;
}

// ---- .csv ----

std::optional<QString> fromGb18030(const QByteArray &bytes)
{
    // A failed conversion yields nullopt, which readCsv reports as an unknown format.
    const auto utf8 = ConvertEncoding(bytes, "UTF-8", "GB18030");
    return utf8 ? std::optional(QString::fromUtf8(*utf8)) : std::nullopt;
}

std::optional<QList<Sheet>> readCsv(const QString &path, const QByteArray &bytes, QString *error)
{
    QString text;
    // A leading three-byte mark is dropped, and the rest is read as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        // Without that mark, strict UTF-8 is tried first. Any invalid sequence falls back to
        // GB18030, and if that fails too the file is refused.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            const auto gbk = fromGb18030(bytes);
            if (!gbk) {
                *error = msg::SheetUnknownFormat;
                return std::nullopt;
            }
            text = *gbk;
        }
    }
    // .txt files are split on tabs; every other file is split on commas.
    const QChar separator = path.endsWith(u".txt"_qs, Qt::CaseInsensitive) ? u'\t' : u',';
    Sheet sheet;
    sheet.name = QFileInfo(path).completeBaseName();
    QStringList cells;
    QString field;
    bool quoted = false;
    int record = 1;
    auto endRecord = [&] {
        cells << field;
        field.clear();
        addRow(sheet, record++, cells);
        cells.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote, and separators and line breaks
            // belong to the field, so "a""b" reads as a"b.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            // A quote opens quoting anywhere in a field, so x"y,z" reads as the single field xy,z.
            quoted = true;
        } else if (c == separator) {
            cells << field;
            field.clear();
            // More than MaxColumns fields in one record stops the parse. The record read so far is
            // still added below, and the rest of the file is ignored.
            if (cells.size() > MaxColumns)
                break;
        } else if (c == u'\r' || c == u'\n') {
            // CRLF counts as one break, and a lone CR or LF also ends a record.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRecord();
            // record holds the next number to use, so reading stops once MaxRows records have been
            // taken.
            if (record > MaxRows)
                break;
        } else {
            field += c;
        }
    }
    // A last record without a final line break is still kept.
    if (!field.isEmpty() || !cells.isEmpty())
        endRecord();
    return QList<Sheet> {sheet};
}

} // namespace

std::optional<QList<Sheet>> ReadSpreadsheet(const QString &path, QString *error)
{
    QString ignored;
    // reason lets the readers always write an error, even when the caller passed none.
    QString &reason = error ? *error : ignored;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return std::nullopt;
    }
    // Files over 200 MB are refused before any parsing.
    if (file.size() > MaxFileBytes) {
        reason = msg::SheetTooLarge;
        return std::nullopt;
    }
    // The first bytes choose the reader, not the extension. The file is closed first, since the
    // zip and FreeXL readers open the path themselves.
    const QByteArray head = file.peek(8);
    if (head.startsWith("PK\x03\x04")) {
        file.close();
        return readXlsx(path, &reason);
    }
    if (head.startsWith("\xD0\xCF\x11\xE0")) {
        file.close();
        return readXls(path, &reason);
    }
    const QByteArray bytes = file.readAll();
    // A NUL byte in what should be text marks an unknown binary format.
    if (bytes.contains('\0')) {
        reason = msg::SheetUnknownFormat;
        return std::nullopt;
    }
    return readCsv(path, bytes, &reason);
}

SheetTable::SheetTable(const Sheet &sheet)
    : m_sheet(sheet)
{
    // Headers are trimmed, so surrounding spaces never matter; column() then needs an exact,
    // case-sensitive match.
    if (!sheet.rows.isEmpty())
        for (const QString &h : sheet.rows.first().cells)
            m_headers << h.trimmed();
}

int SheetTable::column(const QString &header) const
{
    return static_cast<int>(m_headers.indexOf(header));
}

QString SheetTable::cell(qsizetype row, int column) const
{
    if (column < 0)
        return {};
    // row counts data rows, so row 0 is the sheet's second row. cells.value gives empty text past
    // the end of a row.
    const QString text = m_sheet.rows[row + 1].cells.value(column).trimmed();
    return text.isEmpty() ? QString() : text;
}

} // namespace tamsa

// Reading spreadsheets the operator picks: .xlsx, .xls (Excel 97-2003 and 5.0) and .csv, chosen by the file's
// content, not its name. Every cell comes back as text: a whole number stored as a number reads "6901234567890"
// (never "6.9e+12" or "12.0"), other numbers as stored, booleans "1"/"0"; empty rows are left out.
// CSV: a UTF-8 byte-order mark or valid UTF-8 means UTF-8, anything else is read as GB18030 (GBK's superset).
// Files are read whole into memory with caps on size, rows and columns, so a crafted file cannot exhaust it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tamsa {

struct SheetRow
{
    int number = 0; // the row number the spreadsheet program shows (1 = first row)
    QStringList cells; // from column A; missing cells at the end are left off
};

struct Sheet
{
    QString name;
    QList<SheetRow> rows; // rows with at least one non-empty cell, in order
};

// The sheets in workbook order (a CSV file is one sheet named after the file); std::nullopt with the reason.
std::optional<QList<Sheet>> ReadSpreadsheet(const QString &path, QString *error = nullptr);

// A sheet read as a table: the first row holds the headers (trimmed), the rows below it the data.
class SheetTable
{
public:
    explicit SheetTable(const Sheet &sheet);
    // The column of a header, -1 when the sheet has none.
    int column(const QString &header) const;
    bool has(const QString &header) const { return column(header) >= 0; }
    qsizetype rowCount() const { return m_sheet.rows.size() > 0 ? m_sheet.rows.size() - 1 : 0; }
    int rowNumber(qsizetype row) const { return m_sheet.rows[row + 1].number; }
    // The trimmed cell; a null QString when the column is missing or the cell empty.
    QString cell(qsizetype row, int column) const;
    QString cell(qsizetype row, const QString &header) const { return cell(row, column(header)); }

private:
    const Sheet &m_sheet;
    QStringList m_headers;
};

} // namespace tamsa

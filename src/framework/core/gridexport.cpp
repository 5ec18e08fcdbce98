/*
 * Writes a grid model to an .xlsx workbook through libxlsxwriter. The workbook is built at a
 * FileReplacement's path and reaches the target only when the replacement commits. Each visible
 * column becomes one sheet column, with its title in row 0 and the model's display text below it.
 * Unmasked fields that hold numbers are written as numbers.
 */
#include "gridexport.h"

#include "filereplacement.h"
#include "messages.h"
#include "rowsetmodel.h"

#include <QFile>
#include <vector>
#include <xlsxwriter.h>

namespace tamsa {

QString exportPath(const QString &path)
{
    // The extension test ignores case: "Sales.XLSX" is kept as it is, and "sales" becomes
    // "sales.xlsx".
    return path.endsWith(u".xlsx"_qs, Qt::CaseInsensitive) ? path : path + u".xlsx"_qs;
}

bool exportToXlsx(const RowSetModel &model, const QString &path, QString *error)
{
    const QString target = exportPath(path);
    FileReplacement replacement(target); // the old file stays whole until the new one is complete
    // An empty replacement path skips workbook_new, and the export then fails the same way as a
    // failed creation.
    lxw_workbook *book
        = replacement.path().isEmpty() ? nullptr : workbook_new(QFile::encodeName(replacement.path()).constData());
    if (!book) {
        if (error)
            *error = msg::ExportCannotCreate.arg(target);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    const auto &columns = model.columns();
    // field maps every column, visible or not, to its row-set column (-1 when the row set lacks
    // the field), so it is indexed by c, not by out.
    std::vector<int> field;
    for (const ColumnSpec &spec : columns)
        field.push_back(model.rowSet().columnIndex(spec.field));
    // out counts only the columns actually written, so hidden columns leave no gap in the sheet.
    lxw_col_t out = 0;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (!columns[c].visible)
            continue;
        worksheet_write_string(sheet, 0, out, columns[c].title.toUtf8().constData(), nullptr);
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = model.displayText(r, static_cast<int>(c));
            const auto row = static_cast<lxw_row_t>(r + 1);
            // Only numbers stay numbers (they sum in the spreadsheet); codes and bar codes that look like
            // numbers are text, so "00012" keeps its zeros.
            bool isNumber = false;
            double number = 0;
            if (!columns[c].masked && field[c] >= 0) {
                const SqlValue v = model.rowSet().value(r, field[c]);
                if (std::holds_alternative<Decimal>(v) || std::holds_alternative<qint64>(v))
                    number = text.toDouble(&isNumber);
            }
            // Empty text writes nothing, which leaves the cell blank rather than holding an empty
            // string.
            if (isNumber && !text.isEmpty())
                worksheet_write_number(sheet, row, out, number, nullptr);
            else if (!text.isEmpty())
                worksheet_write_string(sheet, row, out, text.toUtf8().constData(), nullptr);
        }
        ++out;
    }
    // Closing the workbook is what writes the file, so write errors surface here rather than at
    // each worksheet_write call.
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = msg::ExportCannotWrite.arg(target);
        return false;
    }
    if (!replacement.commit()) {
        if (error)
            *error = msg::ExportCannotReplace.arg(target);
        return false;
    }
    return true;
}

} // namespace tamsa

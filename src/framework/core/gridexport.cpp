#include "gridexport.h"

#include "rowsetmodel.h"

#include <QFile>
#include <xlsxwriter.h>

namespace tamsa {

QString exportPath(const QString &path)
{
    return path.endsWith(u".xlsx"_qs, Qt::CaseInsensitive) ? path : path + u".xlsx"_qs;
}

bool exportToXlsx(const RowSetModel &model, const QString &path, QString *error)
{
    const QString target = exportPath(path);
    const QString partial = target + u".part"_qs;
    lxw_workbook *book = workbook_new(QFile::encodeName(partial).constData());
    if (!book) {
        if (error)
            *error = target;
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    const auto &columns = model.columns();
    lxw_col_t out = 0;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (!columns[c].visible)
            continue;
        worksheet_write_string(sheet, 0, out, columns[c].title.toUtf8().constData(), nullptr);
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = model.displayText(r, static_cast<int>(c));
            const auto row = static_cast<lxw_row_t>(r + 1);
            bool isNumber = false;
            const double number = columns[c].masked ? 0 : text.toDouble(&isNumber);
            if (isNumber && !text.isEmpty())
                worksheet_write_number(sheet, row, out, number, nullptr);
            else if (!text.isEmpty())
                worksheet_write_string(sheet, row, out, text.toUtf8().constData(), nullptr);
        }
        ++out;
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        QFile::remove(partial);
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        if (error)
            *error = target;
        return false;
    }
    return true;
}

} // namespace tamsa

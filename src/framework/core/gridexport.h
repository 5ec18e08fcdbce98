// Exports what a grid shows to a spreadsheet: the visible columns, their titles and the display
// text (so masked cost prices stay masked).
#pragma once

#include <QString>

namespace tamsa {

class RowSetModel;

// The path with ".xlsx" added when it has no such extension.
QString exportPath(const QString &path);
// Writes an .xlsx file; false with the reason on failure (no half-written file is left).
bool exportToXlsx(const RowSetModel &model, const QString &path, QString *error = nullptr);

} // namespace tamsa

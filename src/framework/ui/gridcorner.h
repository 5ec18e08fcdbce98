// A title in a table's corner above the row numbers ("序号"), drawn like a header section. Qt's corner
// button draws none, so the title is painted over it; the button keeps the text, where tests read it.
#pragma once

#include <QString>

class QTableView;

void SetRowNumberTitle(QTableView *view, const QString &title);
QString RowNumberTitle(const QTableView *view);

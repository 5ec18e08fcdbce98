// Importing goods, clients or suppliers from a spreadsheet the operator chooses: a progress bar follows the
// rows as they are read and written, and "取消" stops the import with nothing kept. The outcome is shown:
// the number of rows imported, the cancellation, or the reason with its sheet row.
#pragma once

#include "appcontext.h"
#include "masterimport.h"

class QWidget;

// Asks for the file first; nothing happens when none is chosen.
tamsa::ImportOutcome ImportFromFile(tamsa::AppContext &context, tamsa::ImportKind kind, QWidget *owner);
// The same for a known file.
tamsa::ImportOutcome ImportFile(
    tamsa::AppContext &context, tamsa::ImportKind kind, const QString &path, QWidget *owner);

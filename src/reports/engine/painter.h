// One painter for every output: preview images, printers and PDF files.
#pragma once

#include "layout.h"

#include <QImage>
#include <QPainter>
#include <QString>

class QPagedPaintDevice;

namespace tamsa::reports {

// Draws one page with the painter's origin at the paper's top-left corner and the painter
// scaled to 1/720 inch per unit.
void paintPage(QPainter &painter, const PreparedPage &page);

// A page as an image at `dpi` (preview, bar-code checks).
QImage renderPage(const PreparedPage &page, double dpi);

// Pages [from, to] (0-based, inclusive; -1 for the last) onto a printer or PDF writer whose
// page size the caller has set to the report's and whose origin is the paper's corner.
bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, int from = 0, int to = -1);

// Writes the report as a PDF file; false when the file cannot be written.
bool writePdf(const PreparedReport &report, const QString &path);

} // namespace tamsa::reports

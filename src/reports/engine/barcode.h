// Bar codes through zint: the bars as rectangles, so every output draws them the same way.
#pragma once

#include <QRectF>
#include <QString>
#include <QVector>

namespace tamsa::reports {

struct BarcodeSymbol
{
    bool ok = false;
    QString error;
    QString symbology; // the one actually used (Auto resolved)
    QString text; // the human-readable text (EAN-13 with its check digit)
    QVector<QRectF> bars; // in symbol units, origin top-left
    double width = 0, height = 0;
    bool twoDimensional = false;
};

// Auto: EAN-13 for 12 or 13 digits, else Code 128.
BarcodeSymbol encodeBarcode(const QString &symbology, const QString &data);

} // namespace tamsa::reports

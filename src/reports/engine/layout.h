// The layout pass: a template plus data become pages of positioned items (millimetres),
// with stretching, page and group breaks, repeated headers and totals. Nothing is drawn
// here, so tests inspect the pages directly; the painter draws them on any device.
#pragma once

#include "reportdata.h"
#include "reporttemplate.h"
#include "textmeasure.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QStringList>

namespace tamsa::reports {

struct PreparedItem
{
    enum Kind { Text, Line, Rect, Image, Bars };
    Kind kind = Text;
    QRectF rect; // on the page, mm
    QString bandName, objectName;

    // Text: the lines as laid out, drawn one under another.
    QStringList lines;
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Center;
    QColor color = Qt::black;
    double lineHeight = 0; // mm

    // Text and Rect.
    QColor fill;
    int frameSides = 0;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;

    // Line from rect.topLeft() to rect.bottomRight(); width in mm.
    double lineWidth = 0.2;

    QImage image;
    bool keepAspect = true;

    // Bars relative to rect.topLeft(), mm; the encoded value for checks and find.
    QVector<QRectF> bars;
    QString barcodeText;

    QString text() const { return lines.join(u'\n'); }
};

struct PreparedPage
{
    QSizeF size; // mm
    QList<PreparedItem> items;
};

struct PreparedReport
{
    QString title;
    QList<PreparedPage> pages;
    QStringList warnings; // unknown names and the like, shown by the designer
    // The texts of one page in reading order (top to bottom, left to right).
    QStringList pageTexts(int page) const;
};

// Window variables win over the template's own. GroupByStr1/GroupByStr2 sort Data1/Data2.
PreparedReport layoutReport(const ReportTemplate &tpl, const ReportData &data, const ReportVariables &variables = {});
PreparedReport layoutReport(
    const ReportTemplate &tpl, const ReportData &data, const ReportVariables &variables, TextMeasure &measure);

} // namespace tamsa::reports

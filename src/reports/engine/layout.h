// The layout pass: a template plus data become pages of positioned items (millimetres),
// with stretching, page and group breaks, repeated headers and totals. Nothing is drawn
// here, so tests inspect the pages directly; the painter draws them on any device.
#pragma once

#include "reportdata.h"
#include "reporttemplate.h"

#include <QFont>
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

// How the layout learns the size of text, in mm. Printing measures with the report fonts; a caller that needs no
// faithful widths (the fuzzer) may pass a cheaper measure, since shaping text costs more than the rest of a layout.
class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    virtual double lineHeight(const FontSpec &font) = 0;
    // The text as lines no wider than widthMm when wrap is set; one line per paragraph otherwise.
    virtual QStringList lines(const QString &text, const FontSpec &font, double widthMm, bool wrap) = 0;
};

// Window variables win over the template's own. GroupByStr1/GroupByStr2 sort Data1/Data2.
PreparedReport layoutReport(const ReportTemplate &tpl, const ReportData &data, const ReportVariables &variables = {});
PreparedReport layoutReport(
    const ReportTemplate &tpl, const ReportData &data, const ReportVariables &variables, TextMeasure &measure);

// Fonts: the Windows names templates use ("宋体", "黑体") become the installed CJK font.
// WenQuanYi Zen Hei comes first because Qt's PDF output keeps its text extractable.
QString reportFontFamily(const QString &family);
// A font sized in units of 1/720 inch, the painter's coordinate unit.
QFont reportFont(const FontSpec &spec);
inline constexpr double UnitsPerMm = 720.0 / 25.4;

} // namespace tamsa::reports

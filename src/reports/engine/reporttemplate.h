// The stored template: page set-up, bands and the objects on them, in millimetres.
// Stored as versioned JSON in M_Report.RptData; the model is plain data so the designer
// (and later a canvas) edits it directly.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

namespace tamsa::reports {

inline constexpr int TemplateVersion = 1;
inline const QString TemplateFormatName = u"tamsa-report"_qs;

struct PageSetup
{
    QString paper = u"A4"_qs; // A4, A5, B5, Letter or Custom
    double width = 210, height = 297; // mm, portrait, used for Custom (others are filled in)
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    int columns = 1; // data bands flow across this many columns (label sheets)
    double columnGap = 0;

    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
    double printableWidth() const { return pageWidth() - marginLeft - marginRight; }
    double columnWidth() const;
};

// Fills width and height from a named paper size (Custom keeps them).
void applyPaperSize(PageSetup &page);

struct FontSpec
{
    QString family = u"宋体"_qs;
    double size = 9; // points
    bool bold = false, italic = false, underline = false;
    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

enum class ObjectType { Text, Line, Rect, Picture, Barcode, CrossTab };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// Frame sides.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct ReportObject
{
    ObjectType type = ObjectType::Text;
    QString name;
    double x = 0, y = 0, width = 30, height = 5; // mm, relative to the band

    // Text: literal text with [expression] parts; "[[" writes a "[".
    QString text;
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Center;
    bool wordWrap = true;
    bool stretch = false; // grows to show all its lines
    bool growToBottom = false; // follows the band when another object makes it taller
    QString format; // number/date format for the expression results
    bool hideZero = false;
    QColor color = Qt::black;
    QColor fill; // invalid: transparent
    int frameSides = 0;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;

    // Line: from (x, y) to (x + width, y + height); Rect uses the frame and fill above.
    double lineWidth = 0.2;

    // Picture: PNG or JPEG bytes.
    QByteArray picture;
    bool keepAspect = true;

    // Bar code: symbology and the expression giving its data.
    QString symbology = u"Auto"_qs; // Auto (EAN-13 for 12/13 digits, else Code 128), Code128, EAN13, Code39, QRCode
    QString expression;
    bool showText = true;

    // Cross table over a data set, optionally limited to the rows linked to the band's current row.
    QString dataSet = u"Data2"_qs;
    QString linkField, masterField;
    QString rowField, columnField, valueField;
    QString columnTitle; // text of the corner cell
    bool rowTotals = true, columnTotals = true;
    double cellWidth = 12, cellHeight = 5, headerWidth = 25;
};

enum class BandType {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    MasterData,
    DetailData,
    DataFooter,
    GroupFooter,
    Summary,
    PageFooter,
};

struct Band
{
    BandType type = BandType::MasterData;
    QString name;
    double height = 6; // mm
    QString dataSet; // master and detail data
    QString masterBand; // detail: its master band; data footer: its data band; group header: its data band
    QString linkField, masterField; // detail rows where linkField equals the master row's masterField
    QString condition; // group header: the expression whose change starts a new group
    QString group; // group footer: the name of its group header
    bool startNewPage = false;
    bool repeatOnEveryPage = false; // column and group headers: printed again after a page break
    QList<ReportObject> objects;
};

struct TemplateVariable
{
    QString name;
    QString expression;
};

struct ReportTemplate
{
    QString title;
    PageSetup page;
    QList<TemplateVariable> variables;
    QList<Band> bands;

    const Band *band(const QString &name) const;
    QString variableExpression(const QString &name) const; // empty when absent
    void setVariable(const QString &name, const QString &expression);
    // A name not used yet by any band or object: prefix + number.
    QString uniqueName(const QString &prefix) const;
};

// Reading failures carry the text shown to the operator.
struct TemplateError
{
    QString message;
};

// Strict reading: anything not understood is refused with a reason, nothing half-read.
std::optional<ReportTemplate> parseTemplate(const QByteArray &bytes, TemplateError *error);
QByteArray serializeTemplate(const ReportTemplate &tpl);

QString bandTypeName(BandType type); // stored name ("masterData")
QString bandTypeCaption(BandType type); // shown name ("主数据")
QString objectTypeName(ObjectType type);
QString objectTypeCaption(ObjectType type);

} // namespace tamsa::reports

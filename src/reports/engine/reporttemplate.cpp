/*
 * Reads and writes the JSON template format. parseTemplate checks the size, the format name and
 * the version, then a Reader walks the page, variables, bands and objects. The Reader records only
 * the first fault and compiles each expression to check it, and references between bands are
 * checked last. serializeTemplate writes the same shape back; through writeObject it skips object
 * values equal to a default-constructed ReportObject and keys the object's type does not use. The
 * ReportTemplate lookups match names case-insensitively, and the two name tables map band and
 * object types to their JSON names and captions.
 */
#include "reporttemplate.h"

#include "expression.h"
#include "messages.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace tamsa::reports {

namespace {

// These limits bound the memory and work a single template can demand, before any layout runs;
// lengths are in millimetres.
constexpr qsizetype MaxTemplateBytes = qsizetype(32) * 1024 * 1024;
constexpr qsizetype MaxPictureBytes = qsizetype(8) * 1024 * 1024;
constexpr int MaxBands = 500;
constexpr int MaxObjects = 5000;
constexpr double MaxMm = 5000;

struct Named
{
    BandType type;
    const char16_t *name;
    const char16_t *caption;
};
// Reader::choice matches the JSON name exactly and case-sensitively; bandTypeCaption returns the
// caption.
constexpr Named BandNames[] = {
    {BandType::ReportTitle, u"reportTitle", u"报表标题"},
    {BandType::PageHeader, u"pageHeader", u"页头"},
    {BandType::ColumnHeader, u"columnHeader", u"栏头"},
    {BandType::GroupHeader, u"groupHeader", u"分组头"},
    {BandType::MasterData, u"masterData", u"主数据"},
    {BandType::DetailData, u"detailData", u"明细数据"},
    {BandType::DataFooter, u"dataFooter", u"数据脚"},
    {BandType::GroupFooter, u"groupFooter", u"分组脚"},
    {BandType::Summary, u"summary", u"报表合计"},
    {BandType::PageFooter, u"pageFooter", u"页脚"},
};

struct NamedObject
{
    ObjectType type;
    const char16_t *name;
    const char16_t *caption;
};
// Same pairing for object types; objectTypeName gives the JSON name that writeObject writes.
constexpr NamedObject ObjectNames[] = {
    {ObjectType::Text, u"text", u"文本"},
    {ObjectType::Line, u"line", u"直线"},
    {ObjectType::Rect, u"rect", u"矩形"},
    {ObjectType::Picture, u"picture", u"图片"},
    {ObjectType::Barcode, u"barcode", u"条形码"},
    {ObjectType::CrossTab, u"crossTab", u"交叉表"},
};

// "symbology" must match one of these exactly.
const QStringList Symbologies {u"Auto"_qs, u"Code128"_qs, u"EAN13"_qs, u"Code39"_qs, u"QRCode"_qs};
// "Custom" has no entry in applyPaperSize, so only Custom keeps the width and height from the
// file.
const QStringList Papers {u"A4"_qs, u"A5"_qs, u"B5"_qs, u"Letter"_qs, u"Custom"_qs};

// Reads one JSON object field by field; the first fault wins and stops everything.
class Reader
{
public:
    // Holds the first fault's message; empty means no fault so far.
    QString error;

    bool ok() const { return error.isEmpty(); }
    // Later faults are dropped, so the error names the earliest bad key, while the reads after it
    // still return their defaults.
    void fail(const QString &text)
    {
        if (error.isEmpty())
            error = text;
    }

    // An absent key returns def without checking it against lo and hi. A present non-number, or
    // one out of range, fails and returns def; a font size of 250 with range 1 to 200 fails on
    // "path.size".
    double num(const QJsonObject &o, const QString &path, const char16_t *key, double def, double lo, double hi)
    {
        const QJsonValue v = o.value(QStringView(key));
        if (v.isUndefined())
            return def;
        if (!v.isDouble() || v.toDouble() < lo || v.toDouble() > hi) {
            fail(msg::TplBadValue.arg(path + u'.' + QString::fromUtf16(key)));
            return def;
        }
        return v.toDouble();
    }
    // Absent keys give def; a non-string fails and also gives def.
    QString str(const QJsonObject &o, const QString &path, const char16_t *key, const QString &def = {})
    {
        const QJsonValue v = o.value(QStringView(key));
        if (v.isUndefined())
            return def;
        if (!v.isString()) {
            fail(msg::TplBadValue.arg(path + u'.' + QString::fromUtf16(key)));
            return def;
        }
        return v.toString();
    }
    bool boolean(const QJsonObject &o, const QString &path, const char16_t *key, bool def)
    {
        const QJsonValue v = o.value(QStringView(key));
        if (v.isUndefined())
            return def;
        if (!v.isBool()) {
            fail(msg::TplBadValue.arg(path + u'.' + QString::fromUtf16(key)));
            return def;
        }
        return v.toBool();
    }
    // An absent key gives def, while a key present with an empty string gives an invalid QColor,
    // meaning no color. A non-string also lands here as an invalid color, after str has failed.
    QColor color(const QJsonObject &o, const QString &path, const char16_t *key, const QColor &def)
    {
        const QString s = str(o, path, key);
        if (s.isEmpty())
            return o.contains(QStringView(key)) ? QColor() : def;
        const QColor c = QColor::fromString(s);
        if (!c.isValid())
            fail(msg::TplBadValue.arg(path + u'.' + QString::fromUtf16(key)));
        return c;
    }
    // A present non-object fails and toObject yields an empty object, so the reads that follow see
    // only absent keys.
    QJsonObject object(const QJsonObject &o, const QString &path, const char16_t *key)
    {
        const QJsonValue v = o.value(QStringView(key));
        if (v.isUndefined())
            return {};
        if (!v.isObject())
            fail(msg::TplBadValue.arg(path + u'.' + QString::fromUtf16(key)));
        return v.toObject();
    }
    // Like object(): a present non-array fails and reads as empty.
    QJsonArray array(const QJsonObject &o, const QString &path, const char16_t *key)
    {
        const QJsonValue v = o.value(QStringView(key));
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(msg::TplBadValue.arg(path + u'.' + QString::fromUtf16(key)));
        return v.toArray();
    }
    // Only an absent key takes def; a present key that is empty or names no table entry fails as
    // an unknown type.
    template<typename T, size_t N, typename Table>
    T choice(const QJsonObject &o, const QString &path, const char16_t *key, T def, const Table (&table)[N])
    {
        const QString s = str(o, path, key);
        if (s.isEmpty() && !o.contains(QStringView(key)))
            return def;
        for (const auto &t : table)
            if (s == QStringView(t.name))
                return t.type;
        fail(msg::TplUnknownType.arg(path, s));
        return def;
    }
    // Nothing is compiled once a fault is recorded, and empty text is allowed. Text objects go
    // through compileText, and other fields through compileExpression; only whether compiling
    // succeeds counts here.
    void expression(const QString &path, const QString &text, bool isText)
    {
        if (!ok() || text.isEmpty())
            return;
        QString why;
        const bool good = isText ? compileText(text, &why).has_value() : compileExpression(text, &why) != nullptr;
        if (!good)
            fail(msg::TplBadExpression.arg(path, why));
    }
};

// A missing family or size keeps FontSpec's defaults; bold, italic and underline default to false.
FontSpec readFont(Reader &r, const QJsonObject &o, const QString &path)
{
    FontSpec f;
    f.family = r.str(o, path, u"family", f.family);
    f.size = r.num(o, path, u"size", f.size, 1, 200);
    f.bold = r.boolean(o, path, u"bold", false);
    f.italic = r.boolean(o, path, u"italic", false);
    f.underline = r.boolean(o, path, u"underline", false);
    return f;
}

// Each letter sets one side and repeats do no harm: "lb" is left and bottom, "" is none. Any other
// character fails.
int readSides(Reader &r, const QString &text, const QString &path)
{
    int sides = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 'l':
            sides |= FrameLeft;
            break;
        case 't':
            sides |= FrameTop;
            break;
        case 'r':
            sides |= FrameRight;
            break;
        case 'b':
            sides |= FrameBottom;
            break;
        default:
            r.fail(msg::TplBadValue.arg(path));
        }
    }
    return sides;
}

// Every key is read whatever the type, so an object of any type is checked in full; coordinates
// and sizes may run from -MaxMm to MaxMm.
ReportObject readObject(Reader &r, const QJsonObject &o, const QString &path)
{
    ReportObject obj;
    obj.type = r.choice(o, path, u"type", ObjectType::Text, ObjectNames);
    obj.name = r.str(o, path, u"name");
    obj.x = r.num(o, path, u"x", 0, -MaxMm, MaxMm);
    obj.y = r.num(o, path, u"y", 0, -MaxMm, MaxMm);
    obj.width = r.num(o, path, u"width", obj.width, -MaxMm, MaxMm);
    obj.height = r.num(o, path, u"height", obj.height, -MaxMm, MaxMm);
    obj.text = r.str(o, path, u"text");
    obj.font = readFont(r, r.object(o, path, u"font"), path + u".font"_qs);
    const QString align = r.str(o, path, u"align", u"left"_qs);
    // An unknown value still maps to Left, or to Center for valign, once the fault has been
    // recorded.
    obj.align = align == u"center" ? HAlign::Center : align == u"right" ? HAlign::Right : HAlign::Left;
    if (align != u"left" && align != u"center" && align != u"right")
        r.fail(msg::TplBadValue.arg(path + u".align"_qs));
    const QString valign = r.str(o, path, u"valign", u"center"_qs);
    obj.valign = valign == u"top" ? VAlign::Top : valign == u"bottom" ? VAlign::Bottom : VAlign::Center;
    if (valign != u"top" && valign != u"center" && valign != u"bottom")
        r.fail(msg::TplBadValue.arg(path + u".valign"_qs));
    obj.wordWrap = r.boolean(o, path, u"wordWrap", true);
    obj.stretch = r.boolean(o, path, u"stretch", false);
    obj.growToBottom = r.boolean(o, path, u"growToBottom", false);
    obj.format = r.str(o, path, u"format");
    obj.hideZero = r.boolean(o, path, u"hideZero", false);
    obj.color = r.color(o, path, u"color", Qt::black);
    obj.fill = r.color(o, path, u"fill", QColor());
    obj.frameSides = readSides(r, r.str(o, path, u"frame"), path + u".frame"_qs);
    obj.frameWidth = r.num(o, path, u"frameWidth", obj.frameWidth, 0, 10);
    obj.frameColor = r.color(o, path, u"frameColor", Qt::black);
    obj.lineWidth = r.num(o, path, u"lineWidth", obj.lineWidth, 0, 10);
    if (const QString pic = r.str(o, path, u"picture"); !pic.isEmpty()) {
        // The base64 must decode strictly. QImageReader probes only the header, so data over 8 MB,
        // unreadable data, or a stated size above 40 million pixels fails; 8000 by 6000 is 48
        // million and fails.
        const auto decoded = QByteArray::fromBase64Encoding(pic.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QByteArray bytes = decoded ? *decoded : QByteArray();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        if (!decoded || bytes.size() > MaxPictureBytes || !reader.canRead()
            || reader.size().width() * qint64(reader.size().height()) > 40'000'000)
            r.fail(msg::TplBadPicture.arg(path));
        obj.picture = bytes;
    }
    obj.keepAspect = r.boolean(o, path, u"keepAspect", true);
    obj.symbology = r.str(o, path, u"symbology", obj.symbology);
    // Checked for every object type, so even a text object's default symbology must be in the
    // list.
    if (!Symbologies.contains(obj.symbology))
        r.fail(msg::TplUnknownType.arg(path + u".symbology"_qs, obj.symbology));
    obj.expression = r.str(o, path, u"expression");
    obj.showText = r.boolean(o, path, u"showText", true);
    obj.dataSet = r.str(o, path, u"dataSet", obj.dataSet);
    obj.linkField = r.str(o, path, u"linkField");
    obj.masterField = r.str(o, path, u"masterField");
    obj.rowField = r.str(o, path, u"rowField");
    obj.columnField = r.str(o, path, u"columnField");
    obj.valueField = r.str(o, path, u"valueField");
    obj.columnTitle = r.str(o, path, u"columnTitle");
    obj.rowTotals = r.boolean(o, path, u"rowTotals", true);
    obj.columnTotals = r.boolean(o, path, u"columnTotals", true);
    obj.cellWidth = r.num(o, path, u"cellWidth", obj.cellWidth, 1, 500);
    obj.cellHeight = r.num(o, path, u"cellHeight", obj.cellHeight, 1, 500);
    obj.headerWidth = r.num(o, path, u"headerWidth", obj.headerWidth, 1, 500);
    // Expressions compile after every other key, and only when those reads raised no fault.
    r.expression(path + u".text"_qs, obj.text, true);
    r.expression(path + u".expression"_qs, obj.expression, false);
    return obj;
}

// The inverse of readSides, always in l, t, r, b order whatever order was read.
QString sidesText(int sides)
{
    QString s;
    if (sides & FrameLeft)
        s += u'l';
    if (sides & FrameTop)
        s += u't';
    if (sides & FrameRight)
        s += u'r';
    if (sides & FrameBottom)
        s += u'b';
    return s;
}

// Type, name and geometry are always written. Other values are written only for the types that use
// them, and most only when they differ from a default-constructed ReportObject.
QJsonObject writeObject(const ReportObject &o)
{
    const ReportObject d;
    QJsonObject j;
    j.insert(u"type"_qs, objectTypeName(o.type));
    j.insert(u"name"_qs, o.name);
    j.insert(u"x"_qs, o.x);
    j.insert(u"y"_qs, o.y);
    j.insert(u"width"_qs, o.width);
    j.insert(u"height"_qs, o.height);
    const auto put = [&j](const char16_t *key, const auto &value, const auto &def) {
        if (value != def)
            j.insert(QString::fromUtf16(key), value);
    };
    switch (o.type) {
    case ObjectType::Text: {
        put(u"text", o.text, d.text);
        if (o.font != d.font) {
            QJsonObject f {{u"family"_qs, o.font.family}, {u"size"_qs, o.font.size}};
            if (o.font.bold)
                f.insert(u"bold"_qs, true);
            if (o.font.italic)
                f.insert(u"italic"_qs, true);
            if (o.font.underline)
                f.insert(u"underline"_qs, true);
            j.insert(u"font"_qs, f);
        }
        // Indexed by the enum's integer value, so these arrays must follow the order of HAlign and
        // VAlign.
        static const char16_t *const aligns[] = {u"left", u"center", u"right"};
        static const char16_t *const valigns[] = {u"top", u"center", u"bottom"};
        if (o.align != d.align)
            j.insert(u"align"_qs, QString::fromUtf16(aligns[int(o.align)]));
        if (o.valign != d.valign)
            j.insert(u"valign"_qs, QString::fromUtf16(valigns[int(o.valign)]));
        put(u"wordWrap", o.wordWrap, d.wordWrap);
        put(u"stretch", o.stretch, d.stretch);
        put(u"growToBottom", o.growToBottom, d.growToBottom);
        put(u"format", o.format, d.format);
        put(u"hideZero", o.hideZero, d.hideZero);
        if (o.color != d.color)
            j.insert(u"color"_qs, o.color.name());
        break;
    }
    case ObjectType::Line:
        put(u"lineWidth", o.lineWidth, d.lineWidth);
        if (o.color != d.color)
            j.insert(u"color"_qs, o.color.name());
        break;
    case ObjectType::Rect:
        break;
    case ObjectType::Picture:
        // Picture bytes are always written, even when empty, as base64 text.
        j.insert(u"picture"_qs, QString::fromLatin1(o.picture.toBase64()));
        put(u"keepAspect", o.keepAspect, d.keepAspect);
        break;
    case ObjectType::Barcode:
        j.insert(u"symbology"_qs, o.symbology);
        j.insert(u"expression"_qs, o.expression);
        put(u"showText", o.showText, d.showText);
        break;
    case ObjectType::CrossTab:
        j.insert(u"dataSet"_qs, o.dataSet);
        put(u"linkField", o.linkField, d.linkField);
        put(u"masterField", o.masterField, d.masterField);
        j.insert(u"rowField"_qs, o.rowField);
        j.insert(u"columnField"_qs, o.columnField);
        j.insert(u"valueField"_qs, o.valueField);
        put(u"columnTitle", o.columnTitle, d.columnTitle);
        put(u"rowTotals", o.rowTotals, d.rowTotals);
        put(u"columnTotals", o.columnTotals, d.columnTotals);
        put(u"cellWidth", o.cellWidth, d.cellWidth);
        put(u"cellHeight", o.cellHeight, d.cellHeight);
        put(u"headerWidth", o.headerWidth, d.headerWidth);
        break;
    }
    // Fill and frame keys exist only for text, rect and cross-tab objects; fill is written only
    // when valid.
    if (o.type == ObjectType::Text || o.type == ObjectType::Rect || o.type == ObjectType::CrossTab) {
        if (o.fill.isValid())
            j.insert(u"fill"_qs, o.fill.name());
        put(u"frame", sidesText(o.frameSides), QString());
        put(u"frameWidth", o.frameWidth, d.frameWidth);
        if (o.frameColor != d.frameColor)
            j.insert(u"frameColor"_qs, o.frameColor.name());
    }
    if (o.type == ObjectType::CrossTab || o.type == ObjectType::Barcode) {
        // For these types the font keeps family, size and bold, always writing bold; italic and
        // underline are never saved.
        if (o.font != d.font)
            j.insert(u"font"_qs,
                QJsonObject {{u"family"_qs, o.font.family}, {u"size"_qs, o.font.size}, {u"bold"_qs, o.font.bold}});
    }
    return j;
}

} // namespace

// A named paper overwrites width and height; Custom or an unknown name leaves them as they were.
// Landscape is not applied here.
void applyPaperSize(PageSetup &page)
{
    static const QMap<QString, QSizeF> sizes {
        {u"A4"_qs, {210, 297}}, {u"A5"_qs, {148, 210}}, {u"B5"_qs, {176, 250}}, {u"Letter"_qs, {215.9, 279.4}}};
    if (const auto it = sizes.find(page.paper); it != sizes.end()) {
        page.width = it->width();
        page.height = it->height();
    }
}

double PageSetup::columnWidth() const
{
    // At least one column is assumed. With a printable width of 190, 3 columns and a gap of 5,
    // each column is (190 - 10) / 3 = 60.
    const int n = std::max(columns, 1);
    return (printableWidth() - columnGap * (n - 1)) / n;
}

// Returns the first case-insensitive match; parseTemplate already rejects band names that differ
// only in case.
const Band *ReportTemplate::band(const QString &name) const
{
    for (const Band &b : bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

QString ReportTemplate::variableExpression(const QString &name) const
{
    for (const TemplateVariable &v : variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.expression;
    return {};
}

// A match keeps its stored spelling and only its expression changes; an unknown name is appended.
void ReportTemplate::setVariable(const QString &name, const QString &expression)
{
    for (TemplateVariable &v : variables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.expression = expression;
            return;
        }
    }
    variables.append({name, expression});
}

// Band and object names are gathered lower-cased, and the first free number from 1 is used: with
// "text1" and "Text2" taken, prefix "Text" yields "Text3".
QString ReportTemplate::uniqueName(const QString &prefix) const
{
    QSet<QString> used;
    for (const Band &b : bands) {
        used.insert(b.name.toLower());
        for (const ReportObject &o : b.objects)
            used.insert(o.name.toLower());
    }
    for (int i = 1;; ++i) {
        QString n = prefix + QString::number(i);
        if (!used.contains(n.toLower()))
            return n;
    }
}

// A linear scan of the table; a type with no entry yields an empty string.
QString bandTypeName(BandType type)
{
    for (const auto &b : BandNames)
        if (b.type == type)
            return QString::fromUtf16(b.name);
    return {};
}

QString bandTypeCaption(BandType type)
{
    for (const auto &b : BandNames)
        if (b.type == type)
            return QString::fromUtf16(b.caption);
    return {};
}

QString objectTypeName(ObjectType type)
{
    for (const auto &o : ObjectNames)
        if (o.type == type)
            return QString::fromUtf16(o.name);
    return {};
}

QString objectTypeCaption(ObjectType type)
{
    for (const auto &o : ObjectNames)
        if (o.type == type)
            return QString::fromUtf16(o.caption);
    return {};
}

std::optional<ReportTemplate> parseTemplate(const QByteArray &bytes, TemplateError *error)
{
    const auto fail = [&](const QString &why) -> std::optional<ReportTemplate> {
        if (error)
            error->message = why;
        return std::nullopt;
    };
    // The size is checked before any trimming or parsing, so oversized input costs no JSON work.
    if (bytes.size() > MaxTemplateBytes)
        return fail(msg::TplInvalid.arg(msg::TplTooLarge.arg(u"32 MB"_qs)));
    const QByteArray trimmed = bytes.trimmed();
    // Input that doesn't open with a brace is reported as an unknown format, not as broken JSON.
    if (!trimmed.startsWith('{'))
        return fail(msg::TplUnknownFormat);
    QJsonParseError pe {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return fail(msg::TplInvalid.arg(msg::TplBadJson.arg(pe.errorString())));
    const QJsonObject root = doc.object();
    // The format name must match exactly, or the file counts as an unknown format.
    if (root.value(u"format"_qs).toString() != TemplateFormatName)
        return fail(msg::TplUnknownFormat);
    const QJsonValue version = root.value(u"version"_qs);
    // The version must be a whole number of at least 1: toInt gives 0 for 1.5, so that fails here.
    if (!version.isDouble() || version.toInt() < 1)
        return fail(msg::TplInvalid.arg(msg::TplBadValue.arg(u"version"_qs)));
    if (version.toInt() > TemplateVersion)
        return fail(msg::TplTooNew.arg(version.toInt()));

    Reader r;
    ReportTemplate t;
    t.title = r.str(root, u"report"_qs, u"title");
    const QJsonObject page = r.object(root, u"report"_qs, u"page");
    const QString pp = u"page"_qs;
    t.page.paper = r.str(page, pp, u"paper", t.page.paper);
    if (!Papers.contains(t.page.paper))
        r.fail(msg::TplUnknownType.arg(pp + u".paper"_qs, t.page.paper));
    t.page.width = r.num(page, pp, u"width", t.page.width, 10, MaxMm);
    t.page.height = r.num(page, pp, u"height", t.page.height, 10, MaxMm);
    t.page.landscape = r.boolean(page, pp, u"landscape", false);
    // This runs after width and height are read, so a named paper overrides any size in the file.
    applyPaperSize(t.page);
    t.page.marginLeft = r.num(page, pp, u"marginLeft", t.page.marginLeft, 0, 200);
    t.page.marginTop = r.num(page, pp, u"marginTop", t.page.marginTop, 0, 200);
    t.page.marginRight = r.num(page, pp, u"marginRight", t.page.marginRight, 0, 200);
    t.page.marginBottom = r.num(page, pp, u"marginBottom", t.page.marginBottom, 0, 200);
    // The column count is read as a number and truncated, so 2.7 gives 2 columns.
    t.page.columns = int(r.num(page, pp, u"columns", 1, 1, 50));
    t.page.columnGap = r.num(page, pp, u"columnGap", 0, 0, 500);
    // Checked only if every page read succeeded; at least 5 mm must remain for printing in each
    // direction.
    if (r.ok() && (t.page.printableWidth() < 5 || t.page.pageHeight() - t.page.marginTop - t.page.marginBottom < 5))
        r.fail(msg::TplBadValue.arg(u"page.margins"_qs));

    const QJsonArray vars = r.array(root, u"report"_qs, u"variables");
    for (qsizetype i = 0; i < vars.size() && r.ok(); ++i) {
        const QString path = u"variables[%1]"_qs.arg(i);
        const QJsonObject v = vars[i].toObject();
        if (!vars[i].isObject()) {
            r.fail(msg::TplBadValue.arg(path));
            break;
        }
        TemplateVariable tv {r.str(v, path, u"name"), r.str(v, path, u"value")};
        if (tv.name.isEmpty())
            r.fail(msg::TplBadValue.arg(path + u".name"_qs));
        // A variable's value compiles as an expression, never as template text.
        r.expression(path + u".value"_qs, tv.expression, false);
        t.variables.append(tv);
    }

    const QJsonArray bands = r.array(root, u"report"_qs, u"bands");
    // The count is checked before the loop; the r.ok() loop condition then stops it from reading
    // any band.
    if (bands.size() > MaxBands)
        r.fail(msg::TplTooLarge.arg(u"%1 个带区"_qs.arg(MaxBands)));
    int objectCount = 0;
    QSet<QString> names;
    for (qsizetype i = 0; i < bands.size() && r.ok(); ++i) {
        const QString path = u"bands[%1]"_qs.arg(i);
        if (!bands[i].isObject()) {
            r.fail(msg::TplBadValue.arg(path));
            break;
        }
        const QJsonObject b = bands[i].toObject();
        Band band;
        // A band without "type" is taken as MasterData.
        band.type = r.choice(b, path, u"type", BandType::MasterData, BandNames);
        band.name = r.str(b, path, u"name");
        band.height = r.num(b, path, u"height", band.height, 0, MaxMm);
        band.dataSet = r.str(b, path, u"dataSet");
        band.masterBand = r.str(b, path, u"masterBand");
        band.linkField = r.str(b, path, u"linkField");
        band.masterField = r.str(b, path, u"masterField");
        band.condition = r.str(b, path, u"condition");
        band.group = r.str(b, path, u"group");
        band.startNewPage = r.boolean(b, path, u"startNewPage", false);
        band.repeatOnEveryPage = r.boolean(b, path, u"repeatOnEveryPage", false);
        r.expression(path + u".condition"_qs, band.condition, false);
        if (band.name.isEmpty())
            r.fail(msg::TplBadValue.arg(path + u".name"_qs));
        // Names must be unique among bands, ignoring case; object names are not checked here.
        if (names.contains(band.name.toLower()))
            r.fail(msg::TplDuplicateName.arg(band.name));
        names.insert(band.name.toLower());
        const QJsonArray objects = r.array(b, path, u"objects");
        // Objects are counted across all bands before the band's objects are read, so the limit
        // stops reading early.
        objectCount += int(objects.size());
        if (objectCount > MaxObjects)
            r.fail(msg::TplTooLarge.arg(u"%1 个对象"_qs.arg(MaxObjects)));
        for (qsizetype k = 0; k < objects.size() && r.ok(); ++k) {
            const QString op = path + u".objects[%1]"_qs.arg(k);
            if (!objects[k].isObject()) {
                r.fail(msg::TplBadValue.arg(op));
                break;
            }
            band.objects.append(readObject(r, objects[k].toObject(), op));
        }
        t.bands.append(band);
    }
    // References between bands must hold, so the layout never meets a dangling name.
    for (qsizetype i = 0; i < t.bands.size() && r.ok(); ++i) {
        const Band &b = t.bands[i];
        const QString path = u"bands[%1]"_qs.arg(i);
        // masterBand may name a band of any type; a group footer's group must name a GroupHeader.
        // Empty references are not checked.
        if ((b.type == BandType::DetailData || b.type == BandType::DataFooter || b.type == BandType::GroupHeader)
            && !b.masterBand.isEmpty() && !t.band(b.masterBand))
            r.fail(msg::TplBadReference.arg(path, b.masterBand));
        if (b.type == BandType::GroupFooter && !b.group.isEmpty()) {
            const Band *h = t.band(b.group);
            if (!h || h->type != BandType::GroupHeader)
                r.fail(msg::TplBadReference.arg(path, b.group));
        }
    }
    // Only the first recorded fault is reported, wrapped in the invalid-template message.
    if (!r.ok())
        return fail(msg::TplInvalid.arg(r.error));
    return t;
}

// Paper, size and margins are always written. Landscape, columns and columnGap appear only when
// set, and empty band strings are left out. The variables and bands arrays are always present,
// even when empty.
QByteArray serializeTemplate(const ReportTemplate &t)
{
    QJsonObject root;
    root.insert(u"format"_qs, TemplateFormatName);
    root.insert(u"version"_qs, TemplateVersion);
    if (!t.title.isEmpty())
        root.insert(u"title"_qs, t.title);
    const PageSetup d;
    QJsonObject page {{u"paper"_qs, t.page.paper}, {u"width"_qs, t.page.width}, {u"height"_qs, t.page.height},
        {u"marginLeft"_qs, t.page.marginLeft}, {u"marginTop"_qs, t.page.marginTop},
        {u"marginRight"_qs, t.page.marginRight}, {u"marginBottom"_qs, t.page.marginBottom}};
    if (t.page.landscape)
        page.insert(u"landscape"_qs, true);
    if (t.page.columns != 1)
        page.insert(u"columns"_qs, t.page.columns);
    if (t.page.columnGap != d.columnGap)
        page.insert(u"columnGap"_qs, t.page.columnGap);
    root.insert(u"page"_qs, page);
    QJsonArray vars;
    for (const TemplateVariable &v : t.variables)
        vars.append(QJsonObject {{u"name"_qs, v.name}, {u"value"_qs, v.expression}});
    root.insert(u"variables"_qs, vars);
    QJsonArray bands;
    for (const Band &b : t.bands) {
        QJsonObject j {{u"type"_qs, bandTypeName(b.type)}, {u"name"_qs, b.name}, {u"height"_qs, b.height}};
        const auto put = [&j](const char16_t *key, const QString &v) {
            if (!v.isEmpty())
                j.insert(QString::fromUtf16(key), v);
        };
        put(u"dataSet", b.dataSet);
        put(u"masterBand", b.masterBand);
        put(u"linkField", b.linkField);
        put(u"masterField", b.masterField);
        put(u"condition", b.condition);
        put(u"group", b.group);
        if (b.startNewPage)
            j.insert(u"startNewPage"_qs, true);
        if (b.repeatOnEveryPage)
            j.insert(u"repeatOnEveryPage"_qs, true);
        QJsonArray objects;
        for (const ReportObject &o : b.objects)
            objects.append(writeObject(o));
        j.insert(u"objects"_qs, objects);
        bands.append(j);
    }
    root.insert(u"bands"_qs, bands);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace tamsa::reports

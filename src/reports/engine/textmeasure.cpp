/*
 * Measures report text with the report fonts and maps template font names onto an installed CJK
 * family. reportFontFamily resolves each name once and caches the choice; reportFont turns a
 * FontSpec into a QFont sized in painter units. FontMeasure creates one Metrics per distinct
 * FontSpec on first use, and each Metrics caches the advances of whole texts and the wrapped lines
 * of paragraphs per width. lines() splits text at newlines, drops a trailing carriage return from
 * each paragraph and wraps only the paragraphs wider than the given width.
 */
#include "textmeasure.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <cmath>

namespace tamsa::reports {

namespace {

// Millimetres per painter unit: 25.4 / 720, about 0.0353 mm.
constexpr double MmPerUnit = 1 / UnitsPerMm;

} // namespace

QString reportFontFamily(const QString &family)
{
    // Matched case-insensitively; these names, an empty name or a family that is not installed all
    // go to the CJK font when one exists, and otherwise stay as given.
    static const QStringList windowsNames {u"宋体"_qs, u"SimSun"_qs, u"新宋体"_qs, u"NSimSun"_qs, u"黑体"_qs,
        u"SimHei"_qs, u"仿宋"_qs, u"楷体"_qs, u"微软雅黑"_qs, u"Microsoft YaHei"_qs, u"Arial"_qs, u"Tahoma"_qs};
    // Computed once per process: the first of the three families that is installed, or empty when
    // none is.
    static const QString cjk = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &c : {u"WenQuanYi Zen Hei"_qs, u"Noto Sans CJK SC"_qs, u"Noto Serif CJK SC"_qs})
            if (families.contains(c))
                return c;
        return QString();
    }();
    // Each name is resolved once, so a font installed afterwards is not picked up by a name
    // already cached.
    static QHash<QString, QString> cache;
    if (const auto it = cache.constFind(family); it != cache.constEnd())
        return *it;
    QString chosen = family;
    if (family.isEmpty() || windowsNames.contains(family, Qt::CaseInsensitive) || !QFontDatabase::hasFamily(family))
        chosen = cjk.isEmpty() ? family : cjk;
    cache.insert(family, chosen);
    return chosen;
}

QFont reportFont(const FontSpec &spec)
{
    QFont f(reportFontFamily(spec.family));
    // The pixel size is spec.size times ten, rounded and at least 1: a size of 10.5 gives 105
    // units, a size of 0 gives 1.
    f.setPixelSize(std::max(1, int(std::lround(spec.size * 10))));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

struct FontMeasure::Metrics
{
    FontSpec spec;
    QFont font;
    QFontMetricsF fm;
    double lineHeight; // mm
    QHash<QString, double> advances;
    // The width is written with 17 significant digits, so two different widths never share a key;
    // '\x1f' separates it from the text.
    QHash<QString, QStringList> wraps; // width + '\x1f' + text

    double advance(const QString &text)
    {
        auto it = advances.constFind(text);
        if (it == advances.constEnd())
            it = advances.insert(text, fm.horizontalAdvance(text));
        return *it;
    }

    QStringList wrapped(const QString &para, double width)
    {
        const QString key = QString::number(width, 'g', 17) + u'\x1f' + para;
        auto it = wraps.constFind(key);
        if (it == wraps.constEnd())
            it = wraps.insert(key, wrap(para, width));
        return *it;
    }

    // Breaks at word boundaries, or inside a word too wide for a line of its own; each line is
    // trimmed, so the spaces at a break are dropped.
    QStringList wrap(const QString &para, double width) const
    {
        QStringList out;
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out << para.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return out;
    }
};

FontMeasure::FontMeasure() = default;
FontMeasure::~FontMeasure() = default;

double FontMeasure::lineHeight(const FontSpec &spec)
{
    return metrics(spec).lineHeight;
}

QStringList FontMeasure::lines(const QString &text, const FontSpec &spec, double widthMm, bool wrap)
{
    Metrics &m = metrics(spec);
    // Millimetres become painter units: 50 mm gives about 1417 units, and a negative width counts
    // as 0.
    const double width = std::max(0.0, widthMm) / MmPerUnit;
    // A single paragraph skips the split and the extra list.
    if (!text.contains(u'\n')) {
        QString para = text;
        if (para.endsWith(u'\r'))
            para.chop(1);
        // An empty paragraph or one that already fits is returned whole without shaping a layout;
        // empty text gives one empty line.
        if (!wrap || para.isEmpty() || m.advance(para) <= width)
            return QStringList {para};
        return m.wrapped(para, width);
    }
    QStringList out;
    // Empty paragraphs are kept, so "a\n\nb" gives three lines, the middle one blank.
    const QStringList paragraphs = text.split(u'\n');
    for (QString para : paragraphs) {
        if (para.endsWith(u'\r'))
            para.chop(1);
        if (!wrap || para.isEmpty() || m.advance(para) <= width) {
            out << para;
            continue;
        }
        out << m.wrapped(para, width);
    }
    return out;
}

// The search compares whole FontSpecs; Metrics live on the heap, so a reference returned here
// stays valid while m_fonts grows.
FontMeasure::Metrics &FontMeasure::metrics(const FontSpec &spec)
{
    // A template uses a handful of fonts.
    for (const std::unique_ptr<Metrics> &m : m_fonts)
        if (m->spec == spec)
            return *m;
    const QFont f = reportFont(spec);
    const QFontMetricsF fm(f);
    // The line height is the font's line spacing in painter units converted to mm.
    m_fonts.push_back(std::make_unique<Metrics>(Metrics {spec, f, fm, fm.lineSpacing() * MmPerUnit, {}, {}}));
    return *m_fonts.back();
}

} // namespace tamsa::reports

// How the layout learns the size of text, and the fonts reports print with. Printing measures with the report
// fonts (FontMeasure); a caller that needs no faithful widths (the fuzzer) may pass a cheaper measure, since
// shaping text costs more than the rest of a layout.
#pragma once

#include "reporttemplate.h"

#include <QFont>
#include <QStringList>
#include <memory>
#include <vector>

namespace tamsa::reports {

class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    virtual double lineHeight(const FontSpec &font) = 0; // mm
    // The text as lines no wider than widthMm when wrap is set; one line per paragraph otherwise.
    virtual QStringList lines(const QString &text, const FontSpec &font, double widthMm, bool wrap) = 0;
};

// Text measured with the report fonts. Metrics and the widths of the texts met so far are kept per font: a report
// repeats its names and values on many rows, and the page count's second pass measures everything again.
class FontMeasure final : public TextMeasure
{
public:
    FontMeasure();
    ~FontMeasure() override;
    FontMeasure(const FontMeasure &) = delete;
    FontMeasure &operator=(const FontMeasure &) = delete;

    double lineHeight(const FontSpec &spec) override;
    QStringList lines(const QString &text, const FontSpec &spec, double widthMm, bool wrap) override;

private:
    struct Metrics;
    Metrics &metrics(const FontSpec &spec);
    std::vector<std::unique_ptr<Metrics>> m_fonts;
};

// Fonts: the Windows names templates use ("宋体", "黑体") become the installed CJK font.
// WenQuanYi Zen Hei comes first because Qt's PDF output keeps its text extractable.
QString reportFontFamily(const QString &family);
// A font sized in units of 1/720 inch, the painter's coordinate unit.
QFont reportFont(const FontSpec &spec);
inline constexpr double UnitsPerMm = 720.0 / 25.4;

} // namespace tamsa::reports

/*
 * Sets up the application's look once it exists. It points the Windows Chinese font names at
 * whichever listed CJK fonts are installed and makes the first of them the application font. It
 * loads Qt's zh_CN base translation when the system has it, and installs a proxy style that rings
 * a focused combo box. The three steps do not depend on each other.
 */
#include "appearance.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QTranslator>

namespace {

void installCjkFonts()
{
    // The candidates are in order of preference; the first one installed becomes the application
    // font at 10 points.
    const QStringList candidates {u"Noto Sans CJK SC"_qs, u"Noto Serif CJK SC"_qs, u"WenQuanYi Zen Hei"_qs};
    const QStringList families = QFontDatabase::families();
    QStringList available;
    for (const QString &c : candidates)
        if (families.contains(c))
            available << c;
    // With none installed, the font names and the application font stay as Qt set them.
    if (available.isEmpty())
        return;
    // Each Windows name gets the whole available list, so Qt tries the fonts in turn for glyphs
    // the first one lacks.
    for (const QString &name : {u"宋体"_qs, u"SimSun"_qs, u"新宋体"_qs, u"黑体"_qs, u"SimHei"_qs})
        QFont::insertSubstitutions(name, available);
    QFont font(available.first(), 10);
    QApplication::setFont(font);
}

void installQtTranslations(QApplication &app)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {u"qtbase_zh_CN"_qs}) {
        // Parenting to app ties a loaded translator's life to the application; one that fails to
        // load is deleted at once.
        auto *translator = new QTranslator(&app);
        if (translator->load(name, dir))
            QApplication::installTranslator(translator);
        else
            delete translator;
    }
}

// The base style, with a ring in the highlight colour around a combo box that has the focus.
class FocusRingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control != CC_ComboBox || !(option->state & State_HasFocus))
            return;
        // Saving and restoring keeps the pen, brush and antialiasing from leaking into the style's
        // later drawing.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        // The one-pixel inset keeps the 2-pixel pen inside the control's rect.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 2, 2);
        painter->restore();
    }
};

} // namespace

void installAppearance(QApplication &app)
{
    installCjkFonts();
    installQtTranslations(app);
    // QApplication takes ownership of the style object.
    QApplication::setStyle(new FocusRingStyle);
}

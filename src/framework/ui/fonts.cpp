/*
 * Substitutes installed CJK families for the Windows Chinese font names and makes the first family
 * found the application font.
 */
#include "fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

void installCjkFonts()
{
    const QStringList candidates {u"Noto Sans CJK SC"_qs, u"Noto Serif CJK SC"_qs, u"WenQuanYi Zen Hei"_qs};
    const QStringList families = QFontDatabase::families();
    QStringList available;
    for (const QString &c : candidates)
        if (families.contains(c))
            available << c;
    // With none of the candidates installed, fonts and substitutions stay untouched.
    if (available.isEmpty())
        return;
    for (const QString &name : {u"宋体"_qs, u"SimSun"_qs, u"新宋体"_qs, u"黑体"_qs, u"SimHei"_qs})
        QFont::insertSubstitutions(name, available);
    QFont font(available.first(), 10);
    QApplication::setFont(font);
}

/*
 * Draws the shell's pictures with QPainter at run time, onto transparent pixmaps. documentPicture
 * draws a document sheet with a folded corner, a coloured band, ruled lines and one bold
 * character. navigationIcon pairs its normal and hot versions as one icon, so a tool button
 * switches pictures under the mouse. productPicture draws on a 64-unit grid scaled to the
 * requested size.
 */
#include "pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

QPixmap documentPicture(const QString &glyph, const QColor &colour, bool hot)
{
    // 56 matches the icon size the navigation buttons request, so the icon is shown without
    // scaling.
    constexpr int S = 56;
    QPixmap pixmap(S, S);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The hot picture uses a band 25% lighter (lighter(125)).
    const QColor band = hot ? colour.lighter(125) : colour;
    // The sheet with a folded corner, lifted a little when hot.
    const int lift = hot ? 2 : 0;
    QPainterPath sheet;
    // The top edge stops at x 38 and runs diagonally to (48,14), which leaves room for the folded
    // corner drawn below.
    sheet.moveTo(8, 4 - lift);
    sheet.lineTo(38, 4 - lift);
    sheet.lineTo(48, 14 - lift);
    sheet.lineTo(48, 52 - lift);
    sheet.lineTo(8, 52 - lift);
    sheet.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The shadow is offset by (2, 2 + lift), so it stays put while the sheet rises. When hot, the
    // sheet top is at y 2 and the shadow top stays at y 6.
    p.drawPath(sheet.translated(2, 2 + lift));
    p.setPen(QPen(colour.darker(140), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(9, 5 - lift, 29, 9));
    p.setBrush(colour.darker(120));
    // The darker triangle fills the cut-off corner to look like the fold.
    p.drawPolygon(QPolygonF({QPointF(38, 4 - lift), QPointF(38, 14 - lift), QPointF(48, 14 - lift)}));
    // Ruled lines, then the character.
    p.setPen(QPen(QColor(190, 190, 190), 1));
    // Five ruled lines, at y 20, 26, 32, 38 and 44, shifted up with the sheet when hot.
    for (int y = 20; y <= 46; y += 6)
        p.drawLine(QPointF(13, y - lift), QPointF(43, y - lift));
    QFont font(u"宋体"_qs);
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    // The character is darker than the band: 130 normally and only 110 when hot, so it brightens
    // along with the band.
    p.setPen(band.darker(hot ? 110 : 130));
    p.drawText(QRectF(8, 16 - lift, 40, 34), Qt::AlignCenter, glyph);
    return pixmap;
}

QIcon navigationIcon(const QString &glyph, const QColor &colour)
{
    QIcon icon;
    icon.addPixmap(documentPicture(glyph, colour, false), QIcon::Normal);
    icon.addPixmap(documentPicture(glyph, colour, true), QIcon::Active);
    return icon;
}

QPixmap productPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in 64 units. A size of 32, for example, scales them by 0.5.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 160));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // A coat hanger.
    QPen pen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(32, 24);
    hook.lineTo(32, 20);
    // The arc is centred at (32,15) with radius 5. Qt angles start at 3 o'clock, so -90 begins at
    // (32,20), where the line ended, and a 270-degree counter-clockwise sweep ends at (27,15),
    // leaving the hook open on the left.
    hook.arcTo(QRectF(27, 10, 10, 10), -90, 270);
    p.drawPath(hook);
    // Repeating the first point closes the hanger's triangle even though a polyline is drawn.
    p.drawPolyline(QPolygonF({QPointF(32, 24), QPointF(10, 38), QPointF(54, 38), QPointF(32, 24)}));
    // A box of goods below it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 180, 60));
    p.drawRect(QRectF(18, 42, 28, 14));
    p.setBrush(QColor(200, 130, 30));
    // A darker strip down the middle of the box, from x 30 to 34, on a box centred at x 32.
    p.drawRect(QRectF(30, 42, 4, 14));
    return pixmap;
}

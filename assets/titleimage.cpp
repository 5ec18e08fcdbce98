// Draws the main window's banner, Title.jpg, at build time: our own picture, no artwork shipped.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Draws on a 64 x 64 design grid scaled into box, so a 62 x 62 box scales each unit by 0.96875;
// save and restore keep the translation, scale, pen and brush from reaching the title text drawn
// after it.
void drawMark(QPainter &p, const QRectF &box)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 64.0, box.height() / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    QPen pen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(32, 24);
    hook.lineTo(32, 20);
    // The arc starts at the bottom of the 10 x 10 box, (32, 20), where the line ends, so no
    // joining segment is added; it then sweeps three quarters of a circle.
    hook.arcTo(QRectF(27, 10, 10, 10), -90, 270);
    p.drawPath(hook);
    // Ending on the starting point closes the triangle under the hook's foot.
    p.drawPolyline(QPolygonF({QPointF(32, 24), QPointF(10, 38), QPointF(54, 38), QPointF(32, 24)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 180, 60));
    p.drawRect(QRectF(18, 42, 28, 14));
    p.restore();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The output path is argv[1]; exit code 2 tells a missing path apart from code 1 for a failed
    // save.
    if (argc < 2)
        return 2;
    // The gradient fill covers every pixel, so the image's uninitialised memory never shows.
    QImage image(1600, 81, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 1600, 0);
    sky.setColorAt(0, QColor(22, 70, 135));
    sky.setColorAt(0.55, QColor(48, 120, 190));
    sky.setColorAt(1, QColor(170, 210, 240));
    p.fillRect(image.rect(), sky);
    // A few soft stripes like folded cloth.
    p.setPen(Qt::NoPen);
    // Stripes start at x = 760, 890, … 1410 and reach up to 200 px right of that, so the last runs
    // past the 1600 px edge and is clipped; alpha rises from 14 to 29.
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 14 + i * 3));
        QPainterPath fold;
        const double x = 760 + i * 130;
        fold.moveTo(x, 81);
        fold.cubicTo(x + 40, 40, x + 90, 30, x + 160, 0);
        fold.lineTo(x + 200, 0);
        fold.cubicTo(x + 120, 40, x + 80, 60, x + 60, 81);
        fold.closeSubpath();
        p.drawPath(fold);
    }
    drawMark(p, QRectF(14, 9, 62, 62));
    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(92, 6, 700, 42), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tamsa进销存管理系统"));
    QFont sub(QStringLiteral("Noto Sans CJK SC"));
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(QColor(220, 235, 250));
    p.drawText(QRectF(94, 46, 700, 26), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("服装版  ·  进货  ·  销售  ·  库存  ·  POS"));
    // Painting ends before the image is written.
    p.end();
    // JPEG at quality 90; 0 on success, 1 on a failed write.
    return image.save(QString::fromLocal8Bit(argv[1]), "JPG", 90) ? 0 : 1;
}

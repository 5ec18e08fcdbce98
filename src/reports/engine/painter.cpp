/*
 * Draws prepared pages with a QPainter whose unit is 1/720 inch. Each item's millimetre rectangle
 * is converted with units() and drawn by its kind in page order, so later items paint over earlier
 * ones. renderPage, paintReport and writePdf only set up the device and the 720-per-inch scale
 * before handing each page to paintPage.
 */
#include "painter.h"

#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <utility>
#include <vector>

namespace tamsa::reports {

namespace {

constexpr double U = UnitsPerMm;

QRectF units(const QRectF &mm)
{
    return QRectF(mm.x() * U, mm.y() * U, mm.width() * U, mm.height() * U);
}

void drawFrame(QPainter &p, const PreparedItem &item)
{
    const QRectF r = units(item.rect);
    if (item.fill.isValid())
        p.fillRect(r, item.fill);
    // Sides are drawn only when some are set and the width is positive; the fill above is painted
    // either way.
    if (!item.frameSides || item.frameWidth <= 0)
        return;
    QPen pen(item.frameColor, item.frameWidth * U);
    // Square caps extend each side by half the pen width, so separately drawn sides meet at the
    // corners.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (item.frameSides == FrameAll) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    if (item.frameSides & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (item.frameSides & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (item.frameSides & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (item.frameSides & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// The fonts of one page, each made once and set only when the next text needs another.
class PageFonts
{
public:
    // A new PageFonts per page means each distinct spec is built with reportFont at most once on
    // that page, and setFont is skipped while consecutive texts share a spec.
    void use(QPainter &p, const FontSpec &spec)
    {
        if (m_current >= 0 && m_fonts[size_t(m_current)].first == spec)
            return;
        m_current = -1;
        for (size_t i = 0; i < m_fonts.size() && m_current < 0; ++i)
            if (m_fonts[i].first == spec)
                m_current = int(i);
        if (m_current < 0) {
            m_fonts.emplace_back(spec, reportFont(spec));
            m_current = int(m_fonts.size()) - 1;
        }
        p.setFont(m_fonts[size_t(m_current)].second);
    }

private:
    std::vector<std::pair<FontSpec, QFont>> m_fonts;
    int m_current = -1;
};

void drawText(QPainter &p, const PreparedItem &item, PageFonts &fonts)
{
    if (item.lines.isEmpty())
        return;
    fonts.use(p, item.font);
    p.setPen(item.color);
    const QRectF r = units(item.rect);
    const double lh = item.lineHeight * U;
    const double block = lh * item.lines.size();
    double y = r.top();
    // The lines form one block aligned inside the rect: a 10 mm rect holding two 4 mm lines starts
    // the block 1 mm down when centred.
    if (item.valign == VAlign::Center)
        y += (r.height() - block) / 2;
    else if (item.valign == VAlign::Bottom)
        y += r.height() - block;
    const double pad = 0.5 * U;
    const Qt::Alignment h = item.align == HAlign::Center ? Qt::AlignHCenter
        : item.align == HAlign::Right                    ? Qt::AlignRight
                                                         : Qt::AlignLeft;
    for (const QString &line : item.lines) {
        // TextDontClip lets text wider or taller than its line still show in full.
        p.drawText(QRectF(r.left() + pad, y, std::max(0.0, r.width() - 2 * pad), lh),
            int(h | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine), line);
        y += lh;
    }
}

} // namespace

void paintPage(QPainter &p, const PreparedPage &page)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    PageFonts fonts;
    for (const PreparedItem &item : page.items) {
        switch (item.kind) {
        case PreparedItem::Text:
            if (item.fill.isValid())
                p.fillRect(units(item.rect), item.fill);
            drawText(p, item, fonts);
            // The frame is drawn after the text with its fill cleared, since drawFrame would
            // otherwise fill over the text just drawn.
            if (item.frameSides) {
                PreparedItem frame = item;
                frame.fill = QColor();
                drawFrame(p, frame);
            }
            break;
        case PreparedItem::Rect:
            drawFrame(p, item);
            break;
        case PreparedItem::Line: {
            QPen pen(item.color, item.lineWidth * U);
            p.setPen(pen);
            p.drawLine(units(item.rect).topLeft(), units(item.rect).bottomRight());
            break;
        }
        case PreparedItem::Image: {
            if (item.image.isNull())
                break;
            QRectF target = units(item.rect);
            if (item.keepAspect) {
                const QSizeF s = QSizeF(item.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
                target = QRectF(target.topLeft(), s);
            }
            p.drawImage(target, item.image);
            break;
        }
        case PreparedItem::Bars: {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            // Bars without antialiasing keep their edges sharp for scanners.
            p.setRenderHint(QPainter::Antialiasing, false);
            const QPointF origin = units(item.rect).topLeft();
            // Bars are stored relative to the item, so each is moved by the item's top-left
            // corner.
            for (const QRectF &bar : item.bars)
                p.drawRect(units(bar).translated(origin));
            // Antialiasing is turned back on because the items that follow expect the setting
            // paintPage started with.
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setBrush(Qt::NoBrush);
            break;
        }
        }
    }
}

QImage renderPage(const PreparedPage &page, double dpi)
{
    const QSize size(
        int(std::lround(page.size.width() / 25.4 * dpi)), int(std::lround(page.size.height() / 25.4 * dpi)));
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dpi / 0.0254));
    image.setDotsPerMeterY(int(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    // Scaling by dpi/720 makes one painter unit 1/720 inch, the unit paintPage draws in.
    p.scale(dpi / 720.0, dpi / 720.0);
    paintPage(p, page);
    return image;
}

bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, int from, int to)
{
    if (report.pages.isEmpty())
        return true;
    // A negative to means the last page, and a larger to is clamped to it.
    const int last = to < 0 ? int(report.pages.size()) - 1 : std::min(to, int(report.pages.size()) - 1);
    QPainter p;
    if (!p.begin(&device))
        return false;
    const double scale = device.logicalDpiX() / 720.0;
    for (int i = std::max(0, from); i <= last; ++i) {
        // A new page is started before every page except the first one printed.
        if (i > from && !device.newPage())
            return false;
        p.save();
        p.scale(scale, scale);
        paintPage(p, report.pages[i]);
        p.restore();
    }
    return p.end();
}

bool writePdf(const PreparedReport &report, const QString &path)
{
    // An existing file is replaced only by a complete one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QPdfWriter writer(&file);
    // At 720 dpi the writer's logical DPI gives paintReport a scale of one.
    writer.setResolution(720);
    writer.setCreator(u"Tamsa"_qs);
    writer.setTitle(report.title);
    const QSizeF size = report.pages.isEmpty() ? QSizeF(210, 297) : report.pages.first().size;
    // Every page gets the first page's size; an empty report gets the A4 size of 210 × 297 mm.
    writer.setPageSize(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (report.pages.isEmpty()) {
        // Opening and closing a painter without drawing makes a PDF with one empty page.
        QPainter p(&writer); // one blank page
    } else if (!paintReport(writer, report)) {
        return false;
    }
    return file.commit();
}

} // namespace tamsa::reports

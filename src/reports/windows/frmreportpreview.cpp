/*
 * Shows a prepared report one page at a time as an image in a scroll area, with tool-bar actions
 * for paging, zoom, find, print and PDF export. Paging, zoom and find only change the shared state
 * (current page, zoom factor, find position and highlight rectangle) and then call render(), which
 * refreshes both tool-bar labels and redraws just the current page. Printing and export work on
 * the whole report and leave the shown page alone. Page sizes and item rectangles are in
 * millimetres and become pixels through the screen resolution times the zoom.
 */
#include "frmreportpreview.h"

#include "messages.h"
#include "painter.h"
#include "showmsg.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsa::reports {

namespace {
// Pixels per inch at 100 % zoom; with 25.4 mm per inch this gives about 3.78 pixels per
// millimetre.
constexpr double ScreenDpi = 96;
}

TfrmReportPreview::TfrmReportPreview(PreparedReport report, QWidget *parent)
    : QDialog(parent)
    , m_report(std::move(report))
    , m_scroll(new QScrollArea(this))
    , m_view(new QLabel(this))
    , m_pageLabel(new QLabel(this))
    , m_zoomLabel(new QLabel(this))
    , m_findText(new QLineEdit(this))
{
    // An untitled report gets the bare caption; otherwise the title follows it after " - ".
    setWindowTitle(m_report.title.isEmpty() ? msg::PreviewCaption : msg::PreviewCaption + u" - "_qs + m_report.title);
    auto *bar = new QToolBar(this);
    bar->addAction(u"放大"_qs, this, [this] { setZoom(m_zoom * 1.25); });
    bar->addAction(u"缩小"_qs, this, [this] { setZoom(m_zoom / 1.25); });
    bar->addAction(u"100%"_qs, this, [this] { setZoom(1.0); });
    bar->addAction(u"页宽"_qs, this, [this] { fitPage(false); });
    bar->addAction(u"整页"_qs, this, [this] { fitPage(true); });
    m_zoomLabel->setObjectName(u"lblZoom"_qs);
    bar->addWidget(m_zoomLabel);
    bar->addSeparator();
    bar->addAction(u"首页"_qs, this, [this] { goToPage(0); });
    bar->addAction(u"上页"_qs, this, [this] { goToPage(m_page - 1); });
    bar->addWidget(m_pageLabel);
    bar->addAction(u"下页"_qs, this, [this] { goToPage(m_page + 1); });
    bar->addAction(u"末页"_qs, this, [this] { goToPage(int(m_report.pages.size()) - 1); });
    bar->addSeparator();
    m_findText->setPlaceholderText(u"查找内容"_qs);
    m_findText->setMaximumWidth(160);
    bar->addWidget(m_findText);
    bar->addAction(u"查找"_qs, this, [this] { find(m_findText->text()); });
    // Return in the search box does the same as the find button, so both continue from the same
    // find position.
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { find(m_findText->text()); });
    bar->addSeparator();
    bar->addAction(u"打印"_qs, this, &TfrmReportPreview::print);
    bar->addAction(u"导出PDF"_qs, this, [this] {
        const QString path
            = QFileDialog::getSaveFileName(this, u"导出PDF"_qs, m_report.title + u".pdf"_qs, u"PDF (*.pdf)"_qs);
        // An empty path means the save dialog was cancelled, so nothing is written.
        if (!path.isEmpty())
            exportPdf(path);
    });
    bar->addSeparator();
    bar->addAction(u"关闭"_qs, this, &QDialog::accept);
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    resize(900, 700);
    // Draws the first page and fills both labels before the dialog is first shown.
    render();
}

QString TfrmReportPreview::pageLabel() const
{
    // 1-based for display, so page index 2 of 5 shows as 3 of 5; an empty report shows 0 of 0.
    return msg::PreviewPageOf.arg(m_report.pages.isEmpty() ? 0 : m_page + 1).arg(m_report.pages.size());
}

QString TfrmReportPreview::zoomLabel() const
{
    return msg::PreviewZoom.arg(qRound(m_zoom * 100));
}

void TfrmReportPreview::goToPage(int page)
{
    // Keeps the index within 0 … pages-1, so first/previous/next/last never step outside the
    // report. With no pages the upper bound becomes 0 instead of -1. The highlight is dropped only
    // when the page really changes, so pressing next on the last page keeps it.
    const int clamped = std::clamp(page, 0, std::max(0, int(m_report.pages.size()) - 1));
    if (clamped != m_page)
        m_highlight = QRectF();
    m_page = clamped;
    render();
}

void TfrmReportPreview::setZoom(double zoom)
{
    // Steps multiply or divide by 1.25, so four zoom-ins from 100 % give 244 %, and a fifth (305
    // %) … the clamp stops at 400 %; zooming out below 25 % stays at 25 %.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    render();
}

void TfrmReportPreview::fitPage(bool wholePage)
{
    if (m_report.pages.isEmpty())
        return;
    const QSizeF mm = m_report.pages[m_page].size;
    const QSize view = m_scroll->viewport()->size();
    // The page's millimetres become pixels at 100 %: an A4 width of 210 mm is about 794 px.
    const double perMm = ScreenDpi / 25.4;
    // A page as wide as the view is taller than it: its vertical scroll bar takes its room.
    const int bar = wholePage || m_scroll->verticalScrollBar()->isVisible()
        ? 0
        : m_scroll->verticalScrollBar()->sizeHint().width();
    const double across = (view.width() - bar - 1) / (mm.width() * perMm);
    // Whole page takes the smaller of the width and height ratios. Example: a viewport of 880×660
    // and an A4 page (about 794×1123 px) give 879/794 ≈ 1.11 across and 659/1123 ≈ 0.59 down, so
    // 59 %. The one pixel taken from each side keeps the image from just overflowing and bringing
    // up scroll bars.
    setZoom(wholePage ? std::min(across, (view.height() - 1) / (mm.height() * perMm)) : across);
}

bool TfrmReportPreview::find(const QString &text)
{
    if (text.isEmpty() || m_report.pages.isEmpty())
        return false;
    const int pages = int(m_report.pages.size());
    // The search resumes one item after the last hit, on the page of that hit, not on the page on
    // show. The initial state (page 0, item -1) starts at the first item.
    int page = m_findPage, item = m_findItem + 1;
    // Runs pages+1 passes, so after wrapping it comes back to the starting page from item 0 and
    // covers the items before the last hit. With 3 pages starting on page 1, it visits pages 1, 2,
    // 0 and then 1 again.
    for (int visited = 0; visited <= pages; ++visited) {
        const auto &items = m_report.pages[page].items;
        for (; item < items.size(); ++item) {
            const PreparedItem &i = items[item];
            if (i.text().contains(text, Qt::CaseInsensitive) || i.barcodeText.contains(text, Qt::CaseInsensitive)) {
                m_findPage = page;
                m_findItem = item;
                // Sets the page directly instead of calling goToPage, which would clear the
                // highlight just set when the page changes.
                m_page = page;
                m_highlight = i.rect;
                render();
                return true;
            }
        }
        page = (page + 1) % pages;
        item = 0;
    }
    ShowMsg(msg::RptTextNotFound.arg(text), MsgNotice);
    return false;
}

bool TfrmReportPreview::exportPdf(const QString &path)
{
    if (writePdf(m_report, path))
        return true;
    ShowMsg(msg::RptFileWriteFailed.arg(path), MsgError);
    return false;
}

void TfrmReportPreview::print()
{
    if (m_report.pages.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    const QSizeF size = m_report.pages.first().size;
    printer.setPageSize(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setFullPage(true);
    printer.setDocName(m_report.title);
    // Limits the dialog's page range to the report's pages, counted from 1.
    printer.setFromTo(1, int(m_report.pages.size()));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog counts pages from 1 and paintReport from 0, so "2 to 3" becomes 1 … 2. Any choice
    // other than a page range passes 0 and -1.
    int from = 0, to = -1;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage() - 1;
        to = printer.toPage() - 1;
    }
    paintReport(printer, m_report, from, to);
}

void TfrmReportPreview::render()
{
    m_pageLabel->setText(pageLabel());
    m_zoomLabel->setText(zoomLabel());
    if (m_report.pages.isEmpty()) {
        m_view->clear();
        return;
    }
    // Each call draws the page again at 96 dpi times the zoom; the image is kept so shownImage()
    // returns exactly what is on screen, highlight included.
    m_image = renderPage(m_report.pages[m_page], ScreenDpi * m_zoom);
    if (!m_highlight.isNull()) {
        QPainter p(&m_image);
        // The highlight rectangle is in millimetres and scales the same way as the page: at 150 %
        // a 10 mm width becomes about 57 px.
        const double s = ScreenDpi * m_zoom / 25.4;
        p.setPen(QPen(Qt::red, 2));
        p.drawRect(QRectF(m_highlight.x() * s, m_highlight.y() * s, m_highlight.width() * s, m_highlight.height() * s));
    }
    m_view->setPixmap(QPixmap::fromImage(m_image));
}

} // namespace tamsa::reports

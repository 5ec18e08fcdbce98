// The preview: page through, zoom (by steps, to the page's width or whole page; the tool bar shows the zoom in
// force), find, print and export to PDF. Only the page on show is drawn, so the first page appears at once
// whatever the report's length.
#pragma once

#include "layout.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace tamsa::reports {

class TfrmReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReportPreview(PreparedReport report, QWidget *parent = nullptr);

    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }
    QString pageLabel() const;
    QString zoomLabel() const;
    QImage shownImage() const { return m_image; }

public slots:
    void goToPage(int page);
    // Clamped to 25 % … 400 %.
    void setZoom(double zoom);
    // The zoom at which the page's width (`wholePage`: the whole page) fills the view.
    void fitPage(bool wholePage);
    // Next occurrence after the current find position; false (with a notice) when none.
    bool find(const QString &text);
    bool exportPdf(const QString &path);
    void print();

private:
    void render();

    PreparedReport m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    QImage m_image;
    QRectF m_highlight;
    int m_findPage = 0, m_findItem = -1;
    QScrollArea *m_scroll;
    QLabel *m_view;
    QLabel *m_pageLabel, *m_zoomLabel;
    QLineEdit *m_findText;
};

} // namespace tamsa::reports

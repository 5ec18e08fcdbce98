/*
 * Charts one summed column of a report's rows, totalled per value of the declared chart field, as
 * bars or a line. The constructor offers only the visible summed columns, preselects "Amount" and
 * starts date charts as lines; each change of either combo calls redraw, which builds a fresh
 * QChart from points() and deletes the old one. points() takes the totals from ChartPoints and,
 * for name charts, keeps the thirty largest. writePdf draws the caption, the condition and the
 * current chart on a landscape A4 page; exportPdf asks for the file first and refuses when there
 * is nothing to draw.
 */
#include "frmreportchart.h"

#include "errorguard.h"
#include "filedialogs.h"
#include "messages.h"
#include "showmsg.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

using namespace tamsa;
using namespace tamsa::reports;

namespace {

// The most names a non-date chart shows.
constexpr qsizetype MostNames = 30;

} // namespace

TfrmReportChart::TfrmReportChart(QWidget *owner, const ReportDeclaration &declaration, const RowSet &rows,
    const QList<ColumnSpec> &columns, const QString &conditionText)
    : QDialog(owner)
    , cmbKind(new QComboBox(this))
    , cmbValue(new QComboBox(this))
    , chartView(new QChartView(this))
    , btnPdf(new QPushButton(msg::RptChartPdf, this))
    , btnClose(new QPushButton(msg::RptChartClose, this))
    , m_decl(declaration)
    , m_rows(rows)
    , m_condition(conditionText)
{
    setWindowTitle(declaration.caption + u" - "_qs + msg::RptChart);
    cmbKind->setObjectName(u"cmbKind"_qs);
    cmbValue->setObjectName(u"cmbValue"_qs);
    cmbKind->addItems({msg::RptChartBar, msg::RptChartLine});
    // A chart over the date field starts as a line (index 1); any other field starts as bars.
    if (declaration.chartField.compare(declaration.dateField, Qt::CaseInsensitive) == 0)
        cmbKind->setCurrentIndex(1);
    // The summed columns the operator may see, by their titles.
    for (const QString &field : declaration.sumFields.mid(1)) {
        // sumFields[0] is the label column, so only the rest are candidates, and only those with a
        // column the operator may see; the title is shown and the field kept as item data.
        const auto c = std::find_if(columns.begin(), columns.end(),
            [&](const ColumnSpec &s) { return s.field.compare(field, Qt::CaseInsensitive) == 0; });
        if (c != columns.end() && !c->masked)
            cmbValue->addItem(c->title, c->field);
    }
    // "Amount" is preselected when offered; otherwise the first item stays, and an empty combo
    // makes points() empty.
    const int amount = cmbValue->findData(u"Amount"_qs);
    if (amount >= 0)
        cmbValue->setCurrentIndex(amount);
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(720, 420);

    auto *top = new QHBoxLayout;
    top->addWidget(cmbKind);
    top->addWidget(new QLabel(msg::RptChartValue, this));
    top->addWidget(cmbValue);
    top->addStretch(1);
    top->addWidget(btnPdf);
    top->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chartView, 1);

    // Connected after the items are added, so filling the combos does not redraw; the first
    // drawing is the explicit call below.
    connect(cmbKind, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(cmbValue, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(btnPdf, &QPushButton::clicked, this, [this] { guarded([this] { exportPdf(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    redraw();
}

TfrmReportChart::~TfrmReportChart() = default;

QList<ChartPoint> TfrmReportChart::points() const
{
    const QString field = cmbValue->currentData().toString();
    if (field.isEmpty())
        return {};
    QList<ChartPoint> points = ChartPoints(m_decl, m_rows, field);
    // With more than thirty names the points are ordered by absolute value, largest first, stable
    // so ties keep their order: of 45 names the 30 largest remain, a large negative total
    // included; dates are never cut.
    if (m_decl.chartField.compare(m_decl.dateField, Qt::CaseInsensitive) != 0 && points.size() > MostNames) {
        std::stable_sort(points.begin(), points.end(),
            [](const ChartPoint &a, const ChartPoint &b) { return std::abs(a.value) > std::abs(b.value); });
        points.resize(MostNames);
    }
    return points;
}

void TfrmReportChart::redraw()
{
    auto *chart = new QChart;
    chart->setTitle(m_decl.caption);
    chart->legend()->setVisible(false);
    const QList<ChartPoint> shown = points();
    QStringList labels;
    // Both bounds start at 0, so the axis always includes zero: values 5 to 80 give 0 to 80,
    // values -40 to -3 give -40 to 0.
    double low = 0, high = 0;
    for (const ChartPoint &p : shown) {
        labels << p.label;
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    auto *axisX = new QBarCategoryAxis;
    // Without points the axis still gets one empty category.
    axisX->append(labels.isEmpty() ? QStringList {QString()} : labels);
    // Above eight labels they are tilted so they do not overlap.
    if (labels.size() > 8)
        axisX->setLabelsAngle(-60);
    auto *axisY = new QValueAxis;
    // When high equals low (all totals zero, or no points) the range becomes low to low + 1 so the
    // axis has an extent.
    axisY->setRange(low, high > low ? high : low + 1);
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(u"%.2f"_qs);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    QAbstractSeries *series = nullptr;
    // Index 0 is the bar entry, as added in the constructor.
    if (cmbKind->currentIndex() == 0) {
        auto *set = new QBarSet(cmbValue->currentText());
        for (const ChartPoint &p : shown)
            *set << p.value;
        auto *bars = new QBarSeries;
        bars->append(set);
        series = bars;
    } else {
        auto *line = new QLineSeries;
        line->setName(cmbValue->currentText());
        // A category axis places category i at i + 0.5 of a unit-wide band.
        for (qsizetype i = 0; i < shown.size(); ++i)
            line->append(double(i), shown[i].value);
        series = line;
    }
    chart->addSeries(series);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    // The view takes the new chart and releases the old one without deleting it, so it is deleted
    // here after the swap.
    QChart *old = chartView->chart();
    chartView->setChart(chart);
    delete old;
}

bool TfrmReportChart::writePdf(const QString &path, QString *error)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    // At 150 dots per inch the page's painter coordinates are device dots, which the text and
    // chart rectangles below are laid out in.
    writer.setResolution(150);
    writer.setTitle(m_decl.caption);
    QPainter painter;
    if (!painter.begin(&writer)) {
        // The message then names the path that could not be opened.
        if (error)
            *error = path;
        return false;
    }
    const QRect page = painter.viewport();
    QFont font = painter.font();
    font.setPointSize(14);
    font.setBold(true);
    painter.setFont(font);
    const int line = painter.fontMetrics().height();
    painter.drawText(QRect(0, 0, page.width(), line), Qt::AlignHCenter, m_decl.caption);
    font.setPointSize(10);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(0, line, page.width(), painter.fontMetrics().height()), Qt::AlignLeft,
        msg::RptConditionLabel + m_condition);
    // The chart starts below the title line, the condition line and one blank line of the body
    // font.
    const int top = line + 2 * painter.fontMetrics().height();
    // The chart laid out at the page's proportions, whether or not the window was ever shown.
    QChart *chart = chartView->chart();
    const QRectF target(0, top, page.width(), page.height() - top);
    const QSizeF before = chart->size();
    // The chart is laid out 1200 wide at the target's proportions, so a 1700 by 1000 target gives
    // 1200 by about 706; render scales it into the target, and the old size is restored for the
    // window.
    chart->resize(QSizeF(1200, 1200 * target.height() / target.width()));
    chartView->scene()->render(&painter, target, QRectF(chart->pos(), chart->size()));
    chart->resize(before);
    // A failure while finishing the file also returns false, with the error text untouched.
    return painter.end();
}

void TfrmReportChart::exportPdf()
{
    // An empty chart asks for no file.
    if (points().isEmpty()) {
        ShowMsg(msg::RptChartNoData, MsgNotice);
        return;
    }
    QString path = chooseSaveFile(this, msg::RptChartPdf, msg::RptChartPdfFilter);
    if (path.isEmpty())
        return;
    // The suffix is added when missing, in any case: "chart" becomes "chart.pdf", while
    // "chart.PDF" stays as it is.
    if (!path.endsWith(u".pdf"_qs, Qt::CaseInsensitive))
        path += u".pdf"_qs;
    QString error;
    if (!writePdf(path, &error))
        ShowMsg(msg::ExportFailed.arg(error), MsgError);
}

// "图表" of a report: the totals of its rows per value of the declared date or name column as a bar or a line
// chart (Qt Charts), of one summed column at a time, titled with the report's caption and condition. Columns the
// operator may not see are not offered. Names beyond the largest thirty are left out so the labels stay legible;
// dates are all shown, in order. "导出PDF" draws the chart, the caption and the condition on an A4 page.
#pragma once

#include "columnspec.h"
#include "reportdecl.h"
#include "rowset.h"

#include <QDialog>

class QChartView;
class QComboBox;
class QPushButton;

class TfrmReportChart : public QDialog
{
    Q_OBJECT
public:
    TfrmReportChart(QWidget *owner, const tamsa::reports::ReportDeclaration &declaration, const tamsa::RowSet &rows,
        const QList<tamsa::ColumnSpec> &columns, const QString &conditionText);
    ~TfrmReportChart() override;

    // The points drawn for the chosen column.
    QList<tamsa::reports::ChartPoint> points() const;
    void redraw();
    bool writePdf(const QString &path, QString *error = nullptr);
    // Asks for a file and writes it.
    void exportPdf();

    QComboBox *cmbKind, *cmbValue;
    QChartView *chartView;
    QPushButton *btnPdf, *btnClose;

private:
    tamsa::reports::ReportDeclaration m_decl;
    tamsa::RowSet m_rows;
    QString m_condition;
};

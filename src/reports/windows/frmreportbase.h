// The window of every read-only report: a declaration (reportdecl.h) and its dictionary entry make a report. The
// grid shows the entry's rows under the condition (the declaration's default, or one an opener hands in), its
// footer says "合计" and totals the declared sums over the whole result; "查找" narrows it through the condition
// dialog (an unchanged condition reads nothing again), titles sort it, "导出" writes .xlsx, "打印" offers the
// module's templates with "查询条件" and "操作员" over the rows in the declared print order, "图表" charts the
// totals by the declared date or name column. A double-click or Enter opens the declared detail report narrowed to
// the row, or the row's bill in the window of its kind (AppContext::billWindow); "数量明细" shows the row's goods by
// colour and size in the matrix of the bill windows (AppContext::colorSizeView). Cost and price columns the
// operator may not see are masked on screen, in exports, in prints and in charts alike. A report with behaviour of
// its own overrides the hooks.
#pragma once

#include "conditions.h"
#include "frmbase.h"
#include "reportdecl.h"

#include <memory>

class DataGrid;
class QAction;
class QLabel;
class QToolButton;

namespace tamsa::reports {
class GridPrinting;
}

class TfrmReportBase : public TfrmStyleBase
{
    Q_OBJECT
public:
    TfrmReportBase(
        tamsa::AppContext &context, const tamsa::reports::ReportDeclaration &declaration, QWidget *owner = nullptr);
    ~TfrmReportBase() override;

    bool InitForm() override;
    // Re-query through the condition dialog.
    void search();
    // Reads the rows again under `condition`; false after an error (shown), the grid then empty.
    bool runQuery();
    virtual void CalcFooterSums();
    void exportRows();
    // A double-click or Enter on a row: the declared detail report or the row's bill, shown modally.
    virtual void DrillDown();
    // The detail report the current row opens, not yet shown; null when it opens none.
    std::unique_ptr<TfrmReportBase> createDrillWindow();
    // The bill window of the current row, not yet shown; null for a row without a bill or after
    // "不能处理该类型单据！".
    std::unique_ptr<QDialog> createDocumentWindow();
    // "数量明细": the current row's goods by colour and size under the condition, not yet shown; null when the report
    // has none or the goods has neither colours nor sizes.
    std::unique_ptr<QDialog> createQuantityWindow();
    // "图表": the totals of the rows as a bar or line chart.
    void showChart();

    const tamsa::reports::ReportDeclaration &declaration() const { return m_decl; }
    tamsa::reports::GridPrinting &printing() { return *m_printing; }

    QString Condition; // handed in by an opener before the window is shown; the default otherwise
    QString ConditionText;
    QList<tamsa::ConditionRow> conditionRows; // the condition dialog's rows, kept for the window's life
    QLabel *Label1, *lblCondition;
    QToolButton *ToolButton2; // "数量明细" where the report declares it, hidden otherwise
    DataGrid *gdResult;
    QAction *acChart;

private:
    tamsa::reports::ReportDeclaration m_decl;
    std::unique_ptr<tamsa::reports::GridPrinting> m_printing;
};

// The window of a report module ("frmRptGoodsSale_T"…), or null for a module without a declaration.
QDialog *CreateReportWindow(tamsa::AppContext &context, const QString &moduleCode, QWidget *owner = nullptr);

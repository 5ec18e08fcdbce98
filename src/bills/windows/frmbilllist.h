// Finding a stored bill: TfrmBillList, the list of one bill kind that a bill window's "查找" opens (a declaration
// of reportdecl.h names the kind's dictionary entry and list module), and TfrmHistoryBill, the business history of
// bills of every kind, which opens the bill of a row in its own window.
//
// The list starts with the last 30 days unless its opener hands in the condition it left with, narrows through the
// condition dialog ("过滤"), prints through the module's templates, and gives the BillNo of the chosen row
// (double-click, Enter or "确定"), or nothing when cancelled. Whoever may open the bill window may search it.
#pragma once

#include "conditions.h"
#include "frmbase.h"
#include "frmreportbase.h"
#include "reportdecl.h"

#include <memory>

class DataGrid;
class QLabel;
class QPushButton;

namespace tamsa::reports {
class GridPrinting;
}

class TfrmBillList : public TfrmCommonBase
{
    Q_OBJECT
public:
    TfrmBillList(
        tamsa::AppContext &context, const tamsa::reports::ReportDeclaration &declaration, QWidget *owner = nullptr);
    ~TfrmBillList() override;

    void CheckRights() override;
    bool InitForm() override;
    // "过滤": the condition dialog; a new condition reads the list again.
    void search();
    void choose();
    tamsa::reports::GridPrinting &printing() { return *m_printing; }

    QString Condition, ConditionText; // handed in before showing, read back after
    QList<tamsa::ConditionRow> conditionRows; // the dialog's rows, handed in and back like the condition
    QString ChosenBillNo;

    QLabel *Label1, *lblCondition;
    DataGrid *gdResult;
    QPushButton *btnSearch, *btnPrint, *btnOK, *btnCancel;

private:
    bool load(const QString &condition);
    tamsa::reports::ReportDeclaration m_decl;
    std::unique_ptr<tamsa::reports::GridPrinting> m_printing;
};

// Runs the list of the bill module `billModule` for `owner`, starting from its last condition (kept in the three
// in/out arguments); the chosen BillNo, or empty when cancelled or the kind has no list.
QString SearchBill(tamsa::AppContext &context, const QString &billModule, QWidget *owner, QString &condition,
    QString &conditionText, QList<tamsa::ConditionRow> &rows);

class TfrmHistoryBill : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmHistoryBill(tamsa::AppContext &context, QWidget *owner = nullptr);
    // "操作单据": the bill of the current row in the window of its kind.
    void DrillDown() override;
    // The bill window of the current row, not yet shown, on that bill; null after "不能处理该单据类型！".
    QDialog *createBillWindow();
    // The bill window's module for a BillType text, or empty for a kind not opened from here.
    static QString billModuleOf(const QString &billType);
};

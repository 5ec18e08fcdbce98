// The bar codes of one goods for printing labels: one row per colour and size with the number of labels
// ("打印数", 1 each at first, editable). "删除行" drops rows from the list only; ">>" offers the module's
// templates, headed by the standard one generated from the grid (so labels print on a fresh account set);
// each row prints as many times as its number says, in bar-code order. "导出" writes the list to a file.
#pragma once

#include "frmbase.h"
#include "reportdata.h"
#include "reporthost.h"

#include <memory>

class DataGrid;
class QMenu;
class QPushButton;

class TfrmBarCodeList
    : public TfrmDialogBase
    , public tamsa::reports::ReportHost
{
    Q_OBJECT
public:
    TfrmBarCodeList(tamsa::AppContext &context, qint64 goodsId, QWidget *owner = nullptr);
    bool InitForm() override;

    void deleteRows();
    void exportRows();
    // Runs a print-menu item: the standard template, a stored one, or the template manager.
    void printItem(QAction *item);

    tamsa::Connection &connection() override { return context().connection; }
    QString moduleCode() const override { return ModuleCode; }
    tamsa::AppContext &appContext() override { return context(); }
    const tamsa::reports::ReportData &reportData() override;
    using TfrmCommonBase::SetReportVariables;
    void SetReportVariables(tamsa::reports::ReportVariables &variables) override;
    bool previewBeforePrint() override { return context().session.printPreview; }
    QWidget *hostWidget() override { return this; }

    DataGrid *DBGridEh1;
    QPushButton *btnDel, *btnEditReport, *btnPrint, *btnExport;
    QMenu *ppmPrint;
    tamsa::reports::ReportPrompts *prompts; // the screen's by default; tests answer instead

private:
    void buildMenu();
    qint64 m_goodsId;
    std::unique_ptr<tamsa::reports::MemoryReportData> m_data;
};

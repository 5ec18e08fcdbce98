// Printing a bill: its lines (Data1), colour-size rows (Data2), head (Master) and the account's particulars
// (AccountInfo) handed to the report engine. A kind without templates gets the standard one generated from its
// grid's visible columns, so a bill prints on a fresh account set.
#pragma once

#include "reporthost.h"

class TfrmBillBase;

namespace tamsa::bills {

class BillReportHost : public reports::ReportHost
{
public:
    explicit BillReportHost(TfrmBillBase &window);
    QString moduleCode() const override;
    AppContext &appContext() override;
    const reports::ReportData &reportData() override;
    void SetReportVariables(reports::ReportVariables &variables) override;
    bool previewBeforePrint() override;
    QWidget *hostWidget() override;

    // Stores the generated "标准样式" for the kind when it has no template at all.
    void ensureStandardTemplate();

private:
    TfrmBillBase &m_window;
    std::unique_ptr<reports::MemoryReportData> m_data;
};

} // namespace tamsa::bills

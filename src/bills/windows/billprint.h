// Printing a bill from its window: the bill on show, handed to the report engine as billreport.h prepares it for
// the window and tamsa-cli alike. A kind without templates gets its generated standard one, so a bill prints on a
// fresh account set.
#pragma once

#include "billreport.h"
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
    // The session's account set and operator, with his rights.
    BillPrinting printing();

    TfrmBillBase &m_window;
    std::unique_ptr<reports::MemoryReportData> m_data;
};

} // namespace tamsa::bills

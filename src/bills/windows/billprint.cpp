/*
 * Adapts a bill window to the report engine's ReportHost interface, reading everything from the
 * TfrmBillBase it is given. printing() gathers the session's account set, operator and the
 * module's cost and price rights, and it feeds both the report data and the report variables.
 * reportData rebuilds the data from the window's document on each call and keeps it in m_data. The
 * reference it returns stays valid until the next call replaces m_data.
 */
#include "billprint.h"

#include "frmbillbase.h"
#include "moduletemplate.h"
#include "reportstore.h"
#include "showmsg.h"

namespace tamsa::bills {

BillReportHost::BillReportHost(TfrmBillBase &window)
    : m_window(window)
{ }

QString BillReportHost::moduleCode() const
{
    return m_window.ModuleCode;
}

AppContext &BillReportHost::appContext()
{
    return m_window.context();
}

BillPrinting BillReportHost::printing()
{
    const Session &session = m_window.context().session;
    BillPrinting p;
    p.accountSetId = session.accountSetId;
    p.accountSetName = session.accountSetName;
    p.operatorName = session.operatorName;
    // Cost and price visibility follow the module rights named CPrice and Price.
    p.costVisible = m_window.HasModuleRight(u"CPrice"_qs);
    p.priceVisible = m_window.HasModuleRight(u"Price"_qs);
    return p;
}

const reports::ReportData &BillReportHost::reportData()
{
    // A purchase with too many labels prints without them, and says so.
    QString notice;
    // BillReportData fills `notice` only when it has something to report; the notice is shown, and
    // the data is still returned.
    m_data = BillReportData(m_window.document(), printing(), &notice);
    if (!notice.isEmpty())
        ShowMsg(notice, MsgNotice);
    return *m_data;
}

void BillReportHost::SetReportVariables(reports::ReportVariables &variables)
{
    SetBillReportVariables(m_window.connection(), variables, printing());
}

bool BillReportHost::previewBeforePrint()
{
    return m_window.context().session.printPreview;
}

QWidget *BillReportHost::hostWidget()
{
    return &m_window;
}

void BillReportHost::ensureStandardTemplate()
{
    Connection &connection = m_window.connection();
    // Any template already stored for the module, standard or not, stops generation.
    if (!reports::ReportStore(connection).list(moduleCode()).isEmpty())
        return;
    // When BillStandardTemplate gives nothing, nothing is stored.
    if (const auto tpl = BillStandardTemplate(connection, m_window.declaration()))
        reports::EnsureStandardTemplate(connection, moduleCode(), *tpl);
}

} // namespace tamsa::bills

#include "billprint.h"

#include "datagrid.h"
#include "frmbillbase.h"
#include "moduletemplate.h"
#include "rowsetdata.h"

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

const reports::ReportData &BillReportHost::reportData()
{
    m_data = std::make_unique<reports::MemoryReportData>();
    BillDocument &doc = m_window.document();
    reports::AddRowSet(*m_data, reports::Data1, doc.lines());
    reports::AddRowSet(*m_data, reports::Data2, doc.cs());
    QStringList headFields;
    std::vector<SqlValue> headValues;
    for (const auto &[name, value] : doc.head().values()) {
        headFields << columnSpelling(name);
        headValues.push_back(value);
    }
    m_data->add(reports::MasterSet, headFields).addRow(std::move(headValues));
    const Result info = m_window.connection().exec(
        u"select * from S_AccountInfo where AccountId = $1"_qs, {qint64(m_window.context().session.accountSetId)});
    QStringList infoFields;
    for (int c = 0; c < info.columnCount(); ++c)
        infoFields << info.columnName(c);
    auto &infoSet = m_data->add(reports::AccountInfoSet, infoFields);
    for (int r = 0; r < info.rowCount(); ++r) {
        std::vector<SqlValue> values;
        values.reserve(size_t(info.columnCount()));
        for (int c = 0; c < info.columnCount(); ++c)
            values.push_back(info.value(r, c));
        infoSet.addRow(std::move(values));
    }
    m_data->setRight(u"CPrice"_qs, m_window.HasModuleRight(u"CPrice"_qs));
    m_data->setRight(u"Price"_qs, m_window.HasModuleRight(u"Price"_qs));
    return *m_data;
}

void BillReportHost::SetReportVariables(reports::ReportVariables &variables)
{
    variables.setText(u"操作员"_qs, m_window.context().session.operatorName);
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
    reports::EnsureStandardTemplate(m_window.connection(), moduleCode(),
        reports::StandardTemplateFromColumns(
            m_window.declaration().title, m_window.gdDetail->columns(), {u"Code"_qs, u"Quantity"_qs, u"Amount"_qs}));
}

} // namespace tamsa::bills

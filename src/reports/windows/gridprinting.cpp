/*
 * Connects a window's single data grid to the report machinery by acting as its ReportHost. The
 * constructor registers printTemplate as the window's template printer and the destructor removes
 * it. rebuild() stores a standard template built from the grid columns and fills the drop-down.
 * Each menu click goes through print(), which refreshes the rows and skips an empty grid.
 * PrintTemplate then calls back into reportData() and SetReportVariables() to fill the layout.
 */
#include "gridprinting.h"

#include "datagrid.h"
#include "errorguard.h"
#include "frmbase.h"
#include "moduletemplate.h"
#include "printmenu.h"
#include "rowsetdata.h"

#include <QAction>
#include <QMenu>

namespace tamsa::reports {

GridPrinting::GridPrinting(TfrmCommonBase &window, DataGrid &grid)
    : m_window(window)
    , m_grid(grid)
    , m_menu(new QMenu(&window))
{
    m_menu->setObjectName(u"ppmPrint"_qs);
    // The lambda captures this, so the destructor has to clear it again before the window can call
    // a destroyed object.
    window.setTemplatePrinter([this](int reportId) { printTemplate(reportId); });
}

GridPrinting::~GridPrinting()
{
    m_window.setTemplatePrinter({});
}

void GridPrinting::rebuild()
{
    const QString heading = title.isEmpty() ? m_window.windowTitle() : title;
    EnsureStandardTemplate(
        m_window.connection(), moduleCode(), StandardTemplateFromColumns(heading, m_grid.columns(), sumFields));
    // Clicks run inside guarded, so an error while printing is handled there instead of escaping
    // the menu's signal.
    BuildPrintMenu(m_menu, *this, [this](QAction *item) { guarded([this, item] { print(item); }); });
}

void GridPrinting::print(QAction *item)
{
    // The "New" item opens the template manager even on an empty grid. Only real templates run
    // beforePrint and need at least one row.
    if (item->objectName() != u"New") {
        if (beforePrint)
            beforePrint();
        if (m_grid.rows().rowCount() == 0)
            return;
    }
    PrintTemplate(
        *this, item, m_menu, [this](QAction *a) { guarded([this, a] { print(a); }); },
        prompts ? *prompts : defaultPrompts());
}

bool GridPrinting::printTemplate(int reportId)
{
    // Menu items are named "R" plus the template id, so report 7 is looked up as "R7". The menu is
    // rebuilt only when that item is missing, which covers a menu never built yet.
    const QString name = u"R"_qs + QString::number(reportId);
    if (m_menu->findChild<QAction *>(name) == nullptr)
        rebuild();
    QAction *item = m_menu->findChild<QAction *>(name);
    if (item)
        print(item);
    return item != nullptr;
}

QString GridPrinting::moduleCode() const
{
    return m_window.ModuleCode;
}

AppContext &GridPrinting::appContext()
{
    return m_window.context();
}

const ReportData &GridPrinting::reportData()
{
    // A fresh data object on each call. The returned reference stays valid until the next call or
    // until this object is destroyed.
    m_data = std::make_unique<MemoryReportData>();
    MemoryDataSet &set = AddRowSet(*m_data, Data1, m_grid.rows());
    if (moreData)
        moreData(*m_data);
    // What the grid masks prints masked, and so does every total computed from it.
    const bool cost = m_window.HasModuleRight(u"CPrice"_qs);
    const bool price = m_window.HasModuleRight(u"Price"_qs);
    m_data->setRight(u"CPrice"_qs, cost);
    m_data->setRight(u"Price"_qs, price);
    // Each masked column's field gets FieldRight::Price when the operator holds "CPrice",
    // otherwise FieldRight::CostPrice.
    for (const ColumnSpec &c : m_grid.columns())
        if (c.masked)
            set.setFieldRight(c.field, cost ? FieldRight::Price : FieldRight::CostPrice);
    return *m_data;
}

void GridPrinting::SetReportVariables(ReportVariables &variables)
{
    variables.setText(u"查询条件"_qs, conditionText ? conditionText() : QString());
    variables.setText(u"操作员"_qs, m_window.context().session.operatorName);
}

bool GridPrinting::previewBeforePrint()
{
    return m_window.context().session.printPreview;
}

QWidget *GridPrinting::hostWidget()
{
    return &m_window;
}

} // namespace tamsa::reports

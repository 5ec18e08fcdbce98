/*
 * A read-only list window built from a ListDeclaration. The constructor wires the common toolbar
 * actions to one DataGrid. InitForm loads the column set, masks cost and price fields the operator
 * has no right to, sets the footer totals and then fetches. refresh runs the module's view
 * statement with the declared condition filled in and replaces the grid's rows. exportRows writes
 * whatever the grid's model holds to an .xlsx file.
 */
#include "frmdictlist.h"

#include "datagrid.h"
#include "dictionary.h"
#include "filedialogs.h"
#include "gridexport.h"
#include "messages.h"
#include "showmsg.h"

#include <QVBoxLayout>

using namespace tamsa;

TfrmDictList::TfrmDictList(AppContext &context, ListDeclaration declaration, QWidget *owner)
    : TfrmStyleBase(context, owner)
    , grid(new DataGrid(this))
    , m_declaration(std::move(declaration))
{
    // ModuleCode and VTableID both take the declaration's module code, so LoadColumns and
    // GetViewSql key on the same value.
    ModuleCode = VTableID = m_declaration.moduleCode;
    grid->setObjectName(u"grdMain"_qs);
    contentLayout()->addWidget(grid);
    handle(CommonAction::acSearch, [this] { refresh(); });
    handle(CommonAction::acSetColumn, [this] { SetColumns(grid); });
    handle(CommonAction::acSaveColumnSet, [this] { SaveColumns(grid); });
    handle(CommonAction::acExport, [this] { exportRows(); });
    handle(CommonAction::acClose, [] {});
    for (CommonAction id : {CommonAction::acSearch, CommonAction::acSetColumn, CommonAction::acSaveColumnSet,
             CommonAction::acExport, CommonAction::acClose})
        addToolAction(id);
}

bool TfrmDictList::InitForm()
{
    // A failed base initialisation or column load returns before masking, so no rows are fetched.
    if (!TfrmStyleBase::InitForm() || !LoadColumns(grid, VTableID))
        return false;
    QStringList masked;
    // The masks add up: without both rights, the cost fields and the price fields are all masked.
    if (!m_declaration.costFields.isEmpty() && !HasModuleRight(u"CPrice"_qs))
        masked += m_declaration.costFields;
    if (!m_declaration.priceFields.isEmpty() && !HasModuleRight(u"Price"_qs))
        masked += m_declaration.priceFields;
    grid->setMasked(masked);
    grid->setSumFields(m_declaration.sumFields);
    // The total caption appears only when at least one field is summed; otherwise the footer text
    // is cleared.
    grid->setFooterText(m_declaration.sumFields.isEmpty() ? QString() : msg::FooterTotal);
    refresh();
    return true;
}

void TfrmDictList::refresh()
{
    const QString sql = GetViewSql(connection(), VTableID);
    // When GetViewSql gives nothing, the grid keeps its current rows.
    if (sql.isEmpty())
        return;
    grid->setRows(RowSet::fromResult(connection().exec(FillCondition(sql, m_declaration.condition))));
}

void TfrmDictList::exportRows()
{
    const QString path = chooseSaveFile(this, commonActionInfo(CommonAction::acExport).caption, u"Excel (*.xlsx)"_qs);
    // An empty path from the file dialog leaves without writing anything.
    if (path.isEmpty())
        return;
    QString error;
    if (!exportToXlsx(*grid->model(), path, &error))
        ShowMsg(msg::ExportFailed.arg(error), MsgError);
}

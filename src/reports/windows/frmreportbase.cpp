/*
 * Implements the generic read-only report window, driven by a ReportDeclaration. The constructor
 * builds the condition strip, the grid and the toolbar, and wires the actions and the GridPrinting
 * hooks. InitForm then sets the default condition when none was handed in, loads the columns,
 * masks cost and price columns by the operator's rights and runs the first query, so it must run
 * before the rows, the sums or the print title mean anything. search swaps Condition and queries
 * again, restoring the previous condition when the query fails. The drill, bill, quantity and
 * chart windows are all built from the grid's current row and shown modally.
 */
#include "frmreportbase.h"

#include "datagrid.h"
#include "errorguard.h"
#include "filedialogs.h"
#include "frmcondition.h"
#include "frmreportchart.h"
#include "gridexport.h"
#include "gridprinting.h"
#include "messages.h"
#include "rowsetdata.h"
#include "showmsg.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace tamsa;
using namespace tamsa::reports;

TfrmReportBase::TfrmReportBase(AppContext &context, const ReportDeclaration &declaration, QWidget *owner)
    : TfrmStyleBase(context, owner)
    , Label1(new QLabel(msg::RptConditionLabel, this))
    , lblCondition(new QLabel(msg::RptConditionAll, this))
    , ToolButton2(new QToolButton(this))
    , gdResult(new DataGrid(this))
    , acChart(new QAction(msg::RptChart, this))
    , m_decl(declaration)
    , m_printing(std::make_unique<GridPrinting>(*this, *gdResult))
{
    ModuleCode = m_decl.moduleCode;
    VTableID = m_decl.vTableId;
    setWindowTitle(m_decl.caption);
    lblCondition->setObjectName(u"lblCondition"_qs);
    gdResult->setObjectName(u"gdResult"_qs);
    auto *panel = new QWidget(this);
    panel->setObjectName(u"Panel1"_qs);
    auto *strip = new QHBoxLayout(panel);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(Label1);
    strip->addWidget(lblCondition, 1);
    contentLayout()->addWidget(panel);
    contentLayout()->addWidget(gdResult, 1);

    handle(CommonAction::acSearch, [this] { search(); });
    handle(CommonAction::acExport, [this] { exportRows(); });
    handle(CommonAction::acSetColumn, [this] { SetColumns(gdResult); });
    handle(CommonAction::acSaveColumnSet, [this] { SaveColumns(gdResult); });
    addToolAction(CommonAction::acSearch);
    ToolButton2->setObjectName(u"ToolButton2"_qs);
    // The button is always created, but its toolbar action is hidden when no quantity detail is
    // declared.
    ToolButton2->setText(m_decl.quantityDetail.isEmpty() ? msg::RptSpareButton : msg::RptQuantityDetail);
    ToolButton2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tlbFunction->addWidget(ToolButton2)->setVisible(!m_decl.quantityDetail.isEmpty());
    connect(ToolButton2, &QToolButton::clicked, this, [this] {
        guarded([this] {
            if (const auto window = createQuantityWindow())
                window->exec();
        });
    });
    tlbFunction->addSeparator();
    addToolAction(CommonAction::acExport);
    QAction *print = addToolAction(CommonAction::acPrint);
    // The print action carries the templates menu; InstantPopup makes a click open that menu at
    // once.
    print->setMenu(m_printing->menu());
    if (auto *button = qobject_cast<QToolButton *>(tlbFunction->widgetForAction(print)))
        button->setPopupMode(QToolButton::InstantPopup);
    acChart->setObjectName(u"acChart"_qs);
    tlbFunction->addAction(acChart);
    acChart->setVisible(!m_decl.chartField.isEmpty());
    connect(acChart, &QAction::triggered, this, [this] { guarded([this] { showChart(); }); });
    tlbFunction->addSeparator();
    addToolAction(CommonAction::acSetColumn, msg::SetColumnCaption);
    addToolAction(CommonAction::acSaveColumnSet);
    tlbFunction->addSeparator();
    addToolAction(CommonAction::acClose);
    m_printing->sumFields = m_decl.sumFields;
    // Read at print time, so a print shows the condition of the rows currently in the grid.
    m_printing->conditionText = [this] { return ConditionText; };
    if (!m_decl.secondData.isEmpty()) {
        // Only a report with a second data set runs it, under the condition current at print time,
        // and adds its rows as Data2.
        m_printing->moreData = [this](MemoryReportData &sets) {
            AddRowSet(sets, Data2, RunSecondData(connection(), m_decl, Condition));
        };
    }
    m_printing->beforePrint = [this] {
        // Templates that group by the print column need its rows together.
        if (!m_decl.printSort.isEmpty() && gdResult->rows().hasColumn(m_decl.printSort))
            gdResult->model()->sortBy({{m_decl.printSort, false}});
    };
    // activated fires on a double-click or on Enter, as the platform style decides.
    connect(gdResult->view(), &QTableView::activated, this, [this] { guarded([this] { DrillDown(); }); });
}

TfrmReportBase::~TfrmReportBase() = default;

bool TfrmReportBase::InitForm()
{
    if (!TfrmStyleBase::InitForm())
        return false;
    // A condition handed in by an opener is kept; only an empty one takes the declaration's
    // default.
    if (Condition.isEmpty()) {
        const QueryCondition c = DefaultCondition(m_decl);
        Condition = c.sql;
        ConditionText = c.text;
    }
    if (!LoadColumns(gdResult, VTableID))
        return false;
    QStringList masked;
    // Cost fields are hidden without the "CPrice" right and price fields without "Price"; an
    // operator lacking both gets both lists masked.
    if (!m_decl.costFields.isEmpty() && !HasModuleRight(u"CPrice"_qs))
        masked += m_decl.costFields;
    if (!m_decl.priceFields.isEmpty() && !HasModuleRight(u"Price"_qs))
        masked += m_decl.priceFields;
    gdResult->setMasked(masked);
    gdResult->setEditable(false);
    m_printing->title = windowTitle();
    m_printing->rebuild();
    // A failed query has already shown its message and left the grid empty; the window still
    // opens.
    runQuery();
    lblCondition->setText(ConditionText);
    CalcFooterSums();
    return true;
}

bool TfrmReportBase::runQuery()
{
    try {
        gdResult->setRows(RunReport(connection(), m_decl, Condition));
    } catch (const DbError &e) {
        // An error that means the connection is lost propagates; any other error empties the grid
        // and warns.
        rethrowIfLost(e);
        gdResult->setRows(RowSet());
        ShowMsg(msg::BaseSqlError, msg::TitleError, MsgWarning);
        return false;
    }
    return true;
}

// sumFields[0] names the column that says "合计" and the rest are summed: {"GoodsName", "Qty",
// "Amount"} sums Qty and Amount with "合计" under GoodsName; an empty list clears the label.
void TfrmReportBase::CalcFooterSums()
{
    // The grid holds the whole result, so its sums are those of the condition whatever is sorted.
    gdResult->setSumFields(m_decl.sumFields.mid(1));
    gdResult->setFooterText(m_decl.sumFields.isEmpty() ? QString() : msg::FooterTotal, m_decl.sumFields.value(0));
}

void TfrmReportBase::search()
{
    QString sql, text;
    if (!ShowConditionDialog(*this, conditionRows, sql, text))
        return;
    // With condition arguments the dialog's rows become the arguments and its SQL text is ignored;
    // with no rows the current rows stay.
    if (m_decl.conditionArguments) {
        if (conditionRows.isEmpty())
            return;
        sql = ConditionArguments(conditionRows);
    } else if (sql.trimmed().isEmpty()) {
        sql = u"1=1"_qs;
        text.clear();
    }
    if (sql == Condition)
        return;
    const QString previous = Condition;
    Condition = sql;
    // runQuery has emptied the grid, so the previous condition is run again to bring its rows
    // back; the label and footer keep their old values.
    if (!runQuery()) {
        // The previous rows stay with their label.
        Condition = previous;
        runQuery();
        return;
    }
    ConditionText = text;
    lblCondition->setText(ConditionText);
    CalcFooterSums();
}

void TfrmReportBase::exportRows()
{
    // With no rows a notice is shown and no file is asked for.
    if (gdResult->rows().rowCount() == 0) {
        ShowMsg(msg::BaseNoExportData, MsgNotice);
        return;
    }
    const QString path = chooseSaveFile(this, msg::RptExportTitle, u"Excel (*.xlsx)"_qs);
    if (path.isEmpty())
        return;
    QString error;
    // The grid's model is exported, and a failure reports the error text the export gives back.
    if (!exportToXlsx(*gdResult->model(), path, &error))
        ShowMsg(msg::ExportFailed.arg(error), MsgError);
}

std::unique_ptr<TfrmReportBase> TfrmReportBase::createDrillWindow()
{
    // Both lookups run first; a missing target or a row that gives no condition opens nothing.
    const ReportDeclaration *target = findReportDeclaration(m_decl.drill.target);
    const auto c = DrillCondition(
        m_decl, gdResult->rows(), gdResult->view()->currentIndex().row(), QueryCondition {Condition, ConditionText});
    if (!target || !c)
        return nullptr;
    auto window = std::make_unique<TfrmReportBase>(context(), *target, this);
    // Set before the window is shown, so its InitForm keeps this condition instead of the default.
    window->Condition = c->sql;
    window->ConditionText = c->text;
    return window;
}

std::unique_ptr<QDialog> TfrmReportBase::createDocumentWindow()
{
    const RowSet &rows = gdResult->rows();
    const int row = gdResult->view()->currentIndex().row();
    // No bill declared, or no current row (row -1), returns null without a message.
    if ((m_decl.billTypes.isEmpty() && m_decl.billModule.isEmpty()) || row < 0 || row >= rows.rowCount())
        return nullptr;
    const QString billNo = rows.text(row, u"BillNo"_qs);
    if (billNo.isEmpty())
        return nullptr;
    // The bill module comes from the row's BillType; an empty module or no window from the context
    // shows "不能处理该类型单据！" and returns null.
    const QString module = BillModuleOf(m_decl, rows.text(row, u"BillType"_qs));
    std::unique_ptr<QDialog> window(module.isEmpty() ? nullptr : context().billWindow(this, module, billNo));
    if (!window)
        ShowMsg(msg::RptUnknownBillType, MsgNotice);
    return window;
}

std::unique_ptr<QDialog> TfrmReportBase::createQuantityWindow()
{
    // Empty when the report declares no quantity detail or the row's goods has neither colours nor
    // sizes.
    const auto detail
        = RunQuantityDetail(connection(), m_decl, gdResult->rows(), gdResult->view()->currentIndex().row(), Condition);
    if (!detail)
        return nullptr;
    return std::unique_ptr<QDialog>(context().colorSizeView(
        this, detail->goodsId, detail->quantities, msg::RptQuantityDetailTitle.arg(detail->goodsName)));
}

void TfrmReportBase::DrillDown()
{
    // A declared detail report takes precedence: the bill window is never tried, even when the
    // drill window comes back null.
    if (!m_decl.drill.target.isEmpty()) {
        if (const auto window = createDrillWindow())
            window->exec();
        return;
    }
    if (const auto window = createDocumentWindow())
        window->exec();
}

void TfrmReportBase::showChart()
{
    // The grid's columns go along so the chart leaves out the masked ones.
    TfrmReportChart chart(this, m_decl, gdResult->rows(), gdResult->columns(), ConditionText);
    chart.exec();
}

QDialog *CreateReportWindow(AppContext &context, const QString &moduleCode, QWidget *owner)
{
    const ReportDeclaration *declaration = findReportDeclaration(moduleCode);
    // A bill-list declaration gets no report window; the caller owns the window returned.
    if (!declaration || declaration->billList)
        return nullptr;
    return new TfrmReportBase(context, *declaration, owner);
}

/*
 * Implements the bill list dialog, the SearchBill helper that runs it, and the history window's
 * drill-down into a bill. The caller hands Condition, ConditionText and conditionRows to the list
 * before exec and reads them back afterwards; InitForm fills in a default condition only when none
 * was handed in. search replaces the condition only when the new one loads, and choose sets
 * ChosenBillNo, which SearchBill returns. The history window maps a row's BillType text to a bill
 * module and opens that module's window on the row's BillNo.
 */
#include "frmbilllist.h"

#include "datagrid.h"
#include "errorguard.h"
#include "frmbill.h"
#include "frmcondition.h"
#include "gridprinting.h"
#include "messages.h"
#include "showmsg.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tamsa;
using namespace tamsa::reports;

// m_printing is built on gdResult, so gdResult must be initialised first; the header declares the
// widgets before m_printing, which keeps that order.
TfrmBillList::TfrmBillList(AppContext &context, const ReportDeclaration &declaration, QWidget *owner)
    : TfrmCommonBase(context, owner)
    , Label1(new QLabel(msg::BillListFilterLabel, this))
    , lblCondition(new QLabel(msg::RptConditionAll, this))
    , gdResult(new DataGrid(this))
    , btnSearch(new QPushButton(msg::BillListFilter, this))
    , btnPrint(new QPushButton(msg::BillListPrint, this))
    , btnOK(new QPushButton(msg::BillListOK, this))
    , btnCancel(new QPushButton(msg::BillListCancel, this))
    , m_decl(declaration)
    , m_printing(std::make_unique<GridPrinting>(*this, *gdResult))
{
    ModuleCode = m_decl.moduleCode;
    VTableID = m_decl.vTableId;
    setWindowTitle(m_decl.caption);
    resize(760, 460);
    lblCondition->setObjectName(u"lblCondition"_qs);
    gdResult->setObjectName(u"gdResult"_qs);
    btnSearch->setObjectName(u"btnSearch"_qs);
    btnPrint->setObjectName(u"btnPrint"_qs);
    btnOK->setObjectName(u"btnOK"_qs);
    btnCancel->setObjectName(u"btnCancel"_qs);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(lblCondition, 1);
    layout->addLayout(top);
    layout->addWidget(gdResult, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnSearch);
    bottom->addWidget(btnPrint);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    btnPrint->setMenu(m_printing->menu());
    m_printing->sumFields = m_decl.sumFields;
    // The print header reads ConditionText when printing, so it follows later searches without
    // rebuilding the print menu.
    m_printing->conditionText = [this] { return ConditionText; };
    connect(btnSearch, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { choose(); });
    // Cancel leaves ChosenBillNo empty, which SearchBill returns as "nothing chosen".
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        ChosenBillNo.clear();
        reject();
    });
    connect(gdResult->view(), &QTableView::activated, this, [this] { choose(); });
}

TfrmBillList::~TfrmBillList() = default;

void TfrmBillList::CheckRights()
{
    // Anyone who reaches the list may use it; rights are checked by the bill window that opens it.
    AccessDenied = false;
}

bool TfrmBillList::InitForm()
{
    if (!TfrmCommonBase::InitForm())
        return false;
    // An empty Condition means the opener handed none in; DefaultCondition supplies both the SQL
    // and its display text.
    if (Condition.isEmpty()) {
        const QueryCondition c = DefaultCondition(m_decl);
        Condition = c.sql;
        ConditionText = c.text;
    }
    if (!LoadColumns(gdResult, VTableID))
        return false;
    gdResult->setEditable(false);
    // The grid's footer sums leave out the first sum field, while the print menu gets the full
    // list.
    gdResult->setSumFields(m_decl.sumFields.mid(1));
    gdResult->setFooterText(msg::FooterTotal);
    // The result is ignored here: on a database error the grid is already empty and a warning
    // shown, and the window still opens.
    load(Condition);
    lblCondition->setText(ConditionText);
    m_printing->title = windowTitle();
    m_printing->rebuild();
    return true;
}

bool TfrmBillList::load(const QString &condition)
{
    // A lost connection is rethrown to the caller; any other database error empties the grid and
    // returns false.
    try {
        gdResult->setRows(RunReport(connection(), m_decl, condition));
    } catch (const DbError &e) {
        rethrowIfLost(e);
        gdResult->setRows(RowSet());
        ShowMsg(msg::BaseSqlError, msg::TitleError, MsgWarning);
        return false;
    }
    // The first row becomes current so Enter or "确定" chooses it without a click.
    if (gdResult->rows().rowCount() > 0)
        gdResult->view()->setCurrentIndex(gdResult->view()->model()->index(0, 0));
    return true;
}

void TfrmBillList::search()
{
    QString sql, text;
    if (!ShowConditionDialog(*this, conditionRows, sql, text))
        return;
    // An empty condition from the dialog means all bills: "1=1" with an empty text.
    if (sql.trimmed().isEmpty()) {
        sql = u"1=1"_qs;
        text.clear();
    }
    // A condition equal to the current one does nothing, not even a reload.
    if (sql == Condition)
        return;
    // When the new condition fails, the old one is loaded again so the rows match the label that
    // stays.
    if (!load(sql)) {
        load(Condition); // the previous rows stay with their label
        return;
    }
    Condition = sql;
    ConditionText = text;
    lblCondition->setText(ConditionText);
}

void TfrmBillList::choose()
{
    const RowSet &rows = gdResult->rows();
    const int row = gdResult->view()->currentIndex().row();
    // No current row, a row beyond the rows, or a result without a BillNo column gives an empty
    // BillNo, yet the dialog still accepts.
    ChosenBillNo
        = row >= 0 && row < rows.rowCount() && rows.hasColumn(u"BillNo"_qs) ? rows.text(row, u"BillNo"_qs) : QString();
    accept();
}

QString SearchBill(AppContext &context, const QString &billModule, QWidget *owner, QString &condition,
    QString &conditionText, QList<ConditionRow> &rows)
{
    // A module without a list declaration returns empty without opening anything, leaving the
    // three in/out arguments unchanged.
    const ReportDeclaration *declaration = billListOf(billModule);
    if (!declaration)
        return {};
    TfrmBillList list(context, *declaration, owner);
    list.Condition = condition;
    list.ConditionText = conditionText;
    list.conditionRows = rows;
    list.exec();
    // The condition is copied back even after a cancel, so the next search starts from the latest
    // filter.
    condition = list.Condition;
    conditionText = list.ConditionText;
    rows = list.conditionRows;
    return list.ChosenBillNo;
}

// ---------------------------------------------------------------------------------------------

TfrmHistoryBill::TfrmHistoryBill(AppContext &context, QWidget *owner)
    : TfrmReportBase(context, *findReportDeclaration(u"frmHistoryBill"_qs), owner)
{
    // The base report's second tool button is relabelled and its tool-bar action made visible to
    // open the current row's bill.
    ToolButton2->setText(msg::HistoryOpenBill);
    for (QAction *a : tlbFunction->actions())
        if (tlbFunction->widgetForAction(a) == ToolButton2)
            a->setVisible(true);
    connect(ToolButton2, &QToolButton::clicked, this, [this] { guarded([this] { DrillDown(); }); });
}

QString TfrmHistoryBill::billModuleOf(const QString &billType)
{
    // Matching is on the exact BillType text; a type not in this table gives an empty module.
    static const QList<QPair<QString, QString>> modules {{u"进货订单"_qs, u"frmBOrder"_qs},
        {u"进货单"_qs, u"frmBuy"_qs}, {u"进货退货单"_qs, u"frmBReturn"_qs}, {u"付款单"_qs, u"frmPay"_qs},
        {u"销售订单"_qs, u"frmSOrder"_qs}, {u"销售单"_qs, u"frmSale1"_qs}, {u"现款销售单"_qs, u"frmSale2"_qs},
        {u"销售退货单"_qs, u"frmSReturn"_qs}, {u"收款单"_qs, u"frmCharge"_qs}, {u"仓库盘点单"_qs, u"frmCheck"_qs},
        {u"仓库调拨单"_qs, u"frmMove"_qs}, {u"组装/拆卸单"_qs, u"frmCombine"_qs},
        {u"其他出入库"_qs, u"frmStockInOut"_qs}, {u"费用单"_qs, u"frmExpense"_qs}, {u"其它收入单"_qs, u"frmIncome"_qs},
        {u"银行存取款"_qs, u"frmBankInOut"_qs}, {u"领料单"_qs, u"frmDrawItem"_qs},
        {u"组装模型(配料单)"_qs, u"frmMMaterial"_qs}, {u"生产计划单"_qs, u"frmPPlan"_qs}};
    for (const auto &[type, module] : modules)
        if (type == billType)
            return module;
    return {};
}

QDialog *TfrmHistoryBill::createBillWindow()
{
    const RowSet &rows = gdResult->rows();
    const int row = gdResult->view()->currentIndex().row();
    if (row < 0 || row >= rows.rowCount())
        return nullptr;
    const QString module = billModuleOf(rows.text(row, u"BillType"_qs));
    // An unknown type and a module that CreateBillWindow cannot open end in the same notice.
    QDialog *window = module.isEmpty() ? nullptr : CreateBillWindow(context(), module, this);
    if (!window) {
        ShowMsg(msg::HistoryUnknownType, MsgNotice);
        return nullptr;
    }
    // Only windows derived from TfrmBillBase get the BillNo; it is set before the window is shown.
    if (auto *bill = qobject_cast<TfrmBillBase *>(window))
        bill->CurrentBillNo = rows.text(row, u"BillNo"_qs);
    return window;
}

void TfrmHistoryBill::DrillDown()
{
    // The window is owned here and deleted after exec returns; a null result, whose notice is
    // already shown, does nothing.
    const std::unique_ptr<QDialog> window(createBillWindow());
    if (window)
        window->exec();
}

/*
 * Runs the stock count window on top of the bill window: the new, save and two tool buttons are
 * rewired to start, save, cancel or audit a count through the stock check engine, and each of
 * these ends by rereading from the server whether a count is open (NoOpenCheck) and resetting the
 * buttons through SetBillState. Typed lines are checked for goods entered twice, and two lists,
 * differences and uncounted goods, open as separate dialogs. The small option, list and selection
 * dialogs used by these steps follow the window.
 */
#include "frmcheckstock.h"

#include "datagrid.h"
#include "errorguard.h"
#include "messages.h"
#include "questions.h"
#include "showmsg.h"
#include "stockcheck.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tamsa;
using namespace tamsa::bills;

TfrmCheckStock::TfrmCheckStock(AppContext &context, const BillWindowKind &declaration, QWidget *owner)
    : TfrmBill(context, declaration, owner)
    , lblStatus(new QLabel(msg::CheckNotAudited, pnlHead))
{
    lblStatus->setObjectName(u"lblStatus"_qs);
    lblStatus->setStyleSheet(u"color: #c00000; font-weight: bold;"_qs);
    lblStatus->hide();
    if (auto *grid = qobject_cast<QGridLayout *>(pnlHead->layout()))
        grid->addWidget(lblStatus, 0, 0, Qt::AlignLeft);
    // The new button starts a count; a started count is left by saving, auditing or cancelling it.
    QAction *start = action(CommonAction::acNew);
    // Drops every connection this window had on the new action, so only the count start below runs
    // when it fires.
    start->disconnect(this);
    start->setText(u"开始盘点"_qs);
    start->setToolTip(u"开始盘点"_qs);
    handle(CommonAction::acNew, [this] {
        TfrmSelectCheck dialog(connection(), this);
        dialog.exec();
        // Confirmed is only set by OK with a store chosen; closing the dialog any other way starts
        // nothing.
        if (dialog.Confirmed)
            startCount(dialog.StoreId, dialog.TypeCode);
    });
    // Counts are thrown away only through tbAA and cancelCount, never through the common cancel.
    action(CommonAction::acCancel)->setVisible(false);
    // A goods counted twice is settled before the count is saved.
    QAction *save = action(CommonAction::acSave);
    save->disconnect(this);
    // Saving goes through resolveSameGoods first and is skipped when it reports that editing
    // ended.
    handle(CommonAction::acSave, [this] {
        if (resolveSameGoods())
            saveBill();
    });
    N4 = new QAction(msg::CheckUncounted, this);
    N16 = new QAction(msg::CheckDifferences, this);
    N4->setObjectName(u"N4"_qs);
    N16->setObjectName(u"N16"_qs);
    ppmBill->addSeparator();
    ppmBill->addAction(N4);
    ppmBill->addAction(N16);
    // The lists are created with new and parented to this window; WA_DeleteOnClose frees each one
    // when it closes, and open() lets the window stay usable behind it.
    const auto show = [](QDialog *list) {
        list->setAttribute(Qt::WA_DeleteOnClose);
        list->open();
    };
    connect(N4, &QAction::triggered, this, [this, show] { guarded([this, show] { show(uncountedList()); }); });
    connect(N16, &QAction::triggered, this, [this, show] { guarded([this, show] { show(differencesList()); }); });
    connect(tbAA, &QToolButton::clicked, this, [this] { guarded([this] { cancelCount(); }); });
    connect(tbBB, &QToolButton::clicked, this, [this] {
        guarded([this] {
            TfrmOptionsB_Chk options(this);
            options.exec();
            // Choice is -1 on cancel, so only a confirmed choice audits; 1 audits fully, 0 partly.
            if (options.Choice >= 0)
                auditCount(options.Choice == 1);
        });
    });
}

bool TfrmCheckStock::InitForm()
{
    if (!TfrmBill::InitForm())
        return false;
    // Whatever bill the base opened, an open count takes its place, so the window starts on it.
    refreshOpenCheck();
    if (!NoOpenCheck) {
        CurrentBillNo = OpenCheck(connection());
        openBill(CurrentBillNo);
    }
    SetBillState(Browsing);
    return true;
}

void TfrmCheckStock::refreshOpenCheck()
{
    // OpenCheck gives the open count's bill number, empty when there is none.
    NoOpenCheck = OpenCheck(connection()).isEmpty();
}

void TfrmCheckStock::SetBillState(int state)
{
    TfrmBill::SetBillState(state);
    // IsFinish of -1 marks the shown bill as a count not yet audited; only then are the red label
    // and the audit button shown or enabled.
    const bool open = m_doc->hasBill() && m_doc->head().integer(u"IsFinish"_qs) == -1;
    lblStatus->setVisible(open);
    // Cancelling acts on the server's open count, so it is enabled whenever one exists, even when
    // another bill is shown.
    tbAA->setEnabled(!NoOpenCheck);
    tbBB->setEnabled(open);
    if (state != Browsing)
        return;
    // While browsing, new and delete wait until no count is open, and only the open count can be
    // edited.
    setActionOn(CommonAction::acNew, NoOpenCheck);
    setActionOn(CommonAction::acDel, NoOpenCheck);
    setActionOn(CommonAction::acEdit, open);
}

void TfrmCheckStock::startCount(qint64 storeId, const QString &typeCode)
{
    // A store id of 0 or below means none was chosen.
    if (storeId <= 0) {
        ShowMsg(msg::CheckChooseStore, u"提示"_qs, MsgNotice);
        return;
    }
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    const QDateTime login = context().session.loginTime;
    // The count is dated by the login date, or today when the session has no valid login time.
    const BillOutcome o = StartCheck(
        connection(), storeId, typeCode.trimmed(), login.isValid() ? login.date() : QDate::currentDate(), billContext);
    // Read again whatever the outcome, since a failed start may still have found or left a count
    // open.
    refreshOpenCheck();
    if (!o.ok) {
        ShowMsg(o.message, MsgNotice);
        SetBillState(Browsing);
        return;
    }
    CurrentBillNo = o.billNo;
    openBill(CurrentBillNo);
    editBill();
}

void TfrmCheckStock::auditCount(bool fullCount)
{
    // An enabled save button means unsaved edits: they are resolved and saved first, and the audit
    // stops when saving did not return the window to browsing.
    if (action(CommonAction::acSave)->isEnabled()) {
        if (!resolveSameGoods())
            return;
        saveBill();
        if (m_state != Browsing)
            return;
    }
    if (!m_doc->hasBill())
        return;
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    // The negative stock setting read from the server goes with the audit.
    billContext.negStock = ReadNegStock(connection());
    const BillOutcome o = AuditCheck(connection(), m_doc->billNo(), fullCount, billContext);
    if (!o.ok)
        ShowMsg(o.message, MsgError);
    refreshOpenCheck();
    openBill(CurrentBillNo);
    SetBillState(Browsing);
}

void TfrmCheckStock::cancelCount()
{
    // The count to cancel is asked from the server, not taken from the shown bill.
    const QString open = OpenCheck(connection());
    if (open.isEmpty() || !AskYesNo(this, msg::CheckAskCancel, u"提示"_qs, MsgNotice))
        return;
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    const BillOutcome o = CancelCheck(connection(), open, billContext);
    if (!o.ok)
        ShowMsg(o.message, MsgNotice);
    refreshOpenCheck();
    SetBillState(Browsing);
    // After cancelling, the window moves on with nextBill.
    nextBill();
}

void TfrmCheckStock::quantityEntered(int row)
{
    RowSet &lines = m_doc->lines();
    if (m_state != Editing || !m_doc->lineHasGoods(row))
        return;
    const qint64 goods = toInt(lines.value(row, u"GoodsId"_qs));
    // Despite its name, earlier finds the first other line with the same goods, above or below
    // this one.
    int earlier = -1;
    for (int r = 0; r < lines.rowCount() && earlier < 0; ++r)
        if (r != row && m_doc->lineHasGoods(r) && toInt(lines.value(r, u"GoodsId"_qs)) == goods)
            earlier = r;
    if (earlier < 0)
        return;
    TfrmOptionsA_Chk options(this);
    options.exec();
    // Cancelling the question drops this line; choice 0 adds it to the other line, 1 replaces the
    // other line's count.
    if (options.Choice < 0)
        m_doc->deleteLine(row);
    else
        m_doc->mergeLine(row, earlier, options.Choice == 0);
    // pad runs after the line is removed or merged, before the grid is redrawn.
    m_doc->pad();
    refreshGrid();
}

bool TfrmCheckStock::resolveSameGoods()
{
    const RowSet &lines = m_doc->lines();
    // Each answer takes a line away, so the search starts again until no goods is on two lines.
    for (bool again = true; again && m_state == Editing;) {
        again = false;
        QSet<qint64> seen;
        for (int row = 0; row < lines.rowCount() && !again; ++row) {
            if (!m_doc->lineHasGoods(row))
                continue;
            const qint64 goods = toInt(lines.value(row, u"GoodsId"_qs));
            if (seen.contains(goods)) {
                quantityEntered(row);
                again = true;
            }
            seen.insert(goods);
        }
    }
    // False when a question or merge ended editing, which tells the caller not to save.
    return m_state == Editing;
}

QDialog *TfrmCheckStock::stockList(const QString &caption, RowSet rows)
{
    // Cost and amount columns are shown only with the CPrice module right.
    return new TfrmStockList(caption, std::move(rows), HasModuleRight(u"CPrice"_qs), this);
}

QDialog *TfrmCheckStock::differencesList()
{
    const QStringList columns = {u"Code"_qs, u"BarCode"_qs, u"Name"_qs, u"Model"_qs, u"Unit1"_qs, u"AccountQty"_qs,
        u"RealQty"_qs, u"Quantity"_qs, u"CPrice"_qs, u"Amount"_qs};
    RowSet rows(columns);
    const RowSet &lines = m_doc->lines();
    QStringList goods;
    // A line with goods and a non-zero Quantity (the difference) is listed; the same test picks
    // the rows below.
    for (int row = 0; row < lines.rowCount(); ++row)
        if (m_doc->lineHasGoods(row) && !toDecimal(lines.value(row, u"Quantity"_qs)).isZero())
            goods << QString::number(toInt(lines.value(row, u"GoodsId"_qs)));
    QHash<qint64, QString> barCodes;
    if (!goods.isEmpty()) {
        // All bar codes come in one query: ids 12 and 40 become the array literal {12,40}, cast to
        // integer[] by the server.
        const Result r
            = connection().exec(u"select GoodsId, BarCode from B_Goods where GoodsId = any($1::integer[])"_qs,
                {u"{"_qs + goods.join(u',') + u'}'});
        for (int i = 0; i < r.rowCount(); ++i)
            barCodes.insert(toInt(r.value(i, 0)), r.text(i, 1));
    }
    for (int row = 0; row < lines.rowCount(); ++row) {
        if (!m_doc->lineHasGoods(row) || toDecimal(lines.value(row, u"Quantity"_qs)).isZero())
            continue;
        const int r = rows.appendRow();
        // Only the columns the lines actually have are copied; BarCode is then set from the
        // lookup, empty when the goods was not found.
        for (const QString &c : columns)
            if (lines.hasColumn(c))
                rows.setValue(r, c, lines.value(row, c));
        rows.setValue(r, u"BarCode"_qs, barCodes.value(toInt(lines.value(row, u"GoodsId"_qs))));
    }
    return stockList(msg::CheckDifferences, std::move(rows));
}

QDialog *TfrmCheckStock::uncountedList()
{
    // Lists snapshot goods with no saved line in this bill, so quantities typed but not yet saved
    // still count as uncounted. The left join keeps snapshot goods missing from B_Goods, with
    // empty fields.
    const Result r = connection().exec(
        u"select c.Code, c.BarCode, c.Name, c.Unit1, c.Model, a.Quantity as AccountQty, c.CPrice, "
        "a.Quantity * c.CPrice as Amount from D_TmpStock a left join B_Goods c on c.GoodsId = a.GoodsId "
        "where not exists (select 1 from D_CheckDetail b where a.GoodsId = b.GoodsId and b.BillNo = $1) "
        "order by c.Code"_qs,
        {m_doc->billNo()});
    return stockList(msg::CheckUncountedCaption, RowSet::fromResult(r));
}

CheckOptionsDialog::CheckOptionsDialog(
    const QString &prompt, const QString &groupTitle, const QString &first, const QString &second, QWidget *owner)
    : QDialog(owner)
    , rbFirst(new QRadioButton(first, this))
    , rbSecond(new QRadioButton(second, this))
    , btnOK(new QPushButton(u"确定"_qs, this))
    , btnCancel(new QPushButton(u"取消"_qs, this))
{
    setWindowTitle(msg::CheckOptionsCaption);
    // The first choice is preset, so OK always yields 0 or 1.
    rbFirst->setChecked(true);
    auto *layout = new QVBoxLayout(this);
    // An empty prompt adds no label, leaving only the group title.
    if (!prompt.isEmpty())
        layout->addWidget(new QLabel(prompt, this));
    auto *group = new QGroupBox(groupTitle, this);
    group->setObjectName(u"rgrpCheckOptions"_qs);
    auto *choices = new QVBoxLayout(group);
    choices->addWidget(rbFirst);
    choices->addWidget(rbSecond);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Choice = rbSecond->isChecked() ? 1 : 0;
        accept();
    });
    // Cancel, like closing the dialog, leaves Choice at -1.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOptionsA_Chk::TfrmOptionsA_Chk(QWidget *owner)
    : CheckOptionsDialog(msg::CheckSameGoods, {}, msg::CheckAddUp, msg::CheckOverwrite, owner)
{
    setObjectName(u"TfrmOptionsA_Chk"_qs);
}

TfrmStockList::TfrmStockList(const QString &caption, RowSet rows, bool costVisible, QWidget *owner)
    : QDialog(owner)
    , grdList(new DataGrid(this))
    , btnClose(new QPushButton(u"退出"_qs, this))
{
    setObjectName(u"TfrmStockList"_qs);
    setWindowTitle(caption);
    resize(760, 420);
    grdList->setObjectName(u"grdList"_qs);
    QList<ColumnSpec> columns;
    // Fixed columns: cost shows up to five decimals and amount up to two, every column read-only
    // and 80 wide.
    for (const auto &[field, title, format] : std::initializer_list<std::tuple<QString, QString, QString>> {
             {u"Code"_qs, u"货品代码"_qs, {}}, {u"BarCode"_qs, u"条形码"_qs, {}}, {u"Name"_qs, u"货品名称"_qs, {}},
             {u"Model"_qs, u"型号规格"_qs, {}}, {u"Unit1"_qs, u"单位"_qs, {}}, {u"AccountQty"_qs, u"库存数量"_qs, {}},
             {u"RealQty"_qs, u"盘点数量"_qs, {}}, {u"Quantity"_qs, u"盈亏数量"_qs, {}},
             {u"CPrice"_qs, u"成本价"_qs, u"0.#####"_qs}, {u"Amount"_qs, u"金额"_qs, u"0.##"_qs}}) {
        ColumnSpec c;
        c.field = field;
        c.title = title;
        c.format = format;
        c.readOnly = true;
        c.width = 80;
        columns << c;
    }
    grdList->setColumns(columns);
    grdList->setRows(std::move(rows));
    grdList->setEditable(false);
    if (!costVisible)
        grdList->setMasked({u"CPrice"_qs, u"Amount"_qs});
    btnClose->setObjectName(u"btnClose"_qs);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grdList);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmSelectCheck::TfrmSelectCheck(Connection &connection, QWidget *owner)
    : QDialog(owner)
    , lkcmbStore(new QComboBox(this))
    , edtGoodsTypeName(new QLineEdit(this))
    , btnOK(new QPushButton(u"确定(&O)"_qs, this))
    , btnCancel(new QPushButton(u"取消(&C)"_qs, this))
{
    setObjectName(u"TfrmSelectCheck"_qs);
    setWindowTitle(msg::CheckSelectCaption);
    lkcmbStore->setObjectName(u"lkcmbStore"_qs);
    edtGoodsTypeName->setObjectName(u"edtGoodsTypeName"_qs);
    const Result stores = connection.exec(u"select StoreId, Name from B_Store order by StoreId"_qs);
    for (int i = 0; i < stores.rowCount(); ++i)
        lkcmbStore->addItem(stores.text(i, 1), toInt(stores.value(i, 0)));
    // No store is preselected, so OK refuses until one is picked.
    lkcmbStore->setCurrentIndex(-1);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(u"盘点仓库："_qs, lkcmbStore);
    form->addRow(u"货品类别："_qs, edtGoodsTypeName);
    layout->addLayout(form);
    layout->addWidget(new QLabel(msg::CheckSelectNote, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (lkcmbStore->currentIndex() < 0) {
            ShowMsg(msg::CheckChooseStore, u"提示"_qs, MsgNotice);
            return;
        }
        // The store id is read from the item data set when the stores were loaded.
        StoreId = lkcmbStore->currentData().toLongLong();
        TypeCode = edtGoodsTypeName->text().trimmed();
        Confirmed = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOptionsB_Chk::TfrmOptionsB_Chk(QWidget *owner)
    : CheckOptionsDialog({}, u"盘点方式选择"_qs, msg::CheckPartial, msg::CheckFull, owner)
{
    setObjectName(u"TfrmOptionsB_Chk"_qs);
}

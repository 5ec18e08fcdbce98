/*
 * Runs the payment and receipt windows and the open-bill picker they use. TfrmSettlePick loads one
 * partner's bills whose total differs from what was taken and lets the operator mark them in the
 * last column. It hands the marked rows to pickBills, which writes each into a free or new line
 * through addBillLine. Line amounts come either from autoAllocate, which spreads the head amount
 * over the billed lines in order, or from typing. When typed, AmountDelegate refuses any value
 * amountAllowed rejects, and the cellEdited handler turns accepted text into a Decimal. toBill
 * packs the head and billed lines for SaveBill; deleting and reversing act on the same document.
 */
#include "frmsettlebill.h"

#include "datagrid.h"
#include "errorguard.h"
#include "messages.h"
#include "questions.h"
#include "showmsg.h"
#include "systemlog.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tamsa;
using namespace tamsa::bills;

namespace {

// The mark shown in the selection column; toggle, selectAll and confirm all compare the cell text
// against it, so any other text counts as unmarked.
const QString Tick = u"√"_qs;

// A value counts as blank when it is null or its text is only whitespace, so a line whose RBillNo
// is "  " is treated as having no bill.
bool blank(const SqlValue &v)
{
    return isNull(v) || toText(v).trimmed().isEmpty();
}

// The Amount cell takes a value only on a line with a bill, and only what the window allows.
class AmountDelegate : public QStyledItemDelegate
{
public:
    // Holds the window by reference and reads its document lines and amount rule at edit time; the
    // window creates it with itself as parent.
    AmountDelegate(TfrmSettleBill &window, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_window(window)
    { }

    // Returning no editor leaves the cell closed: the Amount cell of a line whose RBillNo is blank
    // cannot be opened, while every other cell gets the default editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (isAmount(index) && blank(m_window.document().lines().value(index.row(), u"RBillNo"_qs)))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // An Amount edit is checked before it reaches the model. Cleared text counts as 0. Text that
    // does not parse, or an amount amountAllowed rejects, shows the over-settled notice for this
    // side and returns without writing, so the cell keeps its old value.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (isAmount(index)) {
            const auto *edit = qobject_cast<QLineEdit *>(editor);
            const QString text = edit ? edit->text().trimmed() : QString();
            const std::optional<Decimal> amount = Decimal::parse(text.isEmpty() ? u"0"_qs : text);
            if (!amount || !m_window.amountAllowed(index.row(), *amount)) {
                ShowMsg(m_window.isPayment() ? msg::PayOverSettled : msg::ChargeOverSettled, MsgNotice);
                return;
            }
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // Matches by the grid model's column list rather than a fixed index, comparing the field name
    // case-insensitively; an index past the list is never Amount.
    bool isAmount(const QModelIndex &index) const
    {
        const auto &columns = m_window.gdDetail->model()->columns();
        return index.column() < columns.size()
            && columns.at(index.column()).field.compare(u"Amount"_qs, Qt::CaseInsensitive) == 0;
    }

    TfrmSettleBill &m_window;
};

} // namespace

// Lists the partner's bills whose TotalAmount differs from TakeAmount, by date and then number,
// from the purchase-side or sales-side view depending on pay.
TfrmSettlePick::TfrmSettlePick(Connection &connection, bool pay, qint64 partnerId, QWidget *owner)
    : QDialog(owner)
    , grdList(new QTableWidget(this))
    , spbAllSelect(new QPushButton(u"全选"_qs, this))
    , spbAllClear(new QPushButton(u"全清"_qs, this))
    , spbOK(new QPushButton(u"确定"_qs, this))
    , spbCancel(new QPushButton(u"取消"_qs, this))
{
    setObjectName(pay ? u"TfrmNotPayBillList"_qs : u"TfrmNotChargeBillList"_qs);
    setWindowTitle(pay ? msg::PayPickCaption : msg::ChargePickCaption);
    resize(640, 400);
    // The open-amount column differs by side, so the same row is read as NotPayAmount or
    // NotChargeAmount below.
    const QString open = pay ? u"NotPayAmount"_qs : u"NotChargeAmount"_qs;
    const Result r = connection.exec(pay ? u"select BillType, BillNo, BillDate, TotalAmount, TakeAmount, NotPayAmount "
                                           "from vPayBuyBill where SupplierId = $1 and TotalAmount <> TakeAmount "
                                           "order by BillDate, BillNo"_qs
                                         : u"select BillType, BillNo, BillDate, TotalAmount, TakeAmount, "
                                           "NotChargeAmount from vChargeSaleBill where ClientId = $1 and "
                                           "TotalAmount <> TakeAmount order by BillDate, BillNo"_qs,
        {partnerId});
    grdList->setObjectName(u"grdList"_qs);
    grdList->setColumnCount(6);
    grdList->setHorizontalHeaderLabels({u"开单日期"_qs, pay ? u"进货单号"_qs : u"销售单号"_qs, u"总金额"_qs,
        pay ? u"已付金额"_qs : u"已收金额"_qs, pay ? u"未付金额"_qs : u"未收金额"_qs, u"选择"_qs});
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList->setRowCount(r.rowCount());
    // Each result row is copied into a Row keyed by column name and kept in m_rows at the same
    // index as its grid row, which confirm relies on to map marked rows back to bills; BillDate
    // shows only its first ten characters and the last cell starts unmarked.
    for (int i = 0; i < r.rowCount(); ++i) {
        Row row;
        for (int c = 0; c < r.columnCount(); ++c)
            row.set(r.columnName(c), r.value(i, c));
        const QString texts[]
            = {row.text(u"BillDate"_qs).left(10), row.text(u"BillNo"_qs), row.decimal(u"TotalAmount"_qs).toString(),
                row.decimal(u"TakeAmount"_qs).toString(), row.decimal(open).toString(), QString()};
        for (int c = 0; c < 6; ++c)
            grdList->setItem(i, c, new QTableWidgetItem(texts[c]));
        m_rows.push_back(std::move(row));
    }
    // A single click toggles only on the selection column, while a double click toggles from any
    // column.
    connect(grdList, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 5)
            toggle(row);
    });
    connect(grdList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { toggle(row); });
    connect(spbAllSelect, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(spbAllClear, &QPushButton::clicked, this, [this] { selectAll(false); });
    connect(spbOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(spbCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grdList, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {spbAllSelect, spbAllClear})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton *b : {spbOK, spbCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
}

// Flips the mark between the tick and empty; a row with no item there is ignored.
void TfrmSettlePick::toggle(int row)
{
    if (QTableWidgetItem *item = grdList->item(row, 5))
        item->setText(item->text() == Tick ? QString() : Tick);
}

// Every row has an item in column 5 from the constructor, which this loop relies on.
void TfrmSettlePick::selectAll(bool on)
{
    for (int row = 0; row < grdList->rowCount(); ++row)
        grdList->item(row, 5)->setText(on ? Tick : QString());
}

// Rebuilds the picked list from scratch on each OK, in grid order, so bills come back in
// date-then-number order whatever order they were marked in.
void TfrmSettlePick::confirm()
{
    m_picked.clear();
    for (int row = 0; row < grdList->rowCount(); ++row)
        if (grdList->item(row, 5)->text() == Tick)
            m_picked.push_back(m_rows[size_t(row)]);
    accept();
}

// Save, delete and reverse go through the shared action handlers; the two toolbar buttons run the
// picker and the allocation inside guarded.
TfrmSettleBill::TfrmSettleBill(AppContext &context, const BillWindowKind &declaration, QWidget *owner)
    : TfrmBillBase(context, declaration, owner)
{
    handle(CommonAction::acSave, [this] { saveBill(); });
    handle(CommonAction::acDel, [this] { deleteBill(); });
    handle(CommonAction::acMakeRed, [this] { makeRedBill(); });
    tbShowStyle->hide();
    connect(tbAA, &QToolButton::clicked, this, [this] { guarded([this] { pickBills(); }); });
    connect(tbBB, &QToolButton::clicked, this, [this] { guarded([this] { autoAllocate(); }); });
    gdDetail->view()->setItemDelegate(new AmountDelegate(*this, this));
    // Typed amounts are numbers to the engine.
    connect(gdDetail->model(), &RowSetModel::cellEdited, this, [this](const QModelIndex &index) {
        const auto &columns = gdDetail->model()->columns();
        if (index.column() >= columns.size()
            || columns.at(index.column()).field.compare(u"Amount"_qs, Qt::CaseInsensitive) != 0)
            return;
        // Only a text value is converted, so an amount already held as a Decimal, such as one set
        // by autoAllocate, is left alone; the footer is refreshed so the Amount total follows the
        // edit.
        RowSet &lines = m_doc->lines();
        if (const SqlValue v = lines.value(index.row(), u"Amount"_qs); std::holds_alternative<QString>(v))
            lines.setValue(index.row(), u"Amount"_qs, toDecimal(v));
        gdDetail->refreshFooter();
    });
}

// startFor runs only after the base initialisation succeeds and only when the caller set
// SourceBillNo before InitForm.
bool TfrmSettleBill::InitForm()
{
    if (!TfrmBillBase::InitForm())
        return false;
    if (!SourceBillNo.isEmpty())
        startFor(SourceBillNo);
    return true;
}

QString TfrmSettleBill::openColumn() const
{
    return isPayment() ? u"NotPayAmount"_qs : u"NotChargeAmount"_qs;
}

// The footer totals the amount being settled, the bills' totals and taken amounts, and this side's
// open column.
void TfrmSettleBill::SetFooters()
{
    gdDetail->setSumFields({u"Amount"_qs, u"TotalAmount"_qs, u"TakeAmount"_qs, openColumn()});
    gdDetail->setFooterText(msg::BillTotalLabel);
}

// Picking and allocating need an editable bill, so both buttons are disabled only while Browsing.
void TfrmSettleBill::SetBillState(int state)
{
    TfrmBillBase::SetBillState(state);
    tbAA->setEnabled(state != Browsing);
    tbBB->setEnabled(state != Browsing);
}

// After the base shows the loaded document, each TextChoice head field is passed through
// headChoiceChanged so the account fields' visibility matches the stored style.
void TfrmSettleBill::showDocument()
{
    TfrmBillBase::showDocument();
    for (const HeadField &f : m_decl.head)
        if (f.type == HeadField::TextChoice)
            headChoiceChanged(f);
}

// Only an empty style or choice 0, 1 or 4 keeps the pay-type and bank fields visible; a style not
// among the choices gives index -1 and hides them. When hidden outside Browsing, their ids and
// names are cleared both in the head and in the line edits.
void TfrmSettleBill::headChoiceChanged(const HeadField &field)
{
    if (field.type != HeadField::TextChoice)
        return;
    // Only money that moves through an account names one.
    const QString style = m_doc->head().text(field.column).trimmed();
    const bool account = style.isEmpty() || field.choices.indexOf(style) == 0 || field.choices.indexOf(style) == 1
        || field.choices.indexOf(style) == 4;
    for (const QString &c : {u"PayTypeName"_qs, u"BankName"_qs})
        if (QWidget *w = headControls.value(c))
            w->setVisible(account);
    if (!account && m_state != Browsing) {
        for (const QString &c : {u"PayTypeId"_qs, u"BankId"_qs, u"PayTypeName"_qs, u"BankName"_qs})
            m_doc->head().set(c, SqlValue());
        for (const QString &c : {u"PayTypeName"_qs, u"BankName"_qs})
            if (auto *e = qobject_cast<QLineEdit *>(headControls.value(c)))
                e->clear();
    }
}

// The style is read through the head's second declared field; choice 1 or 3 returns without a
// notice, and a missing partner shows a prompt. Accepted bills fill lines through addBillLine, and
// the grid is refreshed once at the end.
void TfrmSettleBill::pickBills()
{
    tlbFunction->setFocus();
    if (m_state == Browsing) {
        ShowMsg(isPayment() ? msg::PayNotEditingPick : msg::ChargeNotEditingPick, MsgNotice);
        return;
    }
    const QString styleColumn = isPayment() ? u"PayStyle"_qs : u"ChargeStyle"_qs;
    const HeadField &style = m_decl.head.at(1);
    const int styleIndex = style.choices.indexOf(m_doc->head().text(styleColumn).trimmed());
    if (styleIndex == 1 || styleIndex == 3) // advances name no bills
        return;
    const QString partner = isPayment() ? u"SupplierId"_qs : u"ClientId"_qs;
    if (m_doc->head().isEmpty(partner)) {
        ShowMsg(isPayment() ? msg::PayEnterSupplier : msg::ChargeEnterClient, MsgNotice);
        return;
    }
    TfrmSettlePick pick(connection(), isPayment(), m_doc->head().integer(partner), this);
    if (pick.exec() != QDialog::Accepted)
        return;
    for (const Row &bill : pick.picked())
        addBillLine(bill);
    refreshGrid();
}

// Reuses the first line that has no RBillNo, so picked bills fill blank lines before new ones are
// appended; when every line is billed it returns the index appendLine gives.
int TfrmSettleBill::rowOfBillFree()
{
    RowSet &lines = m_doc->lines();
    for (int row = 0; row < lines.rowCount(); ++row)
        if (blank(lines.value(row, u"RBillNo"_qs)))
            return row;
    return m_doc->appendLine();
}

// Copies the bill's type, number, date, totals and open amount into the line; ReturnAmount is set
// to zero and Amount is not touched.
void TfrmSettleBill::addBillLine(const Row &bill)
{
    RowSet &lines = m_doc->lines();
    const int row = rowOfBillFree();
    lines.setValue(row, u"BillType"_qs, bill.get(u"BillType"_qs));
    lines.setValue(row, u"RBillNo"_qs, bill.get(u"BillNo"_qs));
    lines.setValue(row, u"BillDate"_qs, bill.get(u"BillDate"_qs));
    lines.setValue(row, u"TotalAmount"_qs, bill.get(u"TotalAmount"_qs));
    lines.setValue(row, u"TakeAmount"_qs, bill.get(u"TakeAmount"_qs));
    lines.setValue(row, u"ReturnAmount"_qs, qint64(0));
    lines.setValue(row, openColumn(), bill.get(openColumn()));
}

// headFromWidgets runs first so the head Amount is what is on screen. A zero amount shows a prompt
// and focuses the Amount field, but the loop still runs and sets every billed line's Amount to
// zero.
void TfrmSettleBill::autoAllocate()
{
    gdDetail->setFocus();
    headFromWidgets();
    Decimal left = m_doc->head().decimal(u"Amount"_qs);
    if (left.isZero()) {
        ShowMsg(isPayment() ? msg::PayEnterAmount : msg::ChargeEnterAmount, MsgNotice);
        if (QWidget *w = headControls.value(u"Amount"_qs))
            w->setFocus();
    }
    RowSet &lines = m_doc->lines();
    // Lines are filled in order: with head Amount 500 and open amounts 300, 400 and 100, the lines
    // get 300, then 200 with nothing left, then 0. Unbilled lines are skipped and keep their
    // Amount.
    for (int row = 0; row < lines.rowCount(); ++row) {
        if (blank(lines.value(row, u"RBillNo"_qs)))
            continue;
        const Decimal open = toDecimal(lines.value(row, openColumn()));
        if (left.isZero()) {
            lines.setValue(row, u"Amount"_qs, Decimal());
        } else if (left < open) {
            lines.setValue(row, u"Amount"_qs, left);
            left = Decimal();
        } else {
            lines.setValue(row, u"Amount"_qs, open);
            left = left - open;
        }
    }
    refreshGrid();
    gdDetail->view()->setCurrentIndex(gdDetail->model()->index(0, gdDetail->view()->currentIndex().column()));
}

// A negative open amount flips the bound: with open 300, 350 is refused and 300 or -10 allowed;
// with open -50, -60 is refused and -50 or 20 allowed.
bool TfrmSettleBill::amountAllowed(int row, const Decimal &amount) const
{
    const Decimal open = toDecimal(m_doc->lines().value(row, openColumn()));
    return open < Decimal() ? !(amount < open) : !(amount > open);
}

// Starts a new bill, then reads the source purchase or sale by number with its partner's name; the
// open amount is computed as Amount minus TakeAmount, with a missing TakeAmount taken as zero.
void TfrmSettleBill::startFor(const QString &billNo)
{
    newBill();
    const bool pay = isPayment();
    const Result r
        = connection().exec(pay ? u"select a.SupplierId, b.Name, BillNo, BillDate, Amount, "
                                  "coalesce(TakeAmount, 0), Amount - coalesce(TakeAmount, 0) from I_Buy a "
                                  "left join B_Supplier b on a.SupplierId = b.SupplierId where BillNo = $1"_qs
                                : u"select a.ClientId, b.Name, BillNo, BillDate, Amount, "
                                  "coalesce(TakeAmount, 0), Amount - coalesce(TakeAmount, 0) from O_Sale1 a "
                                  "left join B_Client b on a.ClientId = b.ClientId where BillNo = $1"_qs,
            {billNo});
    // Result columns are read by position in the select's order, and the line gets BillType 1.
    // When the number is not found the new bill stays empty, yet focus still goes to the head
    // Amount.
    if (r.rowCount()) {
        Row bill;
        bill.set(u"BillType"_qs, qint64(1));
        bill.set(u"BillNo"_qs, r.value(0, 2));
        bill.set(u"BillDate"_qs, r.value(0, 3));
        bill.set(u"TotalAmount"_qs, r.value(0, 4));
        bill.set(u"TakeAmount"_qs, r.value(0, 5));
        bill.set(openColumn(), r.value(0, 6));
        addBillLine(bill);
        const QString partner = pay ? u"Supplier"_qs : u"Client"_qs;
        m_doc->head().set(partner + u"Id"_qs, r.value(0, 0));
        m_doc->head().set(partner + u"Name"_qs, r.value(0, 1));
        headToWidgets();
        refreshGrid();
    }
    if (QWidget *w = headControls.value(u"Amount"_qs))
        w->setFocus();
}

// The head Amount is parsed again from its text: empty becomes null, a number becomes a Decimal,
// and text that does not parse is left as it was. Only lines with an RBillNo become bill lines,
// and their blank cells are left out.
Bill TfrmSettleBill::toBill() const
{
    Bill bill;
    bill.head = m_doc->head();
    const QString amount = bill.head.text(u"Amount"_qs).trimmed();
    if (amount.isEmpty())
        bill.head.set(u"Amount"_qs, SqlValue());
    else if (const auto parsed = Decimal::parse(amount))
        bill.head.set(u"Amount"_qs, *parsed);
    const RowSet &lines = m_doc->lines();
    for (int row = 0; row < lines.rowCount(); ++row) {
        if (blank(lines.value(row, u"RBillNo"_qs)))
            continue;
        BillLine line;
        for (const QString &c : lines.columnNames())
            if (!blank(lines.value(row, c)))
                line.row.set(c, lines.value(row, c));
        bill.lines.push_back(std::move(line));
    }
    return bill;
}

// Focus moves to the bill date before headFromWidgets reads the head. On failure the engine's
// message is shown, and a log entry is written with straight single quotes in the reason replaced,
// by ‘ for a new bill and ’ for an edit. On success the saved number is reopened and the window
// returns to Browsing.
void TfrmSettleBill::saveBill()
{
    dbeBillDate->setFocus();
    headFromWidgets();
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    const bool isNew = IsNewBill;
    const BillOutcome o
        = SaveBill(connection(), m_doc->kind(), toBill(), billContext, isNew ? QString() : CurrentBillNo);
    if (!o.ok) {
        ShowMsg(o.message, MsgNotice);
        QString reason = o.reason;
        reason.replace(u'\'', isNew ? u'‘' : u'’');
        WriteLogQuietly(connection(), context().session.operatorName,
            (isNew ? msg::BillLogNewFailed : msg::BillLogEditFailed).arg(ModuleName, dbeBillNo->text(), reason));
        return;
    }
    CurrentBillNo = o.billNo;
    openBill(CurrentBillNo);
    SetBillState(Browsing);
}

// Asks only when a bill is loaded; after the engine deletes it, the window moves to the next bill.
void TfrmSettleBill::deleteBill()
{
    if (!m_doc->hasBill() || !AskYesNo(this, msg::BillAskDelete, u"提示"_qs, MsgNotice))
        return;
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    const BillOutcome o = DeleteBill(connection(), m_doc->kind(), m_doc->billNo(), billContext);
    if (!o.ok) {
        ShowMsg(o.message, MsgNotice);
        return;
    }
    nextBill();
}

// Turns the shown bill into a new reversing one. RedBillNo keeps the reversed number, and BillNo
// and xmin are dropped from the head. Head and billed line amounts are negated, so 300 becomes
// -300. Nothing is stored until saveBill.
void TfrmSettleBill::makeRedBill()
{
    if (!m_doc->hasBill())
        return;
    Row &head = m_doc->head();
    head.set(u"RedBillNo"_qs, m_doc->billNo());
    head.remove(u"BillNo"_qs);
    head.remove(u"xmin"_qs);
    head.set(u"Amount"_qs, -head.decimal(u"Amount"_qs));
    RowSet &lines = m_doc->lines();
    for (int row = 0; row < lines.rowCount(); ++row)
        if (!blank(lines.value(row, u"RBillNo"_qs)))
            lines.setValue(row, u"Amount"_qs, -toDecimal(lines.value(row, u"Amount"_qs)));
    IsNewBill = true;
    showDocument();
    SetBillState(Reversing);
}

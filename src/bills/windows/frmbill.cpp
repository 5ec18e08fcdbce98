/*
 * Implements the general bill-entry window on top of TfrmBillBase, keeping the bill being edited
 * in m_doc and the window's declaration in m_decl. The constructor adds a bar-code footer,
 * colour/size display styles, per-line name choosers and spare toolbar buttons. Grid edits, key
 * presses and double-clicks are routed to handlers that change m_doc and then redraw through
 * refreshGrid. At fixed points the handlers call optional callbacks from m_decl, such as
 * headShown, headEdited and the quantity and price warnings. Save, delete and make-red go through
 * SaveBill, DeleteBill and makeRed, after which the bill is reopened or the window moves on.
 */
#include "frmbill.h"

#include "billpivot.h"
#include "cellbutton.h"
#include "datagrid.h"
#include "errorguard.h"
#include "frmcheckstock.h"
#include "frminputcs.h"
#include "frmmoveshop.h"
#include "frmselect.h"
#include "frmselectcombinemodel.h"
#include "frmsettlebill.h"
#include "frmsourcelist.h"
#include "masterwindows.h"
#include "messages.h"
#include "navkeys.h"
#include "questions.h"
#include "showmsg.h"
#include "sqlhelpers.h"
#include "systemlog.h"
#include "takeover.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <array>

using namespace tamsa;
using namespace tamsa::bills;

namespace {

// The fields cellEdited converts from typed text to Decimal before any recalculation. The match
// ignores case, so a column named "quantity" is converted too.
const QStringList NumericFields
    = {u"Quantity"_qs, u"Price"_qs, u"Discount"_qs, u"TaxRate"_qs, u"Amount"_qs, u"TakeQty"_qs, u"ReturnQty"_qs,
        u"NewSPrice1"_qs, u"NewSPrice2"_qs, u"NewSPrice3"_qs, u"NewSPrice4"_qs, u"NewDiscount"_qs,
        u"NewInsiderPrice"_qs, u"NewLowPrice"_qs, u"CPrice"_qs, u"SPrice1"_qs, u"RealQty"_qs, u"AccountQty"_qs};

// Compares column names ignoring case, so "price" matches "Price". Most field tests in this file
// go through it.
bool isField(const QString &field, const QString &name)
{
    return field.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

TfrmBill::TfrmBill(AppContext &context, const BillWindowKind &declaration, QWidget *owner)
    : TfrmBillBase(context, declaration, owner)
    , mnuBarCodeInput(new QAction(u"条形码输入"_qs, this))
    , mnuImportCheck(new QAction(u"导入数据采集器数据"_qs, this))
    , mnuExportCheck(new QAction(u"导出数据采集器文件"_qs, this))
    , mnuExportDetail(new QAction(u"导出明细"_qs, this))
    , mnuSizeHorizontal(new QAction(u"尺码横排"_qs, this))
    , mnuColorHorizontal(new QAction(u"颜色横排"_qs, this))
    , mnuTotalColorSize(new QAction(u"汇总显示"_qs, this))
    , lblBarCode(new QLabel(u"条形码："_qs, pnlFooter))
    , lblQty(new QLabel(u"数量："_qs, pnlFooter))
    , edtBarCode(new EntryEdit(pnlFooter))
    , edtQty(new EntryEdit(pnlFooter))
    , chkNoInputQty(new QCheckBox(u"数量默认为１"_qs, pnlFooter))
{
    // Must run first: it lays out pnlFooter's widgets, which the initializer list has just
    // created, and starts the footer collapsed.
    buildFooter();
    handle(CommonAction::acSave, [this] { saveBill(); });
    handle(CommonAction::acDel, [this] { deleteBill(); });
    handle(CommonAction::acMakeRed, [this] { makeRedBill(); });
    // Only the action is hidden; makeRedBill stays bound, and it still checks kind.redAllowed
    // itself.
    if (declaration.redHidden)
        action(CommonAction::acMakeRed)->setVisible(false);

    // Each of the three actions switches the line display through setShowStyle, and tbShowStyle
    // opens them as its menu.
    auto *styles = new QMenu(this);
    styles->setObjectName(u"mnuShowStyle"_qs);
    for (QAction *a : {mnuSizeHorizontal, mnuColorHorizontal, mnuTotalColorSize})
        styles->addAction(a);
    mnuSizeHorizontal->setObjectName(u"mnuSizeHorizontal"_qs);
    mnuColorHorizontal->setObjectName(u"mnuColorHorizontal"_qs);
    mnuTotalColorSize->setObjectName(u"mnuTotalColorSize"_qs);
    connect(mnuSizeHorizontal, &QAction::triggered, this, [this] { setShowStyle(ShowStyle::SizesAcross); });
    connect(mnuColorHorizontal, &QAction::triggered, this, [this] { setShowStyle(ShowStyle::ColorsAcross); });
    connect(mnuTotalColorSize, &QAction::triggered, this, [this] { setShowStyle(ShowStyle::Totals); });
    tbShowStyle->setMenu(styles);
    buildLookUpMenus();
    buildFileMenus();
    buildTotalPricing();
    tbShowStyle->setText(mnuTotalColorSize->text());
    // Category, bank and per-shop lines have no colour-size display and no bar-code entry.
    if (!declaration.kind().goodsLines) {
        // The hosting toolbar action is hidden rather than the button, because QToolBar shows and
        // hides an embedded widget through its action.
        for (QAction *a : tlbFunction->actions())
            if (tlbFunction->widgetForAction(a) == tbShowStyle)
                a->setVisible(false);
        mnuBarCodeInput->setVisible(false);
    }

    // Edits are handled once the grid has finished its own work (a chooser may open from them).
    connect(gdDetail->model(), &RowSetModel::cellEdited, this, [this](const QModelIndex &index) {
        const QString field = fieldAt(index);
        const int row = index.row();
        QMetaObject::invokeMethod(
            this, [this, row, field] { guarded([this, row, field] { cellEdited(row, field); }); },
            Qt::QueuedConnection);
    });
    // A receiving kind gets an arrears label added as a new last row of the head grid. If the head
    // layout is not a QGridLayout, the label is created but never placed.
    if (declaration.receivesPayment) {
        lblClientArrear = new QLabel(u"0.00"_qs, pnlHead);
        lblClientArrear->setObjectName(u"lblClientArrear"_qs);
        if (auto *grid = qobject_cast<QGridLayout *>(pnlHead->layout())) {
            const int row = grid->rowCount();
            grid->addWidget(new QLabel(u"客户欠款："_qs, pnlHead), row, 0);
            grid->addWidget(lblClientArrear, row, 1);
        }
    }
    // Key presses reach the view and mouse double-clicks reach its viewport, so eventFilter must
    // watch both.
    gdDetail->view()->installEventFilter(this);
    gdDetail->view()->viewport()->installEventFilter(this);
    // Moving past the last row appends a blank line only while editing; in any other state nothing
    // is added.
    connect(gdDetail, &DataGrid::pastLastRow, this, [this] {
        if (m_state == Editing) {
            m_doc->appendLine();
            refreshGrid();
        }
    });
    // Each choosable name column that has a button gets a cell button. It is enabled only while
    // editing and opens PickLineName for its row. The lambda refers to the declaration's LineName,
    // which must outlive this window.
    for (const LineName &name : declaration.lineNames)
        if (name.button && name.choosable())
            new CellButtonDelegate(
                *gdDetail, {name.nameColumn}, [this] { return m_state == Editing; },
                [this, &name](int row) { guarded([this, row, &name] { PickLineName(row, name); }); });
    // A name chosen from a list is a stop of Enter's run through a line, though it is not typed.
    gdDetail->setAlsoEntered([this](const QModelIndex &index) { return chooserName(fieldAt(index)) != nullptr; });
    // With source prices kept, Price is locked on any line whose source-link column is non-empty.
    // Only lines not taken over from another bill can be repriced.
    if (declaration.sourcePriceKept)
        gdDetail->model()->setCellLocked([this](int row, const QString &field) {
            return isField(field, u"Price"_qs) && !m_doc->lines().text(row, m_decl.sourceLink).isEmpty();
        });
    // Only Text head fields shown in a QLineEdit are watched, and only when the declaration
    // provides headEdited.
    if (declaration.headEdited)
        for (const HeadField &f : declaration.head)
            if (auto *edit = qobject_cast<QLineEdit *>(headControls.value(f.column)); edit && f.type == HeadField::Text)
                connect(edit, &QLineEdit::editingFinished, this,
                    [this, &f] { guarded([this, &f] { headEditFinished(f); }); });

    // Spare buttons are wired in order onto tbAA, tbBB and tbCC. Entries after the third are
    // ignored, so a kind with a single entry wires tbAA only.
    const std::array<QToolButton *, 3> spare {tbAA, tbBB, tbCC};
    for (size_t i = 0; i < declaration.spareButtons.size() && i < spare.size(); ++i) {
        const SpareButton::Action what = declaration.spareButtons[i].action;
        connect(spare.at(i), &QToolButton::clicked, this, [this, what] {
            guarded([this, what] {
                switch (what) {
                case SpareButton::TakeOver:
                    takeOverSource();
                    break;
                case SpareButton::Settle:
                    settleBill();
                    break;
                case SpareButton::OrderEntry:
                    orderEntry();
                    break;
                case SpareButton::Distribution:
                    takeDistribution();
                    break;
                case SpareButton::None:
                    break;
                }
            });
        });
    }
}

// Builds the checkable Alt+B bar-code action and the footer row. With the check box ticked, Return
// in the code field adds the line at once with quantity 1. Otherwise Return moves focus to the
// quantity field, whose own Return adds the line.
void TfrmBill::buildFooter()
{
    mnuBarCodeInput->setObjectName(u"mnuBarCodeInput"_qs);
    mnuBarCodeInput->setCheckable(true);
    mnuBarCodeInput->setShortcut(QKeySequence(u"Alt+B"_qs));
    addAction(mnuBarCodeInput);
    ppmBill->addSeparator();
    ppmBill->addAction(mnuBarCodeInput);
    connect(mnuBarCodeInput, &QAction::toggled, this, [this](bool on) { toggleBarcodeInput(on); });
    edtBarCode->setObjectName(u"edtBarCode"_qs);
    edtQty->setObjectName(u"edtQty"_qs);
    chkNoInputQty->setObjectName(u"chkNoInputQty"_qs);
    // The pattern also accepts an empty string or a lone dot, so barcodeQtyEntered still checks
    // for an empty quantity.
    edtQty->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*\\.?[0-9]*"_qs), edtQty));
    auto *row = new QHBoxLayout(pnlFooter);
    row->setContentsMargins(4, 2, 4, 2);
    for (QWidget *w : std::initializer_list<QWidget *> {lblBarCode, edtBarCode, lblQty, edtQty, chkNoInputQty})
        row->addWidget(w);
    row->addStretch();
    connect(edtBarCode, &QLineEdit::returnPressed, this, [this] {
        if (chkNoInputQty->isChecked()) {
            edtQty->setText(u"1"_qs);
            edtQty->setEnabled(false);
            guarded([this] { barcodeQtyEntered(); });
        } else {
            edtQty->setEnabled(true);
            edtQty->selectAll();
            edtQty->setFocus();
        }
    });
    connect(edtQty, &QLineEdit::returnPressed, this, [this] { guarded([this] { barcodeQtyEntered(); }); });
    // The footer starts hidden, in the same state the unchecked action implies.
    toggleBarcodeInput(false);
}

// When on, the footer is 40 pixels tall and shows the entry widgets. When off it collapses to an
// 8-pixel strip and focus returns to the bill number.
void TfrmBill::toggleBarcodeInput(bool on)
{
    pnlFooter->setFixedHeight(on ? 40 : 8);
    for (QWidget *w : std::initializer_list<QWidget *> {lblBarCode, edtBarCode, lblQty, edtQty})
        w->setVisible(on);
    chkNoInputQty->setVisible(on);
    if (on)
        edtBarCode->setFocus();
    else
        dbeBillNo->setFocus();
}

bool TfrmBill::InitForm()
{
    return TfrmBillBase::InitForm();
}

// Entering Editing forces the totals style, because only gdDetail is editable and the across views
// built into gdShow are read-only.
void TfrmBill::SetBillState(int state)
{
    TfrmBillBase::SetBillState(state);
    if (m_style != ShowStyle::Totals && state == Editing)
        setShowStyle(ShowStyle::Totals);
}

void TfrmBill::showDocument()
{
    // headShown runs before the base displays the head, so any values it derives reach the
    // widgets.
    if (m_decl.headShown)
        m_decl.headShown(*m_doc);
    TfrmBillBase::showDocument();
    // Records each Text head field's shown value; headEditFinished compares against this to detect
    // a real change.
    for (const HeadField &f : m_decl.head)
        if (f.type == HeadField::Text)
            m_headSeen.insert(f.column, m_doc->head().get(f.column));
    applyHeadTexts();
    refreshClientArrear();
    if (m_style != ShowStyle::Totals)
        buildAcrossRows();
}

// Compares the id before and after the base lookup as text. For example, supplier 12 becoming 15
// fires field.chosen, while choosing 12 again does not. The head is read from the widgets before
// the callbacks run and written back after, so typed values survive and derived ones appear.
void TfrmBill::lookupHead(const HeadField &field)
{
    const SqlValue before = m_doc->head().get(field.idColumn);
    TfrmBillBase::lookupHead(field);
    refreshClientArrear();
    const bool changed = field.chosen && toText(before) != m_doc->head().text(field.idColumn);
    if (m_decl.headShown || changed) {
        headFromWidgets();
        if (changed)
            field.chosen(*m_doc);
        if (m_decl.headShown)
            m_decl.headShown(*m_doc);
        headToWidgets();
    }
    // While editing, headLookedUp may ask the user to pick from a row set through
    // TfrmSelectCombineModel. The whole document is then redisplayed because the callback may
    // change lines as well as the head.
    if (m_decl.headLookedUp && m_state == Editing) {
        headFromWidgets();
        m_decl.headLookedUp(*m_doc, field, [this](const RowSet &models) {
            TfrmSelectCombineModel chooser(models, this);
            chooser.exec();
            return chooser.chosenRow();
        });
        showDocument();
    }
}

void TfrmBill::headEditFinished(const HeadField &field)
{
    // m_inHeadEdit stops a nested call while the callback or its message runs, since leaving the
    // edit for a message box can emit editingFinished again.
    if (m_state != Editing || m_inHeadEdit)
        return;
    headFromWidgets();
    const SqlValue before = m_headSeen.value(field.column);
    // Values are compared as text, so leaving a field without changing it does nothing.
    if (toText(m_doc->head().get(field.column)) == toText(before))
        return;
    m_inHeadEdit = true;
    const auto done = qScopeGuard([this] { m_inHeadEdit = false; });
    // On refusal the baseline in m_headSeen is kept, so the next time the field is left the same
    // check runs again, and focus goes back to the field.
    if (const QString refusal = m_decl.headEdited(*m_doc, field.column, before); !refusal.isEmpty()) {
        ShowMsg(refusal, MsgNotice);
        if (QWidget *edit = headControls.value(field.column))
            edit->setFocus();
        return;
    }
    m_headSeen.insert(field.column, m_doc->head().get(field.column));
    headToWidgets();
    refreshGrid();
}

// Shows Receive minus PreReceive for the head's client, with nulls read as 0. For example, Receive
// 500 and PreReceive 120 shows "380.00". With no client, or no matching client row, owed keeps its
// default value.
void TfrmBill::refreshClientArrear()
{
    if (!lblClientArrear)
        return;
    Decimal owed;
    if (!m_doc->head().isEmpty(u"ClientId"_qs)) {
        const Result r = connection().exec(
            u"select coalesce(Receive, 0) - coalesce(PreReceive, 0) from B_Client where ClientId = $1"_qs,
            {m_doc->head().get(u"ClientId"_qs)});
        if (r.rowCount())
            owed = toDecimal(r.value(0, 0));
    }
    lblClientArrear->setText(owed.rounded(2).toString());
}

void TfrmBill::headChoiceChanged(const HeadField &field)
{
    applyHeadTexts();
    // The refund choice: an offset against the payable needs no account.
    if (!isField(field.column, u"IsRCash"_qs))
        return;
    // When IsRCash is 0, the pay-type, bank and cheque widgets are hidden. Their names are cleared
    // in both the document and the edits, and PayTypeId and BankId are set to null.
    const bool cash = m_doc->head().integer(u"IsRCash"_qs) != 0;
    for (const QString &c : {u"PayTypeName"_qs, u"BankName"_qs, u"CheckNo"_qs}) {
        if (QWidget *w = headControls.value(c))
            w->setVisible(cash);
        if (!cash) {
            m_doc->head().set(c, QString());
            if (auto *e = qobject_cast<QLineEdit *>(headControls.value(c)))
                e->clear();
        }
    }
    if (!cash) {
        m_doc->head().set(u"PayTypeId"_qs, SqlValue());
        m_doc->head().set(u"BankId"_qs, SqlValue());
    }
}

// Returns an empty string for an invalid or out-of-range index, so every isField test against it
// fails.
QString TfrmBill::fieldAt(const QModelIndex &index) const
{
    const auto &columns = gdDetail->model()->columns();
    return index.isValid() && index.column() < columns.size() ? columns.at(index.column()).field : QString();
}

// Returns a pointer into m_decl.lineNames; the first matching choosable, buttoned column wins.
const LineName *TfrmBill::chooserName(const QString &field) const
{
    for (const LineName &name : m_decl.lineNames)
        if (name.button && name.choosable() && isField(field, name.nameColumn))
            return &name;
    return nullptr;
}

// A colour/size line is a goods line whose CSOptions is greater than 0.
bool TfrmBill::csGoods(int row) const
{
    return m_doc->lineHasGoods(row) && toInt(m_doc->lines().value(row, u"CSOptions"_qs)) > 0;
}

void TfrmBill::cellEdited(int row, const QString &field)
{
    RowSet &lines = m_doc->lines();
    // The queued call may arrive after a state change or after lines were removed, so the row and
    // state are checked again here.
    if (m_state != Editing || row < 0 || row >= lines.rowCount())
        return;
    if (NumericFields.contains(field, Qt::CaseInsensitive)) {
        const SqlValue v = lines.value(row, field);
        if (std::holds_alternative<QString>(v))
            lines.setValue(row, field, toDecimal(v));
    }
    // Typing a code or name becomes a goods lookup and ends the handling; no recalculation
    // follows.
    if (isField(field, u"Code"_qs) || isField(field, u"Name"_qs)) {
        LookupGoodsLine(row, lines.text(row, field));
        return;
    }
    // A line without goods, such as a category line, only needs the footer sums redrawn.
    if (!m_doc->lineHasGoods(row)) {
        refreshGrid(); // the footer sums a category line's amount too
        return;
    }
    // A quantity typed on a colour/size line is replaced by the sum of its matrix for this ItemNo,
    // so the typed value is discarded.
    if (isField(field, u"Quantity"_qs) && csGoods(row)) // only the matrix sets it
        lines.setValue(row, field, m_doc->csSum(toInt(lines.value(row, u"ItemNo"_qs))));
    // Editing Amount makes the document derive the other values from it. A false result, reported
    // as quantity times price being zero, shows a notice.
    if (isField(field, u"Amount"_qs)) {
        if (!m_doc->amountChanged(row))
            ShowMsg(msg::BillQtyTimesPriceZero, MsgNotice);
    } else if (isField(field, u"Quantity"_qs) || isField(field, m_doc->kind().priceColumn)
        || isField(field, u"Discount"_qs) || isField(field, u"TaxRate"_qs)
        || (!m_decl.countedColumn.isEmpty() && isField(field, m_decl.countedColumn))) {
        // Any change to quantity, price, discount, tax or the counted column recomputes the
        // amount, then keeps a plain line's colour/size record in step.
        m_doc->recalcAmount(row);
        m_doc->syncPlainCS(row);
    }
    // Warnings are shown only after refreshGrid, so the grid already shows the new values.
    refreshGrid();
    if (isField(field, u"Quantity"_qs) && m_decl.quantityWarning)
        if (const QString warning = m_decl.quantityWarning(*m_doc, row); !warning.isEmpty())
            ShowMsg(warning, MsgNotice);
    if (isField(field, m_doc->enteredColumn()))
        quantityEntered(row);
    if (isField(field, u"Price"_qs) && m_decl.priceWarning)
        if (const QString warning = m_decl.priceWarning(*m_doc, row); !warning.isEmpty())
            ShowMsg(warning, MsgNotice);
}

void TfrmBill::LookupGoodsLine(int row, const QString &text)
{
    // Returns unless the save action is enabled.
    if (!action(CommonAction::acSave)->isEnabled())
        return;
    RowSet &lines = m_doc->lines();
    // An exact match fills the line. If that line was the last one, a blank line is appended to
    // type into next.
    if (const qint64 goods = m_doc->findGoods(text); goods != 0) {
        if (m_doc->fillGoodsLine(row, goods) != 0 && row == lines.rowCount() - 1)
            m_doc->appendLine();
    } else {
        // Each goods picked fills the line at hand; one added while the chooser stays open moves on to the next
        // line, as the operator picks a run of goods at once.
        const qint64 store = m_doc->storeId();
        // For example, starting on row 4 with stayOpen: the first pick fills row 4 and moves to
        // row 5, and the next pick fills row 5. The callback needs at, which lives in this frame,
        // so the picks are handled during chooseGoods.
        int at = row;
        context().chooseGoods(
            this, text, store > 0 ? QString::number(store) : QString(), [this, &at](qint64 goodsId, bool stayOpen) {
                RowSet &rows = m_doc->lines();
                if (at >= rows.rowCount() || m_doc->fillGoodsLine(at, goodsId) == 0)
                    return;
                if (at == rows.rowCount() - 1)
                    m_doc->appendLine();
                if (stayOpen)
                    ++at;
                refreshGrid();
                gdDetail->view()->setCurrentIndex(
                    gdDetail->model()->index(at, std::max(0, gdDetail->view()->currentIndex().column())));
            });
    }
    // If the line still has no goods after the lookup or chooser, the typed code and name are
    // wiped.
    if (!m_doc->lineHasGoods(row)) {
        lines.setValue(row, u"Code"_qs, SqlValue());
        lines.setValue(row, u"Name"_qs, QString());
    }
    refreshGrid();
}

// Returns 0 outside editing and reversing, 3 for a line taken from a source bill, and otherwise 1
// for a new bill or 2 for a stored one.
int TfrmBill::MatrixMode(int row) const
{
    if (m_state != Editing && m_state != Reversing)
        return 0;
    if (!m_decl.sourceLink.isEmpty() && !m_doc->lines().text(row, m_decl.sourceLink).isEmpty())
        return 3;
    return IsNewBill ? 1 : 2;
}

bool TfrmBill::matrixColumn(const QString &field) const
{
    // The entered column and any of the declaration's matrix views open the matrix; names are
    // matched ignoring case.
    return isField(field, m_doc->enteredColumn()) || m_decl.matrixViews.contains(field, Qt::CaseInsensitive);
}

void TfrmBill::OpenMatrix(int row, const QString &column)
{
    if (!m_doc->lineHasGoods(row))
        return;
    const QString entered = m_doc->enteredColumn();
    const QString shown = column.isEmpty() ? entered : column;
    RowSet &lines = m_doc->lines();
    TfrmInputCS dialog(context(), this);
    dialog.setWindowTitle(msg::BillMatrixCaption.arg(lines.text(row, u"Code"_qs), lines.text(row, u"Name"_qs)));
    // Viewing a column other than the entered one, for example ReturnQty when Quantity is entered,
    // or any column while reversing, gives mode 0.
    dialog.Mode = m_state == Reversing || !isField(shown, entered) ? 0 : MatrixMode(row);
    dialog.BillNo = m_doc->billNo();
    dialog.ItemNo = toInt(lines.value(row, u"ItemNo"_qs));
    dialog.GoodsId = toInt(lines.value(row, u"GoodsId"_qs));
    // The dialog works directly on the document's colour/size rows. Only its Total is copied back,
    // and only when the user confirms.
    dialog.QtyDataSet = &m_doc->cs();
    dialog.QtyField = shown;
    dialog.StoreId = m_doc->storeId();
    dialog.exec();
    if (!dialog.Confirmed)
        return;
    lines.setValue(row, entered, dialog.Total);
    m_doc->recalcAmount(row);
    refreshGrid();
    if (m_decl.quantityWarning)
        if (const QString warning = m_decl.quantityWarning(*m_doc, row); !warning.isEmpty())
            ShowMsg(warning, MsgNotice);
    quantityEntered(row);
}

void TfrmBill::PickLineName(int row, const LineName &name)
{
    // Checks state and row range first, because double-clicks and key presses can reach here
    // outside editing.
    if (m_state != Editing || !name.choosable() || row < 0 || row >= m_doc->lines().rowCount())
        return;
    RowSet &lines = m_doc->lines();
    if (!name.tree.isEmpty()) {
        // A cancelled tree, or its root, leaves the name as it was.
        const auto [code, shown] = ChooseCategory(context(), name.tree, this);
        if (code.isEmpty())
            return;
        lines.setValue(row, name.idColumn, code);
        lines.setValue(row, name.nameColumn, shown);
        refreshGrid();
        return;
    }
    Result found;
    // A list name stores the first found row's key and name. A failed or empty look-up clears both
    // on the line.
    if (LookupOrPick(context(), lookupSpec(*name.chooser), u"Code"_qs, QString(), found, this)
        && found.rowCount() > 0) {
        lines.setValue(row, name.idColumn, found.value(0, name.tableKey));
        lines.setValue(row, name.nameColumn, found.value(0, u"Name"_qs));
    } else {
        lines.setValue(row, name.idColumn, SqlValue());
        lines.setValue(row, name.nameColumn, QString());
    }
    refreshGrid();
}

void TfrmBill::SelectLineUnit(int row)
{
    // Only goods lines not taken from a source bill can change unit.
    if (!m_doc->lineHasGoods(row)
        || (!m_decl.sourceLink.isEmpty() && !m_doc->lines().text(row, m_decl.sourceLink).isEmpty()))
        return;
    const Result g = connection().exec(u"select Name, Unit1, Unit2, UnitRate from B_Goods where GoodsId = $1"_qs,
        {m_doc->lines().value(row, u"GoodsId"_qs)});
    // Needs both unit names and a positive UnitRate; otherwise there is nothing to choose between.
    if (!g.rowCount() || g.text(0, 1).isEmpty() || g.text(0, 2).isEmpty() || !(toDecimal(g.value(0, 3)) > Decimal(0)))
        return;
    bool ok = false;
    // The dialog preselects the second unit when the line's Unit is 2.
    const QString unit = QInputDialog::getItem(this, msg::BillUnitCaption.arg(g.text(0, 0)), QString(),
        {g.text(0, 1), g.text(0, 2)}, toInt(m_doc->lines().value(row, u"Unit"_qs)) == 2 ? 1 : 0, false, &ok);
    if (!ok)
        return;
    // Unit 2 is chosen only when the text matches Unit2 and differs from Unit1. Goods whose two
    // units share a name therefore stay on unit 1.
    m_doc->setLineUnit(row, unit == g.text(0, 2) && unit != g.text(0, 1) ? 2 : 1);
    refreshGrid();
}

void TfrmBill::barcodeQtyEntered()
{
    // The checks run in order: code, then quantity, then state. Each check puts focus where input
    // is missing.
    const QString code = edtBarCode->text().trimmed();
    if (code.isEmpty()) {
        ShowMsg(msg::BillEnterBarCode, QString(), MsgNotice);
        edtBarCode->setFocus();
        return;
    }
    if (edtQty->text().trimmed().isEmpty()) {
        ShowMsg(msg::BillEnterQty, QString(), MsgNotice);
        edtQty->setFocus();
        return;
    }
    if (m_state != Editing) {
        ShowMsg(msg::BillNotEditingGoods, QString(), MsgNotice);
        return;
    }
    const Decimal quantity = toDecimal(SqlValue(edtQty->text().trimmed()));
    // The scan goes to the document's first free row. addBarcodeQty returns a refusal text, which
    // is empty on success.
    const int row = m_doc->firstFreeRow();
    const QString refusal = m_doc->addBarcodeQty(code, quantity, row);
    if (!refusal.isEmpty())
        ShowMsg(refusal, MsgNotice);
    refreshGrid();
    // A code that was not found stays selected, so the next scan replaces it.
    if (refusal.isEmpty())
        edtBarCode->clear();
    edtBarCode->setFocus();
    edtBarCode->selectAll();
}

void TfrmBill::takeOverSource()
{
    const BillSource &source = m_doc->kind().source;
    // A source prefix of "Order" opens the order list. A ClientId partner column means sales and
    // selects the sale lists and messages; any other means purchase.
    const bool fromOrder = source.prefix == u"Order";
    const bool sales = source.partnerColumn == u"ClientId";
    if (m_state != Editing) {
        ShowMsg(fromOrder ? msg::BillNotEditingNoOrder
                : sales   ? msg::BillNotEditingNoSale
                          : msg::BillNotEditingNoBuy,
            MsgNotice);
        return;
    }
    // A partner must be chosen first, because the chooser lists only that partner's bills.
    if (m_doc->head().isEmpty(source.partnerColumn)) {
        ShowMsg(sales ? msg::BillClientFirst : msg::BillSupplierFirst, MsgNotice);
        return;
    }
    std::unique_ptr<TfrmSourceList> chooser;
    if (fromOrder) {
        auto *orders = new TfrmOrderList(context(), m_doc->kind(), this);
        orders->OrderKind = sales ? u"销售订单"_qs : u"进货订单"_qs;
        chooser.reset(orders);
    } else if (sales) {
        chooser = std::make_unique<TfrmSaleList>(context(), m_doc->kind(), this);
    } else {
        chooser = std::make_unique<TfrmBuyList>(context(), m_doc->kind(), this);
    }
    chooser->PartnerId = m_doc->head().integer(source.partnerColumn);
    chooser->exec();
    if (chooser->ChosenBillNo.isEmpty())
        return;
    // The head is read from the widgets before the take-over, so values typed into it are kept.
    headFromWidgets();
    QString message;
    // If takeOver fails, the window is left as it was. If it succeeds, its message is shown after
    // the redisplay.
    if (!m_doc->takeOver(chooser->ChosenBillNo, &message))
        return;
    showDocument();
    if (!message.isEmpty())
        ShowMsg(message, MsgNotice);
}

// Both stores must be set. They filter the distribution list, and the chosen distribution is
// loaded only if takeDistribution accepts it.
void TfrmBill::takeDistribution()
{
    if (m_state != Editing) {
        ShowMsg(msg::MoveNotEditingNoPick, MsgNotice);
        return;
    }
    headFromWidgets();
    if (m_doc->head().isEmpty(u"OutStoreId"_qs) || m_doc->head().isEmpty(u"InStoreId"_qs)) {
        ShowMsg(msg::MoveStoresFirst, MsgNotice);
        return;
    }
    TfrmMoveShopList chooser(context(), m_doc->kind(), this);
    chooser.OutStoreId = m_doc->head().integer(u"OutStoreId"_qs);
    chooser.InStoreId = m_doc->head().integer(u"InStoreId"_qs);
    chooser.exec();
    if (chooser.ChosenBillNo.isEmpty() || !m_doc->takeDistribution(chooser.ChosenBillNo))
        return;
    showDocument();
}

void TfrmBill::settleBill()
{
    // A SupplierId partner means paying; anything else, including no partner column, means
    // charging.
    const bool pay = partnerColumn() == u"SupplierId";
    // An enabled save action means unsaved changes, so settling is refused until the bill is
    // saved.
    if (action(CommonAction::acSave)->isEnabled()) {
        ShowMsg(pay ? msg::BillBuyNotSavedNoPay : msg::SaleNotSavedNoCharge, MsgNotice);
        return;
    }
    if (!m_doc->hasBill())
        return;
    if (!OpenToPay(connection(), m_doc->kind(), m_doc->billNo())) {
        ShowMsg(pay ? msg::BillBuyFullyPaid : msg::SaleFullyCharged, MsgNotice);
        return;
    }
    // A new payment (receipt) settling this bill; what it settled shows when the bill is read again.
    std::unique_ptr<QDialog> settlement(CreateBillWindow(context(), pay ? u"frmPay"_qs : u"frmCharge"_qs, this));
    if (auto *bill = qobject_cast<TfrmBillBase *>(settlement.get()))
        bill->SourceBillNo = m_doc->billNo();
    settlement->exec();
    openBill(CurrentBillNo);
}

void TfrmBill::orderEntry()
{
    // The dialog is read-only unless this bill is being edited; the grid is redrawn afterwards in
    // either case.
    TfrmBOrderInput dialog(context(), *m_doc, this);
    dialog.BillNo = m_doc->billNo();
    dialog.Editable = m_state == Editing;
    dialog.exec();
    refreshGrid();
}

// Returns the id column of the first Lookup head field on SupplierId or ClientId, or an empty
// string if there is none.
QString TfrmBill::partnerColumn() const
{
    for (const HeadField &f : m_decl.head)
        if (f.type == HeadField::Lookup && (f.idColumn == u"SupplierId" || f.idColumn == u"ClientId"))
            return f.idColumn;
    return {};
}

void TfrmBill::saveBill()
{
    // Moving focus to the date ends any edit in progress, so headFromWidgets sees the last typed
    // value.
    dbeBillDate->setFocus();
    headFromWidgets();
    const QDateTime now = GetServerTime(connection());
    // daysTo counts midnights passed. From day 1 at 10:00 to a bill dated day 9 that is 8, which
    // asks. A bill dated day 8 gives 7 and saves without asking.
    if (now.daysTo(QDateTime(dbeBillDate->date(), QTime(0, 0))) > 7
        && !AskYesNo(this, msg::BillDateFarAhead, u"提示"_qs, MsgNotice))
        return;
    // The kind's questions (credit limit, below cost): any No ends the save quietly.
    const Bill bill = m_doc->toBill();
    for (const QString &question : BillQuestions(connection(), m_doc->kind(), bill))
        if (!AskYesNo(this, question, u"提示"_qs, MsgNotice))
            return;
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    billContext.negStock = ReadNegStock(connection());
    // secondUnitLines is always true for saves from this window.
    billContext.secondUnitLines = true;
    const bool isNew = IsNewBill;
    const BillOutcome o = SaveBill(connection(), m_doc->kind(), bill, billContext, isNew ? QString() : CurrentBillNo);
    if (!o.ok) {
        ShowMsg(o.message, MsgNotice);
        QString reason = o.reason;
        // Single quotes in the failure reason are replaced with typographic quotes, opening for a
        // new bill and closing for an edit, before the reason goes into the log.
        reason.replace(u'\'', isNew ? u'‘' : u'’');
        WriteLogQuietly(connection(), context().session.operatorName,
            (isNew ? msg::BillLogNewFailed : msg::BillLogEditFailed).arg(ModuleName, dbeBillNo->text(), reason));
        return;
    }
    // A new bill receives its number from SaveBill. It is then reopened from storage and shown in
    // the browsing state.
    CurrentBillNo = o.billNo;
    openBill(CurrentBillNo);
    SetBillState(Browsing);
}

void TfrmBill::deleteBill()
{
    if (!m_doc->hasBill() || !AskYesNo(this, msg::BillAskDelete, u"提示"_qs, MsgNotice))
        return;
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    billContext.negStock = ReadNegStock(connection());
    // On failure the message is shown and the bill stays open. On success the window moves to the
    // next bill.
    const BillOutcome o = DeleteBill(connection(), m_doc->kind(), m_doc->billNo(), billContext);
    if (!o.ok) {
        ShowMsg(o.message, MsgNotice);
        return;
    }
    nextBill();
}

void TfrmBill::makeRedBill()
{
    if (!m_doc->hasBill())
        return;
    const BillKind &kind = m_doc->kind();
    if (!kind.redAllowed) {
        ShowMsg(msg::BillRedNotAllowed, MsgNotice);
        return;
    }
    // refuseRed judges the bill as stored, not the copy being edited; if it cannot be loaded, the
    // check is skipped.
    if (kind.refuseRed)
        if (const auto stored = LoadBill(connection(), kind, m_doc->billNo()))
            if (const QString m = kind.refuseRed(*stored); !m.isEmpty()) {
                ShowMsg(m, MsgNotice);
                return;
            }
    // The current document becomes a new reversing bill: IsNewBill is set and the window enters
    // Reversing.
    m_doc->makeRed();
    IsNewBill = true;
    showDocument();
    SetBillState(Reversing);
}

void TfrmBill::setShowStyle(ShowStyle style)
{
    m_style = style;
    const QAction *named = style == ShowStyle::Totals ? mnuTotalColorSize
        : style == ShowStyle::ColorsAcross            ? mnuColorHorizontal
                                                      : mnuSizeHorizontal;
    tbShowStyle->setText(named->text());
    // Totals show the editable gdDetail, while the across styles show gdShow. Deleting lines is
    // allowed only in the totals view while editing.
    gdDetail->setVisible(style == ShowStyle::Totals);
    gdShow->setVisible(style != ShowStyle::Totals);
    setActionOn(CommonAction::acDelLine, style == ShowStyle::Totals && m_state == Editing);
    if (style != ShowStyle::Totals)
        buildAcrossRows();
}

// Builds gdShow from gdDetail's columns, inserting CSName and the pivot columns in front of
// Quantity. For example, with pivot.columns equal to 3 the order becomes CSName, F1, F2, F3,
// Quantity.
void TfrmBill::buildAcrossRows()
{
    const bool colors = m_style == ShowStyle::ColorsAcross;
    LinePivot pivot = pivotLines(*m_doc, colors);
    QList<ColumnSpec> columns;
    for (const ColumnSpec &c : gdDetail->columns()) {
        if (isField(c.field, u"Quantity"_qs)) {
            ColumnSpec name;
            name.field = u"CSName"_qs;
            name.title = colors ? u"尺码"_qs : u"颜色"_qs;
            name.width = 55;
            columns << name;
            for (int i = 1; i <= pivot.columns; ++i) {
                ColumnSpec f;
                f.field = u"F%1"_qs.arg(i);
                f.title = colors ? u"颜色| "_qs : u"尺码| "_qs;
                f.width = 55;
                columns << f;
            }
        }
        ColumnSpec copy = c;
        copy.readOnly = true;
        columns << copy;
    }
    // Every column is made read-only, the inserted ones included, because gdShow only displays the
    // pivot.
    for (ColumnSpec &c : columns)
        c.readOnly = true;
    gdShow->setColumns(columns);
    gdShow->setRows(std::move(pivot.rows));
    gdShow->setEditable(false);
    gdShow->setSumFields({u"Quantity"_qs, u"Amount"_qs});
    gdShow->setFooterText(msg::BillTotalLabel);
}

bool TfrmBill::eventFilter(QObject *watched, QEvent *event)
{
    // Double-clicking Label11 opens the totals, in any state.
    if (watched == Label11 && event->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { openTotal(); });
        return true;
    }
    QTableView *view = gdDetail->view();
    if (watched == view || watched == view->viewport()) {
        const QModelIndex index = view->currentIndex();
        const QString field = fieldAt(index);
        const bool editing = m_state == Editing;
        if (event->type() == QEvent::KeyPress && index.isValid()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Enter on Unit1 opens the unit chooser instead of moving on.
            if (editing && enter && isField(field, u"Unit1"_qs)) {
                guarded([this, index] { SelectLineUnit(index.row()); });
                return true;
            }
            // A name chosen from a list: the space bar chooses, and so does Enter while the name is empty.
            if (const LineName *name = editing ? chooserName(field) : nullptr;
                name && (key->key() == Qt::Key_Space || (enter && m_doc->lines().text(index.row(), field).isEmpty()))) {
                guarded([this, index, name] { PickLineName(index.row(), *name); });
                if (enter)
                    gdDetail->moveToNextCell();
                return true;
            }
            // On matrix columns of colour/size goods, Enter opens the matrix in any state but
            // moves to the next cell only while editing. Printable keys are swallowed, while
            // arrows and other keys pass through.
            if (matrixColumn(field) && csGoods(index.row()) && !m_decl.csKey.isEmpty()) {
                if (enter) {
                    guarded([this, index, field] { OpenMatrix(index.row(), field); });
                    if (editing)
                        gdDetail->moveToNextCell();
                } else if (!key->text().isEmpty() && key->text().at(0).isPrint() == true)
                    return true; // the quantity of colour/size goods comes only from the matrix
                if (enter)
                    return true;
            }
        }
        // Double-click handlers are tried in order: code, chosen names, unit, matrix, then stock
        // or price look-up. The first match consumes the event.
        if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex at = view->indexAt(mouse->position().toPoint());
            const QString atField = fieldAt(at);
            if (at.isValid() && editing && isField(atField, u"Code"_qs)) {
                // An empty search text opens the goods chooser on this line.
                guarded([this, at] { LookupGoodsLine(at.row(), QString()); });
                return true;
            }
            for (const LineName &name : m_decl.lineNames)
                if (at.isValid() && editing && name.choosable() && isField(atField, name.nameColumn)) {
                    guarded([this, at, &name] { PickLineName(at.row(), name); });
                    return true;
                }
            if (at.isValid() && editing && isField(atField, u"Unit1"_qs)) {
                guarded([this, at] { SelectLineUnit(at.row()); });
                return true;
            }
            if (at.isValid() && matrixColumn(atField) && csGoods(at.row())) {
                guarded([this, at, atField] { OpenMatrix(at.row(), atField); });
                return true;
            }
            // The look-ups of a line's goods: its stock on the name, its latest prices on the price.
            if (at.isValid() && mnuLookStock && m_doc->lineHasGoods(at.row())
                && (isField(atField, u"Name"_qs) || isField(atField, u"Price"_qs))) {
                const bool stock = isField(atField, u"Name"_qs);
                guarded([this, at, stock] { openLookUp(stock ? LookStock(at.row()) : LookPrice(at.row())); });
                return true;
            }
        }
    }
    return TfrmBillBase::eventFilter(watched, event);
}

void TfrmBill::reject()
{
    // Closing with unsaved changes asks first, unless access was denied.
    if (!AccessDenied && action(CommonAction::acSave)->isEnabled()
        && !AskYesNo(this, msg::BillAskLeaveUnsaved, u"提示"_qs, MsgNotice))
        return;
    TfrmBillBase::reject();
}

QDialog *CreateBillWindow(AppContext &context, const QString &moduleCode, QWidget *owner)
{
    // An unknown module code gives null. Settlement, stock-count and distribution kinds get their
    // own windows, and ordinary bills get TfrmBill.
    const BillWindowKind *declaration = findBillWindowKind(moduleCode);
    if (!declaration)
        return nullptr;
    switch (declaration->window) {
    case BillWindowKind::Settlement:
        return new TfrmSettleBill(context, *declaration, owner);
    case BillWindowKind::StockCount:
        return new TfrmCheckStock(context, *declaration, owner);
    case BillWindowKind::Distribution:
        return new TfrmMoveShop(context, *declaration, owner);
    case BillWindowKind::Bill:
        break;
    }
    return new TfrmBill(context, *declaration, owner);
}

QDialog *CreateStoredBillWindow(AppContext &context, const QString &moduleCode, const QString &billNo, QWidget *owner)
{
    // The bill number is set only on TfrmBillBase windows; a null window is returned as it is.
    QDialog *window = CreateBillWindow(context, moduleCode, owner);
    if (auto *bill = qobject_cast<TfrmBillBase *>(window))
        bill->CurrentBillNo = billNo;
    return window;
}

/*
 * Runs the goods chooser dialog. It lists goods with stock and four sale prices, queries
 * FindGoodsChoices again whenever the filter text is edited, Enter is pressed in it or the search
 * button is used, and passes each picked goods id to the owner's handler. InitForm loads the first
 * list and presets the filter kind. btnSearchClick and showRows then replace the whole grid on
 * every refresh and put the cursor on its first row. ChooseGoods assigns the initial text and the
 * store before exec, so they are in place when the dialog runs.
 */
#include "frmselectgoods.h"

#include "datagrid.h"
#include "errorguard.h"
#include "lookups.h"
#include "masterwindows.h"
#include "messages.h"
#include "sqlvalue.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using namespace tamsa;

namespace {

// Builds a grid column that is always read-only, so the chooser grid is only for picking rows.
ColumnSpec column(const QString &field, const QString &title, int width, const QString &format = QString())
{
    ColumnSpec c;
    c.field = field;
    c.title = title;
    c.width = width;
    c.format = format;
    c.readOnly = true;
    return c;
}

// Shared by every chooser in the process and changed only when the operator activates the combo,
// so a chooser opened with no text starts on the kind used last. 1 is the name entry of the combo.
int lastFilterKind = 1; // by name until the operator picks another kind

} // namespace

TfrmSelectGoods_New::TfrmSelectGoods_New(AppContext &context, GoodsPickedHandler picked, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , lblFilter(new QLabel(msg::GoodsChooserFilterLabel, this))
    , cmbFilterField(new QComboBox(this))
    , edtFilter(new QLineEdit(this))
    , grdSelect(new DataGrid(this))
    , lblHint(new QLabel(msg::GoodsChooserHint, this))
    , btnSearch(new QPushButton(msg::GoodsChooserSearch, this))
    , btnAddNew(new QPushButton(msg::GoodsChooserAddNew, this))
    , btnAdd(new QPushButton(msg::GoodsChooserAdd, this))
    , btnOK(new QPushButton(msg::GoodsChooserChoose, this))
    , btnCancel(new QPushButton(msg::GoodsChooserClose, this))
    , m_picked(std::move(picked))
{
    setObjectName(u"frmSelectGoods_New"_qs);
    setWindowTitle(msg::GoodsChooserCaption);
    cmbFilterField->setObjectName(u"cmbFilterField"_qs);
    edtFilter->setObjectName(u"edtFilter"_qs);
    grdSelect->setObjectName(u"grdSelect"_qs);
    lblHint->setObjectName(u"lblHint"_qs);
    // Combo index order is 0 code, 1 name, 2 bar code; it must match the kinds table in
    // btnSearchClick and the values filterKindFor returns.
    cmbFilterField->addItems({msg::SelectByCode, msg::SelectByName, msg::GoodsChooserByBarCode});
    lblFilter->setBuddy(cmbFilterField); // Alt+F
    lblHint->setStyleSheet(u"color: red"_qs);
    lblHint->hide();
    grdSelect->setColumns({column(u"Code"_qs, u"货品代码"_qs, 100), column(u"BarCode"_qs, u"条形码"_qs, 110),
        column(u"Name"_qs, u"货品名称"_qs, 160), column(u"StockQty"_qs, u"库存数量"_qs, 70, u"0.##"_qs),
        column(u"SPrice1"_qs, u"销售价1"_qs, 70, u"0.00"_qs), column(u"SPrice2"_qs, u"销售价2"_qs, 70, u"0.00"_qs),
        column(u"SPrice3"_qs, u"销售价3"_qs, 70, u"0.00"_qs), column(u"SPrice4"_qs, u"销售价4"_qs, 70, u"0.00"_qs)});
    // Extended selection lets "add" pick several rows at once. The filters on the view and the
    // edit catch Enter before the dialog's own key handling sees it.
    grdSelect->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdSelect->view()->installEventFilter(this);
    edtFilter->installEventFilter(this);

    auto *filter = new QHBoxLayout;
    filter->addWidget(lblFilter);
    filter->addWidget(cmbFilterField);
    filter->addWidget(edtFilter, 1);
    filter->addWidget(btnSearch);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAddNew);
    buttons->addStretch();
    for (QPushButton *b : {btnAdd, btnOK, btnCancel})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(grdSelect, 1);
    layout->addWidget(lblHint);
    layout->addLayout(buttons);
    resize(760, 460);

    // activated fires only on an operator choice, not on setCurrentIndex in InitForm, so the
    // preset kind never overwrites the remembered one.
    connect(cmbFilterField, &QComboBox::activated, this, [](int kind) { lastFilterKind = kind; });
    connect(btnSearch, &QPushButton::clicked, this, [this] { guarded([this] { btnSearchClick(); }); });
    // textEdited is not emitted by setText, so InitForm filling the edit does not start a second
    // query; each keystroke runs the search again.
    connect(edtFilter, &QLineEdit::textEdited, this, [this] { guarded([this] { btnSearchClick(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { guarded([this] { btnAddClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(grdSelect->view(), &QTableView::doubleClicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnAddNew, &QPushButton::clicked, this, [this] { guarded([this] { btnAddNewClick(); }); });
}

bool TfrmSelectGoods_New::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    // Accepted is true from here on until Cancel clears it.
    Accepted = true;
    // The first query uses GoodsFilter::First with the raw initial text. filterKindFor also
    // inspects its rows to preset the kind for later typing.
    const Result rows = FindGoodsChoices(connection(), GoodsFilter::First, InitialFilter, StoreIdText);
    edtFilter->setText(InitialFilter);
    cmbFilterField->setCurrentIndex(filterKindFor(rows, InitialFilter));
    showRows(rows);
    grdSelect->view()->setFocus();
    return true;
}

// The filter a refinement of the typed text most likely means: a code prefix, else a bar code, else a name;
// with nothing typed, the kind the operator chose last.
int TfrmSelectGoods_New::filterKindFor(const Result &rows, const QString &text)
{
    if (text.isEmpty())
        return lastFilterKind;
    // True when at least one row's value in the named field satisfies the predicate.
    const auto any = [&](const char *field, auto matches) {
        const int column = rows.columnIndex(QString::fromLatin1(field));
        for (int i = 0; i < rows.rowCount(); ++i)
            if (matches(rows.text(i, column)))
                return true;
        return false;
    };
    // Code is tested first, so a text that is both a code prefix and part of a bar code picks
    // code. Example: for "12", a row coded "1205" gives 0. If no code starts with "12" but a bar
    // code "6901234" contains it, the result is 2; otherwise it is 1.
    if (any("Code", [&](const QString &v) { return v.startsWith(text, Qt::CaseInsensitive); }))
        return 0;
    if (any("BarCode", [&](const QString &v) { return v.contains(text, Qt::CaseInsensitive); }))
        return 2;
    return 1;
}

void TfrmSelectGoods_New::showRows(const Result &rows)
{
    grdSelect->setRows(RowSet::fromResult(rows));
    // The cursor goes to row 0 so that Enter or 选中 right after a search chooses the first match.
    // An empty result leaves no current row.
    if (grdSelect->rows().rowCount() > 0)
        grdSelect->view()->setCurrentIndex(grdSelect->model()->index(0, 0));
}

qint64 TfrmSelectGoods_New::goodsIdAt(int row) const
{
    // GoodsId is read from the row set, not from a shown column, so FindGoodsChoices must return
    // it even though the grid does not display it.
    return toInt(grdSelect->rows().value(row, u"GoodsId"_qs));
}

void TfrmSelectGoods_New::btnSearchClick()
{
    static const GoodsFilter kinds[] = {GoodsFilter::Code, GoodsFilter::Name, GoodsFilter::BarCode};
    const int kind = cmbFilterField->currentIndex();
    // An index outside 0..2, such as -1 when the combo has no current item, falls back to a name
    // search.
    showRows(FindGoodsChoices(
        connection(), kind >= 0 && kind < 3 ? kinds[kind] : GoodsFilter::Name, edtFilter->text(), StoreIdText));
}

void TfrmSelectGoods_New::btnAddClick()
{
    // selectedIndexes yields one index per selected cell, so a fully selected row appears once per
    // column. The contains check keeps each row once, in the order it is first met.
    QList<int> rows;
    for (const QModelIndex &index : grdSelect->view()->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows << index.row();
    // The dialog stays open after these calls. Without a handler nothing happens.
    for (int row : rows)
        if (m_picked)
            m_picked(goodsIdAt(row), true);
}

void TfrmSelectGoods_New::btnOKClick()
{
    const int count = grdSelect->rows().rowCount();
    if (count == 0)
        return;
    // An invalid current index has row -1, which the clamp turns into 0. For example, with 5 rows
    // and no current cell the first row is picked.
    const int row = std::clamp(grdSelect->view()->currentIndex().row(), 0, count - 1);
    if (m_picked)
        m_picked(goodsIdAt(row), false);
    accept();
}

void TfrmSelectGoods_New::btnCancelClick()
{
    Accepted = false;
    reject();
}

void TfrmSelectGoods_New::btnAddNewClick()
{
    // The chooser is hidden while the goods form is open. Afterwards the search runs again with
    // the current filter, so a goods record just added can appear in the list.
    hide();
    OpenNewRecord(context(), u"frmGoods"_qs, parentWidget());
    setVisible(true);
    btnSearchClick();
}

bool TfrmSelectGoods_New::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true consumes Enter so the dialog's key handling never gets it. On the grid
        // Enter chooses; in the filter edit it searches. Every other event goes to the base
        // filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == grdSelect->view()) {
                guarded([this] { btnOKClick(); });
                return true;
            }
            if (watched == edtFilter) {
                guarded([this] { btnSearchClick(); });
                return true;
            }
        }
    }
    return TfrmDialogBase::eventFilter(watched, event);
}

void ChooseGoods(
    AppContext &context, QWidget *owner, const QString &text, const QString &storeId, const GoodsPickedHandler &picked)
{
    // The chooser lives on the stack for the modal exec and holds its own copy of the handler.
    TfrmSelectGoods_New chooser(context, picked, owner);
    chooser.InitialFilter = text;
    chooser.StoreIdText = storeId;
    chooser.exec();
}

/*
 * Provides the lookup dialog for picking a record from a master table, and the lookup helpers
 * built on it. TfrmSelect lists candidates from FindCandidates by code or by name, searching again
 * on every edit, and choose copies the current row's code, name and id into its Selected fields
 * before accepting. LookupOrPick tries an exact match first and opens the dialog only when nothing
 * is found, then re-reads the chosen row by code. SelectColor and SelectSize offer the members of
 * one group and return an empty ChosenItem unless a row with a non-zero id was accepted.
 */
#include "frmselect.h"

#include "datagrid.h"
#include "errorguard.h"
#include "masterwindows.h"
#include "messages.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace tamsa;

TfrmSelect::TfrmSelect(AppContext &context, LookupSpec spec, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , cmbFilterField(new QComboBox(this))
    , edtFieldValue(new QLineEdit(this))
    , grdSelect(new DataGrid(this))
    , lblHint(new QLabel(msg::SelectHint, this))
    , spSearch(new QPushButton(msg::SelectSearch, this))
    , spSelected(new QPushButton(msg::SelectChoose, this))
    , spAddNew(new QPushButton(msg::SelectAddNew, this))
    , spClose(new QPushButton(msg::SelectClose, this))
    , m_spec(std::move(spec))
{
    setWindowTitle(m_spec.caption);
    cmbFilterField->setObjectName(u"cmbFilterField"_qs);
    edtFieldValue->setObjectName(u"edtFieldValue"_qs);
    grdSelect->setObjectName(u"grdSelect"_qs);
    lblHint->setObjectName(u"lblHint"_qs);
    cmbFilterField->addItems({msg::SelectByCode, msg::SelectByName});
    lblHint->setStyleSheet(u"color: red"_qs);
    lblHint->hide();
    auto *layout = new QVBoxLayout(this);
    auto *filter = new QHBoxLayout;
    filter->addWidget(cmbFilterField);
    filter->addWidget(edtFieldValue, 1);
    filter->addWidget(spSearch);
    layout->addLayout(filter);
    layout->addWidget(grdSelect, 1);
    layout->addWidget(lblHint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {spSelected, spAddNew, spClose})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // The add button is shown only when the lookup's master key has a declaration that
    // OpenNewRecord can open.
    spAddNew->setVisible(masterDeclaration(m_spec.masterKey) != nullptr);

    QList<ColumnSpec> columns;
    ColumnSpec code;
    code.field = m_spec.codeField;
    code.title = m_spec.codeCaption;
    code.width = 100;
    ColumnSpec name;
    name.field = m_spec.nameField;
    name.title = m_spec.nameCaption;
    name.width = 200;
    columns << code << name;
    if (!m_spec.extraCaption.isEmpty()) {
        ColumnSpec extra;
        // The extra column's field is the last space-separated word of extraColumns, so "a.Price
        // SPrice" gives "SPrice".
        extra.field = m_spec.extraColumns.section(u' ', -1);
        extra.title = m_spec.extraCaption;
        columns << extra;
    }
    grdSelect->setColumns(columns);
    // Filtering key presses on the grid view and the edit box lets eventFilter handle Enter in
    // both.
    grdSelect->view()->installEventFilter(this);
    edtFieldValue->installEventFilter(this);
    resize(480, 420);

    connect(spSearch, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    connect(edtFieldValue, &QLineEdit::textEdited, this, [this] { guarded([this] { search(); }); });
    connect(cmbFilterField, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { search(); }); });
    connect(spSelected, &QPushButton::clicked, this, [this] { choose(); });
    connect(grdSelect->view(), &QTableView::doubleClicked, this, [this] { choose(); });
    connect(spAddNew, &QPushButton::clicked, this, [this] { guarded([this] { addNew(); }); });
    connect(spClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmSelect::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    // The blocker keeps setCurrentIndex from starting a search while the first rows are loaded
    // here.
    const QSignalBlocker blockBox(cmbFilterField);
    Selected = false;
    // With both filters set, as LookupOrPick does, the value is searched by code or name while the
    // box shows name. With only a code it is searched by code; otherwise by name, and the hint is
    // shown only when the name filter is empty.
    if (!CodeFilter.isEmpty() && !NameFilter.isEmpty()) {
        cmbFilterField->setCurrentIndex(1);
        edtFieldValue->setText(CodeFilter);
        showRows(FindCandidates(connection(), m_spec, FilterBy::CodeOrName, CodeFilter));
    } else if (!CodeFilter.isEmpty()) {
        cmbFilterField->setCurrentIndex(0);
        edtFieldValue->setText(CodeFilter);
        showRows(FindCandidates(connection(), m_spec, FilterBy::Code, CodeFilter));
    } else {
        cmbFilterField->setCurrentIndex(1);
        edtFieldValue->setText(NameFilter);
        showRows(FindCandidates(connection(), m_spec, FilterBy::Name, NameFilter));
        lblHint->setVisible(NameFilter.isEmpty());
    }
    edtFieldValue->setFocus();
    return true;
}

void TfrmSelect::showRows(const Result &rows)
{
    grdSelect->setRows(RowSet::fromResult(rows));
    // The first row is made current, so Enter or the choose button works without a click.
    if (grdSelect->rows().rowCount() > 0)
        grdSelect->view()->setCurrentIndex(grdSelect->model()->index(0, 0));
}

void TfrmSelect::search()
{
    // Index 0 means code and any other index means name, matching the two items the constructor
    // adds.
    showRows(FindCandidates(connection(), m_spec, cmbFilterField->currentIndex() == 0 ? FilterBy::Code : FilterBy::Name,
        edtFieldValue->text()));
    lblHint->hide();
}

void TfrmSelect::choose()
{
    const RowSet &rows = grdSelect->rows();
    if (rows.rowCount() == 0)
        return;
    // clamp turns an invalid current index, row -1, into row 0, so choose takes the first row when
    // nothing is current.
    const int row = std::clamp(grdSelect->view()->currentIndex().row(), 0, rows.rowCount() - 1);
    SelectedValue = rows.text(row, m_spec.codeField);
    SelectedName = rows.text(row, m_spec.nameField);
    // Without an idField SelectedId stays 0, which chooseFrom treats as no choice.
    SelectedId = m_spec.idField.isEmpty() ? 0 : toInt(rows.value(row, m_spec.idField));
    Selected = true;
    accept();
}

void TfrmSelect::addNew()
{
    if (!masterDeclaration(m_spec.masterKey))
        return;
    // The dialog hides while the new record is entered, then returns and searches again so the new
    // entry can appear.
    hide();
    OpenNewRecord(context(), m_spec.masterKey, parentWidget());
    setVisible(true);
    search();
}

bool TfrmSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the grid chooses the row, and Enter in the edit box moves focus to the grid.
        // Other keys and other objects go to the base filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == grdSelect->view()) {
                choose();
                return true;
            }
            if (watched == edtFieldValue) {
                grdSelect->view()->setFocus();
                return true;
            }
        }
    }
    return TfrmDialogBase::eventFilter(watched, event);
}

bool LookupOrPick(AppContext &context, const LookupSpec &spec, const QString &column, const QString &value,
    Result &found, QWidget *owner)
{
    // An exact match returns at once, without a dialog.
    found = FindExact(context.connection, spec, column, value);
    if (found.rowCount() > 0)
        return true;
    TfrmSelect chooser(context, spec, owner);
    chooser.CodeFilter = value;
    chooser.NameFilter = value;
    chooser.exec();
    // The chosen code is re-read, or an empty code when nothing was chosen. The result counts only
    // when a row was both chosen and found.
    found = ReReadByCode(context.connection, spec, chooser.Selected ? chooser.SelectedValue : QString());
    return chooser.Selected && found.rowCount() > 0;
}

// Each use defines one lookup function for a LookupKind. All of them share LookupOrPick and pass
// no owner widget.
#define TAMSA_LOOKUP(Function, Kind)                                                                                   \
    bool Function(AppContext &context, const QString &column, const QString &value, Result &found)                     \
    {                                                                                                                  \
        return LookupOrPick(context, lookupSpec(LookupKind::Kind), column, value, found);                              \
    }
TAMSA_LOOKUP(LookupClient, Client)
TAMSA_LOOKUP(LookupSupplier, Supplier)
TAMSA_LOOKUP(LookupStore, Store)
TAMSA_LOOKUP(LookupDepartment, Department)
TAMSA_LOOKUP(LookupExeMan, ExeMan)
TAMSA_LOOKUP(LookupEmploy, Employ)
TAMSA_LOOKUP(LookupPayType, PayType)
TAMSA_LOOKUP(LookupBank, Bank)
TAMSA_LOOKUP(LookupSIOType, SIOType)
TAMSA_LOOKUP(LookupGoods, Goods)
TAMSA_LOOKUP(LookupVIPCard, VIPCard)
#undef TAMSA_LOOKUP

namespace {
ChosenItem chooseFrom(AppContext &context, const LookupSpec &spec, QWidget *owner)
{
    TfrmSelect chooser(context, spec, owner);
    // Cancel, no selection or an id of 0 all give an empty ChosenItem.
    if (chooser.exec() != QDialog::Accepted || !chooser.Selected || chooser.SelectedId == 0)
        return {};
    return {chooser.SelectedId, chooser.SelectedName};
}
} // namespace

ChosenItem SelectColor(AppContext &context, qint64 colorGroupId, QWidget *owner)
{
    // The candidates are limited to what colorsOfGroup gives for that group; SelectSize does the
    // same with sizesOfGroup.
    return chooseFrom(context, colorsOfGroup(colorGroupId), owner);
}

ChosenItem SelectSize(AppContext &context, qint64 sizeGroupId, QWidget *owner)
{
    return chooseFrom(context, sizesOfGroup(sizeGroupId), owner);
}

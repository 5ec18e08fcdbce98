/*
 * Builds the query-condition dialog. The operator chooses a field, a comparison and a value; each
 * added row goes into m_rows, which the grid mirrors. Which value editor shows follows the field's
 * rType, and the comparisons follow its dType. On OK the rows are checked for a missing base field
 * and then turned into SQL and readable text. ShowConditionDialog loads the module's query fields,
 * runs the dialog, and returns both results only when OK was pressed.
 */
#include "frmcondition.h"

#include "lookupcombo.h"
#include "messages.h"
#include "showmsg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace tamsa;

namespace {

// The date editors and the stored date values share this one format, so a stored date reads
// exactly as the editors show it.
const QString DateFormat = u"yyyy-MM-dd"_qs;

} // namespace

TfrmCondition::TfrmCondition(AppContext &context, QList<QueryField> fields, QList<ConditionRow> &rows, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , FieldList(std::move(fields))
    , cmbFieldName(new LookupComboBox(this))
    , cmbOperator(new QComboBox(this))
    , cmbValue(new QComboBox(this))
    , edtValue(new QLineEdit(this))
    , edtValueButton(new QToolButton(this))
    , pnlValue(new QWidget(this))
    , dteStart(new QDateEdit(pnlValue))
    , dteEnd(new QDateEdit(pnlValue))
    , grdCondition(new QTableWidget(0, 3, this))
    , spbAdd(new QPushButton(u">>"_qs, this))
    , spbReset(new QPushButton(msg::CondReset, this))
    , spbAdd1(new QPushButton(msg::CondAdd, this))
    , spbDel(new QPushButton(msg::CondDelete, this))
    , spbOK(new QPushButton(msg::CondOk, this))
    , spbCancel(new QPushButton(msg::CondCancel, this))
    , m_rows(rows)
{
    setWindowTitle(QString());
    for (const QueryField &f : FieldList)
        cmbFieldName->addItem(f.cName, f.eName);
    // This runs before the signal is connected, so fieldChosen does not run, and no editor shows
    // until the operator picks a field.
    cmbFieldName->setCurrentIndex(-1);
    cmbFieldName->setMaxVisibleItems(9);
    edtValueButton->setText(u"…"_qs);
    for (QDateEdit *d : {dteStart, dteEnd}) {
        d->setDisplayFormat(DateFormat);
        d->setCalendarPopup(true);
    }

    auto *group = new QGroupBox(msg::CondGroup, this);
    auto *define = new QGridLayout(group);
    define->addWidget(new QLabel(msg::CondFieldLabel, group), 0, 0);
    define->addWidget(cmbFieldName, 1, 0);
    define->addWidget(new QLabel(msg::CondOperatorLabel, group), 2, 0);
    define->addWidget(cmbOperator, 3, 0);
    define->addWidget(new QLabel(msg::CondValueLabel, group), 4, 0);
    auto *text = new QHBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(edtValue);
    text->addWidget(edtValueButton);
    define->addLayout(text, 5, 0);
    define->addWidget(cmbValue, 6, 0);
    auto *dates = new QGridLayout(pnlValue);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->addWidget(new QLabel(msg::CondStartLabel, pnlValue), 0, 0);
    dates->addWidget(dteStart, 0, 1);
    dates->addWidget(new QLabel(msg::CondEndLabel, pnlValue), 1, 0);
    dates->addWidget(dteEnd, 1, 1);
    define->addWidget(pnlValue, 7, 0);
    define->setRowStretch(8, 1);

    grdCondition->setHorizontalHeaderLabels({msg::CondColumnName, msg::CondColumnOperator, msg::CondColumnValue});
    // Rows are shown read-only; they change only through the add, delete and reset buttons.
    grdCondition->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCondition->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCondition->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCondition->horizontalHeader()->setStretchLastSection(true);
    grdCondition->verticalHeader()->hide();
    auto *right = new QGroupBox(msg::CondGridTitle, this);
    (new QHBoxLayout(right))->addWidget(grdCondition);

    auto *layout = new QGridLayout(this);
    layout->addWidget(group, 0, 0);
    layout->addWidget(spbAdd, 0, 1, Qt::AlignVCenter);
    layout->addWidget(right, 0, 2);
    layout->setColumnStretch(2, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {spbReset, spbAdd1, spbDel})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(spbOK);
    buttons->addWidget(spbCancel);
    layout->addLayout(buttons, 1, 0, 1, 3);

    // No editor until a field is chosen.
    edtValueButton->hide();
    cmbValue->hide();
    pnlValue->hide();
    edtValue->hide();

    connect(cmbFieldName, &QComboBox::currentIndexChanged, this, [this] { fieldChosen(); });
    connect(edtValueButton, &QToolButton::clicked, this, [this] { pick(); });
    for (QPushButton *b : {spbAdd, spbAdd1})
        connect(b, &QPushButton::clicked, this, [this] { addRow(); });
    connect(spbDel, &QPushButton::clicked, this, [this] { deleteRow(); });
    connect(spbReset, &QPushButton::clicked, this, [this] { resetRows(); });
    connect(spbOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(spbCancel, &QPushButton::clicked, this, [this] { reject(); });
    // Fills the grid with the rows the caller passed in.
    showRows();
}

const QueryField *TfrmCondition::chosenField() const
{
    const int i = cmbFieldName->currentIndex();
    // An index of -1 (nothing chosen) or one past the list gives null, and every action checks for
    // that first.
    return i >= 0 && i < FieldList.size() ? &FieldList.at(i) : nullptr;
}

void TfrmCondition::fieldChosen()
{
    const QueryField *field = chosenField();
    if (!field)
        return;
    // The operators come from the field's data type, with one of them preselected.
    const Comparisons comparisons = ComparisonsFor(field->dType);
    cmbOperator->clear();
    cmbOperator->addItems(comparisons.captions);
    cmbOperator->setCurrentIndex(comparisons.preselected);
    const ValueEntry entry = ValueEntryFor(field->rType);
    // Unchanged leaves the previous editor and its contents as they were; only the operators
    // change.
    if (entry == ValueEntry::Unchanged)
        return;
    edtValue->setVisible(entry == ValueEntry::FreeText || entry == ValueEntry::Picker);
    edtValueButton->setVisible(entry == ValueEntry::Picker);
    // A picker's text is only shown and not typed; its key is kept in PickedId.
    edtValue->setReadOnly(entry == ValueEntry::Picker);
    cmbValue->setVisible(entry == ValueEntry::List);
    pnlValue->setVisible(entry == ValueEntry::Dates);
    if (entry == ValueEntry::Picker) {
        // Switching to a picked field drops the old pick, so a key chosen for another field cannot
        // be added.
        edtValue->clear();
        PickedId.clear();
    } else if (entry == ValueEntry::List) {
        cmbValue->clear();
        cmbValue->addItems(ValueListFor(field->rType));
    } else if (entry == ValueEntry::Dates) {
        // Dates default to a 30-day span ending today.
        const QDate today = QDate::currentDate();
        dteStart->setDate(today.addDays(-30));
        dteEnd->setDate(today);
    }
}

void TfrmCondition::pick()
{
    const QueryField *field = chosenField();
    if (!field)
        return;
    edtValue->clear();
    PickedId.clear();
    // Both are cleared before asking, so cancelling the picker leaves no value.
    if (const auto picked = context().pickConditionValue(this, field->rType)) {
        PickedId = picked->key;
        edtValue->setText(picked->shown);
    }
}

void TfrmCondition::refuse(const QString &text, QWidget *focus)
{
    ShowMsg(text, MsgNotice);
    focus->setFocus();
}

void TfrmCondition::addRow()
{
    const QueryField *field = chosenField();
    if (!field)
        return refuse(msg::CondChooseField, cmbFieldName);
    if (cmbOperator->currentIndex() < 0)
        return refuse(msg::CondChooseOperator, cmbOperator);
    ConditionRow row {field->eName, field->cName, field->tableName, field->dType, field->rType,
        cmbOperator->currentText(), {}, {}, {}};
    // The visible editor decides how the value is read. isHidden is used rather than isVisible
    // because it reflects the editor's own state and does not depend on whether the dialog is
    // shown.
    if (!edtValue->isHidden()) {
        const QString typed = edtValue->text().trimmed();
        const bool picked = !edtValueButton->isHidden();
        // A picked value needs both its key and its shown text.
        if (picked && (PickedId.isEmpty() || typed.isEmpty()))
            return refuse(msg::CondEnterValue, edtValue);
        // CheckTypedValue runs for every editor of this kind, but its refusal counts only for
        // typed values.
        if (const QString refusal = CheckTypedValue(*field, typed); !picked && !refusal.isEmpty())
            return refuse(refusal, edtValue);
        // cValue1 takes the picked key or the typed text, while cValue keeps the text as shown for
        // the grid.
        row.cValue1 = picked ? PickedId : typed;
        if (!picked && field->dType == CondNumber)
            row.cValue1 = *ConditionNumber(typed);
        row.cValue = edtValue->text();
    } else if (!cmbValue->isHidden()) {
        if (cmbValue->currentText().trimmed().isEmpty())
            return refuse(msg::CondEnterValue, cmbValue);
        row.cValue1 = row.cValue = cmbValue->currentText();
    } else if (!pnlValue->isHidden()) {
        if (!dteStart->date().isValid() || !dteEnd->date().isValid())
            return refuse(msg::CondEnterDates, dteStart);
        row.cValue1 = dteStart->date().toString(DateFormat);
        row.cValue2 = dteEnd->date().toString(DateFormat);
        // The shown text joins both dates with the CondDateTo message.
        row.cValue = row.cValue1 + msg::CondDateTo + row.cValue2;
    } else {
        // With no editor visible there is nothing to take a value from, so focus goes back to the
        // field list.
        return refuse(msg::CondEnterValue, cmbFieldName);
    }
    m_rows.append(row);
    showRows();
    // Selects the new last row: after two existing rows, the new one is row 2.
    grdCondition->selectRow(int(m_rows.size()) - 1);
}

void TfrmCondition::deleteRow()
{
    const int current = grdCondition->currentRow();
    // currentRow is -1 when no row is current.
    if (current < 0 || current >= m_rows.size())
        return;
    m_rows.removeAt(current);
    showRows();
}

void TfrmCondition::resetRows()
{
    m_rows.clear();
    showRows();
}

void TfrmCondition::showRows()
{
    // The grid is rebuilt from m_rows on every change, and it takes ownership of each new item.
    grdCondition->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const ConditionRow &r = m_rows.at(i);
        grdCondition->setItem(i, 0, new QTableWidgetItem(r.cName));
        auto *op = new QTableWidgetItem(r.op);
        op->setTextAlignment(Qt::AlignCenter);
        grdCondition->setItem(i, 1, op);
        grdCondition->setItem(i, 2, new QTableWidgetItem(r.cValue));
    }
}

void TfrmCondition::accept()
{
    // A base field the rows lack stops the accept, and the message names that field.
    if (const auto missing = MissingBaseField(FieldList, m_rows))
        return ShowMsg(msg::CondMissingBase.arg(missing->cName), MsgNotice);
    const ConditionSql built = BuildConditionSql(m_rows);
    ResultSql = built.sql;
    ResultText = built.text;
    // Accepted records OK, and ShowConditionDialog reads it after exec returns.
    Accepted = true;
    TfrmDialogBase::accept();
}

bool ShowConditionDialog(TfrmCommonBase &window, QList<ConditionRow> &rows, QString &sql, QString &text)
{
    QList<QueryField> fields;
    try {
        fields = LoadQueryFields(window.connection(), window.ModuleCode);
    } catch (const DbError &e) {
        // rethrowIfLost decides which database errors go further up; for the rest, a message shows
        // and the dialog does not open.
        rethrowIfLost(e);
        ShowMsg(msg::DictionaryAccessFailed, MsgError);
        return false;
    }
    TfrmCondition dialog(window.context(), fields, rows, &window);
    dialog.exec();
    if (!dialog.Accepted)
        return false;
    // Without the " and" of the first row; its leading blank stays.
    sql = dialog.ResultSql.mid(4);
    // The SQL has been cut at character 4, so " and A=1" becomes " A=1".
    text = dialog.ResultText;
    return true;
}

/*
 * Builds a master's edit dialog from its declaration. Each field gets one editor widget, kept in
 * m_editors under its lower-cased column and placed either in the main form or on a tab page.
 * InitForm fills the lookup combos and calls loadRecord, which shows the stored row or the
 * declared new values, sets which editors are enabled and snapshots their texts so that reject can
 * tell whether anything changed. textOf and setTextOf convert between each field kind's widget and
 * the stored text. collect turns those texts into typed values, and saveRecord validates them,
 * writes them through writeRecord and hands over to afterSaved.
 */
#include "frmaddeditbase.h"

#include "categoryedit.h"
#include "dictionary.h"
#include "messages.h"
#include "operators.h"
#include "questions.h"
#include "showmsg.h"
#include "sqltext.h"
#include "systemlog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace tamsa;

namespace {
const QString CodeField = u"Code"_qs;
const QString NameField = u"Name"_qs;
const QString DateFormat = u"yyyy-MM-dd"_qs;

// Columns are matched without regard to case, like the lower-cased keys of m_editors.
bool isColumn(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The two edits of a date-time field.
QLineEdit *dayPart(const QWidget *w)
{
    return w->findChild<QLineEdit *>(u"edtDate"_qs);
}
QLineEdit *timePart(const QWidget *w)
{
    return w->findChild<QLineEdit *>(u"edtTime"_qs);
}
// 8:30 or 08:30:15; an invalid time for anything else.
QTime parseTime(const QString &text)
{
    // Seconds are tried first; "8:30" fails that format and then matches H:mm. Any other text ends
    // in an invalid QTime, which dateTimeOf reports as a bad time.
    for (const QString &format : {u"H:mm:ss"_qs, u"H:mm"_qs})
        if (const QTime t = QTime::fromString(text, format); t.isValid())
            return t;
    return {};
}
} // namespace

TfrmAddEditBase::TfrmAddEditBase(AppContext &context, MasterDeclaration declaration, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , pages(new QTabWidget(this))
    , buttonRow(new QHBoxLayout)
    , spAddNew(new QPushButton(msg::DetailAddNew, this))
    , spSave(new QPushButton(msg::DetailSave, this))
    , spExit(new QPushButton(msg::DetailExit, this))
    , m_decl(std::move(declaration))
{
    ModuleCode = VTableID = m_decl.moduleCode;
    setWindowTitle(m_decl.detailCaption);
    spAddNew->setObjectName(u"spAddNew"_qs);
    spSave->setObjectName(u"spSave"_qs);
    spExit->setObjectName(u"spExit"_qs);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    layout->addWidget(pages);
    pages->setObjectName(u"pcDetail"_qs);
    // The editors must exist before the loop below, which fetches each one from m_editors to place
    // it.
    buildFields();
    QHash<QString, QFormLayout *> pageForms;
    QSet<QString> shownPages;
    for (const FieldDecl &f : m_decl.fields) {
        // Fields without a tab go in the main form above the pages. Each distinct tab name creates
        // its page on first use, so a tab's fields keep their declaration order.
        QFormLayout *target = form;
        if (!f.tab.isEmpty()) {
            target = pageForms.value(f.tab);
            if (!target) {
                auto *page = new QWidget(pages);
                target = new QFormLayout(page);
                pages->addTab(page, f.tab);
                pageForms.insert(f.tab, target);
            }
        }
        QWidget *w = m_editors.value(f.column.toLower());
        // A check box carries its caption as its own text, so its form row gets no label.
        target->addRow(f.kind == FieldKind::Check ? QString() : f.caption, w);
        // When posAccountSet is false, a posOnly field's row is hidden. Only fields that stay
        // visible record their tab name, and that list decides which pages are offered.
        if (f.posOnly && !context.session.posAccountSet)
            target->setRowVisible(w, false);
        else
            shownPages.insert(f.tab);
    }
    // A page of fields that are all hidden (the front desk's, in a set without it) is not offered.
    for (int i = 0; i < pages->count(); ++i)
        pages->setTabVisible(i, shownPages.contains(pages->tabText(i)));
    // When no field declares a tab, the empty tab widget is hidden.
    pages->setVisible(pages->count() > 0);
    auto *buttons = buttonRow;
    buttons->addStretch();
    buttons->addWidget(spAddNew);
    buttons->addWidget(spSave);
    buttons->addWidget(spExit);
    layout->addLayout(buttons);

    // Each button triggers the common action registered with handle() and follows that action's
    // enabled state, so switching the action off, as setButtons does, also disables the button.
    const auto bind = [this](QPushButton *button, CommonAction id, std::function<void()> work) {
        QAction *a = handle(id, std::move(work));
        connect(button, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
        button->setEnabled(a->isEnabled());
    };
    bind(spAddNew, CommonAction::acNew, [this] { newRecord(); });
    bind(spSave, CommonAction::acSave, [this] { saveRecord(); });
    // Exit goes through reject(), which asks before unsaved changes are dropped.
    connect(spExit, &QPushButton::clicked, this, &QDialog::reject);
    action(CommonAction::acClose);
}

void TfrmAddEditBase::buildFields()
{
    for (const FieldDecl &f : m_decl.fields) {
        QWidget *w = nullptr;
        switch (f.kind) {
        // Text, number and date fields share a plain line edit; their kind matters only later, in
        // setTextOf and collect.
        case FieldKind::Text:
        case FieldKind::Number:
        case FieldKind::Date:
            w = new QLineEdit(this);
            break;
        // A date-time field is a container holding two named edits, found again by dayPart and
        // timePart; focus given to the container goes to the day edit.
        case FieldKind::DateTime: {
            w = new QWidget(this);
            auto *row = new QHBoxLayout(w);
            row->setContentsMargins(0, 0, 0, 0);
            auto *day = new QLineEdit(w);
            auto *time = new QLineEdit(w);
            day->setObjectName(u"edtDate"_qs);
            time->setObjectName(u"edtTime"_qs);
            row->addWidget(day, 3);
            row->addWidget(time, 2);
            w->setFocusProxy(day);
            break;
        }
        case FieldKind::Category:
            w = new CategoryEdit(context(), f.tree, this);
            break;
        case FieldKind::Check:
            w = new QCheckBox(f.caption, this);
            break;
        case FieldKind::Memo:
            w = new QPlainTextEdit(this);
            // Tab moves out of the memo instead of being typed into it.
            static_cast<QPlainTextEdit *>(w)->setTabChangesFocus(true);
            break;
        case FieldKind::Lookup:
        case FieldKind::Choice: {
            auto *box = new QComboBox(this);
            // Lookup combos are fixed lists whose items InitForm fills with data; Choice combos
            // are editable, so any typed text is saved.
            box->setEditable(f.kind == FieldKind::Choice);
            box->addItems(f.choices);
            w = box;
            break;
        }
        case FieldKind::Radio: {
            w = new QWidget(this);
            auto *row = new QHBoxLayout(w);
            row->setContentsMargins(0, 0, 0, 0);
            auto *group = new QButtonGroup(w);
            // Each radio button's group id is its index in choices; textOf and setTextOf map that
            // index through f.values to the stored number.
            for (int i = 0; i < f.choices.size(); ++i) {
                auto *b = new QRadioButton(f.choices[i], w);
                group->addButton(b, i);
                row->addWidget(b);
            }
            break;
        }
        }
        // The object name is "dbe" plus the column with its case kept, while the map key is
        // lower-cased.
        w->setObjectName(u"dbe"_qs + f.column);
        m_editors.insert(f.column.toLower(), w);
    }
}

QWidget *TfrmAddEditBase::editor(const QString &column) const
{
    return m_editors.value(column.toLower());
}

bool TfrmAddEditBase::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    setWindowTitle(m_decl.detailCaption);
    TableName = GetTableName(RecordSQL);
    // Both flags are read once on each InitForm; loadRecord and collect use them afterwards.
    m_manager = IsSysManager(connection(), context().session.operatorCode);
    m_costVisible = HasModuleRight(u"CPrice"_qs);
    for (const FieldDecl &f : m_decl.fields)
        if (f.kind == FieldKind::Lookup) {
            // Each lookup combo is refilled with a blank first item holding empty data, then one
            // item per row of lookupSql that shows column 1 and holds column 0 as data. setTextOf
            // later finds the stored value through that data.
            auto *box = static_cast<QComboBox *>(editor(f.column));
            box->clear();
            box->addItem(QString(), QString());
            const Result r = connection().exec(f.lookupSql);
            for (int i = 0; i < r.rowCount(); ++i)
                box->addItem(r.text(i, 1), r.text(i, 0));
        }
    loadRecord();
    return true;
}

void TfrmAddEditBase::loadRecord()
{
    Result row;
    // Only modes 1 and 2 that have a key read the row, with the key bound as a parameter. Mode 0
    // or a missing row shows each field's declared newValue.
    if (EditMode != 0 && !KeyValue.isEmpty())
        row = connection().exec(
            u"select * from %1 where %2 = $1"_qs.arg(sqlIdentifier(TableName), sqlIdentifier(KeyField)),
            {KeyValue.toLongLong()});
    if (row.rowCount() > 0)
        showValues([&](const FieldDecl &f) { return row.text(0, f.column); });
    else
        showValues([](const FieldDecl &f) { return f.newValue; });
    // Without the CPrice right, a cost field shows ****** in place of its value and is disabled;
    // collect skips it, so the mask is never saved. A cost field must be a line edit for this
    // cast.
    for (const FieldDecl &f : m_decl.fields) {
        const bool masked = f.cost && !m_costVisible;
        if (masked)
            static_cast<QLineEdit *>(editor(f.column))->setText(u"******"_qs);
        // An editor is enabled only outside show-only mode 2, when it is neither read-only nor
        // masked, and, for manager-only fields, only when the operator is a system manager.
        editor(f.column)->setEnabled(EditMode != 2 && !f.readOnly && !masked && (!f.managerOnly || m_manager));
    }
    setButtons();
    recordLoaded(row);
    // The snapshot is taken after recordLoaded, so values a derived dialog shows in that hook do
    // not count as unsaved changes.
    m_loaded = snapshot();
    if (QWidget *code = editor(CodeField); code && EditMode != 2)
        code->setFocus();
}

void TfrmAddEditBase::setButtons()
{
    setActionOn(CommonAction::acNew, false);
    setActionOn(CommonAction::acSave, EditMode != 2);
}

void TfrmAddEditBase::showValues(const std::function<QString(const FieldDecl &)> &valueOf)
{
    for (const FieldDecl &f : m_decl.fields)
        setTextOf(f.column, valueOf(f));
}

QString TfrmAddEditBase::textOf(const QString &column) const
{
    // The first declared field matching the column decides the conversion; a column that is not
    // declared gives an empty string.
    for (const FieldDecl &f : m_decl.fields) {
        if (!isColumn(f.column, column))
            continue;
        QWidget *w = editor(column);
        switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::Number:
        case FieldKind::Date:
            return static_cast<QLineEdit *>(w)->text();
        case FieldKind::DateTime:
            // Day and time are joined by one space and trimmed, so an empty time leaves just the
            // day, and two empty edits give "".
            return (dayPart(w)->text() + u' ' + timePart(w)->text()).trimmed();
        case FieldKind::Category:
            return static_cast<CategoryEdit *>(w)->code();
        case FieldKind::Memo:
            return static_cast<QPlainTextEdit *>(w)->toPlainText();
        case FieldKind::Check:
            // inverted flips the meaning: on an inverted field, an unchecked box gives "1" and a
            // checked one gives "0".
            return static_cast<QCheckBox *>(w)->isChecked() != f.inverted ? u"1"_qs : u"0"_qs;
        case FieldKind::Choice:
            return static_cast<QComboBox *>(w)->currentText();
        case FieldKind::Lookup:
            // A lookup returns the selected item's data, which is the key, not its shown text; the
            // blank first item gives "".
            return static_cast<QComboBox *>(w)->currentData().toString();
        case FieldKind::Radio: {
            const int id = w->findChild<QButtonGroup *>()->checkedId();
            // No checked button (id -1), or an id beyond f.values, gives "", which collect saves
            // as unset or refuses with the declaration's missing-radio message.
            return id >= 0 && id < f.values.size() ? QString::number(f.values[id]) : QString();
        }
        }
    }
    return {};
}

void TfrmAddEditBase::setTextOf(const QString &column, const QString &text)
{
    for (const FieldDecl &f : m_decl.fields) {
        if (!isColumn(f.column, column))
            continue;
        QWidget *w = editor(column);
        switch (f.kind) {
        case FieldKind::Text:
            static_cast<QLineEdit *>(w)->setText(text);
            break;
        case FieldKind::Number: {
            // A stored 129.000000 shows as 129, 88.50 as 88.5.
            QString shown = text;
            // Only text with a decimal point is trimmed, so "100" keeps its zeros, while
            // "129.000000" loses all six zeros and then the point.
            if (shown.contains(u'.')) {
                while (shown.endsWith(u'0'))
                    shown.chop(1);
                if (shown.endsWith(u'.'))
                    shown.chop(1);
            }
            static_cast<QLineEdit *>(w)->setText(shown);
            break;
        }
        case FieldKind::Date:
            // Only the first ten characters, the yyyy-MM-dd part, are shown, which drops any time
            // the stored value carries.
            static_cast<QLineEdit *>(w)->setText(text.left(DateFormat.size()));
            break;
        case FieldKind::DateTime: // as stored: "yyyy-MM-dd HH:mm:ss"
            dayPart(w)->setText(text.left(DateFormat.size()));
            // The time is taken from characters 11 to 18, just after the date and its separator.
            timePart(w)->setText(text.mid(DateFormat.size() + 1, 8));
            break;
        case FieldKind::Category:
            static_cast<CategoryEdit *>(w)->setCode(text);
            break;
        case FieldKind::Memo:
            static_cast<QPlainTextEdit *>(w)->setPlainText(text);
            break;
        case FieldKind::Check:
            // Before any inversion, only the value 1 counts as checked; "0", "" and "2" all leave
            // a normal box unchecked.
            static_cast<QCheckBox *>(w)->setChecked((text.toLongLong() == 1) != f.inverted);
            break;
        case FieldKind::Choice:
            static_cast<QComboBox *>(w)->setCurrentText(text);
            break;
        case FieldKind::Lookup: {
            auto *box = static_cast<QComboBox *>(w);
            // An unknown value makes findData return -1, which falls back to the blank first item.
            box->setCurrentIndex(std::max(0, box->findData(text)));
            break;
        }
        case FieldKind::Radio: {
            auto *group = w->findChild<QButtonGroup *>();
            // Exclusivity is lifted while the buttons are set, because an exclusive group will not
            // uncheck its checked button; this lets every button be cleared when the text matches
            // none.
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons())
                b->setChecked(!text.isEmpty() && f.values.value(group->id(b)) == text.toLongLong());
            group->setExclusive(true);
            break;
        }
        }
    }
}

QStringList TfrmAddEditBase::snapshot() const
{
    // Each field's text in declaration order; reject compares this list with m_loaded to detect
    // edits.
    QStringList values;
    for (const FieldDecl &f : m_decl.fields)
        values << textOf(f.column);
    return values;
}

bool TfrmAddEditBase::collect(FieldValues &values)
{
    for (const FieldDecl &f : m_decl.fields) {
        // Read-only fields, posOnly fields hidden in this session and masked cost fields are left
        // out of values, so the save does not touch their columns.
        if (f.readOnly || (f.posOnly && !context().session.posAccountSet) || (f.cost && !m_costVisible))
            continue;
        QString text = textOf(f.column);
        if (isColumn(f.column, CodeField) || isColumn(f.column, NameField))
            text = text.trimmed();
        SqlValue value;
        switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
        case FieldKind::Choice:
            // Empty text stays an unset SqlValue, except for code and name, which are sent as
            // empty strings.
            if (!text.isEmpty() || isColumn(f.column, CodeField) || isColumn(f.column, NameField))
                value = text;
            break;
        case FieldKind::Number:
            // A number that Decimal::parse rejects names the field, focuses it and refuses the
            // whole save, so no partial value list is ever written.
            if (!text.trimmed().isEmpty()) {
                const auto d = Decimal::parse(text.trimmed());
                if (!d) {
                    ShowMsg(msg::DetailBadNumber.arg(f.caption), MsgNotice);
                    editor(f.column)->setFocus();
                    return false;
                }
                value = *d;
            }
            break;
        case FieldKind::Date:
            if (!text.trimmed().isEmpty()) {
                const QDate d = QDate::fromString(text.trimmed(), DateFormat);
                if (!d.isValid()) {
                    ShowMsg(msg::DetailBadDate.arg(f.caption), MsgNotice);
                    editor(f.column)->setFocus();
                    return false;
                }
                value = d;
            }
            break;
        case FieldKind::DateTime:
            if (!dateTimeOf(f, value))
                return false;
            break;
        case FieldKind::Lookup:
        case FieldKind::Category:
            if (!text.isEmpty())
                value = text; // the server reads it as the column's type
            break;
        case FieldKind::Check:
        case FieldKind::Radio:
            // Check fields always give 0 or 1. An empty radio is sent unset unless the declaration
            // supplies a missing message, in which case the save is refused.
            if (!text.isEmpty())
                value = text.toLongLong();
            else if (f.kind == FieldKind::Radio && !m_decl.radioMissingMessage.isEmpty()) {
                ShowMsg(m_decl.radioMissingMessage, MsgNotice);
                return false;
            }
            break;
        }
        // Fields that pass these checks are appended even when their value stays unset, so their
        // column is written with that unset value.
        values.append({f.column, value});
    }
    return true;
}

bool TfrmAddEditBase::dateTimeOf(const FieldDecl &f, SqlValue &value)
{
    QWidget *w = editor(f.column);
    const QString dayText = dayPart(w)->text().trimmed();
    const QString timeText = timePart(w)->text().trimmed();
    // Two empty edits give an unset value and count as valid.
    if (dayText.isEmpty() && timeText.isEmpty())
        return true;
    const QDate day = QDate::fromString(dayText, DateFormat);
    if (!day.isValid()) {
        ShowMsg(msg::DetailBadDate.arg(f.caption), MsgNotice);
        dayPart(w)->setFocus();
        return false;
    }
    // A day given without a time becomes midnight.
    const QTime time = timeText.isEmpty() ? QTime(0, 0) : parseTime(timeText);
    if (!time.isValid()) {
        ShowMsg(msg::DetailBadTime.arg(f.caption), MsgNotice);
        timePart(w)->setFocus();
        return false;
    }
    value = QDateTime(day, time);
    return true;
}

void TfrmAddEditBase::newRecord()
{
    // Mode 0 with an empty key makes loadRecord show the declared new values.
    EditMode = 0;
    KeyValue.clear();
    loadRecord();
}

bool TfrmAddEditBase::saveRecord()
{
    if (EditMode == 2)
        return false;
    QWidget *code = editor(CodeField);
    // An empty code is refused unless the declaration gives a code width. In that case the next
    // free code is put into the edit before the other checks, so the operator sees the number
    // given; for example, width 4 with a largest code of 0012 gives 0013.
    if (code && textOf(CodeField).trimmed().isEmpty()) {
        if (m_decl.codeWidth <= 0) {
            ShowMsg(msg::CodeEmpty, MsgNotice);
            code->setFocus();
            return false;
        }
        setTextOf(CodeField, NextCode(connection(), TableName, CodeField, m_decl.codeWidth));
    }
    if (QWidget *name = editor(NameField); name && textOf(NameField).trimmed().isEmpty()) {
        ShowMsg(m_decl.nameEmptyMessage, MsgNotice);
        name->setFocus();
        return false;
    }
    // Reserved values are compared after trimming and without regard to case; a match refuses the
    // save and focuses that field.
    for (const ReservedValue &r : m_decl.reserved)
        if (textOf(r.column).trimmed().compare(r.value, Qt::CaseInsensitive) == 0) {
            ShowMsg(r.message, QString(), MsgNotice);
            editor(r.column)->setFocus();
            return false;
        }
    // The dialog's own check runs after the built-in code, name and reserved checks and before
    // collect parses the values, so a refusal here never reaches the database.
    if (!checkRecord())
        return false;
    FieldValues values;
    if (!collect(values))
        return false;
    const bool adding = EditMode == 0;
    // An edit passes the key held in KeyValue; an add passes none, so SaveMasterRecord picks max +
    // 1.
    const SaveResult result = writeRecord(adding ? std::nullopt : std::optional<qint64>(KeyValue.toLongLong()), values);
    // On a duplicate, every value stays on screen, including a code just numbered above, and focus
    // returns to the code.
    if (result.status == SaveStatus::Duplicate) {
        ShowMsg(m_decl.saveFailedMessage, MsgNotice);
        if (code)
            code->setFocus();
        return false;
    }
    // The log entry, the new or edit text followed by the module name, is written only after a
    // successful save, and saved() then carries the row's key.
    WriteLogQuietly(connection(), context().session.operatorName, (adding ? msg::LogNew : msg::LogEdit) + ModuleName);
    emit saved(result.key);
    afterSaved(result.key, adding);
    return true;
}

SaveResult TfrmAddEditBase::writeRecord(std::optional<qint64> key, const FieldValues &values)
{
    // The default passes the dialog's table, key field and declared running balances.
    return SaveMasterRecord(connection(), {TableName, KeyField, m_decl.runningBalances}, key, values);
}

void TfrmAddEditBase::recordLoaded(const Result &) { }

void TfrmAddEditBase::afterSaved(qint64 key, bool added)
{
    ShowMsg(msg::DetailSaved, MsgNotice);
    // An add never closes the dialog; an edit closes it only when closeAfterEdit is set.
    if (!added && m_decl.closeAfterEdit) {
        m_loaded = snapshot();
        accept();
        return;
    }
    if (actionGranted(CommonAction::acNew))
        newRecord();
    else // without the right to add, the saved record stays on screen for further edits
        showRecord(key);
}

void TfrmAddEditBase::showRecord(qint64 key)
{
    EditMode = 1;
    KeyValue = QString::number(key);
    loadRecord();
}

void TfrmAddEditBase::reject()
{
    // The question is asked only outside show-only mode, when some field differs from the loaded
    // snapshot and code or name is not blank. A form whose code and name are both blank closes
    // without asking, and answering no keeps the dialog open.
    if (EditMode != 2 && snapshot() != m_loaded
        && (!textOf(CodeField).trimmed().isEmpty() || !textOf(NameField).trimmed().isEmpty())
        && !AskYesNo(this, msg::DetailLeaveUnsaved, msg::TitleNotice, MsgNotice))
        return;
    TfrmDialogBase::reject();
}

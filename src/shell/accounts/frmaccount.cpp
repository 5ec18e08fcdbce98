/*
 * Implements the account-set chooser window and the two entry points built on it. ChooseAccountSet
 * runs the chooser modally and returns true only when OpenAccountSet succeeded on a chosen row.
 * SwitchAccountSet adds an operator login and rolls the session and database back when anything
 * fails. The window fills a grid from the registry and keeps the full rows in m_rows, so the
 * grid's id column can be mapped back to a row. The buttons, the double click, Enter and the
 * Ctrl+Alt+Shift chords all run inside guarded, and hooks installed once per process supply the
 * operator login, the admin login and the connection dialog.
 */
#include "frmaccount.h"

#include "accountwindows.h"
#include "datagrid.h"
#include "errorguard.h"
#include "frmcreateaccount.h"
#include "messages.h"
#include "questions.h"
#include "showmsg.h"
#include "sqlhelpers.h"
#include "waitcursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

using namespace tamsa;

namespace {

// A function-local static is built on first use, so setAccountWindowHooks and accountWindowHooks
// always reach the same object.
AccountWindowHooks &hooks()
{
    static AccountWindowHooks installed;
    return installed;
}

// Stands in for TfrmAdminLogin until the program installs it: the set's first administrator's password.
bool promptAdminPassword(Connection &connection, QWidget *owner)
{
    // The administrator's name (second) goes into the prompt; without any administrator nobody
    // could admit the deletion, so it is refused with a notice.
    const auto admin = FirstAdministrator(connection);
    if (!admin) {
        ShowMsg(msg::AccountNoAdministrator, MsgNotice);
        return false;
    }
    bool ok = false;
    const QString password = QInputDialog::getText(
        owner, msg::AccountDelete, msg::AccountAdminPassword.arg(admin->second), QLineEdit::Password, {}, &ok);
    // A cancelled prompt returns false without the refusal notice.
    if (!ok)
        return false;
    if (CheckAdminLogin(connection, password))
        return true;
    ShowMsg(msg::AccountAdminRefused, MsgNotice);
    return false;
}

// Every button gets a minimum width of 96, so the column of buttons keeps an even width.
QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setMinimumWidth(96);
    return b;
}

} // namespace

// All three hooks are replaced together; a hook missing from `installed` is empty afterwards.
void setAccountWindowHooks(AccountWindowHooks installed)
{
    hooks() = std::move(installed);
}

const AccountWindowHooks &accountWindowHooks()
{
    return hooks();
}

bool ChooseAccountSet(AppContext &context, QWidget *owner)
{
    // exec blocks until the window accepts or rejects; chosen() is true only when btbOKClick
    // opened a set.
    TfrmAccount chooser(context, owner);
    chooser.exec();
    return chooser.chosen();
}

bool SwitchAccountSet(AppContext &context, QWidget *owner)
{
    // The session is copied before choosing, because the chooser's OpenAccountSet overwrites
    // context.session and a failed or cancelled login must put the old one back.
    const Session previous = context.session;
    const QString previousDatabase = context.connection.database();
    bool ok = ChooseAccountSet(context, owner);
    // When the connection and the session's database differ by physical name, the connection is
    // moved into the session's database before the login.
    if (ok && physicalDatabaseName(context.connection.database()) != physicalDatabaseName(context.session.databaseName))
        ok = UseDatabase(context.connection, context.session.databaseName);
    if (ok)
        ok = hooks().loginOperator && hooks().loginOperator(context, owner);
    if (!ok) {
        context.session = previous;
        // With no previous database name the connection is left where it is.
        if (!previousDatabase.isEmpty())
            UseDatabase(context.connection, previousDatabase);
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------

TfrmAccount::TfrmAccount(AppContext &context, QWidget *owner)
    : TfrmCommonBase(context, owner)
    , grdAccount(new DataGrid(this))
    , lblWelcome(new QLabel(msg::AccountWelcome, this))
    , btbOK(button(msg::AccountChoose, this))
    , btbAdd(button(msg::AccountNew, this))
    , btbDel(button(msg::AccountDelete, this))
    , btnChangeLink(button(msg::AccountChangeLink, this))
    , btbExit(button(msg::AccountExit, this))
    , acHideSet(new QAction(this))
    , acShowSet(new QAction(this))
    , acListAll(new QAction(this))
    , acListVisible(new QAction(this))
{
    setWindowTitle(msg::AccountCaption);
    setObjectName(u"frmAccount"_qs);
    QFont banner = lblWelcome->font();
    banner.setPointSize(banner.pointSize() + 6);
    banner.setBold(true);
    lblWelcome->setFont(banner);

    // Three read-only columns bound by field name; AccSetID and Preview are in the row set built
    // by requery but get no column.
    QList<ColumnSpec> columns;
    for (const auto &[field, title, width] : {std::tuple {u"AccSetName"_qs, msg::AccountColName, 196},
             std::tuple {u"DBName"_qs, msg::AccountColDatabase, 136},
             std::tuple {u"IsPos"_qs, msg::AccountColPos, 56}}) {
        ColumnSpec c;
        c.field = field;
        c.title = title;
        c.width = width;
        c.readOnly = true;
        columns << c;
    }
    grdAccount->setColumns(columns);
    grdAccount->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    // The window watches the view's key presses so that Enter can choose a row (see eventFilter).
    grdAccount->view()->installEventFilter(this);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btbOK, btbAdd, btbDel, btnChangeLink, btbExit})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(grdAccount, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblWelcome);
    layout->addLayout(body, 1);
    resize(560, 320);

    auto on = [this](QPushButton *b, void (TfrmAccount::*slot)()) {
        connect(b, &QPushButton::clicked, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
    };
    on(btbOK, &TfrmAccount::btbOKClick);
    on(btbAdd, &TfrmAccount::btbAddClick);
    on(btbDel, &TfrmAccount::btbDelClick);
    on(btnChangeLink, &TfrmAccount::btnChangeLinkClick);
    on(btbExit, &TfrmAccount::btbExitClick);
    connect(grdAccount->view(), &QTableView::doubleClicked, this, [this] { guarded([this] { btbOKClick(); }); });
    // Enabled only when a connectToServer hook was installed before this window was built; a hook
    // installed later does not enable it.
    btnChangeLink->setEnabled(static_cast<bool>(hooks().connectToServer));

    // Each chord is Ctrl+Alt+Shift plus a key, scoped to this window and added to it, so it works
    // without any menu or visible control.
    const auto chord = [this](QAction *a, Qt::Key key, const QString &name, std::function<void()> run) {
        a->setObjectName(name);
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | key));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { guarded(run); });
    };
    chord(acHideSet, Qt::Key_H, u"acHideSet"_qs, [this] { setPreview(false); });
    chord(acShowSet, Qt::Key_S, u"acShowSet"_qs, [this] { setPreview(true); });
    chord(acListAll, Qt::Key_A, u"acListAll"_qs, [this] { setListAll(true); });
    chord(acListVisible, Qt::Key_V, u"acListVisible"_qs, [this] { setListAll(false); });
}

bool TfrmAccount::InitForm()
{
    if (!TfrmCommonBase::InitForm())
        return false;
    // ListAccountSets reads from the registry, so the connection is moved there before the first
    // list.
    connection().useDatabase(registryDatabase());
    requery();
    return true;
}

bool TfrmAccount::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the list chooses its row, as a double click does (the list keeps Enter for itself).
    if (watched == grdAccount->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { btbOKClick(); });
            return true;
        }
    }
    return TfrmCommonBase::eventFilter(watched, event);
}

void TfrmAccount::requery()
{
    // The current set's id is remembered so the refreshed list keeps it selected; with no current
    // row it is 0.
    const int keep = currentRow() ? currentRow()->id : 0;
    m_rows = ListAccountSets(connection());
    // Column 0 must be AccSetID: the loop below and currentRow read the id from it.
    RowSet rows({u"AccSetID"_qs, u"AccSetName"_qs, u"DBName"_qs, u"IsPos"_qs, u"Preview"_qs});
    for (const AccountSetRow &s : m_rows) {
        const int r = rows.appendRow();
        rows.setValue(r, 0, qint64(s.id));
        rows.setValue(r, 1, s.name);
        rows.setValue(r, 2, s.databaseName);
        rows.setValue(r, 3, qint64(s.isPos ? 1 : 0));
        rows.setValue(r, 4, qint64(s.preview ? 1 : 0));
    }
    rows.acceptChanges();
    // Unless every set is listed, rows whose Preview is not 1 are filtered out; m_rows still holds
    // every registered set.
    if (!m_listAll)
        rows.setFilter([](const RowSet &set, const std::vector<SqlValue> &values) {
            return toInt(values[static_cast<size_t>(set.columnIndex(u"Preview"_qs))]) == 1;
        });
    // When no row carries the remembered id, the first row is selected.
    int select = 0;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (toInt(rows.value(r, 0)) == keep)
            select = r;
    grdAccount->setRows(std::move(rows));
    // An empty list selects nothing, so currentRow returns null and choose, delete, hide and show
    // do nothing.
    if (grdAccount->rows().rowCount() > 0)
        grdAccount->view()->selectRow(select);
}

void TfrmAccount::setListAll(bool all)
{
    m_listAll = all;
    requery();
}

// Maps the grid's current row to its entry in m_rows by id; the pointer is valid only until
// requery replaces m_rows, so callers copy it before anything that may requery.
const AccountSetRow *TfrmAccount::currentRow() const
{
    const int r = grdAccount->view()->currentIndex().row();
    if (r < 0 || r >= grdAccount->rows().rowCount())
        return nullptr;
    const qint64 id = toInt(grdAccount->rows().value(r, 0));
    for (const AccountSetRow &s : m_rows)
        if (s.id == id)
            return &s;
    return nullptr;
}

void TfrmAccount::setPreview(bool visible)
{
    const AccountSetRow *row = currentRow();
    if (!row)
        return;
    const QString question = (visible ? msg::AccountShowQuestion : msg::AccountHideQuestion).arg(row->name);
    if (!AskYesNo(this, question, msg::TitleNotice, MsgNotice))
        return;
    SetAccountSetPreview(connection(), row->id, visible);
    // Showing keeps the current listing mode; hiding also switches to visible sets only, so the
    // hidden set leaves the list.
    if (visible)
        requery();
    else
        setListAll(false);
}

void TfrmAccount::btbOKClick()
{
    // m_chosen stays false when there is no row or OpenAccountSet fails; that call shows its own
    // messages and leaves the connection on the registry, so the window stays open for another
    // choice.
    m_chosen = false;
    const AccountSetRow *row = currentRow();
    if (!row)
        return;
    if (!OpenAccountSet(connection(), context().session, *row))
        return;
    m_chosen = true;
    accept();
}

void TfrmAccount::btbAddClick()
{
    TfrmCreateAccount create(context(), this);
    create.exec();
    // The list is refreshed however the create window ended, so a newly registered set appears.
    requery();
}

void TfrmAccount::btbDelClick()
{
    const AccountSetRow *current = currentRow();
    if (!current)
        return;
    // Copied, since the pointer points into m_rows.
    const AccountSetRow row = *current;
    // The wait cursor starts only when confirm gets a Yes, and reset below ends it on every
    // outcome.
    std::optional<WaitCursor> wait; // from the Yes on, until the deletion is over however it ends
    DeleteHooks del;
    // An installed adminLogin hook receives the context; the fallback prompt uses the connection
    // DeleteAccountSet passes, which is inside the set's database.
    del.adminLogin = [this](Connection &connection) {
        if (hooks().adminLogin)
            return hooks().adminLogin(context(), this);
        return promptAdminPassword(connection, this);
    };
    del.confirm = [this, &wait](const QString &question) {
        if (!AskYesNo(this, question, msg::TitleNotice, MsgWarning))
            return false;
        wait.emplace();
        return true;
    };
    // The session's own database is passed so that DeleteAccountSet does not drop the database in
    // use.
    del.databaseInUse = context().session.databaseName;
    const DeleteOutcome outcome = DeleteAccountSet(connection(), row, del);
    wait.reset();
    // Only Failed gets a message here; NotAdmitted and Cancelled stay silent, and Unregistered and
    // Deleted need none.
    if (outcome.result == DeleteOutcome::Failed)
        ShowMsg(msg::AccountDeleteFailed, MsgNotice);
    requery();
}

void TfrmAccount::btnChangeLinkClick()
{
    if (!hooks().connectToServer)
        return;
    // Hiding a modal dialog would end it: the connection dialog opens over the chooser instead.
    if (!hooks().connectToServer(this))
        return;
    ShowMsg(msg::AccountLinkChanged, MsgNotice);
    // After a new connection is saved the chooser closes as Exit does, so chosen() is false.
    btbExitClick();
}

void TfrmAccount::btbExitClick()
{
    m_chosen = false;
    reject();
}

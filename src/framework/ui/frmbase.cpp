/*
 * Implements the form bases. Every window gets the Song font and a Chinese default locale. The
 * common base creates its actions lazily, gates the guarded ones by the operator's rights, sets
 * itself up once on first show, logs entering and leaving its module, and moves focus on keys.
 * CheckRights fills m_granted, and applyGrants and setActionOn read it back, so an action without
 * its right stays off whatever the window asks. The dialog base picks goods by text. The style
 * base puts a tool bar over a content layout and remembers its place per operator.
 */
#include "frmbase.h"

#include "billno.h"
#include "datagrid.h"
#include "dictionary.h"
#include "errorguard.h"
#include "frmsetcolumn.h"
#include "goodsfind.h"
#include "messages.h"
#include "navkeys.h"
#include "rights.h"
#include "showmsg.h"
#include "systemlog.h"
#include "windowplace.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

using namespace tamsa;

TfrmBase::TfrmBase(QWidget *owner)
    : QDialog(owner)
{
    setFont(QFont(u"宋体"_qs, 9));
    // Dates read and print one way everywhere: the locale's own formats are not used.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

// ---------------------------------------------------------------------------------------------

TfrmCommonBase::TfrmCommonBase(AppContext &context, QWidget *owner)
    : TfrmBase(owner)
    , m_context(context)
{ }

TfrmCommonBase::~TfrmCommonBase() = default;

QAction *TfrmCommonBase::action(CommonAction id)
{
    const int key = static_cast<int>(id);
    // There is one QAction per id per window: later calls return the first one made, so shortcuts,
    // handlers and tool buttons all share the same object.
    if (QAction *existing = m_actions.value(key))
        return existing;
    const CommonActionInfo &info = commonActionInfo(id);
    auto *a = new QAction(info.caption, this);
    a->setObjectName(info.name);
    a->setToolTip(info.hint.isEmpty() ? info.caption : info.hint);
    a->setShortcut(info.shortcut);
    // Because the action is added to the window itself, WindowShortcut keeps its shortcut working
    // anywhere in the window, even when no tool bar or menu shows it.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    m_actions.insert(key, a);
    // Close is wired once, at creation, so the window rejects on it even when no handler is
    // attached.
    if (id == CommonAction::acClose)
        connect(a, &QAction::triggered, this, &QDialog::reject);
    // Before CheckRights has run, m_granted is empty and its lookup defaults to true, so a guarded
    // action created early starts enabled.
    if (isGuardedAction(id))
        a->setEnabled(actionGranted(id));
    return a;
}

QAction *TfrmCommonBase::handle(CommonAction id, std::function<void()> handler)
{
    QAction *a = action(id);
    // Each call adds another connection, so two handle calls for one id run both handlers. guarded
    // keeps any exception inside the slot.
    connect(a, &QAction::triggered, this, [h = std::move(handler)] { guarded(h); });
    return a;
}

bool TfrmCommonBase::actionGranted(CommonAction id) const
{
    // An id missing from m_granted counts as granted, for example a guarded action whose right
    // CheckRights never stored.
    return !isGuardedAction(id) || m_granted.value(static_cast<int>(id), true);
}

void TfrmCommonBase::setActionOn(CommonAction id, bool on)
{
    // Both conditions must hold: a window that turns Delete on for a selected row still gets a
    // disabled action when the right is not granted.
    action(id)->setEnabled(on && actionGranted(id));
}

void TfrmCommonBase::applyGrants()
{
    // Only actions already created are touched; an action created later takes its grant inside
    // action().
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const auto id = static_cast<CommonAction>(it.key());
        if (isGuardedAction(id))
            it.value()->setEnabled(actionGranted(id));
    }
}

bool TfrmCommonBase::LoadColumns(DataGrid *grid, const QString &key)
{
    // Without a dictionary entry, the grid still receives the key, with an empty column list, and
    // the caller learns of it from false.
    const auto entry = LoadDictionary(connection(), key);
    if (!entry) {
        grid->setColumns({}, key);
        return false;
    }
    grid->setColumns(ColumnSpec::fromDictionary(*entry), key, entry->hasEFieldName);
    return true;
}

void TfrmCommonBase::PrintTemplate(int reportId)
{
    if (m_templatePrinter)
        m_templatePrinter(reportId);
}

void TfrmCommonBase::PrintMenuClick(int reportId)
{
    PrintTemplate(reportId);
}

void TfrmCommonBase::SetReportVariables() { }

void TfrmCommonBase::CheckRights()
{
    // Both are reset first, so a second call starts from no denial and all-default grants.
    AccessDenied = false;
    m_granted.clear();
    // When not logged in, or with no module code, every action stays granted and the window opens.
    if (!m_context.session.isLoggedIn() || ModuleCode.isEmpty())
        return;
    const ModuleRights rights = EvaluateRights(connection(), m_context.session.operatorCode, ModuleCode);
    // Only these five actions carry rights, and each is looked up by its action name.
    for (const CommonAction id : {CommonAction::acNew, CommonAction::acEdit, CommonAction::acDel,
             CommonAction::acMakeRed, CommonAction::acPrint})
        m_granted.insert(static_cast<int>(id), rights.allows(commonActionInfo(id).name));
    applyGrants();
    if (!rights.mayOpen) {
        AccessDenied = true;
        ShowMsg(msg::NoModuleRight, MsgNotice);
        // The reject is queued so that it runs after the current event has finished, instead of
        // closing the dialog in the middle of its set-up.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}

bool TfrmCommonBase::InitForm()
{
    // The title changes only when the operator is logged in and both the code and the looked-up
    // name are known.
    ModuleName = GetModuleName(connection(), ModuleCode);
    CheckRights();
    if (m_context.session.isLoggedIn() && !ModuleCode.isEmpty() && !ModuleName.isEmpty())
        setWindowTitle(ModuleName);
    // False tells the descendant to stop its own set-up; the reject queued by CheckRights closes
    // the window.
    return !AccessDenied;
}

QString TfrmCommonBase::GetBillNo(const QString &key)
{
    return tamsa::GetBillNo(connection(), key);
}

void TfrmCommonBase::WriteLog(const QString &text)
{
    tamsa::WriteLog(connection(), m_context.session.operatorName, text);
}

bool TfrmCommonBase::HasModuleRight(const QString &moduleCode)
{
    return tamsa::HasModuleRight(connection(), m_context.session.operatorCode, moduleCode);
}

void TfrmCommonBase::SetColumns(DataGrid *grid)
{
    TfrmSetColumn dialog(m_context, grid, this);
    dialog.exec();
}

bool TfrmCommonBase::SaveColumns(DataGrid *grid)
{
    const QString key = grid->boundKey();
    // A grid never bound to a key, or a key with no stored entry, saves nothing and returns false.
    std::optional<DictEntry> stored = key.isEmpty() ? std::nullopt : LoadDictionary(connection(), key);
    if (!stored)
        return false;
    // Key flags come from the stored entry, not from the grid, matched by field name ignoring
    // case, so saving a layout never changes which fields are keys.
    QSet<QString> keyFields;
    for (const DictColumn &c : stored->columns)
        if (c.key)
            keyFields.insert(c.fieldName.toLower());
    QList<ColumnSpec> layout = grid->columns();
    for (ColumnSpec &s : layout)
        s.key = keyFields.contains(s.field.toLower());
    stored->hasEFieldName = grid->hasEFieldName();
    stored->columns = ColumnSpec::toDictionary(layout, stored->hasEFieldName);
    if (!SaveDictionaryColumns(connection(), key, *stored)) {
        ShowMsg(msg::SaveLayoutFailed, MsgNotice);
        return false;
    }
    return true;
}

void TfrmCommonBase::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Set-up runs on the first show only; a later show, for example after a hide, only reaches the
    // base.
    if (m_shown)
        return;
    m_shown = true;
    // The window is centred first, and placeOnScreen may then move it to a remembered place.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Under guarded, an InitForm that throws is reported and the window still opens.
    guarded([this] { InitForm(); });
    placeOnScreen();
    // Children are scanned once, here, so controls created after the first show are not watched.
    for (QWidget *control : findChildren<QWidget *>())
        if (takesArrows(control))
            control->installEventFilter(this);
    if (!ModuleName.isEmpty())
        WriteLogQuietly(connection(), m_context.session.operatorName, msg::LogEnter + ModuleName);
}

void TfrmCommonBase::done(int result)
{
    // m_closed limits the saved place and the leave log to the first done, even if done runs
    // again.
    if (!m_closed) {
        m_closed = true;
        leaveScreen();
        if (!ModuleName.isEmpty())
            WriteLogQuietly(connection(), m_context.session.operatorName, msg::LogLeave + ModuleName);
    }
    TfrmBase::done(result);
}

bool TfrmCommonBase::eventFilter(QObject *watched, QEvent *event)
{
    // Only the controls that take the arrows before the window sees them are watched (showEvent).
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    auto *control = qobject_cast<QWidget *>(watched);
    if ((key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) || !control || !takesArrows(control))
        return false;
    // Returning true consumes the arrow, so the watched control does not also act on it.
    return moveFocusFor(control, *key);
}

void TfrmCommonBase::keyPressEvent(QKeyEvent *event)
{
    // Focus moves only for the keys that navMoveFor maps; all other keys fall through.
    if (moveFocusFor(focusWidget(), *event))
        return;
    // An Enter that a grid, a tree or a memo left is theirs: it presses no button of the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    TfrmBase::keyPressEvent(event);
}

bool TfrmCommonBase::moveFocusFor(QWidget *control, const QKeyEvent &key)
{
    // Keys from a control that belongs to another window are left alone.
    if (!control || control->window() != this)
        return false;
    const NavMove move = navMoveFor(control, key);
    if (move == NavMove::Keep)
        return false;
    // Next moves forward along the tab chain, and any other move goes backward.
    focusNextPrevChild(move == NavMove::Next);
    return true;
}

// ---------------------------------------------------------------------------------------------

TfrmDialogBase::TfrmDialogBase(AppContext &context, QWidget *owner)
    : TfrmCommonBase(context, owner)
{
    // Only the context-help button is removed; every other flag stays.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void TfrmDialogBase::GoodsPicked(int) { }

void TfrmDialogBase::QuickFindGoods(QLineEdit *field)
{
    const QString text = field->text();
    const QList<qint64> found = FindGoodsByText(connection(), text);
    // Exactly one match is picked at once. None or several open the chooser with the text, and the
    // chooser reports its choice through GoodsPicked as well.
    if (found.size() == 1) {
        GoodsPicked(static_cast<int>(found.first()));
        return;
    }
    context().chooseGoods(
        this, text, QString(), [this](qint64 goodsId, bool) { GoodsPicked(static_cast<int>(goodsId)); });
}

// ---------------------------------------------------------------------------------------------

TfrmStyleBase::TfrmStyleBase(AppContext &context, QWidget *owner)
    : TfrmCommonBase(context, owner)
    , tlbFunction(new QToolBar(this))
    , m_content(new QVBoxLayout)
{
    // These flags make a top-level window with minimise, maximise and close buttons, unlike the
    // dialog base's frame.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    tlbFunction->setObjectName(u"tlbFunction"_qs);
    tlbFunction->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tlbFunction);
    // Stretch 1 gives the content all the room left under the tool bar.
    layout->addLayout(m_content, 1);
    resize(900, 600);
}

void TfrmStyleBase::placeOnScreen()
{
    // The window's place is stored and restored per operator code.
    placeWindow(*this, context().session.operatorCode);
}

void TfrmStyleBase::leaveScreen()
{
    rememberWindowPlace(*this, context().session.operatorCode);
}

QAction *TfrmStyleBase::addToolAction(CommonAction id, const QString &caption)
{
    QAction *a = action(id);
    if (!caption.isEmpty())
        a->setText(caption);
    tlbFunction->addAction(a);
    return a;
}

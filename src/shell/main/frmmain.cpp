/*
 * Builds and runs the main window. It fills the menu bar from the shared menu table and builds the
 * banner, the navigation labels with their stacked panels, and four status panels. Start-up steps
 * come in as callbacks so tests can replace them. After start-up or an account-set switch,
 * refreshFromSession copies the session into the status bar and enables the business menus. Menu
 * actions and navigation panels both end in openMenuItem, run inside guarded. Errors that no
 * window handled go to handleUnexpectedError. It either reopens a lost connection or clears
 * confirmQuit and calls endProgram, so closing asks no question.
 */
#include "frmmain.h"

#include "accountsets.h"
#include "accountwindows.h"
#include "errorguard.h"
#include "frmabout.h"
#include "frmconnecttoserver.h"
#include "frmhelp.h"
#include "frmuserlogin.h"
#include "login.h"
#include "messages.h"
#include "navpanels.h"
#include "operators.h"
#include "pictures.h"
#include "questions.h"
#include "serversettings.h"
#include "showmsg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

using namespace tamsa;

namespace {

// Fixed pixel widths of status panels 0 to 3, indexed by buildStatusBar's loop; the count must
// match its four panels.
const int PanelWidths[] = {120, 250, 200, 50};

// The banner when Title.jpg is missing: the product's mark on a plain band.
QPixmap plainBanner()
{
    // Its height of 81 matches Panel1's fixed height, and the label scales it to the window's
    // width anyway.
    QPixmap pixmap(800, 81);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 800, 0);
    g.setColorAt(0, QColor(30, 90, 160));
    g.setColorAt(1, QColor(140, 190, 230));
    p.fillRect(pixmap.rect(), g);
    p.drawPixmap(12, 8, productPicture(64));
    return pixmap;
}

} // namespace

TfrmMain::TfrmMain(AppContext &context, QString iniPath)
    : m_context(context)
    , m_iniPath(std::move(iniPath))
{
    setObjectName(u"frmMain"_qs);
    setWindowTitle(msg::MainCaption);
    setWindowIcon(QIcon(productPicture(64)));
    // Default ending: leaves the event loop with exit code 1; tests replace this member.
    endProgram = [] { QCoreApplication::exit(1); };
    buildMenus();
    buildBody();
    buildStatusBar();
    // Installed for the window's lifetime and cleared again in the destructor.
    setUnexpectedErrorHandler([this](const std::exception &e) { handleUnexpectedError(e); });

    // A copy of the path, so the connection hook below holds its own value and does not need this
    // window.
    const QString ini = m_iniPath;
    setAccountWindowHooks({
        [](AppContext &c, QWidget *owner) { return LoginOperator(c, owner); },
        [](AppContext &c, QWidget *owner) {
            TfrmAdminLogin dialog(c, owner);
            dialog.exec();
            return dialog.success();
        },
        [ini](QWidget *owner) {
            TfrmConnectToServer dialog(owner, ini);
            dialog.exec();
            return dialog.success();
        },
    });
}

TfrmMain::~TfrmMain()
{
    // Cleared so that an error raised after the window is gone does not call into it.
    setUnexpectedErrorHandler({});
}

void TfrmMain::buildMenus()
{
    // Creates the top-level menus first, in mainMenus order, so that menu(item.menu) below finds
    // each one by object name.
    for (const MenuDef &def : mainMenus()) {
        QMenu *m = menuBar()->addMenu(def.caption);
        m->setObjectName(def.objectName);
    }
    QMenu *target = nullptr;
    QString currentMenu;
    // Walks the table in order. A change of item.menu resets the target to that top-level menu, so
    // each menu's rows must be contiguous.
    for (const MenuItem &item : menuTable()) {
        if (item.menu != currentMenu) {
            currentMenu = item.menu;
            target = menu(item.menu);
        }
        // Each continue here skips to the next row, because it sits in the for loop; only real
        // commands reach the action code below.
        switch (item.command) {
        case MenuCommand::Separator:
            target->addSeparator();
            continue;
        // A Submenu row makes the new submenu the target for the following rows until an
        // EndSubmenu row. Its object name is, for example, mnuBase_ plus its caption.
        case MenuCommand::Submenu: {
            QMenu *sub = target->addMenu(item.caption);
            sub->setObjectName(item.menu + u'_' + item.caption);
            target = sub;
            continue;
        }
        case MenuCommand::EndSubmenu:
            target = menu(item.menu);
            continue;
        default:
            break;
        }
        QAction *a = target->addAction(item.caption);
        a->setObjectName(item.objectName);
        a->setProperty("moduleCode", item.moduleCode);
        // Developer rows start hidden and carry a "developer" property, which toggleDeveloperItems
        // uses to show them again.
        a->setEnabled(item.enabled());
        a->setVisible(!item.developer);
        a->setProperty("developer", item.developer);
        if (item.command == MenuCommand::Help) {
            a->setShortcut(Qt::Key_F1);
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        // Captures a reference to the row. This holds because menuTable returns a function-local
        // static that lives until the program ends.
        connect(a, &QAction::triggered, this, [this, &item] { guarded([this, &item] { openMenuItem(item); }); });
    }
    // Business menus wait for an enabled account set; production and POS appear with it.
    for (const QString &name : {u"mnuIN"_qs, u"mnuOut"_qs, u"mnuStock"_qs})
        menu(name)->menuAction()->setEnabled(false);
    // Made visible only after StartUp succeeds.
    for (const QString &name : {u"mnuPOS"_qs, u"mnuProduction"_qs})
        menu(name)->menuAction()->setVisible(false);

    // One letter while Ctrl, Alt and Shift are held: D for the developer's (dictionary) items.
    auto *chord = new QAction(this);
    chord->setObjectName(u"acDeveloperChord"_qs);
    chord->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_D));
    chord->setShortcutContext(Qt::WindowShortcut);
    addAction(chord);
    connect(chord, &QAction::triggered, this, [this] { guarded([this] { toggleDeveloperItems(); }); });
}

void TfrmMain::buildBody()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Banner strip: the picture, stretched to fill the space, with a 3-pixel sunken rule beneath
    // it.
    auto *panel1 = new QFrame(central);
    panel1->setObjectName(u"Panel1"_qs);
    panel1->setFixedHeight(81);
    auto *bannerLayout = new QVBoxLayout(panel1);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->setSpacing(0);
    auto *imgTitle = new QLabel(panel1);
    imgTitle->setObjectName(u"imgTitle"_qs);
    // Falls back to plainBanner when the release file cannot be loaded, which leaves the pixmap
    // null.
    const QPixmap title(releaseFile(u"Title.jpg"_qs));
    imgTitle->setPixmap(title.isNull() ? plainBanner() : title);
    imgTitle->setScaledContents(true);
    // Stretched to the window: the picture's own size must not widen it.
    imgTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgTitle->setMinimumSize(1, 1);
    bannerLayout->addWidget(imgTitle, 1);
    auto *rule = new QFrame(panel1);
    rule->setFixedHeight(3);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    bannerLayout->addWidget(rule);
    outer->addWidget(panel1);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    auto *panel2 = new QFrame(central);
    panel2->setObjectName(u"Panel2"_qs);
    panel2->setFixedWidth(137);
    panel2->setAutoFillBackground(true);
    QPalette grey = panel2->palette();
    grey.setColor(QPalette::Window, QColor(0xe4, 0xe4, 0xe4));
    panel2->setPalette(grey);
    auto *labels = new QVBoxLayout(panel2);
    labels->setContentsMargins(20, 24, 8, 24);
    labels->setSpacing(22);
    QFont navFont(u"华文细黑"_qs);
    navFont.setPixelSize(16);
    const QStringList names
        = {u"lblBuy"_qs, u"lblSale"_qs, u"lblStock"_qs, u"lblFinance"_qs, u"lblBank"_qs, u"lblSystem"_qs, u"Label1"_qs};
    const QStringList texts = {
        u"进货管理"_qs, u"销售管理"_qs, u"库存管理"_qs, u"财务管理"_qs, u"现金银行"_qs, u"系统维护"_qs, u"退出系统"_qs};
    // Label i and stack page i are created in the same order, so selectNavigation(i) lines them
    // up. Label1 is left out of m_navLabels and closes the window instead, which goes through
    // closeEvent's question.
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *label = new NavLink(texts[i], true, panel2);
        label->setObjectName(names[i]);
        label->setFont(navFont);
        labels->addWidget(label);
        if (names[i] == u"Label1") {
            connect(label, &NavLink::clicked, this, &QWidget::close);
        } else {
            m_navLabels.append(label);
            connect(label, &NavLink::clicked, this, [this, i] { selectNavigation(static_cast<int>(i)); });
        }
    }
    labels->addStretch();
    body->addWidget(panel2);

    m_stack = new QStackedWidget(central);
    m_stack->setObjectName(u"Panel3"_qs);
    const QList<TfrmINavPanel *> panels = {new TfrmIBuy(m_stack), new TfrmISale(m_stack), new TfrmIStock(m_stack),
        new TfrmIFinance(m_stack), new TfrmIBank(m_stack), new TfrmISystem(m_stack)};
    // Each panel's openModule signal goes through openModule under guarded, just as the menu
    // actions do.
    for (TfrmINavPanel *p : panels) {
        m_stack->addWidget(p);
        connect(p, &TfrmINavPanel::openModule, this,
            [this](const QString &code) { guarded([this, &code] { openModule(code); }); });
    }
    body->addWidget(m_stack, 1);
    outer->addLayout(body, 1);
    setCentralWidget(central);
}

void TfrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(u"StatusBar1"_qs);
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(u"StatusBar1_Panel%1"_qs.arg(i));
        panel->setFixedWidth(PanelWidths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel);
        m_panels.append(panel);
    }
    // Panel 0 shows system status, panel 1 the account set and panel 2 the operator;
    // refreshFromSession overwrites all three.
    m_panels[0]->setText(msg::StatusSystemNormal);
}

QLabel *TfrmMain::statusPanel(int index) const
{
    // QList::value returns nullptr for an index outside 0..3 instead of failing.
    return m_panels.value(index);
}

QMenu *TfrmMain::menu(const QString &objectName) const
{
    // Direct children only, so submenus, which are children of their top-level menu rather than
    // the menu bar, are not found here.
    return menuBar()->findChild<QMenu *>(objectName, Qt::FindDirectChildrenOnly);
}

QAction *TfrmMain::menuAction(const QString &menuObjectName, const QString &caption) const
{
    const QMenu *top = menu(menuObjectName);
    if (!top)
        return nullptr;
    // Searches the top menu and every submenu below it (findChildren is recursive). It returns the
    // first plain action with that exact caption and skips the actions that open submenus.
    QList<const QMenu *> menus {top};
    for (const QMenu *sub : top->findChildren<QMenu *>())
        menus.append(sub);
    for (const QMenu *m : menus)
        for (QAction *a : m->actions())
            if (a->text() == caption && !a->menu())
                return a;
    return nullptr;
}

bool TfrmMain::StartUp()
{
    return StartUp(startUpSteps());
}

StartUpSteps TfrmMain::startUpSteps()
{
    StartUpSteps steps;
    steps.connectionDialog = [this] {
        TfrmConnectToServer dialog(this, m_iniPath);
        dialog.exec();
        return dialog.success();
    };
    steps.createDemoAccountSet = [this] { CreateDemoAccountSet(m_context.connection); };
    steps.chooseAccountSet = [this] { return ChooseAccountSet(m_context, this); };
    steps.loginOperator = [this] { return LoginOperator(m_context, this); };
    steps.upgradeAccountSet = [this] { return UpgradeAccountSet(m_context); };
    return steps;
}

bool TfrmMain::StartUp(const StartUpSteps &steps)
{
    bool ok = false;
    // Exceptions from the start-up steps go through guarded, so a throw leaves ok false and the
    // window is not shown.
    guarded([&] { ok = RunStartUp(m_context, steps, m_iniPath); });
    if (!ok)
        return false;
    refreshFromSession();
    // Production and POS menus appear only after a successful start-up; the business menus follow
    // accountEnabled in refreshFromSession.
    menu(u"mnuPOS"_qs)->menuAction()->setVisible(true);
    menu(u"mnuProduction"_qs)->menuAction()->setVisible(true);
    return true;
}

void TfrmMain::refreshFromSession()
{
    const Session &s = m_context.session;
    m_panels[1]->setText(msg::StatusAccountSet + s.accountSetName);
    m_panels[2]->setText(msg::StatusOperator + s.operatorName);
    // Any non-zero accountEnabled counts as enabled: it enables the in, out and stock menus and
    // picks the status text in panel 0.
    const bool enabled = s.accountEnabled != 0;
    for (const QString &name : {u"mnuIN"_qs, u"mnuOut"_qs, u"mnuStock"_qs})
        menu(name)->menuAction()->setEnabled(enabled);
    m_panels[0]->setText(enabled ? msg::StatusEnabled : msg::StatusNotEnabled);
}

void TfrmMain::ChangeOperator()
{
    ::ChangeOperator(m_context, this);
    // Updates only the operator panel, because changing the operator leaves the account set as it
    // was.
    m_panels[2]->setText(msg::StatusOperator + m_context.session.operatorName);
}

void TfrmMain::SwitchAccountSet()
{
    // Refreshes only when the switch reports success; a cancelled switch leaves the status bar
    // unchanged.
    if (::SwitchAccountSet(m_context, this))
        refreshFromSession();
}

void TfrmMain::openModule(const QString &moduleCode)
{
    // Unknown or empty codes do nothing, because findMenuItem returns nullptr for them.
    if (const MenuItem *item = findMenuItem(moduleCode))
        openMenuItem(*item);
}

void TfrmMain::openMenuItem(const MenuItem &item)
{
    switch (item.command) {
    case MenuCommand::OpenWindow:
        if (item.factory) {
            // The dialog is owned here and deleted when exec returns. A row without a factory
            // opens nothing.
            const std::unique_ptr<QDialog> window(item.factory(m_context, this));
            window->exec();
        }
        // Runs after every OpenWindow row, with or without a window, because the closed window may
        // have left the session with no account set.
        ensureAccountSet(startUpSteps());
        break;
    case MenuCommand::ChangeOperator:
        ChangeOperator();
        break;
    case MenuCommand::SwitchAccountSet:
        SwitchAccountSet();
        break;
    case MenuCommand::Quit:
        close();
        break;
    case MenuCommand::Help:
        openHelp(QString());
        break;
    case MenuCommand::OnlineSupport:
        openHelp(u"support"_qs);
        break;
    case MenuCommand::About: {
        TfrmAbout about(m_context, this);
        about.exec();
        break;
    }
    default:
        break;
    }
}

void TfrmMain::openHelp(const QString &fragment)
{
    // The manual's path comes from the release files. If the file is missing, a notice naming the
    // full path is shown and no viewer is created.
    const QString path = releaseFile(u"help/index.html"_qs);
    if (!QFileInfo::exists(path)) {
        ShowMsg(msg::HelpMissing.arg(path), MsgNotice);
        return;
    }
    // Created once, as a child of this window, and reused so later calls only move to another
    // section.
    if (!m_help)
        m_help = new TfrmHelp(this);
    m_help->showManual(path, fragment);
}

void TfrmMain::selectNavigation(int index)
{
    // Out-of-range indexes, including the 7th label's position, are ignored and change nothing.
    if (index < 0 || index >= m_navLabels.size())
        return;
    // Resets the previously selected label before highlighting the new one, so exactly one label
    // is blue at a time.
    m_navLabels[m_selected]->setColour(Qt::black);
    m_navLabels[index]->setColour(Qt::blue);
    m_selected = index;
    m_stack->setCurrentIndex(index);
}

void TfrmMain::ensureAccountSet(const StartUpSteps &steps)
{
    // Nothing to do while the session still has an account set.
    if (m_context.session.hasAccountSet())
        return;
    // Refreshes first so the status bar and business menus show the empty session while the
    // chooser is open.
    refreshFromSession();
    bool ok = false;
    guarded([&] { ok = ChooseSetAndLogIn(m_context, steps); });
    if (ok) {
        refreshFromSession();
        return;
    }
    // A failed or cancelled choice ends the program without the quit question, as a failed
    // start-up would.
    confirmQuit = false;
    endProgram();
}

void TfrmMain::toggleDeveloperItems()
{
    // The dictionary and the release data hold what every window runs: administrators only.
    if (!IsSysManager(m_context.connection, m_context.session.operatorCode))
        return;
    // Only actions directly in the system menu are toggled. Each press flips their visibility, so
    // a second press hides them again.
    for (QAction *a : menu(u"mnuSystem"_qs)->actions())
        if (a->property("developer").toBool())
            a->setVisible(!a->isVisible());
}

void TfrmMain::handleUnexpectedError(const std::exception &error)
{
    // Anything that is not a lost database connection is only reported: the database message for a
    // DbError, otherwise what() read in the local 8-bit encoding.
    const auto *db = dynamic_cast<const DbError *>(&error);
    if (!db || !db->isConnectionLost()) {
        ShowMsg(db ? db->message() : QString::fromLocal8Bit(error.what()), MsgError);
        return;
    }
    Connection &c = m_context.connection;
    // Reconnects to the same server address, in the session's database, or msdb when the session
    // has none yet.
    const QString database = m_context.session.databaseName.isEmpty() ? u"msdb"_qs : m_context.session.databaseName;
    try {
        c.close();
        c.open(c.address(), database);
        // A successful reopen returns silently and the program carries on.
        return;
    } catch (const std::exception &) {
        // Reported below: the program cannot go on without its server.
    }
    // The reopen failed: the notice is shown, confirmQuit is cleared so closing asks nothing, and
    // endProgram runs.
    ShowMsg(msg::ServerLostQuit, msg::TitleNotice, MsgError);
    confirmQuit = false;
    endProgram();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // The question is skipped when confirmQuit is false; answering no keeps the window open.
    if (confirmQuit && !AskYesNo(this, msg::QuitQuestion, msg::TitleNotice, MsgNotice)) {
        event->ignore();
        return;
    }
    event->accept();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show selects a panel, so hiding and showing the window again keeps the
    // current one.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Zeroed first so that selectNavigation's reset of the previous label touches label 0.
    m_selected = 0;
    selectNavigation(0);
}

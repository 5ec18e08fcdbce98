// The main window: menus, banner, navigation panels and status bar; the one window that is not modal.
// It owns nothing of the database: the connection and session come in the context.
#pragma once

#include "appcontext.h"
#include "menutable.h"
#include "startup.h"

#include <QMainWindow>
#include <exception>
#include <functional>

class NavLink;
class QLabel;
class QMenu;
class QStackedWidget;

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(tamsa::AppContext &context, QString iniPath);
    ~TfrmMain() override;

    // The start-up with the real windows; true when the window may be shown.
    bool StartUp();
    // The same with other steps (tests).
    bool StartUp(const tamsa::StartUpSteps &steps);
    tamsa::StartUpSteps startUpSteps();

    void ChangeOperator();
    void SwitchAccountSet();
    // Opens what the main-menu item of `moduleCode` opens (navigation buttons and links).
    void openModule(const QString &moduleCode);
    void openMenuItem(const MenuItem &item);

    // Status bar panel 0..3, a top-level menu, and the action of a menu item by caption.
    QLabel *statusPanel(int index) const;
    QMenu *menu(const QString &objectName) const;
    QAction *menuAction(const QString &menuObjectName, const QString &caption) const;
    QStackedWidget *navigation() const { return m_stack; }
    void selectNavigation(int index);

    // After a window left the session without an account set: the chooser and the login again,
    // or the program ends (as at start-up).
    void ensureAccountSet(const tamsa::StartUpSteps &steps);

    // Toggles the developer's menu items (administrators only).
    void toggleDeveloperItems();
    // The policy for errors no window handled: a lost connection is reopened in the session's
    // database, or the program ends; anything else is shown.
    void handleUnexpectedError(const std::exception &error);
    // Ends the program after the server was lost for good; tests replace it.
    std::function<void()> endProgram;
    // Ask before closing (off once the program must end anyway).
    bool confirmQuit = true;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    void buildBody();
    void buildStatusBar();
    void refreshFromSession();
    void openHelp(const QString &fragment);

    tamsa::AppContext &m_context;
    QString m_iniPath;
    class TfrmHelp *m_help = nullptr; // the manual, opened on first use
    QStackedWidget *m_stack = nullptr;
    QList<NavLink *> m_navLabels;
    int m_selected = 0;
    QList<QLabel *> m_panels;
    bool m_shownOnce = false;
};

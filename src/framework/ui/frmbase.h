// The form bases every window derives from.
//   TfrmBase        a dialog with the system's font, centred
//   TfrmCommonBase  module code and name, rights, system log, common actions, keyboard navigation
//   TfrmDialogBase  fixed-size dialogs and choosers; receives picked goods
//   TfrmStyleBase   windows with a tool bar
// Every module window is modal (exec()), created per use by its opener and deleted after it closes.
#pragma once

#include "appcontext.h"
#include "commonactions.h"

#include <QDialog>
#include <QHash>
#include <functional>

class DataGrid;
class QAction;
class QToolBar;

class TfrmBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *owner = nullptr);
};

class TfrmCommonBase : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCommonBase(tamsa::AppContext &context, QWidget *owner = nullptr);
    ~TfrmCommonBase() override;

    QString ModuleCode; // its row in S_Module; empty for windows outside the rights system
    QString ModuleName; // found during set-up; caption and system-log name
    QString VTableID; // dictionary key, by convention equal to ModuleCode
    QString DetailVTableID; // document lines
    QString CSVTableID; // colour-size rows
    bool AccessDenied = false;

    tamsa::AppContext &context() const { return m_context; }
    tamsa::Connection &connection() const { return m_context.connection; }

    // The action, created on first use with its caption, hint and shortcut.
    QAction *action(CommonAction id);
    // Attaches a handler (run under the error guard) and returns the action.
    QAction *handle(CommonAction id, std::function<void()> handler);
    // Whether the operator holds the right behind a guarded action (always true for the others).
    bool actionGranted(CommonAction id) const;
    // Enables an action only as far as the operator's rights allow: state changes go through here.
    void setActionOn(CommonAction id, bool on);

    // Virtual operations, in the order windows override them.
    virtual bool LoadColumns(DataGrid *grid, const QString &key);
    // Prints the module's template `reportId` through the printing its family base installed; nothing without.
    virtual void PrintTemplate(int reportId);
    // A print menu item's click: PrintTemplate unless a window sets its print order first.
    virtual void PrintMenuClick(int reportId);
    // Installed by the printing of a family base (the report windows sit above this library).
    void setTemplatePrinter(std::function<void(int reportId)> printer) { m_templatePrinter = std::move(printer); }
    virtual void CheckRights();
    // Set-up when first shown; descendants set their members, call this first and stop when it returns false.
    virtual bool InitForm();
    virtual void SetReportVariables();
    virtual QString GetBillNo(const QString &key);

    void WriteLog(const QString &text);
    bool HasModuleRight(const QString &moduleCode);
    void SetColumns(DataGrid *grid);
    // Saves the grid's layout under the key it was loaded from.
    bool SaveColumns(DataGrid *grid);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    // Combo and spin boxes are watched for the arrows they would take before the window sees them.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Enter, Up and Down that the focused control left move the focus (navkeys.h).
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool moveFocusFor(QWidget *control, const QKeyEvent &key);
    // Where the window opens once set up, and what it remembers of its place as it closes: dialogs open
    // centred and remember nothing.
    virtual void placeOnScreen() { }
    virtual void leaveScreen() { }
    void applyGrants();
    std::function<void(int)> m_templatePrinter;

    tamsa::AppContext &m_context;
    QHash<int, QAction *> m_actions;
    QHash<int, bool> m_granted;
    bool m_shown = false;
    bool m_closed = false;
};

class TfrmDialogBase : public TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmDialogBase(tamsa::AppContext &context, QWidget *owner = nullptr);
    // A goods chooser reports each chosen goods here; nothing in the base.
    virtual void GoodsPicked(int goodsId);
    // One goods matching the field's text is picked at once; otherwise the context's goods chooser opens
    // with the text.
    void QuickFindGoods(class QLineEdit *field);
};

class TfrmStyleBase : public TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmStyleBase(tamsa::AppContext &context, QWidget *owner = nullptr);
    QToolBar *toolBar() const { return tlbFunction; }
    // A tool button for the action (a caption of its own where a window names it differently).
    QAction *addToolAction(CommonAction id, const QString &caption = QString());
    // Where the window's own widgets go, under the tool bar.
    class QVBoxLayout *contentLayout() const { return m_content; }

protected:
    QToolBar *tlbFunction;

private:
    void placeOnScreen() override;
    void leaveScreen() override;

    QVBoxLayout *m_content;
};

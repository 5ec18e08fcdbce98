/*
 * Builds the print drop-down from the templates stored for the host's module and carries out a
 * clicked item. A template is loaded from ReportStore, parsed and laid out over the host's data
 * and variables. It is then previewed or printed through ReportPrompts, as the host's
 * previewBeforePrint() decides. The design item opens the template editor and rebuilds the menu
 * afterwards so changes show up. Database errors other than a lost connection become messages
 * instead of exceptions.
 */
#include "printmenu.h"

#include "frmreportedit.h"
#include "messages.h"
#include "reportstore.h"
#include "showmsg.h"

#include <QAction>
#include <QMenu>

namespace tamsa::reports {

void BuildPrintMenu(QMenu *menu, ReportHost &host, const std::function<void(QAction *)> &onClick)
{
    QList<ReportEntry> entries;
    try {
        entries = ReportStore(host.connection()).list(host.moduleCode());
    } catch (const DbError &e) {
        // A lost connection goes on to the caller; any other error is shown, and the menu still
        // gets its design item.
        rethrowIfLost(e);
        ShowMsg(msg::RptPrintFailed.arg(e.message()), MsgError);
    }
    menu->clear();
    for (const ReportEntry &e : entries) {
        QAction *a = menu->addAction(e.rptName);
        a->setObjectName(u"R"_qs + QString::number(e.rptId));
        // Each item's lambda holds its own copy of onClick, and the menu as context object ends
        // the connection together with the menu.
        QObject::connect(a, &QAction::triggered, menu, [a, onClick] {
            if (onClick)
                onClick(a);
        });
    }
    menu->addSeparator();
    QAction *design = menu->addAction(msg::RptDesignMenu);
    design->setObjectName(u"New"_qs);
    QObject::connect(design, &QAction::triggered, menu, [design, onClick] {
        if (onClick)
            onClick(design);
    });
}

std::optional<PreparedReport> prepareStored(ReportHost &host, const QByteArray &bytes, const QString &title)
{
    TemplateError error;
    auto tpl = parseTemplate(bytes, &error);
    if (!tpl) {
        ShowMsg(error.message, MsgError);
        return std::nullopt;
    }
    ReportVariables variables;
    host.SetReportVariables(variables);
    // The stored name replaces whatever title the template bytes carry.
    tpl->title = title;
    return layoutReport(*tpl, host.reportData(), variables);
}

void PrintTemplate(
    ReportHost &host, QAction *item, QMenu *menu, const std::function<void(QAction *)> &onClick, ReportPrompts &prompts)
{
    if (item->objectName() == u"New") {
        TfrmReportEdit editor(host, prompts, host.hostWidget());
        editor.exec();
        // Rebuilt after the editor closes so templates added, renamed or deleted there show up at
        // once.
        if (menu)
            BuildPrintMenu(menu, host, onClick);
        return;
    }
    bool ok = false;
    // Drops the leading "R": "R12" gives 12. An item whose name does not parse is ignored without
    // a message.
    const int rptId = item->objectName().mid(1).toInt(&ok);
    if (!ok)
        return;
    try {
        const auto stored = ReportStore(host.connection()).load(rptId);
        // The template can have been deleted since the menu was built.
        if (!stored) {
            ShowMsg(msg::RptNotFound, MsgNotice);
            return;
        }
        const auto report = prepareStored(host, stored->rptData, stored->rptName);
        if (!report)
            return;
        if (host.previewBeforePrint())
            prompts.preview(host.hostWidget(), *report);
        else
            prompts.printDirect(*report);
    } catch (const DbError &e) {
        rethrowIfLost(e);
        ShowMsg(msg::RptPrintFailed.arg(e.message()), MsgError);
    }
}

} // namespace tamsa::reports

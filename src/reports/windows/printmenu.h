// The print drop-down of every printing window and what its items do.
#pragma once

#include "reporthost.h"

class QAction;
class QMenu;

namespace tamsa::reports {

// Items "R" + RptId captioned with the template names of the host's module, a separator and
// "New" captioned "设计报表...". Every item's click goes to `onClick`.
void BuildPrintMenu(QMenu *menu, ReportHost &host, const std::function<void(QAction *)> &onClick);

// Runs a clicked item: a template is laid out over the host's data and previewed or printed
// as "打印前预览" says; "New" opens the template manager and rebuilds the menu afterwards.
void PrintTemplate(ReportHost &host, QAction *item, QMenu *menu = nullptr,
    const std::function<void(QAction *)> &onClick = {}, ReportPrompts &prompts = defaultPrompts());

// Lays a stored template out over the host's data (variables set by the host); nullopt with
// a message shown when the template cannot be read.
std::optional<PreparedReport> prepareStored(ReportHost &host, const QByteArray &bytes, const QString &title);

} // namespace tamsa::reports

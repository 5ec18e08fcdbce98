// What a printing window offers the print menu, the template manager and the designer. The
// printing windows implement ReportHost; tests implement it directly. The manager and the
// designer are forms themselves and open on the host's context.
#pragma once

#include "appcontext.h"
#include "connection.h"
#include "layout.h"
#include "reportdata.h"
#include "reporttemplate.h"

#include <QString>
#include <functional>

class QWidget;

namespace tamsa::reports {

class ReportHost
{
public:
    virtual ~ReportHost() = default;
    virtual QString moduleCode() const = 0;
    // The window's context: the account connection and the session.
    virtual AppContext &appContext() = 0;
    virtual Connection &connection() { return appContext().connection; }
    // The window's data sets (Data1, Data2, Data3, Master, AccountInfo) and rights.
    virtual const ReportData &reportData() = 0;
    // Sets "查询条件", "操作员" or a document's own variables before printing or designing.
    virtual void SetReportVariables(ReportVariables &variables) = 0;
    // The account parameter "打印前预览" as it is at the time of printing.
    virtual bool previewBeforePrint() = 0;
    virtual QWidget *hostWidget() = 0;
};

// Called by the designer with the template's bytes and its file name; false keeps it open.
using DesignerSave = std::function<bool(const QByteArray &bytes, const QString &fileName)>;

// Everything that would block on a screen, so tests can answer instead.
class ReportPrompts
{
public:
    virtual ~ReportPrompts() = default;
    virtual QString askName(QWidget *parent);
    virtual bool askYesNo(QWidget *parent, const QString &text);
    virtual QString saveFileName(QWidget *parent, const QString &proposed);
    virtual QString openFileName(QWidget *parent);
    virtual void design(ReportHost &host, const ReportTemplate &tpl, const QString &fileName, const DesignerSave &save);
    virtual void preview(QWidget *parent, const PreparedReport &report);
    virtual bool printDirect(const PreparedReport &report);
};

ReportPrompts &defaultPrompts();

} // namespace tamsa::reports

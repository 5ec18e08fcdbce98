/*
 * Default, on-screen implementations of ReportPrompts: dialogs for names, questions and file
 * names, the designer and preview forms run modally, and direct printing on the default printer.
 * Every method is virtual, so a subclass can answer without a screen. defaultPrompts() hands out
 * one shared instance.
 */
#include "reporthost.h"

#include "frminputrptname.h"
#include "frmreportdesigner.h"
#include "frmreportpreview.h"
#include "messages.h"
#include "painter.h"
#include "showmsg.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace tamsa::reports {

QString ReportPrompts::askName(QWidget *parent)
{
    return TfrmInputRptName::ask(parent);
}

bool ReportPrompts::askYesNo(QWidget *parent, const QString &text)
{
    // Only an explicit Yes counts; No or closing the box gives false.
    return QMessageBox::question(parent, msg::TitleNotice, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

QString ReportPrompts::saveFileName(QWidget *parent, const QString &proposed)
{
    return QFileDialog::getSaveFileName(parent, QString(), proposed);
}

QString ReportPrompts::openFileName(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent);
}

void ReportPrompts::design(
    ReportHost &host, const ReportTemplate &tpl, const QString &fileName, const DesignerSave &save)
{
    TfrmReportDesigner designer(host, tpl, fileName, save, host.hostWidget());
    designer.exec();
}

void ReportPrompts::preview(QWidget *parent, const PreparedReport &report)
{
    TfrmReportPreview preview(report, parent);
    preview.exec();
}

bool ReportPrompts::printDirect(const PreparedReport &report)
{
    // With no default printer nothing is printed and the caller gets false after a warning.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        ShowMsg(msg::RptNoPrinter, MsgWarning);
        return false;
    }
    // The current printer, all pages, one copy, collated, no dialog.
    QPrinter printer(info, QPrinter::HighResolution);
    // The printer takes the first page's size; an empty report falls back to 210×297 mm.
    // ExactMatch keeps a custom size from being snapped to a nearby standard size.
    const QSizeF size = report.pages.isEmpty() ? QSizeF(210, 297) : report.pages.first().size;
    printer.setPageSize(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setFullPage(true);
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    printer.setDocName(report.title);
    return paintReport(printer, report);
}

ReportPrompts &defaultPrompts()
{
    // A function-local static, built on first use and shared by every caller that takes the
    // default.
    static ReportPrompts prompts;
    return prompts;
}

} // namespace tamsa::reports

/*
 * Wraps ImportMasterFile with a file chooser, a window-modal progress dialog whose cancel button
 * can stop the import, and a message that reports the outcome.
 */
#include "frmimport.h"

#include "filedialogs.h"
#include "messages.h"
#include "operators.h"
#include "showmsg.h"

#include <QCoreApplication>
#include <QProgressDialog>

using namespace tamsa;

ImportOutcome ImportFromFile(AppContext &context, ImportKind kind, QWidget *owner)
{
    const QString path = chooseOpenFile(owner, msg::BaseImportButton, msg::ImportFileFilter);
    if (path.isEmpty())
        return {};
    return ImportFile(context, kind, path, owner);
}

ImportOutcome ImportFile(AppContext &context, ImportKind kind, const QString &path, QWidget *owner)
{
    QProgressDialog progress(msg::ImportProgress, msg::ButtonCancel, 0, 1, owner);
    progress.setObjectName(u"ImportProgress"_qs);
    progress.setWindowTitle(msg::BaseImportButton);
    progress.setWindowModality(Qt::WindowModal);
    // The dialog shows at once and is neither closed nor reset when it reaches its maximum; it is
    // closed explicitly after the import.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    ImportOptions options;
    // Only a system manager may import opening amounts.
    options.mayImportOpeningAmounts = IsSysManager(context.connection, context.session.operatorCode);
    // The callback resizes the bar when the total changes, never below 1, and caps the value at
    // the total. It processes events to keep the window responsive, and returns false once cancel
    // is pressed.
    options.progress = [&progress](qsizetype done, qsizetype total) {
        if (progress.maximum() != int(total))
            progress.setMaximum(int(std::max<qsizetype>(total, 1)));
        progress.setValue(int(std::min(done, total)));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    progress.show();
    QCoreApplication::processEvents();
    ImportOutcome outcome = ImportMasterFile(context.connection, kind, path, options);
    progress.close();
    if (outcome.ok)
        ShowMsg(msg::ImportDone.arg(outcome.imported), MsgNotice);
    else if (outcome.cancelled)
        ShowMsg(msg::ImportCancelled, MsgNotice);
    else
        ShowMsg(outcome.message, QString(), MsgError);
    return outcome;
}

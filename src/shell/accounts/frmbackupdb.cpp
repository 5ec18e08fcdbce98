/*
 * Implements the backup and restore windows over a shared base. The base lays out the file field,
 * the read-only set name, a hidden progress bar and the notes, and each subclass connects its own
 * browse and OK handlers through guarded. OK runs BackupAccountSet or RestoreAccountSet under a
 * wait cursor, with setProgress as the progress callback, then finish shows the outcome's message
 * and focuses the file field when the file was what was refused. Restore also closes the window
 * when the session has been left without a set.
 */
#include "frmbackupdb.h"

#include "accountsets.h"
#include "errorguard.h"
#include "filedialogs.h"
#include "messages.h"
#include "questions.h"
#include "showmsg.h"
#include "waitcursor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tamsa;

TfrmBackupRestoreBase::TfrmBackupRestoreBase(AppContext &context, QWidget *owner, const QString &fileLabel,
    const QString &setLabel, const QString &okCaption, const QStringList &notes)
    : TfrmDialogBase(context, owner)
    , edtFileName(new QLineEdit(this))
    , edtAccountName(new QLineEdit(context.session.accountSetName, this))
    , btnBrowse(new QToolButton(this))
    , progressBar(new QProgressBar(this))
    , spbOK(new QPushButton(okCaption, this))
    , spbCancel(new QPushButton(msg::AccountExit, this))
{
    // The set's name is read from the session when the window is built and is only displayed.
    edtAccountName->setReadOnly(true);
    btnBrowse->setText(u"..."_qs);
    progressBar->setRange(0, 100);
    progressBar->hide();
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(fileLabel, this), 0, 0);
    grid->addWidget(edtFileName, 0, 1);
    grid->addWidget(btnBrowse, 0, 2);
    grid->addWidget(new QLabel(setLabel, this), 1, 0);
    grid->addWidget(edtAccountName, 1, 1, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(progressBar);
    for (const QString &note : notes)
        layout->addWidget(new QLabel(note, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(spbOK);
    buttons->addWidget(spbCancel);
    layout->addLayout(buttons);
    resize(440, 220);
    connect(spbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBackupRestoreBase::setProgress(int percent)
{
    // The bar appears on the first progress report; repaint draws it at once, which matters
    // because the blocking call in spbOKClick keeps the event loop from running until it returns.
    progressBar->show();
    progressBar->setValue(percent);
    progressBar->repaint();
}

void TfrmBackupRestoreBase::finish(const Outcome &outcome)
{
    progressBar->hide();
    ShowMsg(outcome.message, MsgNotice);
    if (outcome.focus == Outcome::FileName)
        edtFileName->setFocus();
}

// ---------------------------------------------------------------------------------------------

TfrmBackupDB::TfrmBackupDB(AppContext &context, QWidget *owner)
    : TfrmBackupRestoreBase(context, owner, msg::BackupFileLabel, msg::BackupSetLabel, msg::BackupOk,
        {msg::BackupNote1, msg::BackupNote2, msg::BackupNote3})
{
    ModuleCode = u"frmBackupDB"_qs;
    setObjectName(u"frmBackupDB"_qs);
    setWindowTitle(msg::BackupCaption);
    connect(btnBrowse, &QToolButton::clicked, this, [this] { guarded([this] { btnBrowseClick(); }); });
    connect(spbOK, &QPushButton::clicked, this, [this] { guarded([this] { spbOKClick(); }); });
}

void TfrmBackupDB::btnBrowseClick()
{
    QString file = chooseSaveFile(this, msg::BackupSaveTitle, msg::BackupFilter);
    if (file.isEmpty())
        return;
    // A chosen name without the extension gets ".dat", compared case-insensitively: "set.DAT"
    // stays as it is, "set" becomes "set.dat".
    if (!file.endsWith(u".dat"_qs, Qt::CaseInsensitive))
        file += u".dat"_qs;
    edtFileName->setText(file);
}

void TfrmBackupDB::spbOKClick()
{
    Outcome outcome;
    {
        // The wait cursor is scoped to the call, so it is gone before finish shows the message.
        const WaitCursor wait;
        outcome = BackupAccountSet(
            connection(), context().session, edtFileName->text(), [this](int percent) { setProgress(percent); });
    }
    finish(outcome);
}

// ---------------------------------------------------------------------------------------------

TfrmRestoreDB::TfrmRestoreDB(AppContext &context, QWidget *owner)
    : TfrmBackupRestoreBase(context, owner, msg::RestoreFileLabel, msg::RestoreSetLabel, msg::RestoreOk,
        {msg::RestoreNote1, msg::RestoreNote2, msg::RestoreNote3})
{
    ModuleCode = u"frmRestoreDB"_qs;
    setObjectName(u"frmRestoreDB"_qs);
    setWindowTitle(msg::RestoreCaption);
    connect(btnBrowse, &QToolButton::clicked, this, [this] { guarded([this] { btnBrowseClick(); }); });
    connect(spbOK, &QPushButton::clicked, this, [this] { guarded([this] { spbOKClick(); }); });
}

void TfrmRestoreDB::btnBrowseClick()
{
    const QString file = chooseOpenFile(this, msg::RestoreOpenTitle, msg::BackupFilter);
    // A cancelled file dialog leaves the typed name as it was.
    if (!file.isEmpty())
        edtFileName->setText(file);
}

void TfrmRestoreDB::spbOKClick()
{
    // Asked before anything is checked: the operator confirms the intent first.
    if (!AskYesNo(this, msg::RestoreQuestion, msg::TitleNotice, MsgNotice))
        return;
    // A session left without its set (the restored set cannot be opened, or the connection was
    // lost meanwhile) is the main window's to mend: this window closes on every way out.
    const auto closeWithoutSet = qScopeGuard([this] {
        // Checked when the guard fires at scope exit, after finish has shown the outcome's
        // message; after a successful or refused restore the set is reopened and the window stays
        // open.
        if (!context().session.hasAccountSet())
            reject();
    });
    Outcome outcome;
    {
        // Same scoping as in the backup window: the cursor is restored before finish.
        const WaitCursor wait;
        outcome = RestoreAccountSet(
            connection(), context().session, edtFileName->text(), [this](int percent) { setProgress(percent); });
    }
    finish(outcome);
}

// "数据备份" and "数据恢复": the current account set to and from a backup file on this computer.
#pragma once

#include "accountsets.h"
#include "frmbase.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// What the two windows share: the file, the set's name, the progress bar and the notes.
class TfrmBackupRestoreBase : public TfrmDialogBase
{
    Q_OBJECT
public:
    QLineEdit *edtFileName, *edtAccountName;
    QToolButton *btnBrowse;
    QProgressBar *progressBar;
    QPushButton *spbOK, *spbCancel;

protected:
    TfrmBackupRestoreBase(tamsa::AppContext &context, QWidget *owner, const QString &fileLabel, const QString &setLabel,
        const QString &okCaption, const QStringList &notes);
    // Shows the operation's message and puts the focus where a refused entry needs correcting.
    void finish(const tamsa::Outcome &outcome);
    void setProgress(int percent);
};

class TfrmBackupDB : public TfrmBackupRestoreBase
{
    Q_OBJECT
public:
    explicit TfrmBackupDB(tamsa::AppContext &context, QWidget *owner = nullptr);
    void btnBrowseClick();
    void spbOKClick();
};

class TfrmRestoreDB : public TfrmBackupRestoreBase
{
    Q_OBJECT
public:
    explicit TfrmRestoreDB(tamsa::AppContext &context, QWidget *owner = nullptr);
    void btnBrowseClick();
    void spbOKClick();
};

/*
 * Implements the window that asks for a new set's name and database name, both prefilled with
 * defaults. OK passes the texts as typed to CreateAccountSet, drawing its progress bar from the
 * callback. On success the trimmed names are stored and the window accepts; otherwise the
 * outcome's message is shown and the field it names is focused for correction.
 */
#include "frmcreateaccount.h"

#include "accountsets.h"
#include "errorguard.h"
#include "messages.h"
#include "showmsg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tamsa;

TfrmCreateAccount::TfrmCreateAccount(AppContext &context, QWidget *owner)
    : TfrmCommonBase(context, owner)
    , edtAccountName(new QLineEdit(msg::CreateDefaultName, this))
    , edtDBName(new QLineEdit(msg::CreateDefaultDatabase, this))
    , lblNote(new QLabel(msg::CreateNote, this))
    , prbCreate(new QProgressBar(this))
    , btbOK(new QPushButton(msg::CreateOk, this))
    , btbCancel(new QPushButton(msg::AccountExit, this))
{
    setWindowTitle(msg::CreateCaption);
    setObjectName(u"frmCreateAccount"_qs);
    auto *form = new QFormLayout;
    form->addRow(msg::CreateAccountName, edtAccountName);
    form->addRow(msg::CreateDatabaseName, edtDBName);
    prbCreate->setRange(0, 100);
    prbCreate->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btbOK);
    buttons->addWidget(btbCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblNote);
    layout->addWidget(prbCreate);
    layout->addLayout(buttons);
    resize(360, 180);
    connect(btbOK, &QPushButton::clicked, this, [this] { guarded([this] { btbOKClick(); }); });
    connect(btbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCreateAccount::btbOKClick()
{
    // Reset to 0 so that a second attempt does not start from where the last one stopped.
    prbCreate->setValue(0);
    prbCreate->show();
    const Outcome outcome
        = CreateAccountSet(connection(), edtAccountName->text(), edtDBName->text(), [this](int percent) {
              prbCreate->setValue(percent);
              prbCreate->repaint();
          });
    prbCreate->hide();
    // An outcome with an empty message shows nothing.
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgNotice);
    if (outcome.ok) {
        // The stored names are trimmed, while CreateAccountSet received the texts as typed.
        m_accountName = edtAccountName->text().trimmed();
        m_databaseName = edtDBName->text().trimmed();
        accept();
        return;
    }
    // Only AccountName and DatabaseName point at a field; None or FileName leaves the focus alone.
    // The whole text is selected, so typing replaces it.
    QLineEdit *fix = outcome.focus == Outcome::AccountName ? edtAccountName
        : outcome.focus == Outcome::DatabaseName           ? edtDBName
                                                           : nullptr;
    if (fix) {
        fix->setFocus();
        fix->selectAll();
    }
}

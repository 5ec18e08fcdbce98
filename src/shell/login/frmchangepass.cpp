/*
 * Dialog where the logged-in operator changes the own password. InitForm shows the session's
 * operator name. OK hands the three entered texts and the session's operator code to
 * ChangeOperatorPassword and answers each of its three outcomes with a notice, closing the dialog
 * only when the password was changed.
 */
#include "frmchangepass.h"

#include "errorguard.h"
#include "messages.h"
#include "operatorlogin.h"
#include "showmsg.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tamsa;

TfrmChangePass::TfrmChangePass(AppContext &context, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , lblUserName(new QLabel(this))
    , edtOldPass(new QLineEdit(this))
    , edtNewPass(new QLineEdit(this))
    , edtNewPass1(new QLineEdit(this))
    , btnOK(new QPushButton(msg::ButtonOk, this))
    , btnCancel(new QPushButton(msg::ButtonCancel, this))
{
    // No module code: every operator may change the own password, whatever rights they hold.
    setObjectName(u"frmChangePass"_qs);
    setWindowTitle(msg::ChangePassCaption);
    lblUserName->setObjectName(u"lblUserName"_qs);
    edtOldPass->setObjectName(u"edtOldPass"_qs);
    edtNewPass->setObjectName(u"edtNewPass"_qs);
    edtNewPass1->setObjectName(u"edtNewPass1"_qs);
    btnOK->setObjectName(u"btnOK"_qs);
    btnCancel->setObjectName(u"btnCancel"_qs);
    // All three fields hide the typed text.
    for (QLineEdit *e : {edtOldPass, edtNewPass, edtNewPass1})
        e->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(msg::ChangePassUserName, lblUserName);
    form->addRow(msg::ChangePassOld, edtOldPass);
    form->addRow(msg::ChangePassNew, edtNewPass);
    form->addRow(msg::ChangePassNew1, edtNewPass1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The height follows the layout's hint; the width is at least 300 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmChangePass::InitForm()
{
    // The base InitForm's result is returned, but the name and focus are set whatever it answered.
    const bool ok = TfrmDialogBase::InitForm();
    lblUserName->setText(context().session.operatorName);
    edtOldPass->setFocus();
    return ok;
}

void TfrmChangePass::btnOKClick()
{
    switch (ChangeOperatorPassword(
        connection(), context().session.operatorCode, edtOldPass->text(), edtNewPass->text(), edtNewPass1->text())) {
    case PasswordChange::WrongOldPassword:
        ShowMsg(msg::ChangePassWrongOld, MsgNotice);
        // Focus goes back to the field that needs retyping: the old password here, the first new
        // field for a mismatch.
        edtOldPass->setFocus();
        return;
    case PasswordChange::Mismatch:
        ShowMsg(msg::ChangePassMismatch, MsgNotice);
        edtNewPass->setFocus();
        return;
    case PasswordChange::Changed:
        ShowMsg(msg::ChangePassDone, MsgNotice);
        // Only this outcome closes the dialog; the other two leave it open with the texts still
        // entered.
        accept();
        return;
    }
}

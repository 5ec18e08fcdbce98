/*
 * Login dialog shared by operators and administrators. InitForm fills the combo from
 * ListOperators, administrators only when m_administrators is set, and preselects the first entry.
 * OK checks the password of the chosen code. A successful operator login writes the code and name
 * into the session, while the administrator form only sets success.
 */
#include "frmuserlogin.h"

#include "errorguard.h"
#include "lookupcombo.h"
#include "messages.h"
#include "operatorlogin.h"
#include "operators.h"
#include "showmsg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tamsa;

TfrmUserLogin::TfrmUserLogin(AppContext &context, QWidget *owner)
    : TfrmUserLogin(context, owner, false)
{ }

TfrmUserLogin::TfrmUserLogin(AppContext &context, QWidget *owner, bool administrators)
    : TfrmDialogBase(context, owner)
    , cmbUserName(new LookupComboBox(this))
    , edtPassword(new QLineEdit(this))
    , btnOK(new QPushButton(msg::ButtonOk, this))
    , btnCancel(new QPushButton(msg::ButtonCancel, this))
    , m_administrators(administrators)
{
    setObjectName(administrators ? u"frmAdminLogin"_qs : u"frmUserLogin"_qs);
    setWindowTitle(msg::LoginCaption);
    cmbUserName->setObjectName(u"cmbUserName"_qs);
    edtPassword->setObjectName(u"edtPassword"_qs);
    btnOK->setObjectName(u"btnOK"_qs);
    btnCancel->setObjectName(u"btnCancel"_qs);
    edtPassword->setEchoMode(QLineEdit::Password);
    // For administrators the combo is disabled, so the password asked for belongs to the first
    // administrator in ListOperators order.
    cmbUserName->setEnabled(!administrators);
    cmbUserName->setMinimumWidth(160);

    auto *form = new QFormLayout;
    form->addRow(msg::LoginUserName, cmbUserName);
    form->addRow(msg::LoginPassword, edtPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));

    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    setTabOrder(cmbUserName, edtPassword);
    setTabOrder(edtPassword, btnOK);
    setTabOrder(btnOK, btnCancel);
}

bool TfrmUserLogin::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    cmbUserName->clear();
    for (const OperatorEntry &op : ListOperators(connection(), m_administrators))
        cmbUserName->addItem(op.name, op.code);
    // An empty list leaves no selection, index -1.
    cmbUserName->setCurrentIndex(cmbUserName->count() > 0 ? 0 : -1);
    edtPassword->setFocus();
    return true;
}

void TfrmUserLogin::btnOKClick()
{
    const QString name = cmbUserName->currentText();
    // With no visible name the key is not read, and an empty code fails the check below just like
    // a wrong password.
    const QString code = name.isEmpty() ? QString() : cmbUserName->currentKey();
    if (!code.isEmpty() && CheckOperatorPassword(connection(), code, edtPassword->text())) {
        m_success = true;
        if (!m_administrators) {
            context().session.operatorCode = code;
            context().session.operatorName = name;
        }
        accept();
        return;
    }
    ShowMsg(msg::LoginWrongPassword, MsgNotice);
    edtPassword->setFocus();
    // Selecting the text lets the retry overwrite it at once.
    edtPassword->selectAll();
}

void TfrmUserLogin::btnCancelClick()
{
    m_success = false;
    reject();
}

TfrmAdminLogin::TfrmAdminLogin(AppContext &context, QWidget *owner)
    : TfrmUserLogin(context, owner, true)
{ }

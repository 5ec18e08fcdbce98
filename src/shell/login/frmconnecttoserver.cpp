/*
 * Dialog that asks for server, login and password, tests them with TestServerConnection and, only
 * when the test succeeds, writes them to the ini path given at construction. success() tells the
 * caller afterwards whether a working setting was saved; Cancel and a failed test leave it false.
 */
#include "frmconnecttoserver.h"

#include "messages.h"
#include "serversettings.h"
#include "showmsg.h"
#include "sqlhelpers.h"
#include "waitcursor.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tamsa;

TfrmConnectToServer::TfrmConnectToServer(QWidget *owner, QString iniPath)
    : TfrmBase(owner)
    , edtServerName(new QLineEdit(this))
    , edtLoginName(new QLineEdit(this))
    , edtLoginPwd(new QLineEdit(this))
    , btbOK(new QPushButton(msg::ButtonOk, this))
    , btbCancel(new QPushButton(msg::ButtonCancel, this))
    , m_iniPath(std::move(iniPath))
{
    setObjectName(u"frmConnectToServer"_qs);
    setWindowTitle(msg::ConnectCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    edtServerName->setObjectName(u"edtServerName"_qs);
    edtLoginName->setObjectName(u"edtLoginName"_qs);
    edtLoginPwd->setObjectName(u"edtLoginPwd"_qs);
    btbOK->setObjectName(u"btbOK"_qs);
    btbCancel->setObjectName(u"btbCancel"_qs);
    // The embedded server is what most installations use; it needs no login.
    edtServerName->setText(u"(local)"_qs);
    edtLoginName->setText(u"sa"_qs);
    edtLoginPwd->setEchoMode(QLineEdit::Password);

    auto *header = new QLabel(msg::ConnectHeader, this);
    header->setWordWrap(true);
    header->setFrameShape(QFrame::StyledPanel);
    header->setMargin(6);
    auto *form = new QFormLayout;
    form->addRow(msg::ConnectServerName, edtServerName);
    form->addRow(msg::ConnectLoginName, edtLoginName);
    form->addRow(msg::ConnectLoginPwd, edtLoginPwd);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btbOK);
    buttons->addWidget(btbCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The width is fixed at 380, and the height is fixed to what the layout needs at that width.
    setFixedWidth(380);
    setFixedHeight(sizeHint().height());

    connect(btbOK, &QPushButton::clicked, this, [this] { btbOKClick(); });
    connect(btbCancel, &QPushButton::clicked, this, [this] { btbCancelClick(); });
    setTabOrder(edtServerName, edtLoginName);
    setTabOrder(edtLoginName, edtLoginPwd);
    setTabOrder(edtLoginPwd, btbOK);
    setTabOrder(btbOK, btbCancel);
    edtServerName->setFocus();
}

void TfrmConnectToServer::btbOKClick()
{
    // All three texts are trimmed, so leading or trailing spaces in the password are dropped
    // before testing and saving.
    const ServerAddress address {
        edtServerName->text().trimmed(), edtLoginName->text().trimmed(), edtLoginPwd->text().trimmed()};
    bool connected = false;
    {
        // The wait cursor covers the test alone, so it is gone before any message box appears.
        const WaitCursor wait;
        // An empty server name fails without any attempt to connect.
        connected = !address.server.isEmpty()
            && TestServerConnection(address.server, address.login, address.password, QString());
    }
    if (!connected) {
        ShowMsg(msg::ConnectFailed, msg::TitleNotice, MsgNotice);
        edtServerName->selectAll();
        edtServerName->setFocus();
        return;
    }
    // A working connection that cannot be saved keeps the dialog open with success false.
    if (!writeServerSettings(m_iniPath, address)) {
        ShowMsg(msg::ConnectIniWriteFailed.arg(m_iniPath), MsgError);
        return;
    }
    // Set before accept, so it is already true when the caller reads it after exec returns.
    m_success = true;
    accept();
}

void TfrmConnectToServer::btbCancelClick()
{
    m_success = false;
    reject();
}

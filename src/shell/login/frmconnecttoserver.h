// The server connection dialog: tests what was typed and saves it to Connection.ini.
#pragma once

#include "frmbase.h"

class QLineEdit;
class QPushButton;

class TfrmConnectToServer : public TfrmBase
{
    Q_OBJECT
public:
    // `iniPath` is the Connection.ini written on success.
    explicit TfrmConnectToServer(QWidget *owner, QString iniPath);
    // Read after the dialog closed: a working connection was saved.
    bool success() const { return m_success; }

    QLineEdit *edtServerName;
    QLineEdit *edtLoginName;
    QLineEdit *edtLoginPwd;
    QPushButton *btbOK;
    QPushButton *btbCancel;

private:
    void btbOKClick();
    void btbCancelClick();

    QString m_iniPath;
    bool m_success = false;
};

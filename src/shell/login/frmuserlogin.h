// The operator login and the administrator login (the first administrator must give the password).
#pragma once

#include "frmbase.h"
#include "lookupcombo.h"

class QLineEdit;
class QPushButton;

class TfrmUserLogin : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmUserLogin(tamsa::AppContext &context, QWidget *owner);
    // Read after the dialog closed.
    bool success() const { return m_success; }

    LookupComboBox *cmbUserName; // operators by name, keyed by code
    QLineEdit *edtPassword;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    TfrmUserLogin(tamsa::AppContext &context, QWidget *owner, bool administrators);
    bool InitForm() override;

private:
    void btnOKClick();
    void btnCancelClick();

    bool m_administrators;
    bool m_success = false;
};

// Same dialog over the administrators only, with the name fixed; leaves the session alone.
class TfrmAdminLogin : public TfrmUserLogin
{
    Q_OBJECT
public:
    TfrmAdminLogin(tamsa::AppContext &context, QWidget *owner);
};

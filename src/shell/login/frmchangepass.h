// The logged-in operator changes the own password. Outside the rights system: no right is needed
// and nothing is logged.
#pragma once

#include "frmbase.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmChangePass : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmChangePass(tamsa::AppContext &context, QWidget *owner);

    QLabel *lblUserName;
    QLineEdit *edtOldPass;
    QLineEdit *edtNewPass;
    QLineEdit *edtNewPass1;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    bool InitForm() override;

private:
    void btnOKClick();
};

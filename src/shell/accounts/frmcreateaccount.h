// "新建帐套": a new account set from the empty account database, registered with this edition.
#pragma once

#include "frmbase.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TfrmCreateAccount : public TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmCreateAccount(tamsa::AppContext &context, QWidget *owner = nullptr);

    // The new set's name and database name; both empty when nothing was created.
    QString accountName() const { return m_accountName; }
    QString databaseName() const { return m_databaseName; }

    void btbOKClick();

    QLineEdit *edtAccountName, *edtDBName;
    QLabel *lblNote;
    QProgressBar *prbCreate;
    QPushButton *btbOK, *btbCancel;

private:
    QString m_accountName, m_databaseName;
};

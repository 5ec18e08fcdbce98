// The account set's parameters: company particulars, document switches, and whether it is the POS set.
#pragma once

#include "frmbase.h"

#include <QMap>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TfrmAccountInfo : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmAccountInfo(tamsa::AppContext &context, QWidget *owner);

    QTabWidget *pages;
    QMap<QString, QLineEdit *> edits; // by column: CorpName … Url, CPriceRate
    QCheckBox *dbchkPreView;
    QCheckBox *dbchkNegStock;
    QCheckBox *dbchkSeleStore;
    QCheckBox *dbchkBuyDispCPrice;
    QButtonGroup *rgGetPrice; // ids 1, 2, 3
    QCheckBox *chkIsPos;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    bool InitForm() override;

private:
    void chkIsPosClick(bool checked);
    void btnOKClick();
};

// The about box.
#pragma once

#include "frmbase.h"

class QPushButton;

// Fixed-size dialog; btnOK accepts it.
class TfrmAbout : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmAbout(tamsa::AppContext &context, QWidget *owner);
    QPushButton *btnOK;
};

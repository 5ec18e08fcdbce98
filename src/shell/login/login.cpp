/*
 * Runs the operator login dialog. ChangeOperator saves the whole session first and restores it
 * when the login fails or is cancelled.
 */
#include "login.h"

#include "frmuserlogin.h"

bool LoginOperator(tamsa::AppContext &context, QWidget *owner)
{
    TfrmUserLogin dialog(context, owner);
    dialog.exec();
    return dialog.success();
}

bool ChangeOperator(tamsa::AppContext &context, QWidget *owner)
{
    const tamsa::Session before = context.session;
    if (LoginOperator(context, owner))
        return true;
    context.session = before;
    return false;
}

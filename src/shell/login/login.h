// Logging the operator in, and changing the operator while the program runs.
#pragma once

#include "appcontext.h"

class QWidget;

// Shows the operator login; true when an operator logged in (the session then holds him).
bool LoginOperator(tamsa::AppContext &context, QWidget *owner);

// Logs another operator in; a failed or cancelled login leaves the whole session as it was.
bool ChangeOperator(tamsa::AppContext &context, QWidget *owner);

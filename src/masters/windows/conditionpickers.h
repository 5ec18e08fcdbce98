// The choosers behind the query conditions' picked values: clients, suppliers, stores, sales people,
// employees and in/out types give their id; the category trees and areas give their code.
#pragma once

#include "appcontext.h"

std::optional<tamsa::PickedValue> PickConditionValue(tamsa::AppContext &context, QWidget *owner, int rType);

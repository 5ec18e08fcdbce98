// Recipients picked from the master files with the code/name chooser: clients, suppliers, employees
// and members, each offering only the rows that have a mobile number.
#pragma once

#include "appcontext.h"
#include "sendlist.h"

#include <optional>

class QWidget;

enum class RecipientSource { Client, Supplier, Employ, Member };

// The chooser's caption for the pop-up menu.
QString RecipientSourceCaption(RecipientSource source);
// The chosen row's name and mobile number; nullopt when the chooser was left without a choice.
std::optional<tamsa::SmsRecipient> ChooseRecipient(tamsa::AppContext &context, RecipientSource source, QWidget *owner);

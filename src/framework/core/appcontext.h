// What every window is handed when it is created: the shared account connection (never owned)
// and the session.
#pragma once

#include "connection.h"
#include "session.h"

#include <functional>

namespace tamsa {

struct AppContext
{
    Connection &connection;
    Session &session;
    // Long copy operations report each step's name (the main window shows it).
    std::function<void(const QString &)> progress = [](const QString &) {};
};

} // namespace tamsa

// No exception crosses the Qt event loop: every action runs inside guarded(), which hands
// anything unexpected to the program's handler (a lost connection is repaired or ends the
// program; anything else is shown with its reason).
#pragma once

#include <exception>
#include <functional>

using UnexpectedErrorHandler = std::function<void(const std::exception &)>;

// Installs the program's handler; returns the previous one. The default shows the reason in "错误".
UnexpectedErrorHandler setUnexpectedErrorHandler(UnexpectedErrorHandler handler);

void guarded(const std::function<void()> &work) noexcept;

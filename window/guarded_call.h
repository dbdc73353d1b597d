#pragma once

#include "window/dialogs.h"

#include <functional>

namespace cardrw {

// The one place where an exception from a handler stops: it is shown as the application's error
// box (the message and a period, error icon, the application's title, OK) and the program goes on.
// Qt never sees an exception cross its event loop.
void GuardedCall(Dialogs& dialogs, const std::function<void()>& handler);

} // namespace cardrw

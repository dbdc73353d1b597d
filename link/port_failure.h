#pragma once

#include "link/comm.h"

#include <QString>

namespace cardrw {

// What the operator is told when the port cannot be opened, through the translator the program
// installed: in use, not a serial device, or the system's reason, with the dialout hint when the
// user may not use the device.
QString PortOpeningFailure(const ECommsError& error, const QString& port);

} // namespace cardrw

#pragma once

#include "link/comm.h"

#include <QString>

namespace cardrw {

// What the operator is told when the port cannot be opened, through the translator the program
// installed: in use, not a serial device, or the system's reason, with the dialout hint when the
// user may not use the device.
QString PortOpeningFailure(const ECommsError& error, const QString& port);
// A reader on the network that closed the connection before a word (as the connection was made,
// or before answering the first request): a device server serves one program at a time.
QString ClosedAtOnceFailure(const QString& address);

} // namespace cardrw

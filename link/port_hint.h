#pragma once

#include <QtGlobal>

namespace cardrw {

// Said wherever an opening fails because the user may not use the serial device: on Debian and
// its kin serial devices belong to the group dialout.
inline constexpr char kDialoutHint[] =
    QT_TRANSLATE_NOOP("cardrw", "hint: to use serial ports without root, the user must be in the 'dialout' group "
                                "(sudo adduser \"$USER\" dialout, then log in again)");

} // namespace cardrw

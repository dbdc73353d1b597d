#pragma once

// GB18030 is ICU's on Linux and code page 54936 on Windows, which Wine lacks: a test that needs it
// is skipped where the system has none (never on Linux, where it must be there).

#include "issuance/gb18030.h"

#include <QString>

inline bool Gb18030Missing() {
#ifdef _WIN32
    return !cardrw::issuance::EncodeGb18030(QStringLiteral("张三"));
#else
    return false;
#endif
}

inline constexpr const char* kNoGb18030 = "this system has no GB18030 (Wine lacks Windows' code page 54936)";

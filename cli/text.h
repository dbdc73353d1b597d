#pragma once

// The one place cli/ turns UTF-8 from CLI11 and the plain layers into text.

#include <QString>

#include <string_view>

namespace cardrw::cli {

inline QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace cardrw::cli

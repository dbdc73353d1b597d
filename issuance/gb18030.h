#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cardrw::issuance {

// The text in GB18030, which spells every character; nothing when this system cannot encode it.
std::optional<QByteArray> EncodeGb18030(const QString& text);

} // namespace cardrw::issuance

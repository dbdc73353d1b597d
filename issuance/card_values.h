#pragma once

#include "protocol/card_types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cardrw::issuance {

// What a row writes into the sector trailer after its data.
struct TrailerValues {
    Key keyA{};
    AccessBytes access{};
    Key keyB{};
    bool operator==(const TrailerValues&) const = default;
};

// A UID as the journal keeps it and every text of issuance says it ("12345678").
QString CardText(const Uid& uid);

// "0305419896": the ten-digit card number the main window shows for a UID (its bytes read as one
// number, byte 0 first).
QString UidTenDigits(const Uid& uid);
// The same for blank-separated UIDs as the journal keeps them ("12345678 9ABCDEF0").
QString UidsTenDigits(const QString& uids);

} // namespace cardrw::issuance

#pragma once

#include "card/card_image.h"

#include <array>

namespace cardrw::card {

// The reader cannot read trailers' access bytes, so a dump knows them only when the operator names
// them. Puts `access` (bytes 6-9) into every read sector's trailer where they are unknown; bytes
// already known and sectors not read are left as they are.
CardImage WithAccessBytes(CardImage image, const std::array<uint8_t, kAccessBytes>& access);

} // namespace cardrw::card

#pragma once

#include "card/card_image.h"
#include "card/outcome.h"

#include <string>
#include <string_view>

namespace cardrw::card {

// The emulator text (.eml): 64 lines of 32 hexadecimal digits, one per block; lines starting
// with '#' and blank lines are skipped.
Outcome<CardImage> ParseEml(std::string_view text);
// Refused when any byte is unknown: the format cannot say so.
Outcome<std::string> WriteEml(const CardImage& image);

} // namespace cardrw::card

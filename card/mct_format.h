#pragma once

#include "card/card_image.h"
#include "card/outcome.h"

#include <string>
#include <string_view>

namespace cardrw::card {

// The Android app's dump text (.mct): for each sector a line "+Sector: N" and its 4 blocks as
// 32 characters, "--" for an unknown byte; a sector that could not be read is the single line
// "*No keys found or dead sector". Sectors the file leaves out are not read.
Outcome<CardImage> ParseMct(std::string_view text);
// Every sector, unread ones with the marker line. Always possible.
std::string WriteMct(const CardImage& image);

} // namespace cardrw::card

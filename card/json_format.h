#pragma once

#include "card/card_image.h"
#include "card/outcome.h"

#include <string>
#include <string_view>

namespace cardrw::card {

// The research client's JSON dump ("mfc v2"): Created, FileType, Card {UID}, blocks {"0": 32
// hexadecimal digits, ...} and SectorKeys {"n": {KeyA, KeyB, AccessConditions}}. Blocks left out
// are unknown; "--" inside a block (as the Android app exports dumps with unknown bytes) too.
Outcome<CardImage> ParseJson(std::string_view text);
// Writes only what is known: a block when all its bytes are, a trailer's keys and access bytes in
// SectorKeys each when known. Refused when a known byte would be lost: a data block known in
// part, or a trailer field (key A, access bytes, key B) known in part.
Outcome<std::string> WriteJson(const CardImage& image, std::string_view created = "cardrw");

} // namespace cardrw::card

#pragma once

#include "card/card_image.h"

#include <QString>

#include <cstddef>

namespace cardrw::station {

// What a block of the card map is, as the map shows it by colour and by word.
enum class BlockKind { Manufacturer, Data, Value, Trailer, NotRead };

BlockKind KindOf(const card::CardImage& image, size_t block);
// "manufacturer", "data", "value block", "trailer", "not read", translated.
QString KindWord(BlockKind kind);
// The bytes as text: printable ASCII as it is, other bytes as '.', unknown ones as '?'.
QString BlockText(const card::BlockBytes& bytes);
// What is worth knowing about the block beyond its bytes: a value block's value and address; a
// trailer's keys known or not and its access conditions in words.
QString BlockDetails(const card::CardImage& image, size_t block);

} // namespace cardrw::station

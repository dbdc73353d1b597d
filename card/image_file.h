#pragma once

#include "card/card_file_kinds.h"
#include "card/card_image.h"
#include "card/file_io.h"
#include "card/outcome.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw::card {

// The format of the path's extension, as kCardFileKinds gives it. Nothing for other extensions.
std::optional<ImageFormat> FormatForPath(std::string_view path);
// "a .bin/.mfd/.dump, .eml, .mct or .json file", for messages about an unknown extension.
std::string KnownExtensions();
// Whether the format can say that a byte is unknown.
bool HoldsUnknownBytes(ImageFormat format);

Outcome<CardImage> ParseImage(ImageFormat format, std::span<const uint8_t> content);
Outcome<std::vector<uint8_t>> WriteImage(ImageFormat format, const CardImage& image);

// Reads and parses a file in the format of its extension. Errors start with the path.
Outcome<CardImage> LoadImageFile(const std::string& path);
// Writes the image in the format of the path's extension, atomically: a temporary file beside it,
// renamed over the target only when complete, so a failure never leaves half a card.
// With Replace::No a file that exists by then is left alone.
Outcome<Done> SaveImageFile(const std::string& path, const CardImage& image, Replace replace = Replace::Yes);

} // namespace cardrw::card

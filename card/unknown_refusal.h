#pragma once

#include "card/card_image.h"

#include <string>
#include <string_view>

namespace cardrw::card {

// Why an image with unknown bytes cannot be written in a format that has no way to say "unknown"
// (`format` as ".bin"), naming the formats that can hold it. Only for an image with unknown bytes.
std::string UnknownRefusal(const CardImage& image, std::string_view format);

} // namespace cardrw::card

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace cardrw::card {

// One character of UTF-8 text: its code and how many bytes it takes.
struct Utf8Char {
    char32_t code = 0;
    size_t size = 1;
};

// The character starting at `at`; nothing for a byte that does not start a well-formed UTF-8
// sequence as Qt's own decoder reads it (overlong forms, surrogates and values past U+10FFFF refused).
std::optional<Utf8Char> DecodeUtf8(std::string_view text, size_t at);

} // namespace cardrw::card

#pragma once

#include "card/card_image.h"
#include "protocol/hex_digits.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw::card {

// Small text helpers shared by the file formats.

// One block as the .mct and .json files write it: 32 characters, each byte two hexadecimal digits
// of either case or "--" for a byte not known.
std::optional<BlockBytes> ParseBlockHex(std::string_view text);

// Without blanks, tabs and carriage returns at either end.
std::string_view Trimmed(std::string_view text);
// The text without the UTF-8 byte order mark that Windows editors put in front.
std::string_view WithoutByteOrderMark(std::string_view text);
// The text cut at '\n' (a last line without one included, a final empty line left out), a byte order
// mark in front left out.
std::vector<std::string_view> SplitLines(std::string_view text);

struct NumberedLine {
    size_t number; // counted from 1
    std::string_view text;
};
// The trimmed lines that say something: blank lines and lines starting with '#' left out.
std::vector<NumberedLine> ContentLines(std::string_view text);

} // namespace cardrw::card

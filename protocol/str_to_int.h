#pragma once

#include <cstdint>
#include <string>

namespace cardrw {

// The text-to-number conversion used for the baud rate, the time-out and the beep length:
// leading blanks, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X". Anything else, an empty text, or a value outside 32 bits
// (signed for decimal, 0 to FFFFFFFF for hexadecimal) throws EConvertError naming the whole text.
int32_t StrToInt(const std::u16string& text);

} // namespace cardrw

#pragma once

#include "protocol/card_types.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cardrw {

// Factory values of MIFARE Classic cards, used to complete short key and access texts.
inline constexpr char16_t kKeyFill[] = u"FFFFFFFFFFFF";
inline constexpr char16_t kAccessFill[] = u"FF078069";
inline constexpr size_t kKeyLength = 6;
inline constexpr size_t kAccessLength = 4;

// Removes every character with a code up to 0x20 from both ends.
std::u16string TrimBlanks(const std::u16string& text);

// Key or access bytes: the trimmed text followed by the fill, read as `count` pairs of hexadecimal
// digits. A bad pair throws EConvertError naming "$" and the pair.
std::vector<uint8_t> HexFieldToBytes(const std::u16string& text, const std::u16string& fill, size_t count);

// The 48 data bytes of a sector from the lines of the data box: each line trimmed, the non-empty
// ones and 48 "00" groups joined with one blank, then 48 groups read three characters apart (the
// separator itself is not examined). A bad pair throws EConvertError naming "$" and the pair.
std::array<uint8_t, kSectorDataBytes> HexListToBytes(const std::vector<std::u16string>& lines);

// Every byte as two upper-case hexadecimal digits followed by one blank: 01 F0 -> "01 F0 ".
std::u16string BytesToHexText(std::span<const uint8_t> bytes);

// Appends the two upper-case digits of one byte.
void AppendHexByte(std::u16string& text, uint8_t byte);

} // namespace cardrw

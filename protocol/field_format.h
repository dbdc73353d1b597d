#pragma once

#include <string>
#include <vector>

namespace cardrw {

// What is written to a card is checked whole before the codecs, which complete short texts with
// fills and read data groups at fixed places, ever see it.

inline constexpr char16_t kKeyFormatMessage[] = u"新密码必须是12位十六进制数字，操作已取消！";
inline constexpr char16_t kAccessFormatMessage[] = u"控制字必须是8位十六进制数字，操作已取消！";
inline constexpr char16_t kDataSeparatorMessage[] = u"数据格式错误：字节之间须用空格分隔，操作已取消！";

// True when the text, blanks at both ends trimmed, is exactly `count` hexadecimal digits.
bool IsHexDigits(const std::u16string& text, size_t count);

// A key of 12 hexadecimal digits; access bytes of 8.
bool IsKeyText(const std::u16string& text);
bool IsAccessText(const std::u16string& text);

// False when a hexadecimal digit stands where the data codec expects the separator between two of
// the 48 groups (as in "00112233", which would be read as 00 12 33): the digit would be lost.
// Any other separator character is accepted.
bool DataSeparatorsHoldNoDigit(const std::vector<std::u16string>& lines);

} // namespace cardrw

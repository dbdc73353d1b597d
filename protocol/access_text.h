#pragma once

#include "protocol/access_bits.h"

#include <optional>
#include <span>
#include <string>

namespace cardrw {

// What the access bytes allow, one line per block, in the window's language:
//   数据块0：读 A|B，写 A|B
//   ...
//   尾块：改密码A A，读控制字 A，改控制字 A，读密码B A，改密码B A
// Rights that key B cannot use because the trailer lets it be read are left out, and a last line
// says so. Malformed bytes give "无效".
std::u16string AccessConditionsText(std::span<const uint8_t> access);

// "000" .. "111" (C1 C2 C3) to a condition value, or nothing.
std::optional<uint8_t> ParseConditionBits(const std::u16string& text);

} // namespace cardrw

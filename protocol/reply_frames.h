#pragma once

#include "protocol/card_types.h"

#include <cstdint>
#include <span>
#include <vector>

namespace cardrw {

// The reader's replies as it sends them, length byte and check byte included.

// 01 status check.
std::vector<uint8_t> StatusReplyFrame(uint8_t status);
// 05 status uid[4] check.
std::vector<uint8_t> SerialReplyFrame(uint8_t status, const Uid& uid);
// 35 status uid[4] data[48] check: the blocks read (16, 32 or 48 bytes), zeros after them; the
// status says how many were read.
std::vector<uint8_t> SectorReplyFrame(uint8_t status, const Uid& uid, std::span<const uint8_t> blocksRead);

} // namespace cardrw

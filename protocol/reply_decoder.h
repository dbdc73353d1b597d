#pragma once

#include "protocol/pending_kind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cardrw {

// Reply shapes, told apart by byte 0.
inline constexpr uint8_t kStatusReplyTag = 0x01; // 01 status check
inline constexpr uint8_t kSerialReplyTag = 0x05; // 05 status uid[4] check
inline constexpr uint8_t kSectorReplyTag = 0x35; // 35 status uid[4] data[48] check

// Texts for the result line and the data box; a text left empty leaves its control unchanged.
struct DecodedReply {
    std::optional<std::u16string> resultText;
    std::optional<std::u16string> dataText;
};

// Decodes a reply whose check byte has passed. A reply too short for the bytes its shape reads
// (status < 2, serial or sector < 6 bytes) gives no texts.
DecodedReply DecodeReply(TPendingKind pendingKind, std::span<const uint8_t> reply);

// "物理卡号:12-34-56-78 换算成十位卡号:0305419896"
std::u16string CardNumberText(uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5);

// The message of a status code, or nothing for codes 0, 4-7 and 13-255.
std::optional<std::u16string> StatusMessage(uint8_t code);

} // namespace cardrw

#pragma once

#include "protocol/card_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cardrw {

// The pseudo-APDUs a PC/SC reader takes for a MIFARE Classic card (class FF), and the status words
// it answers with.
inline constexpr uint8_t kApduClass = 0xFF;
inline constexpr uint8_t kInsGetData = 0xCA;
inline constexpr uint8_t kInsLoadKey = 0x82;
inline constexpr uint8_t kInsGeneralAuthenticate = 0x86;
inline constexpr uint8_t kInsLegacyAuthenticate = 0x88;
inline constexpr uint8_t kInsReadBinary = 0xB0;
inline constexpr uint8_t kInsUpdateBinary = 0xD6;

inline constexpr uint16_t kSwOk = 0x9000;
inline constexpr uint16_t kSwFailed = 0x6300;
inline constexpr uint16_t kSwNotSupported = 0x6A81;
inline constexpr uint16_t kSwSecurityNotSatisfied = 0x6982;
inline constexpr uint16_t kSwNotAllowed = 0x6986;
inline constexpr uint16_t kSwKeyNumberInvalid = 0x6988;
inline constexpr uint16_t kSwWrongLength = 0x6700;
inline constexpr uint16_t kSwWrongParameters = 0x6B00;
inline constexpr uint16_t kSwInsNotSupported = 0x6D00;
inline constexpr uint16_t kSwClassNotSupported = 0x6E00;

// The key type byte of the authenticate commands.
inline constexpr uint8_t kApduKeyA = 0x60;
inline constexpr uint8_t kApduKeyB = 0x61;
uint8_t ApduKeyType(KeyType type);

// A response: its data and its status word (the last two bytes).
struct ApduResponse {
    std::vector<uint8_t> data;
    uint16_t sw = 0;
    bool Ok() const { return sw == kSwOk; }
};
// Nothing for a response shorter than its status word.
std::optional<ApduResponse> SplitApduResponse(std::span<const uint8_t> response);

// FF CA 00 00 00: the card's UID.
std::vector<uint8_t> GetUidApdu();
// FF 82 <structure> <p2> 06 <key>: `p2` is the key slot, or on some readers the key type.
std::vector<uint8_t> LoadKeyApdu(uint8_t structure, uint8_t p2, const Key& key);
// FF 86 00 00 05 01 00 <block> <60|61> <slot>.
std::vector<uint8_t> GeneralAuthenticateApdu(uint8_t block, KeyType type, uint8_t slot);
// FF 88 00 <block> <60|61> <slot>, for readers that refuse the general form.
std::vector<uint8_t> LegacyAuthenticateApdu(uint8_t block, KeyType type, uint8_t slot);
// FF B0 00 <block> 10.
std::vector<uint8_t> ReadBinaryApdu(uint8_t block);
// FF D6 00 <block> 10 <16 bytes>.
std::vector<uint8_t> UpdateBinaryApdu(uint8_t block, std::span<const uint8_t, kBlockBytes> data);

} // namespace cardrw

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace cardrw {

// MIFARE Classic access conditions. Each block of a sector (0-2 data, 3 the trailer) has three
// bits C1 C2 C3, stored here as one number C1<<2 | C2<<1 | C3. The access bytes keep each bit
// twice, once inverted:
//   byte 6 = ~C2 (high half) | ~C1 (low half)
//   byte 7 =  C1 (high half) | ~C3 (low half)
//   byte 8 =  C3 (high half) |  C2 (low half)
// Byte 9 is free for the user. Bytes whose copies disagree block the sector for good.
using AccessConditions = std::array<uint8_t, 4>;

// True when the inverted copies in bytes 6 to 8 (access[0..2]) agree.
bool AccessBytesValid(std::span<const uint8_t> access);

// The conditions of blocks 0-3, or nothing for malformed bytes.
std::optional<AccessConditions> DecodeAccessBits(std::span<const uint8_t> access);

// Bytes 6 to 8 for the given conditions (byte 9 is not part of the encoding).
std::array<uint8_t, 3> EncodeAccessBits(const AccessConditions& conditions);

// Which key may do what, for one condition value.
struct KeyRight {
    bool keyA = false;
    bool keyB = false;
};

struct DataBlockRights {
    KeyRight read;
    KeyRight write;
};

struct TrailerRights {
    KeyRight writeKeyA;
    KeyRight readAccess;
    KeyRight writeAccess;
    KeyRight readKeyB;
    KeyRight writeKeyB;
};

DataBlockRights DataBlockRightsFor(uint8_t condition);
TrailerRights TrailerRightsFor(uint8_t condition);

// When the trailer lets key B be read, key B serves as plain data and grants no access.
bool KeyBIsReadable(uint8_t trailerCondition);

} // namespace cardrw

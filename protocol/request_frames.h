#pragma once

#include "protocol/card_types.h"

#include <array>
#include <cstdint>
#include <string>

namespace cardrw {

inline constexpr uint8_t CmdBeep = 0x0F;
inline constexpr uint8_t CmdReadSerial = 0xF0;
inline constexpr uint8_t CmdReadSector = 0x78;
inline constexpr uint8_t CmdWriteSector = 0x69;
inline constexpr uint8_t CmdChangeKey = 0x3C;
inline constexpr uint8_t CmdChangeKeysAndAccess = 0xF1;

// Mode bytes of the change-keys-and-access request.
inline constexpr uint8_t kModeKeyA = 0;
inline constexpr uint8_t kModeKeysAB = 1;
inline constexpr uint8_t kModeKeysABAndAccess = 3;

using BeepFrame = std::array<uint8_t, 5>;
using ReadSerialFrame = std::array<uint8_t, 3>;
using ReadSectorFrame = std::array<uint8_t, 16>;
using WriteSectorFrame = std::array<uint8_t, 64>;
using ChangeKeyFrame = std::array<uint8_t, 22>;
using ChangeKeysAndAccessFrame = std::array<uint8_t, 33>;

// Offsets inside the card requests.
inline constexpr size_t kSectorOffset = 7;
inline constexpr size_t kKeyTypeOffset = 8;
inline constexpr size_t kKeyOffset = 9;
inline constexpr size_t kPayloadOffset = 15;
inline constexpr size_t kAccessOffset = 21; // in the change-keys-and-access request
inline constexpr size_t kNewKeyBOffset = 25;
inline constexpr size_t kModeOffset = 31;

// The wire value of the key type byte.
inline constexpr uint8_t kKeyTypeByteA = 1;
inline constexpr uint8_t kKeyTypeByteB = 0;

BeepFrame BuildBeepFrame(int32_t durationMs);
ReadSerialFrame BuildReadSerialFrame();
ReadSectorFrame BuildReadSectorFrame(const SectorKey& target);
WriteSectorFrame BuildWriteSectorFrame(const SectorKey& target, const SectorData& data);
ChangeKeyFrame BuildChangeKeyFrame(const SectorKey& target, const Key& newKeyA);
ChangeKeysAndAccessFrame BuildChangeKeysAndAccessFrame(const SectorKey& target, const Key& newKeyA,
                                                       const AccessBytes& access, const Key& newKeyB, uint8_t modeByte);

// False when the frame would write access bytes that leave the sector permanently unusable.
bool ChangeKeysFrameIsSafe(const ChangeKeysAndAccessFrame& frame);

// What the operator is told when such a frame is refused.
inline constexpr char16_t kUnsafeAccessBytesMessage[] = u"控制字无效，写入后该扇区将永久无法使用，操作已取消！";

} // namespace cardrw

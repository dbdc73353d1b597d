/*
 * Builds the reader's requests as fixed-size arrays whose type sets the frame length. Each builder
 * starts from zeros, fills in the command and fields, and seals last. Card requests share one
 * header, which ends with the key, and put their payload right behind it. Access bytes are not
 * examined while building; ChangeKeysFrameIsSafe tests them on the finished frame.
 */
#include "protocol/request_frames.h"

#include "protocol/access_bits.h"
#include "protocol/frame.h"

#include <algorithm>
#include <span>

namespace cardrw {

namespace {
// Must run after the last field is set, because the check byte is computed from the contents: a
// 16-byte frame gets length 14 and a check over bytes 1 to 14.
template <size_t N> void Seal(std::array<uint8_t, N>& frame) {
    frame[0] = static_cast<uint8_t>(N - 2);
    frame[N - 1] = FrameCheckByte(frame);
}

// Bytes 1 to 14 shared by the four card requests: command, 17, four zeros, sector, key type, key.
template <size_t N> void PutCardHeader(std::array<uint8_t, N>& frame, uint8_t command, const SectorKey& target) {
    frame[1] = command;
    frame[2] = 0x17;
    frame[kSectorOffset] = target.sector;
    // Key A travels as 1 and key B as 0, the reverse of the enum's own values, so a cast would
    // swap them.
    frame[kKeyTypeOffset] = target.keyType == KeyType::A ? kKeyTypeByteA : kKeyTypeByteB;
    std::copy(target.key.begin(), target.key.end(), frame.begin() + kKeyOffset);
}

// Nothing here tests the bounds: offset + M may be at most N - 1, the place of the check byte. The
// 48 data bytes at 15 end at 62 in the 64-byte write frame.
template <size_t N, size_t M>
void Put(std::array<uint8_t, N>& frame, size_t offset, const std::array<uint8_t, M>& field) {
    std::copy(field.begin(), field.end(), frame.begin() + offset);
}
} // namespace

BeepFrame BuildBeepFrame(int32_t durationMs) {
    BeepFrame frame{};
    const auto duration = static_cast<uint16_t>(durationMs); // low 16 bits, no range check
    frame[1] = CmdBeep;
    // Low byte first: 1000 (0x03E8) goes out as E8 03.
    frame[2] = static_cast<uint8_t>(duration & 0xFF);
    frame[3] = static_cast<uint8_t>(duration >> 8);
    Seal(frame);
    return frame;
}

ReadSerialFrame BuildReadSerialFrame() {
    ReadSerialFrame frame{};
    frame[1] = CmdReadSerial;
    Seal(frame);
    return frame;
}

ReadSectorFrame BuildReadSectorFrame(const SectorKey& target) {
    ReadSectorFrame frame{};
    PutCardHeader(frame, CmdReadSector, target);
    Seal(frame);
    return frame;
}

WriteSectorFrame BuildWriteSectorFrame(const SectorKey& target, const SectorData& data) {
    WriteSectorFrame frame{};
    PutCardHeader(frame, CmdWriteSector, target);
    Put(frame, kPayloadOffset, data);
    Seal(frame);
    return frame;
}

ChangeKeyFrame BuildChangeKeyFrame(const SectorKey& target, const Key& newKeyA) {
    ChangeKeyFrame frame{};
    PutCardHeader(frame, CmdChangeKey, target);
    Put(frame, kPayloadOffset, newKeyA);
    Seal(frame);
    return frame;
}

ChangeKeysAndAccessFrame BuildChangeKeysAndAccessFrame(const SectorKey& target, const Key& newKeyA,
                                                       const AccessBytes& access, const Key& newKeyB,
                                                       uint8_t modeByte) {
    ChangeKeysAndAccessFrame frame{};
    PutCardHeader(frame, CmdChangeKeysAndAccess, target);
    // The fields adjoin without gaps: new key A at 15 to 20, access bytes at 21 to 24, new key B
    // at 25 to 30, then the mode at 31 and the check byte at 32.
    Put(frame, kPayloadOffset, newKeyA);
    Put(frame, kAccessOffset, access);
    Put(frame, kNewKeyBOffset, newKeyB);
    frame[kModeOffset] = modeByte;
    Seal(frame);
    return frame;
}

bool ChangeKeysFrameIsSafe(const ChangeKeysAndAccessFrame& frame) {
    if (frame[kModeOffset] != kModeKeysABAndAccess)
        return true; // modes 0 and 1 leave the access bytes as they are
    return AccessBytesValid(std::span<const uint8_t>(frame).subspan(kAccessOffset, AccessBytes{}.size()));
}

} // namespace cardrw

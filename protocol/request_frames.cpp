#include "protocol/request_frames.h"

#include "protocol/access_bits.h"
#include "protocol/frame.h"
#include "protocol/hex_codec.h"

#include <algorithm>
#include <span>

namespace cardrw {

namespace {
template <size_t N> void Seal(std::array<uint8_t, N>& frame) {
    frame[0] = static_cast<uint8_t>(N - 2);
    frame[N - 1] = FrameCheckByte(frame);
}

// Bytes 1 to 14 shared by the four card requests: command, 17, four zeros, sector, key type, key.
template <size_t N> void PutCardHeader(std::array<uint8_t, N>& frame, uint8_t command, const CardTarget& target) {
    frame[1] = command;
    frame[2] = 0x17;
    frame[kSectorOffset] = static_cast<uint8_t>(target.sectorIndex);
    frame[kKeyTypeOffset] = static_cast<uint8_t>(target.keyTypeIndex);
    const auto key = HexFieldToBytes(target.keyText, kKeyFill, kKeyLength);
    std::copy(key.begin(), key.end(), frame.begin() + kKeyOffset);
}

template <size_t N>
void PutField(std::array<uint8_t, N>& frame, size_t offset, const std::u16string& text, const std::u16string& fill,
              size_t count) {
    const auto bytes = HexFieldToBytes(text, fill, count);
    std::copy(bytes.begin(), bytes.end(), frame.begin() + offset);
}
} // namespace

BeepFrame BuildBeepFrame(int32_t durationMs) {
    BeepFrame frame{};
    const auto duration = static_cast<uint16_t>(durationMs); // low 16 bits, no range check
    frame[1] = CmdBeep;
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

ReadSectorFrame BuildReadSectorFrame(const CardTarget& target) {
    ReadSectorFrame frame{};
    PutCardHeader(frame, CmdReadSector, target);
    Seal(frame);
    return frame;
}

WriteSectorFrame BuildWriteSectorFrame(const CardTarget& target, const std::vector<std::u16string>& dataLines) {
    WriteSectorFrame frame{};
    PutCardHeader(frame, CmdWriteSector, target);
    const auto data = HexListToBytes(dataLines);
    std::copy(data.begin(), data.end(), frame.begin() + kPayloadOffset);
    Seal(frame);
    return frame;
}

ChangeKeyFrame BuildChangeKeyFrame(const CardTarget& target, const std::u16string& newKeyText) {
    ChangeKeyFrame frame{};
    PutCardHeader(frame, CmdChangeKey, target);
    PutField(frame, kPayloadOffset, newKeyText, kKeyFill, kKeyLength);
    Seal(frame);
    return frame;
}

ChangeKeysAndAccessFrame BuildChangeKeysAndAccessFrame(const CardTarget& target, const std::u16string& newKeyAText,
                                                       const std::u16string& accessText,
                                                       const std::u16string& newKeyBText, int modeIndex) {
    ChangeKeysAndAccessFrame frame{};
    PutCardHeader(frame, CmdChangeKeysAndAccess, target);
    PutField(frame, kPayloadOffset, newKeyAText, kKeyFill, kKeyLength);
    PutField(frame, kAccessOffset, accessText, kAccessFill, kAccessLength);
    PutField(frame, kNewKeyBOffset, newKeyBText, kKeyFill, kKeyLength);
    frame[kModeOffset] = ModeByteForIndex(modeIndex);
    Seal(frame);
    return frame;
}

uint8_t ModeByteForIndex(int modeIndex) {
    if (modeIndex == 0)
        return kModeKeyA;
    if (modeIndex == 1)
        return kModeKeysAB;
    return kModeKeysABAndAccess;
}

bool ChangeKeysFrameIsSafe(const ChangeKeysAndAccessFrame& frame) {
    if (frame[kModeOffset] != kModeKeysABAndAccess)
        return true; // modes 0 and 1 leave the access bytes as they are
    return AccessBytesValid(std::span<const uint8_t>(frame).subspan(kAccessOffset, kAccessLength));
}

} // namespace cardrw

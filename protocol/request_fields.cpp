#include "protocol/request_fields.h"

#include "protocol/frame.h"
#include "protocol/request_frames.h"

#include <algorithm>

namespace cardrw {

namespace {
inline constexpr uint8_t kSectors = 16;

template <size_t N> void Take(std::span<const uint8_t> frame, size_t offset, std::array<uint8_t, N>& field) {
    std::copy_n(frame.begin() + static_cast<long>(offset), N, field.begin());
}
} // namespace

size_t RequestFrameLength(uint8_t command) {
    switch (command) {
    case CmdBeep:
        return std::tuple_size_v<BeepFrame>;
    case CmdReadSerial:
        return std::tuple_size_v<ReadSerialFrame>;
    case CmdReadSector:
        return std::tuple_size_v<ReadSectorFrame>;
    case CmdWriteSector:
        return std::tuple_size_v<WriteSectorFrame>;
    case CmdChangeKey:
        return std::tuple_size_v<ChangeKeyFrame>;
    case CmdChangeKeysAndAccess:
        return std::tuple_size_v<ChangeKeysAndAccessFrame>;
    default:
        return 0;
    }
}

bool RequestFields::WorksOnCard() const {
    return command != CmdBeep && command != CmdReadSerial;
}

std::optional<SectorKey> RequestFields::Target() const {
    if (sector >= kSectors || (keyTypeByte != kKeyTypeByteA && keyTypeByte != kKeyTypeByteB))
        return std::nullopt;
    return SectorKey{sector, keyTypeByte == kKeyTypeByteA ? KeyType::A : KeyType::B, key};
}

std::optional<RequestFields> ParseRequestFrame(std::span<const uint8_t> frame) {
    if (frame.size() < 3)
        return std::nullopt;
    const size_t expected = RequestFrameLength(frame[1]);
    if (expected == 0 || frame.size() != expected || frame[0] != expected - 2 || FrameCheckByte(frame) != frame.back())
        return std::nullopt;

    RequestFields fields;
    fields.command = frame[1];
    if (fields.command == CmdBeep)
        fields.beepMs = static_cast<uint16_t>(frame[2] | frame[3] << 8);
    if (!fields.WorksOnCard())
        return fields;
    fields.sector = frame[kSectorOffset];
    fields.keyTypeByte = frame[kKeyTypeOffset];
    Take(frame, kKeyOffset, fields.key);
    if (fields.command == CmdWriteSector)
        Take(frame, kPayloadOffset, fields.data);
    if (fields.command == CmdChangeKey || fields.command == CmdChangeKeysAndAccess)
        Take(frame, kPayloadOffset, fields.newKeyA);
    if (fields.command == CmdChangeKeysAndAccess) {
        Take(frame, kAccessOffset, fields.access);
        Take(frame, kNewKeyBOffset, fields.newKeyB);
        fields.mode = frame[kModeOffset];
    }
    return fields;
}

} // namespace cardrw

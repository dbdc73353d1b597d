#include "protocol/reply.h"

#include "protocol/frame.h"
#include "protocol/reply_decoder.h"

#include <algorithm>

namespace cardrw {

namespace {
// The shapes the reader sends: a status reply for any request, but with status 0 (success, and no
// card number) only for a beep; a serial reply for the serial number, a write and both key
// changes, and for a read that fails; a sector reply (whole, or with only its first one or two
// blocks read) for a read.
bool ShapeFits(TPendingKind kind, std::span<const uint8_t> reply) {
    const uint8_t tag = reply[0];
    const uint8_t status = reply[1];
    switch (reply.size()) {
    case kStatusReplySize:
        return tag == kStatusReplyTag && (kind == pkBeep || status != kStatusOk);
    case kSerialReplySize:
        return tag == kSerialReplyTag && (kind == pkReadSerial || kind == pkWriteSector || kind == pkChangeKey ||
                                          (kind == pkReadSector && status != kStatusOk));
    case kSectorReplySize:
        return tag == kSectorReplyTag && kind == pkReadSector &&
               (status == kStatusOk || status == kStatusBlock0Only || status == kStatusBlocks01Only);
    default:
        return false;
    }
}

size_t BlocksRead(uint8_t status) {
    return status == kStatusBlock0Only ? 1 : (status == kStatusBlocks01Only ? 2 : 3);
}
} // namespace

std::optional<SectorData> Reply::WholeSector() const {
    if (!Succeeded() || data.size() != kSectorDataBytes)
        return std::nullopt;
    SectorData sector{};
    std::copy(data.begin(), data.end(), sector.begin());
    return sector;
}

Reply ParseReply(TPendingKind kind, std::span<const uint8_t> bytes) {
    Reply reply; // a bad shape until shown otherwise
    if (bytes.size() < kStatusReplySize || bytes[0] != bytes.size() - 2 || !ShapeFits(kind, bytes))
        return reply;
    if (!FrameCheckPasses(bytes)) {
        reply.verdict = Reply::Verdict::BadCheck;
        return reply;
    }
    reply.verdict = Reply::Verdict::Taken;
    reply.status = bytes[1];
    if (bytes.size() >= kSerialReplySize)
        reply.uid = Uid{bytes[2], bytes[3], bytes[4], bytes[5]};
    if (bytes.size() == kSectorReplySize) {
        const auto begin = bytes.begin() + 6;
        reply.data.assign(begin, begin + static_cast<long>(BlocksRead(bytes[1]) * kBlockBytes));
    }
    return reply;
}

} // namespace cardrw

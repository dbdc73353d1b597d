#include "protocol/reply_frames.h"

#include "protocol/frame.h"
#include "protocol/reply.h"
#include "protocol/reply_decoder.h"

#include <algorithm>

namespace cardrw {

namespace {
// Sets the length byte and the check byte of a reply whose other bytes are in place.
std::vector<uint8_t> Sealed(std::vector<uint8_t> reply) {
    reply[0] = static_cast<uint8_t>(reply.size() - 2);
    reply.back() = FrameCheckByte(reply);
    return reply;
}
} // namespace

std::vector<uint8_t> StatusReplyFrame(uint8_t status) {
    return Sealed({kStatusReplyTag, status, 0});
}

std::vector<uint8_t> SerialReplyFrame(uint8_t status, const Uid& uid) {
    return Sealed({kSerialReplyTag, status, uid[0], uid[1], uid[2], uid[3], 0});
}

std::vector<uint8_t> SectorReplyFrame(uint8_t status, const Uid& uid, std::span<const uint8_t> blocksRead) {
    std::vector<uint8_t> reply(kSectorReplySize, 0);
    reply[1] = status;
    std::copy(uid.begin(), uid.end(), reply.begin() + 2);
    std::copy_n(blocksRead.begin(), std::min(blocksRead.size(), kSectorDataBytes), reply.begin() + 6);
    return Sealed(std::move(reply));
}

} // namespace cardrw

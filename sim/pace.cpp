#include "sim/pace.h"

#include "protocol/request_frames.h"

namespace cardrw::sim {

using std::chrono::microseconds;
using std::chrono::milliseconds;

std::chrono::nanoseconds ByteTime(int baud) {
    return std::chrono::nanoseconds(baud > 0 ? 10'000'000'000LL / baud : 0);
}

microseconds OperationTime(uint8_t command, std::span<const uint8_t> reply) {
    constexpr uint8_t kOk = 0, kPartly16 = 2, kPartly32 = 3, kNoCard = 8, kCollision = 9, kAuthFailed = 12;
    if (command == CmdBeep)
        return milliseconds(2);
    const uint8_t status = reply.size() > 1 ? reply[1] : kOk;
    if (status == kNoCard || status == kCollision)
        return milliseconds(4);
    if (command == CmdReadSerial)
        return milliseconds(5);
    if (status == kAuthFailed)
        return milliseconds(7);
    const bool done = status == kOk || (command == CmdReadSector && (status == kPartly16 || status == kPartly32));
    if (!done)
        return milliseconds(7);
    switch (command) {
    case CmdReadSector:
        return milliseconds(12);
    case CmdWriteSector:
        return milliseconds(22);
    default:
        return milliseconds(14);
    }
}

} // namespace cardrw::sim

/*
 * Estimates a physical reader's timing from the baud rate and from the finished reply, whose
 * status byte shows how far the card work got before the command's own time counts.
 */
#include "sim/pace.h"

#include "protocol/reader_status.h"
#include "protocol/request_frames.h"

namespace cardrw::sim {

using std::chrono::microseconds;
using std::chrono::milliseconds;

std::chrono::nanoseconds ByteTime(int baud) {
    // 10 bits times 10^9 ns: 9600 baud gives 1'041'666 ns. A rate of zero or less gives 0 instead
    // of dividing by zero.
    return std::chrono::nanoseconds(baud > 0 ? 10'000'000'000LL / baud : 0);
}

microseconds OperationTime(uint8_t command, std::span<const uint8_t> reply) {
    if (command == CmdBeep)
        return milliseconds(2);
    const uint8_t status = reply.size() > 1 ? reply[1] : uint8_t{kStatusOk};
    if (status == kStatusNoCard || status == kStatusTwoCards)
        return milliseconds(4);
    if (command == CmdReadSerial)
        return milliseconds(5);
    if (status == kStatusAuthFailed)
        return milliseconds(7);
    // A partly readable sector still counts as a completed read and takes the full 12 ms.
    const bool done = status == kStatusOk ||
                      (command == CmdReadSector && (status == kStatusBlock0Only || status == kStatusBlocks01Only));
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

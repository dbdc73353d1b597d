#pragma once

#include "protocol/pending_kind.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cardrw {

// The wire to a reader: a frame goes out, the chunk that comes back is handed over as it came. It
// knows nothing of what a reply means; the Reader above it holds the rules of trust. A lost port
// throws Failure (Outcome::PortFailed).
class Line {
public:
    virtual ~Line() = default;

    // Drops whatever has arrived and not been taken.
    virtual void ClearInput() = 0;
    // Sends the frame and waits up to `waitMs` for the chunk that answers it: the whole chunk as it
    // came, or nothing when none came. Cancelling does not cut the wait short: the reply of a request
    // that went out is always awaited.
    virtual std::optional<std::vector<uint8_t>> Exchange(std::span<const uint8_t> frame, TPendingKind kind,
                                                         int waitMs) = 0;
    // Waits until nothing has arrived for `quietMs`, counted from the last byte or the end of the
    // last wait that got nothing. False when cancelled first.
    virtual bool WaitQuiet(int quietMs) = 0;
    // Waits `ms`, or less when cancelled.
    virtual void Pause(int ms) = 0;
    // The work on this line is to stop at its next pause between requests.
    virtual bool Cancelled() const = 0;

    // Bytes came after the chunk last taken as a reply (a reader answering twice, a noisy line),
    // seen as they arrive, also those in the device by now; false again once WaitQuiet found the
    // line quiet.
    virtual bool ArrivedAfterReply() = 0;

    // Whether the reader has a buzzer that a beep request sounds.
    virtual bool CanBeep() const { return true; }

    // Why the last request got no reply, when the line knows better than "none came in the
    // answer window" (a PC/SC card that left during it).
    virtual std::optional<QString> WhyNoReply() const { return std::nullopt; }

    // Bytes that went over the line since it opened, late and unwanted ones included.
    virtual size_t BytesSent() const = 0;
    virtual size_t BytesReceived() const = 0;
};

} // namespace cardrw

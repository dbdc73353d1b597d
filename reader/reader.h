#pragma once

#include "protocol/card_types.h"
#include "protocol/reply.h"
#include "reader/line.h"

#include <optional>
#include <span>
#include <vector>

namespace cardrw {

// A reply as the request read it, with the bytes that came.
struct Answer {
    Reply reply;
    std::vector<uint8_t> bytes;
};

// One request and its reply, by the rules every caller needs: the input is emptied before a request;
// after a request with no reply, a reply that could not be taken, or bytes that came after the reply
// was taken, nothing is sent until the line has been quiet for a whole answer window, so a late or
// second reply is never taken for a later request; a
// reply is taken only in a shape its request gets back; and once the work is pinned to a card, a
// reply naming another card is told apart.
class Reader {
public:
    Reader(Line& line, int waitMs) : line_(line), waitMs_(waitMs) {}

    // Sends the frame and takes its reply; nothing when none came. A reply not taken (a bad shape
    // or check byte) may go on arriving, so the line is distrusted until it has been quiet.
    std::optional<Answer> Request(std::span<const uint8_t> frame, TPendingKind kind);

    // Waits until the line is quiet when the last request left it in doubt, so that a late reply
    // does not reach the next request or the next program that opens the port.
    void Settle();
    void Pause(int ms) { line_.Pause(ms); }
    bool Cancelled() const { return line_.Cancelled(); }
    // Whether a beep request can sound the reader's buzzer; beeps that are courtesies skip one that
    // cannot.
    bool CanBeep() const { return line_.CanBeep(); }
    int WaitMs() const { return waitMs_; }
    std::optional<QString> WhyNoReply() const { return line_.WhyNoReply(); }
    size_t BytesSent() const { return line_.BytesSent(); }
    size_t BytesReceived() const { return line_.BytesReceived(); }

    // The card the work began with; a reply that names another card is not this card's reply.
    void Pin(const Uid& card) { pinned_ = card; }
    void Unpin() { pinned_.reset(); }
    const std::optional<Uid>& Pinned() const { return pinned_; }
    // A reply names `card`, and it is not the pinned one.
    bool OtherCard(const std::optional<Uid>& card) const { return pinned_ && card && *card != *pinned_; }

private:
    Line& line_;
    int waitMs_;
    bool inDoubt_ = false; // the last request got no reply, or one that was not taken
    std::optional<Uid> pinned_;
};

} // namespace cardrw

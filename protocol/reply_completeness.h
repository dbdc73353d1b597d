#pragma once

#include <cstdint>
#include <span>

namespace cardrw {

// How far the bytes received so far form one reply: its length byte says the reply is byte 0 + 2
// bytes long, and its check byte must pass. Lets a reader of the line end a reply as soon as its
// last byte is in, rather than after a quiet time.
enum class ReplyCompleteness {
    Incomplete, // fewer bytes than the length byte announces (or none yet): wait for more
    Complete,   // exactly the announced length, and the check byte passes
    Broken,     // the announced length with a failed check byte, or more bytes than announced
};

ReplyCompleteness CheckReplyCompleteness(std::span<const uint8_t> received);

} // namespace cardrw

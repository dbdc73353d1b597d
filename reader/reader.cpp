#include "reader/reader.h"

namespace cardrw {

void Reader::Settle() {
    // Bytes that came after the reply was taken (a reader answering twice, a noisy line) may still
    // be coming.
    if (line_.ArrivedAfterReply())
        inDoubt_ = true;
    if (inDoubt_)
        inDoubt_ = !line_.WaitQuiet(waitMs_);
}

std::optional<Answer> Reader::Request(std::span<const uint8_t> frame, TPendingKind kind) {
    Settle();
    if (inDoubt_)
        return std::nullopt; // cancelled before the line went quiet: a late reply could still come
    line_.ClearInput();
    auto bytes = line_.Exchange(frame, kind, waitMs_);
    if (!bytes) {
        inDoubt_ = true;
        return std::nullopt;
    }
    Answer answer{ParseReply(kind, *bytes), std::move(*bytes)};
    inDoubt_ = !answer.reply.Taken();
    return answer;
}

} // namespace cardrw

#include "link/exchange.h"

#include "protocol/frame.h"
#include "protocol/hex_codec.h"
#include "protocol/reply_decoder.h"

#include <algorithm>

namespace cardrw {

namespace {
// The requests whose handlers empty the data box before they send: a queued one empties it again
// when it really goes out, so a reply to an earlier request never stands there for it.
bool EmptiesDataBox(TPendingKind kind) {
    return kind == pkReadSector || kind == pkChangeKey;
}
} // namespace

void Exchange::SendRequest(const uint8_t* frame, uint16_t count, TPendingKind kind) {
    if (timer_ != nullptr && (withinAnswerWindow_ || unsettled_ || !queue_.empty())) {
        queue_.push_back({std::vector<uint8_t>(frame, frame + count), kind});
        return;
    }
    GoOut(std::span<const uint8_t>(frame, count), kind);
}

void Exchange::GoOut(std::span<const uint8_t> frame, TPendingKind kind) {
    // Bytes left on the line belong to no request of ours.
    writer_.ClearInput();
    replyArriving_ = false;
    // The state is recorded before the write, so a reply can never be handled before its request.
    pendingKind_ = kind;
    awaitingReply_ = true;
    replyLength_ = 0;
    writer_.Write(frame.data(), static_cast<uint16_t>(frame.size()));
    LogFrame(kSendPrefix, frame);
    if (timer_ != nullptr) {
        withinAnswerWindow_ = true;
        timer_->Start(answerWindowMs_);
    }
}

void Exchange::SendNextQueued() {
    if (queue_.empty())
        return;
    const QueuedRequest next = std::move(queue_.front());
    queue_.pop_front();
    if (EmptiesDataBox(next.kind))
        view_.SetDataText(u"");
    GoOut(next.frame, next.kind);
}

void Exchange::BytesArriving() {
    replyArriving_ = true;
    if (unsettled_)
        WaitForQuiet(); // every byte starts the quiet over
}

void Exchange::TimerPassed() {
    if (withinAnswerWindow_) {
        // A reply on its way ends the window when its chunk is handed over, as the request's answer.
        if (replyArriving_)
            return;
        withinAnswerWindow_ = false;
        view_.SetResultText(kNoAnswerText);
        unsettled_ = true;
        WaitForQuiet();
    } else if (unsettled_) {
        if (replyArriving_) {
            WaitForQuiet();
            return;
        }
        unsettled_ = false;
        SendNextQueued();
    }
}

void Exchange::WaitForQuiet() {
    timer_->Start(static_cast<int32_t>(std::min<int64_t>(int64_t{answerWindowMs_} * kSettlingWindows, INT32_MAX)));
}

void Exchange::EndWithoutReply() {
    queue_.clear();
    if (timer_ != nullptr)
        timer_->Stop();
    withinAnswerWindow_ = false;
    unsettled_ = false;
    replyArriving_ = false;
    if (!awaitingReply_)
        return;
    awaitingReply_ = false;
    view_.SetResultText(kNoAnswerText);
}

void Exchange::ReceiveChunk(const uint8_t* buffer, uint16_t length) {
    replyArriving_ = false;
    const std::span<const uint8_t> chunk(buffer, length);
    if (unsettled_) {
        TakeWhileUnsettled(chunk);
        return;
    }
    if (!awaitingReply_)
        return;
    awaitingReply_ = false;
    if (withinAnswerWindow_) {
        withinAnswerWindow_ = false;
        timer_->Stop();
    }
    TakeReply(chunk, true);
    SendNextQueued();
}

// Whatever comes now is logged, and the quiet starts over. The first chunk is the late answer to
// the request that got none (nothing was sent since). Its texts are shown only while no later
// request waits: the operator made that one last, and would read them as its answer.
void Exchange::TakeWhileUnsettled(std::span<const uint8_t> chunk) {
    WaitForQuiet();
    if (awaitingReply_) {
        awaitingReply_ = false;
        TakeReply(chunk, queue_.empty());
    } else {
        LogFrame(kReceivePrefix, chunk);
    }
}

void Exchange::TakeReply(std::span<const uint8_t> chunk, bool showTexts) {
    // The chunk belongs to the serial component; keep what fits before anything else.
    const size_t kept = std::min<size_t>(chunk.size(), kReplyBufferSize);
    std::copy_n(chunk.begin(), kept, replyBuffer_.begin());
    replyLength_ = static_cast<int32_t>(kept);

    // A chunk longer than any reply is logged as it came but never decoded.
    LogFrame(kReceivePrefix, chunk);
    if (chunk.size() > kReplyBufferSize || !showTexts)
        return;

    const std::span<const uint8_t> reply(replyBuffer_.data(), kept);
    if (!FrameCheckPasses(reply))
        return;
    const DecodedReply decoded = DecodeReply(pendingKind_, reply);
    if (decoded.resultText)
        view_.SetResultText(*decoded.resultText);
    if (decoded.dataText)
        view_.SetDataText(*decoded.dataText);
}

void Exchange::LogFrame(const std::u16string& prefix, std::span<const uint8_t> bytes) {
    static const std::u16string kContinuation(13, u' ');
    std::u16string line = prefix;
    for (size_t i = 0; i < bytes.size(); ++i) {
        AppendHexByte(line, bytes[i]);
        line += u' ';
        if (i == 32) {
            view_.AppendLogLine(line);
            line = kContinuation;
        }
    }
    if (!TrimBlanks(line).empty())
        view_.AppendLogLine(line);
}

} // namespace cardrw

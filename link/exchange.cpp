#include "link/exchange.h"

#include "protocol/frame.h"
#include "protocol/hex_codec.h"
#include "protocol/reply_decoder.h"

#include <algorithm>

namespace cardrw {

void Exchange::SendRequest(const uint8_t* frame, uint16_t count, TPendingKind kind) {
    // The state is recorded before the write, so a reply can never be handled before its request.
    pendingKind_ = kind;
    awaitingReply_ = true;
    replyLength_ = 0;
    writer_.Write(frame, count);
    LogFrame(kSendPrefix, std::span<const uint8_t>(frame, count));
}

void Exchange::ReceiveChunk(const uint8_t* buffer, uint16_t length) {
    if (!awaitingReply_)
        return;
    awaitingReply_ = false;

    const std::span<const uint8_t> chunk(buffer, length);
    // The chunk belongs to the serial component; keep what fits before anything else.
    const size_t kept = std::min<size_t>(length, kReplyBufferSize);
    std::copy_n(chunk.begin(), kept, replyBuffer_.begin());
    replyLength_ = static_cast<int32_t>(kept);

    // A chunk longer than any reply is logged as it came but never decoded.
    LogFrame(kReceivePrefix, chunk);
    if (length > kReplyBufferSize)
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

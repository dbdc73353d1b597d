#pragma once

#include "protocol/pending_kind.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace cardrw {

inline constexpr char16_t kSendPrefix[] = u"串口发送数据：";
inline constexpr char16_t kReceivePrefix[] = u"串口接收数据：";
inline constexpr size_t kReplyBufferSize = 104;

// Where the exchange sends frames: the serial component's write operation.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    virtual bool Write(const uint8_t* buffer, uint16_t count) = 0;
};

// What the exchange shows: the traffic log (a line is appended and becomes the selected one),
// the result line and the data box.
class ExchangeView {
public:
    virtual ~ExchangeView() = default;
    virtual void AppendLogLine(const std::u16string& line) = 0;
    virtual void ClearLog() = 0;
    virtual void SetResultText(const std::u16string& text) = 0;
    virtual void SetDataText(const std::u16string& text) = 0;
};

// One request at a time: each frame sent is paired with the first chunk received after it.
// No queue, no time-out, no retry.
class Exchange {
public:
    Exchange(FrameWriter& writer, ExchangeView& view) : writer_(writer), view_(view) {}

    // Records the request, hands the frame to the writer (its result is not examined) and logs it.
    void SendRequest(const uint8_t* frame, uint16_t count, TPendingKind kind);

    template <size_t N> void SendRequest(const std::array<uint8_t, N>& frame, TPendingKind kind) {
        static_assert(N <= 0xFFFF);
        SendRequest(frame.data(), static_cast<uint16_t>(N), kind);
    }

    // A chunk from the serial component. Taken as the reply when one is awaited, else dropped.
    void ReceiveChunk(const uint8_t* buffer, uint16_t length);

    // One frame as one or two log lines: bytes 0-32 after the prefix, the rest after 13 blanks.
    void LogFrame(const std::u16string& prefix, std::span<const uint8_t> bytes);

    // Empties the log; the exchange state and an outstanding request are untouched.
    void ClearLog() { view_.ClearLog(); }

    TPendingKind PendingKind() const { return pendingKind_; }
    bool AwaitingReply() const { return awaitingReply_; }
    int32_t ReplyLength() const { return replyLength_; }
    const std::array<uint8_t, kReplyBufferSize>& ReplyBuffer() const { return replyBuffer_; }

private:
    FrameWriter& writer_;
    ExchangeView& view_;

    TPendingKind pendingKind_ = pkBeep;
    bool awaitingReply_ = false;
    int32_t replyLength_ = 0;
    std::array<uint8_t, kReplyBufferSize> replyBuffer_{};
};

} // namespace cardrw

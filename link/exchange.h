#pragma once

#include "protocol/pending_kind.h"

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace cardrw {

inline constexpr char16_t kSendPrefix[] = u"串口发送数据：";
inline constexpr char16_t kReceivePrefix[] = u"串口接收数据：";
inline constexpr size_t kReplyBufferSize = 104;
// Shown when a request's answer window passes, or its line goes away, with no reply taken.
inline constexpr char16_t kNoAnswerText[] = u"读写器无应答！";
// The answer window is this long plus the line's quiet time (the time-out set at opening).
inline constexpr int32_t kAnswerWindowBaseMs = 1000;

// Where the exchange sends frames: the serial component's write operation.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    virtual bool Write(const uint8_t* buffer, uint16_t count) = 0;
    // Discards whatever was received and not yet handed over; called right before each request.
    virtual void ClearInput() {}
};

// The clock the exchange measures answer windows with: Start replaces any running window; when it
// passes, the owner calls Exchange::AnswerWindowPassed. The window gives it a QTimer.
class AnswerTimer {
public:
    virtual ~AnswerTimer() = default;
    virtual void Start(int32_t ms) = 0;
    virtual void Stop() = 0;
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
//
// Without a timer every request goes out at once (the caller paces them). With a timer, a request
// made while an earlier one is still within its answer window waits its turn: requests go out in
// the order they were made, each when the earlier reply was taken or its window passed. No retry.
class Exchange {
public:
    Exchange(FrameWriter& writer, ExchangeView& view, AnswerTimer* timer = nullptr)
        : writer_(writer), view_(view), timer_(timer) {}

    // Sends now, or queues a copy of the frame when a request is still within its answer window.
    // Going out: the input is emptied, the request recorded, the frame handed to the writer (its
    // result is not examined) and logged.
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

    // Set at every opening: kAnswerWindowBaseMs plus the line's quiet time.
    void SetAnswerWindow(int32_t ms) { answerWindowMs_ = ms; }
    int32_t AnswerWindow() const { return answerWindowMs_; }

    // The timer's report. With no reply taken the result line says so; a late reply is still
    // taken as long as nothing else was sent. The next queued request goes out.
    void AnswerWindowPassed();

    // The line is gone (closed or lost): requests not yet sent are dropped, and an outstanding
    // one ends with no reply, which the result line says.
    void EndWithoutReply();

    size_t QueuedRequests() const { return queue_.size(); }

    TPendingKind PendingKind() const { return pendingKind_; }
    bool AwaitingReply() const { return awaitingReply_; }
    int32_t ReplyLength() const { return replyLength_; }
    const std::array<uint8_t, kReplyBufferSize>& ReplyBuffer() const { return replyBuffer_; }

private:
    struct QueuedRequest {
        std::vector<uint8_t> frame;
        TPendingKind kind;
    };
    void GoOut(std::span<const uint8_t> frame, TPendingKind kind);
    void TakeReply(std::span<const uint8_t> chunk);
    void SendNextQueued();

    FrameWriter& writer_;
    ExchangeView& view_;
    AnswerTimer* timer_;
    int32_t answerWindowMs_ = kAnswerWindowBaseMs + 30;
    bool withinAnswerWindow_ = false;
    std::deque<QueuedRequest> queue_;

    TPendingKind pendingKind_ = pkBeep;
    bool awaitingReply_ = false;
    int32_t replyLength_ = 0;
    std::array<uint8_t, kReplyBufferSize> replyBuffer_{};
};

} // namespace cardrw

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
// After a window passed with no reply, the next request waits for this many answer windows with
// no byte on the line: a reply still coming then is not taken for it.
inline constexpr int32_t kSettlingWindows = 2;

// Where the exchange sends frames: the serial component's write operation.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    virtual bool Write(const uint8_t* buffer, uint16_t count) = 0;
    // Discards whatever was received and not yet handed over; called right before each request.
    virtual void ClearInput() {}
};

// The clock the exchange measures its waits with (an answer window, or the quiet that settles the
// line): Start replaces any running wait; when it passes, the owner calls Exchange::TimerPassed.
// The window gives it a QTimer.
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
//
// A window never passes while a reply is arriving (bytes received, their chunk not yet handed
// over): that chunk is the request's answer. A window that passes with no reply leaves the line
// unsettled, as the reader may still answer: the next request goes out only once no byte has come
// for kSettlingWindows answer windows, so a late reply never meets a later request.
class Exchange {
public:
    Exchange(FrameWriter& writer, ExchangeView& view, AnswerTimer* timer = nullptr)
        : writer_(writer), view_(view), timer_(timer) {}

    // Sends now, or queues a copy of the frame when a request is still within its answer window, the
    // line is unsettled or others wait.
    // Going out: the input is emptied, the request recorded, the frame handed to the writer (its
    // result is not examined) and logged.
    void SendRequest(const uint8_t* frame, uint16_t count, TPendingKind kind);

    template <size_t N> void SendRequest(const std::array<uint8_t, N>& frame, TPendingKind kind) {
        static_assert(N <= 0xFFFF);
        SendRequest(frame.data(), static_cast<uint16_t>(N), kind);
    }

    // A chunk from the serial component. Taken as the reply when one is awaited; while the line is
    // unsettled it is logged anyway; otherwise dropped.
    void ReceiveChunk(const uint8_t* buffer, uint16_t length);

    // The serial component has received bytes it has not yet handed over as a chunk.
    void BytesArriving();

    // One frame as one or two log lines: bytes 0-32 after the prefix, the rest after 13 blanks.
    void LogFrame(const std::u16string& prefix, std::span<const uint8_t> bytes);

    // Empties the log; the exchange state and an outstanding request are untouched.
    void ClearLog() { view_.ClearLog(); }

    // Set at every opening: kAnswerWindowBaseMs plus the line's quiet time.
    void SetAnswerWindow(int32_t ms) { answerWindowMs_ = ms; }
    int32_t AnswerWindow() const { return answerWindowMs_; }

    // The timer's report. When an answer window passes with no reply the result line says so and
    // the line is unsettled; a late reply is still taken as long as nothing else was sent. When the
    // line has settled, the next queued request goes out.
    void TimerPassed();

    // The line is gone (closed or lost): requests not yet sent are dropped, and an outstanding
    // one ends with no reply, which the result line says. The line counts as settled: a port
    // opened again starts with its input emptied.
    void EndWithoutReply();

    size_t QueuedRequests() const { return queue_.size(); }

    TPendingKind PendingKind() const { return pendingKind_; }
    bool AwaitingReply() const { return awaitingReply_; }
    bool LineUnsettled() const { return unsettled_; }
    int32_t ReplyLength() const { return replyLength_; }
    const std::array<uint8_t, kReplyBufferSize>& ReplyBuffer() const { return replyBuffer_; }

private:
    struct QueuedRequest {
        std::vector<uint8_t> frame;
        TPendingKind kind;
    };
    void GoOut(std::span<const uint8_t> frame, TPendingKind kind);
    void TakeReply(std::span<const uint8_t> chunk, bool showTexts);
    void TakeWhileUnsettled(std::span<const uint8_t> chunk);
    void WaitForQuiet();
    void SendNextQueued();

    FrameWriter& writer_;
    ExchangeView& view_;
    AnswerTimer* timer_;
    int32_t answerWindowMs_ = kAnswerWindowBaseMs + 30;
    bool withinAnswerWindow_ = false;
    bool replyArriving_ = false;
    bool unsettled_ = false;
    std::deque<QueuedRequest> queue_;

    TPendingKind pendingKind_ = pkBeep;
    bool awaitingReply_ = false;
    int32_t replyLength_ = 0;
    std::array<uint8_t, kReplyBufferSize> replyBuffer_{};
};

} // namespace cardrw

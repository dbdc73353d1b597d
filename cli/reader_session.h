#pragma once

#include "link/comm.h"
#include "link/exchange.h"
#include "protocol/reply.h"

#include <QElapsedTimer>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cardrw::cli {

struct LineSettings {
    QString port; // empty: the last port the probe finds
    uint32_t baud = 19200;
    TParity parity = TParity::None;
    uint32_t timeoutMs = 30;
    // End a reply as soon as its length byte and check byte say it is whole; the quiet time then
    // only ends replies that never become whole.
    bool endOnWholeReply = true;
};

// The same serial component and exchange as the window, with the window's texts captured.
// Every request starts from an empty input; after a request that got no reply, nothing is sent
// until the line has been quiet for a whole answer window, so a late reply is never taken for a
// later request. Throws Failure (exit 3) when the port is lost.
class ReaderSession : private ExchangeView {
public:
    // Traffic lines go to `logLine` as they are written (for --verbose).
    explicit ReaderSession(std::function<void(const QString&)> logLine);

    // Throws ECommsError when the port cannot be opened.
    void Open(const LineSettings& settings);

    // Sends the frame and waits up to `waitMs` for the reply: the whole chunk as it came, or
    // nothing when none came. An interrupt does not cut the wait short.
    template <size_t N>
    std::optional<std::vector<uint8_t>> Ask(const std::array<uint8_t, N>& frame, TPendingKind kind, int waitMs) {
        BeginRequest(waitMs);
        exchange_.SendRequest(frame, kind);
        bytesSent_ += N;
        return AwaitReply(waitMs);
    }

    // Sends the frame and takes its reply as the request reads it; nothing when no reply came. A
    // reply not taken (a bad shape or check byte) may go on arriving, so the line is distrusted.
    template <size_t N>
    std::optional<Reply> Request(const std::array<uint8_t, N>& frame, TPendingKind kind, int waitMs) {
        const auto bytes = Ask(frame, kind, waitMs);
        if (!bytes)
            return std::nullopt;
        Reply reply = ParseReply(kind, *bytes);
        if (!reply.Taken())
            DistrustLine();
        return reply;
    }

    // Bytes that went over the line since the session opened, late and unwanted ones included.
    size_t BytesSent() const { return bytesSent_; }
    size_t BytesReceived() const { return bytesReceived_; }

    // After a request that got no reply: waits until the line has been quiet for `waitMs`, so
    // that a late reply does not reach the next program that opens the port.
    void Settle(int waitMs);

    // After a reply that was not taken (bad shape or check byte): the rest of it may still come, so
    // the line must go quiet, as after no reply, before anything else is sent.
    void DistrustLine() { unanswered_ = true; }

    // Waits `ms`, or less on an interrupt.
    void Pause(int ms);

    // The device the session opened.
    QString PortName() const { return comm_.CommName; }

    // Texts of the last reply as the window would show them.
    const std::optional<QString>& ResultText() const { return result_; }
    const std::optional<QString>& DataText() const { return data_; }

private:
    void BeginRequest(int waitMs);
    std::optional<std::vector<uint8_t>> AwaitReply(int waitMs);
    bool WaitWhileOpen(const std::function<bool()>& done, int waitMs, bool interruptible);

    void AppendLogLine(const std::u16string& line) override;
    void ClearLog() override {}
    void SetResultText(const std::u16string& text) override;
    void SetDataText(const std::u16string& text) override;

    std::function<void(const QString&)> logLine_;
    TComm comm_;
    Exchange exchange_{comm_, *this};
    std::optional<QString> result_;
    std::optional<QString> data_;
    std::optional<std::vector<uint8_t>> reply_; // the chunk taken as the reply, whole
    bool unanswered_ = false;                   // the last request got no reply, or one not taken
    size_t bytesSent_ = 0;
    size_t bytesReceived_ = 0;
    QElapsedTimer sinceLastByte_;
};

// Set by SIGINT or SIGTERM; waits between requests check it.
bool Interrupted();
// 130 after SIGINT, 143 after SIGTERM.
int InterruptExitStatus();
void InstallInterruptHandler();

} // namespace cardrw::cli

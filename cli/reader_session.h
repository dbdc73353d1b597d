#pragma once

#include "link/comm.h"
#include "link/exchange.h"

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
};

// The same serial component and exchange as the window, with the window's texts captured.
class ReaderSession : private ExchangeView {
public:
    // Traffic lines go to `logLine` as they are written (for --verbose).
    explicit ReaderSession(std::function<void(const QString&)> logLine);

    // Throws ECommsError when the port cannot be opened.
    void Open(const LineSettings& settings);

    // Sends the frame and waits up to `waitMs` for the reply; nothing when none came.
    template <size_t N>
    std::optional<std::vector<uint8_t>> Ask(const std::array<uint8_t, N>& frame, TPendingKind kind, int waitMs) {
        BeginRequest();
        exchange_.SendRequest(frame, kind);
        return AwaitReply(waitMs);
    }

    // Texts of the last reply as the window would show them.
    const std::optional<QString>& ResultText() const { return result_; }
    const std::optional<QString>& DataText() const { return data_; }

private:
    void BeginRequest();
    std::optional<std::vector<uint8_t>> AwaitReply(int waitMs);

    void AppendLogLine(const std::u16string& line) override;
    void ClearLog() override {}
    void SetResultText(const std::u16string& text) override;
    void SetDataText(const std::u16string& text) override;

    std::function<void(const QString&)> logLine_;
    TComm comm_;
    Exchange exchange_{comm_, *this};
    std::optional<QString> result_;
    std::optional<QString> data_;
};

// Set by SIGINT; every wait checks it.
bool Interrupted();
void InstallInterruptHandler();

// Runs the event loop until `done` or `waitMs` (negative: no limit) or an interrupt; true if done.
bool WaitUntil(const std::function<bool()>& done, int waitMs);

} // namespace cardrw::cli

#pragma once

#include "link/comm.h"
#include "link/exchange.h"
#include "reader/failure.h"
#include "reader/line.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace cardrw {

struct LineSettings {
    QString port; // empty: the last port the probe finds; tcp://HOST:PORT: a reader on the network
    // The serial line's rate and parity; a reader on the network has its device server's.
    uint32_t baud = 19200;
    TParity parity = TParity::None;
    uint32_t timeoutMs = 30;
    // End a reply as soon as its length byte and check byte say it is whole; the quiet time then
    // only ends replies that never become whole.
    bool endOnWholeReply = true;
};

// The line over the serial component, with the window's exchange writing the traffic lines. Waits
// run the calling thread's event loop; a lost port throws Failure (Outcome::PortFailed).
class SerialLine : public Line, private ExchangeView {
public:
    // Traffic lines go to `logLine` as they are written; `cancelled` is asked during every wait.
    SerialLine(std::function<void(const QString&)> logLine, std::function<bool()> cancelled);

    // Throws Failure (Outcome::PortFailed) saying why when the port cannot be opened or the reader
    // on the network not reached, Failure (Outcome::BadArgument) for a tcp:// name that is no address.
    void Open(const LineSettings& settings);
    // The device the line opened.
    QString PortName() const { return comm_.CommName; }

    void ClearInput() override;
    std::optional<std::vector<uint8_t>> Exchange(std::span<const uint8_t> frame, TPendingKind kind,
                                                 int waitMs) override;
    bool WaitQuiet(int quietMs) override;
    void Pause(int ms) override;
    bool Cancelled() const override { return cancelled_ && cancelled_(); }
    bool ArrivedAfterReply() override;
    size_t BytesSent() const override { return bytesSent_; }
    size_t BytesReceived() const override { return bytesReceived_; }

private:
    // Throws the serial component's ECommsError.
    void OpenPort(const LineSettings& settings);
    // The port or connection is gone.
    Failure Lost() const;
    bool WaitWhileOpen(const std::function<bool()>& done, int waitMs, bool cancellable);

    void AppendLogLine(const std::u16string& line) override;
    void ClearLog() override {}
    void SetResultText(const std::u16string&) override {}
    void SetDataText(const std::u16string&) override {}

    std::function<void(const QString&)> logLine_;
    std::function<bool()> cancelled_;
    TComm comm_;
    cardrw::Exchange exchange_{comm_, *this};
    std::optional<std::vector<uint8_t>> reply_; // the chunk taken as the reply, whole
    size_t bytesSent_ = 0;
    size_t bytesReceived_ = 0;
    bool arrivedAfterReply_ = false;
    QElapsedTimer sinceLastByte_;
};

// The serial ports the system lists, in natural order, for a window to offer; asking takes tens of
// milliseconds, and may be done from any thread.
QStringList ListedSerialPorts();
// The device a port named as listed opens; a device path or a network address (tcp://HOST:PORT) is
// taken as it is.
QString SerialDeviceFor(const QString& listedName);

} // namespace cardrw

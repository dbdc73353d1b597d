#pragma once

#include "link/exchange.h"
#include "link/tcp_address.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <stdexcept>

namespace cardrw {

// Raised by TComm::Open when the device cannot be opened or prepared; the port stays closed.
class ECommsError : public std::runtime_error {
public:
    enum class Cause {
        Other,
        PermissionDenied,
        InUse,
        NotADevice,
        Refused,
        HostNotFound,
        TimedOut,
        Cancelled,
        ClosedAtOnce, // the far end closed as the connection was made
    };
    explicit ECommsError(const std::string& reason, Cause cause = Cause::Other)
        : std::runtime_error(reason), cause_(cause) {}
    // The device exists but this user may not use it (see link/port_hint.h).
    bool PermissionDenied() const { return cause_ == Cause::PermissionDenied; }
    // Another program, or another window of this one, holds the device's lock.
    bool InUse() const { return cause_ == Cause::InUse; }
    // The path names a folder or an ordinary file, not a device.
    bool NotADevice() const { return cause_ == Cause::NotADevice; }
    Cause Why() const { return cause_; }

private:
    Cause cause_;
};

// How long OpenTcp's callers give a connection to come up (a host name's lookup included).
inline constexpr int kTcpConnectTimeoutMs = 5000;

enum class TByteSize { _5, _6, _7, _8 };
enum class TParity { None, Odd, Even, Mark, Space };
enum class TStopBits { _1, _1_5, _2 };
enum class TDtrControl { DtrEnable, DtrDisable, DtrHandshake };
enum class TRtsControl { RtsEnable, RtsDisable, RtsHandshake, RtsTransmissionAvailable };

// The serial component: line settings as plain properties (read at Open), a write operation that
// queues whole frames without blocking, and OnReceiveData, raised on the owning thread once per
// chunk. A chunk is what arrived since the previous one, 1 to 2048 bytes, closed when the line has
// been quiet for ReadIntervalTimeout ms or when 2048 bytes have arrived.
//
// OpenTcp reaches a reader through a serial device server in raw TCP mode instead: the same bytes,
// chunks, quiet time and loss, over a TCP connection (the line settings then do not apply).
class TComm : public QObject, public FrameWriter {
    Q_OBJECT

public:
    using TReceiveDataEvent = std::function<void(TComm* sender, const uint8_t* buffer, uint16_t bufferLength)>;
    using TNotifyEvent = std::function<void(TComm* sender)>;
    static constexpr qsizetype kMaxChunk = 2048;

    explicit TComm(QObject* parent = nullptr);
    ~TComm() override;

    // Stored settings; the program sets the first group at every opening.
    QString CommName;
    uint32_t BaudRate = 9600;
    TByteSize ByteSize = TByteSize::_8;
    TParity Parity = TParity::Mark;
    TStopBits StopBits = TStopBits::_1;
    bool ParityCheck = false;
    char XoffChar = 0x13;
    uint32_t ReadIntervalTimeout = 100;

    TDtrControl DtrControl = TDtrControl::DtrEnable;
    TRtsControl RtsControl = TRtsControl::RtsEnable;
    bool Outx_CtsFlow = false;
    bool Outx_DsrFlow = false;
    bool DsrSensitivity = false;
    bool TxContinueOnXoff = false;
    bool Outx_XonXoffFlow = false;
    bool Inx_XonXoffFlow = false;
    bool ReplaceWhenParityError = false;
    bool IgnoreNullChar = false;
    uint16_t XonLimit = 500;
    uint16_t XoffLimit = 500;
    char XonChar = 0x11;
    char ReplacedChar = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;

    TReceiveDataEvent OnReceiveData;
    // Raised once, from the event loop, when an open port loses its device (read or resource
    // error, hang-up); the port is closed by then. Chunks received before still come first.
    TNotifyEvent OnDisconnect;
    // Raised on every read that takes bytes from the device, before they are handed over in a chunk:
    // a reply is on its way. The handler must not call back into the component.
    TNotifyEvent OnBytesArriving;
    // Optional: asked with the bytes of the chunk so far after each arrival; true ends the chunk at
    // once instead of after the quiet time (the quiet time still ends whatever it never accepts).
    std::function<bool(std::span<const uint8_t> pending)> ChunkComplete;

    // Opens CommName for this program alone with the stored settings and an empty input (a reply
    // left in the device by an earlier program is never taken as new); throws ECommsError.
    void Open();
    // Connects to a reader at `address` within `timeoutMs`, with an empty input; CommName becomes
    // its tcp:// name. Runs the thread's event loop while it waits, and gives up as soon as
    // `cancelled` says so. Throws ECommsError (Refused, HostNotFound, TimedOut, Cancelled or
    // Other). The peer closing the connection is a lost device, as a serial device going away.
    void OpenTcp(const TcpAddress& address, int timeoutMs, const std::function<bool()>& cancelled = nullptr);
    // Does nothing when closed. Bytes already received are still delivered afterwards.
    void Close();
    bool IsOpen() const { return Device().isOpen(); }
    // Opened by OpenTcp: the line is a network connection.
    bool IsNetwork() const { return network_; }
    // Bytes were received and are not yet handed over in a chunk.
    bool HoldsInput() const { return !pending_.isEmpty() || !ready_.empty(); }
    // Takes in at once what the device holds by now, as the event loop would when it next runs.
    void TakeInWaiting();
    // Discards every byte received and not yet handed over, in the device and in the component.
    void ClearInput() override;

    // Copies the bytes and queues them; false (nothing sent) when closed or count is 0.
    bool Write(const uint8_t* buffer, uint16_t count) override;

private:
    void ReadAvailable();
    void EndChunk();
    void QueueChunk(QByteArray chunk);
    void DeliverNext();
    void ScheduleDelivery();
    void OnPortError(QSerialPort::SerialPortError error);
    void OnSocketError(QAbstractSocket::SocketError error);
    void LoseDevice();
    void RaiseDisconnect();
    QIODevice& Device() { return network_ ? static_cast<QIODevice&>(socket_) : port_; }
    const QIODevice& Device() const { return network_ ? static_cast<const QIODevice&>(socket_) : port_; }

    QSerialPort port_;
    QTcpSocket socket_;
    bool network_ = false;    // the device in use is socket_
    bool connecting_ = false; // OpenTcp waits for the connection: its errors are the opening's
    bool discarding_ = false; // ClearInput empties the socket: what arrives is dropped
    QTimer quietTimer_;
    QByteArray pending_;
    std::deque<QByteArray> ready_;
    bool closing_ = false;
    bool delivering_ = false;
    bool deliveryScheduled_ = false;
};

// The framing every opening uses: 8 data bits, no parity check, one stop bit, XOFF "#".
void SetFixedFraming(TComm& comm);

// Parity by the parity box's position: 0 None, 1 Odd, 2 Even, 3 Mark, any other Space.
TParity ParityForIndex(int index);

} // namespace cardrw

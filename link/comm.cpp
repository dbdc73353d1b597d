#include "link/comm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>
#include <unistd.h>

namespace cardrw {

namespace {
QSerialPort::DataBits ToDataBits(TByteSize size) {
    switch (size) {
    case TByteSize::_5:
        return QSerialPort::Data5;
    case TByteSize::_6:
        return QSerialPort::Data6;
    case TByteSize::_7:
        return QSerialPort::Data7;
    default:
        return QSerialPort::Data8;
    }
}

QSerialPort::Parity ToParity(TParity parity) {
    switch (parity) {
    case TParity::None:
        return QSerialPort::NoParity;
    case TParity::Odd:
        return QSerialPort::OddParity;
    case TParity::Even:
        return QSerialPort::EvenParity;
    case TParity::Mark:
        return QSerialPort::MarkParity;
    default:
        return QSerialPort::SpaceParity;
    }
}

QSerialPort::StopBits ToStopBits(TStopBits bits) {
    switch (bits) {
    case TStopBits::_1_5:
        return QSerialPort::OneAndHalfStop;
    case TStopBits::_2:
        return QSerialPort::TwoStop;
    default:
        return QSerialPort::OneStop;
    }
}
} // namespace

TComm::TComm(QObject* parent) : QObject(parent) {
    quietTimer_.setSingleShot(true);
    quietTimer_.setTimerType(Qt::PreciseTimer); // a coarse timer may end a chunk early
    connect(&quietTimer_, &QTimer::timeout, this, &TComm::EndChunk);
    connect(&port_, &QSerialPort::readyRead, this, &TComm::ReadAvailable);
    connect(&port_, &QSerialPort::errorOccurred, this, &TComm::OnPortError);
    connect(&socket_, &QTcpSocket::readyRead, this, &TComm::ReadAvailable);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &TComm::OnSocketError);
    connect(&socket_, &QTcpSocket::disconnected, this, &TComm::LoseDevice);
}

TComm::~TComm() {
    OnReceiveData = nullptr;
    OnDisconnect = nullptr;
    OnBytesArriving = nullptr;
    Close();
}

void TComm::Open() {
    if (IsOpen())
        throw ECommsError("port already open");
    network_ = false;

    port_.setPortName(CommName);
    // Applied by open(): a rate or framing the device refuses makes the opening fail.
    port_.setBaudRate(static_cast<qint32>(BaudRate));
    port_.setDataBits(ToDataBits(ByteSize));
    port_.setParity(ToParity(Parity));
    port_.setStopBits(ToStopBits(StopBits));
    port_.setFlowControl(QSerialPort::NoFlowControl);

    if (!port_.open(QIODevice::ReadWrite)) {
        const QString reason = port_.errorString();
        // Qt also reports a device locked by another program as a permission error; only the
        // device's own permissions make it this user's lack of permission.
        auto cause = ECommsError::Cause::Other;
        if (port_.error() == QSerialPort::PermissionError)
            cause = ::access(QFile::encodeName(CommName).constData(), R_OK | W_OK) != 0
                        ? (errno == EACCES ? ECommsError::Cause::PermissionDenied : ECommsError::Cause::Other)
                        : ECommsError::Cause::InUse;
        // A name without a folder is one under /dev, as Qt takes it.
        const QFileInfo info(CommName.contains(u'/') ? CommName : QStringLiteral("/dev/") + CommName);
        if (!CommName.isEmpty() && info.exists() && (info.isDir() || info.isFile()))
            cause = ECommsError::Cause::NotADevice;
        port_.clearError();
        throw ECommsError(reason.toStdString(), cause);
    }
    // Devices without modem lines (pseudo-terminals, some adapters) refuse these; that is no failure.
    port_.setDataTerminalReady(DtrControl == TDtrControl::DtrEnable);
    port_.setRequestToSend(RtsControl == TRtsControl::RtsEnable);
    port_.clearError();
    ClearInput();
}

namespace {
ECommsError::Cause CauseOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECommsError::Cause::Refused;
    case QAbstractSocket::HostNotFoundError:
        return ECommsError::Cause::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return ECommsError::Cause::TimedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return ECommsError::Cause::ClosedAtOnce;
    default:
        return ECommsError::Cause::Other;
    }
}
} // namespace

void TComm::OpenTcp(const TcpAddress& address, int timeoutMs, const std::function<bool()>& cancelled) {
    if (IsOpen())
        throw ECommsError("port already open");
    network_ = true;
    CommName = TcpAddressText(address);
    connecting_ = true;
    socket_.connectToHost(address.host, address.port);
    // Not waitForConnected: it cannot be cut short, and a connection can take its whole time.
    QTimer heartbeat; // wakes the loop so that the time-out and cancelling are seen
    heartbeat.start(20);
    QElapsedTimer clock;
    clock.start();
    auto cause = ECommsError::Cause::Other;
    while (socket_.state() != QAbstractSocket::ConnectedState) {
        if (socket_.state() == QAbstractSocket::UnconnectedState) {
            cause = CauseOf(socket_.error());
            break;
        }
        if (cancelled && cancelled()) {
            cause = ECommsError::Cause::Cancelled;
            break;
        }
        if (clock.elapsed() >= timeoutMs) {
            cause = ECommsError::Cause::TimedOut;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    connecting_ = false;
    if (socket_.state() != QAbstractSocket::ConnectedState) {
        const QString reason = cause == ECommsError::Cause::TimedOut    ? QStringLiteral("Socket operation timed out")
                               : cause == ECommsError::Cause::Cancelled ? QStringLiteral("cancelled")
                                                                        : socket_.errorString();
        socket_.abort();
        throw ECommsError(reason.toStdString(), cause);
    }
    // A request is a few bytes: it leaves at once, not when the system has gathered more.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    ClearInput();
}

void TComm::ClearInput() {
    quietTimer_.stop();
    pending_.clear();
    ready_.clear();
    if (network_ && socket_.isOpen()) {
        // What the system has received for the socket goes too, as clear(Input) empties a serial
        // device's buffer: a late reply waiting there is never taken for the next request's.
        discarding_ = true;
        for (int reads = 0; reads < 64 && IsOpen() && socket_.waitForReadyRead(0); ++reads) {
        }
        discarding_ = false;
        if (IsOpen())
            socket_.readAll();
    } else if (port_.isOpen()) {
        port_.clear(QSerialPort::Input); // the device's own buffer
        port_.readAll();                 // and what Qt already took from it
        port_.clearError();
    }
}

void TComm::TakeInWaiting() {
    if (IsOpen())
        Device().waitForReadyRead(0); // reads what is there and raises readyRead; waits for nothing
}

void TComm::Close() {
    if (!IsOpen() || closing_)
        return;
    closing_ = true;
    ReadAvailable();
    if (network_) {
        socket_.abort(); // a request not yet gone never leaves after the line was closed
    } else {
        port_.close();
        port_.clearError();
    }
    quietTimer_.stop();
    EndChunk();
    closing_ = false;
}

bool TComm::Write(const uint8_t* buffer, uint16_t count) {
    if (!IsOpen() || count == 0 || buffer == nullptr)
        return false;
    // QSerialPort copies into its own buffer and writes from the event loop; a socket's frame is
    // handed to the system at once.
    const bool queued = Device().write(reinterpret_cast<const char*>(buffer), count) == count;
    if (queued && network_)
        socket_.flush();
    return queued;
}

void TComm::ReadAvailable() {
    if (!IsOpen())
        return;
    const QByteArray arrived = Device().readAll();
    if (discarding_)
        return;
    if (!arrived.isEmpty() && OnBytesArriving)
        OnBytesArriving(this);
    pending_ += arrived;
    while (pending_.size() >= kMaxChunk) {
        QueueChunk(pending_.left(kMaxChunk));
        pending_.remove(0, kMaxChunk);
    }
    if (pending_.isEmpty()) {
        quietTimer_.stop();
    } else if (ChunkComplete && ChunkComplete(std::span(reinterpret_cast<const uint8_t*>(pending_.constData()),
                                                        static_cast<size_t>(pending_.size())))) {
        quietTimer_.stop();
        EndChunk();
    } else if (ReadIntervalTimeout > 0) {
        // With no quiet time a chunk ends only at 2048 bytes.
        quietTimer_.start(static_cast<int>(std::min<uint32_t>(ReadIntervalTimeout, INT32_MAX)));
    }
}

void TComm::EndChunk() {
    if (pending_.isEmpty())
        return;
    QueueChunk(pending_);
    pending_.clear();
}

void TComm::QueueChunk(QByteArray chunk) {
    ready_.push_back(std::move(chunk));
    ScheduleDelivery();
}

void TComm::ScheduleDelivery() {
    if (deliveryScheduled_ || ready_.empty())
        return;
    deliveryScheduled_ = true;
    QMetaObject::invokeMethod(this, &TComm::DeliverNext, Qt::QueuedConnection);
}

// One chunk per pass of the event loop, and never while a handler for the previous one runs.
void TComm::DeliverNext() {
    deliveryScheduled_ = false;
    if (delivering_ || ready_.empty())
        return;
    const QByteArray chunk = std::move(ready_.front());
    ready_.pop_front();
    if (OnReceiveData) {
        delivering_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{delivering_};
        OnReceiveData(this, reinterpret_cast<const uint8_t*>(chunk.constData()), static_cast<uint16_t>(chunk.size()));
    }
    ScheduleDelivery();
}

void SetFixedFraming(TComm& comm) {
    comm.ByteSize = TByteSize::_8;
    comm.ParityCheck = false;
    comm.StopBits = TStopBits::_1;
    comm.XoffChar = '#';
}

TParity ParityForIndex(int index) {
    const TParity parities[] = {TParity::None, TParity::Odd, TParity::Even, TParity::Mark};
    return index >= 0 && index < 4 ? parities[index] : TParity::Space;
}

void TComm::OnPortError(QSerialPort::SerialPortError error) {
    // When the device goes away the port keeps reporting read errors in a tight loop; release it.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    LoseDevice();
}

void TComm::OnSocketError(QAbstractSocket::SocketError error) {
    // A wait that found nothing to read is no loss; every other error of an open connection is.
    if (error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::TemporaryError)
        return;
    LoseDevice();
}

void TComm::LoseDevice() {
    if (!IsOpen() || closing_ || connecting_)
        return;
    Close();
    // Never inside Qt's own signal.
    QMetaObject::invokeMethod(this, &TComm::RaiseDisconnect, Qt::QueuedConnection);
}

void TComm::RaiseDisconnect() {
    if (port_.isOpen())
        return; // opened again meanwhile: nothing is lost any more
    if (!ready_.empty()) {
        // The chunks received before the loss are handed over first.
        QTimer::singleShot(10, this, &TComm::RaiseDisconnect);
        return;
    }
    if (OnDisconnect)
        OnDisconnect(this);
}

} // namespace cardrw

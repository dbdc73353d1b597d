#include "reader/serial_line.h"

#include "card/translated.h"
#include "link/port_failure.h"
#include "link/port_probe.h"
#include "protocol/reply_completeness.h"
#include "reader/failure.h"

#include <QCoreApplication>
#include <QTimer>

namespace cardrw {

SerialLine::SerialLine(std::function<void(const QString&)> logLine, std::function<bool()> cancelled)
    : logLine_(std::move(logLine)), cancelled_(std::move(cancelled)) {
    comm_.OnReceiveData = [this](TComm*, const uint8_t* buffer, uint16_t length) {
        sinceLastByte_.start();
        bytesReceived_ += length;
        // The exchange keeps at most 104 bytes; the reply is judged on the chunk as it came.
        if (exchange_.AwaitingReply()) {
            reply_ = std::vector<uint8_t>(buffer, buffer + length);
            // Bytes that came after this chunk ended wait behind it, not yet handed over.
            arrivedAfterReply_ = comm_.HoldsInput();
        }
        exchange_.ReceiveChunk(buffer, length);
    };
    // The quiet is counted from the last byte that came, not from the chunk that held it.
    comm_.OnBytesArriving = [this](TComm*) {
        sinceLastByte_.start();
        if (!exchange_.AwaitingReply())
            arrivedAfterReply_ = true;
    };
    sinceLastByte_.start();
}

void SerialLine::Open(const LineSettings& settings) {
    try {
        OpenPort(settings);
    } catch (const ECommsError& e) {
        if (e.Why() == ECommsError::Cause::Cancelled)
            throw Failure{Outcome::Interrupted,
                          card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "interrupted while connecting to the "
                                                                           "reader at %1; nothing was sent"),
                                               comm_.CommName)};
        // The serial component's error, said once here for every program that opens a line.
        throw Failure{Outcome::PortFailed, PortOpeningFailure(e, settings.port)};
    }
}

void SerialLine::OpenPort(const LineSettings& settings) {
    comm_.ReadIntervalTimeout = settings.timeoutMs;
    comm_.ChunkComplete = nullptr;
    if (settings.endOnWholeReply)
        comm_.ChunkComplete = [](std::span<const uint8_t> pending) {
            return CheckReplyCompleteness(pending) == ReplyCompleteness::Complete;
        };
    if (NamesNetworkAddress(settings.port)) {
        QString error;
        const auto address = ParseTcpAddress(settings.port, error);
        if (!address)
            throw Failure{Outcome::BadArgument, error}; // nothing was reached, nothing sent
        comm_.OpenTcp(*address, kTcpConnectTimeoutMs, cancelled_);
        return;
    }
    QString path = settings.port;
    if (path.isEmpty()) {
        const QStringList found = ProbePorts(comm_, ProbeCandidates({}));
        if (found.isEmpty())
            throw ECommsError("no serial port can be opened");
        path = DevicePathFor(found.last());
    }
    comm_.CommName = path;
    comm_.BaudRate = settings.baud;
    SetFixedFraming(comm_);
    comm_.Parity = settings.parity;
    comm_.Open();
}

Failure SerialLine::Lost() const {
    // Turned away before a word: a device server serves one program at a time.
    if (comm_.IsNetwork() && bytesReceived_ == 0)
        return Failure{Outcome::PortFailed, ClosedAtOnceFailure(comm_.CommName)};
    return Failure{Outcome::PortFailed,
                   comm_.IsNetwork()
                       ? card::TranslatedText(
                             QT_TRANSLATE_NOOP("cardrw", "the connection to the reader at %1 was lost"), comm_.CommName)
                       : card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reader's port was lost"))};
}

bool SerialLine::WaitWhileOpen(const std::function<bool()>& done, int waitMs, bool cancellable) {
    QTimer heartbeat; // wakes the loop so that time-outs, cancelling and a lost port are seen
    heartbeat.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // What came before the line went is handed over, logged and judged first.
        if (!comm_.IsOpen() && !comm_.HoldsInput())
            throw Lost();
        if ((cancellable && Cancelled()) || (waitMs >= 0 && clock.elapsed() >= waitMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A socket's read notice can come late (under Wine, most of 10 ms a reply): what the
        // connection holds is taken in at every wake, as the notice would.
        if (comm_.IsNetwork())
            comm_.TakeInWaiting();
    }
    return true;
}

void SerialLine::ClearInput() {
    comm_.ClearInput();
    reply_.reset();
}

std::optional<std::vector<uint8_t>> SerialLine::Exchange(std::span<const uint8_t> frame, TPendingKind kind,
                                                         int waitMs) {
    if (!comm_.IsOpen())
        throw Lost(); // nothing went out
    exchange_.SendRequest(frame.data(), static_cast<uint16_t>(frame.size()), kind);
    bytesSent_ += frame.size();
    if (!WaitWhileOpen([this] { return !exchange_.AwaitingReply(); }, waitMs, false)) {
        sinceLastByte_.start(); // the quiet time counts from the end of the answer window
        return std::nullopt;
    }
    // Part of a reply and then the loss: no reply will ever be whole.
    if (!comm_.IsOpen() && reply_ && CheckReplyCompleteness(*reply_) != ReplyCompleteness::Complete)
        throw Lost();
    return reply_;
}

bool SerialLine::ArrivedAfterReply() {
    comm_.TakeInWaiting();
    return arrivedAfterReply_;
}

bool SerialLine::WaitQuiet(int quietMs) {
    if (!WaitWhileOpen([&] { return sinceLastByte_.elapsed() >= quietMs; }, -1, true))
        return false;
    arrivedAfterReply_ = false;
    return true;
}

void SerialLine::Pause(int ms) {
    WaitWhileOpen([] { return false; }, ms, true);
}

void SerialLine::AppendLogLine(const std::u16string& line) {
    if (logLine_)
        logLine_(QString::fromStdU16String(line));
}

QStringList ListedSerialPorts() {
    return SystemPortNames();
}

QString SerialDeviceFor(const QString& listedName) {
    if (NamesNetworkAddress(listedName))
        return listedName; // a reader on the network, or a fault its opening will name
    return DevicePathFor(listedName);
}

} // namespace cardrw

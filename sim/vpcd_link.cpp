#include "sim/vpcd_link.h"

#include "sim/complain.h"

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace cardrw::sim {

namespace {
// vpcd writes a message's length and its payload apart, and holds the payload back until the
// length is acknowledged (Nagle's rule); Linux waits 40 ms before it acknowledges. Acknowledged at
// once, an APDU takes a fraction of a millisecond. Linux ends that mode by itself: set it after
// every read.
void AcknowledgeAtOnce([[maybe_unused]] QTcpSocket& socket) {
#ifdef Q_OS_LINUX
    const int on = 1;
    setsockopt(static_cast<int>(socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}
} // namespace

VpcdLink::VpcdLink(TcpAddress address) : address_(std::move(address)) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &VpcdLink::Connect);
    out_.setSingleShot(true);
    connect(&out_, &QTimer::timeout, this, [this] {
        if (Emptied)
            Emptied();
        Connect();
    });
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (complained_)
            Complain("connected to vpcd at " + Name().toStdString());
        complained_ = false;
        pending_.clear();
        connected_ = true;
        if (Connected)
            Connected();
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &VpcdLink::TakeMessages);
    connect(&socket_, &QTcpSocket::disconnected, this, &VpcdLink::OnDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &VpcdLink::OnError);
}

void VpcdLink::SetInserted(bool inserted) {
    inserted_ = inserted;
    if (inserted) {
        Connect();
        return;
    }
    retry_.stop();
    Abort();
}

void VpcdLink::Drop() {
    Abort(); // the card comes back once it has been out
}

void VpcdLink::Abort() {
    aborting_ = true;
    socket_.abort();
    aborting_ = false;
    out_.start(kOutMs);
    connected_ = false;
}

void VpcdLink::Connect() {
    if (!inserted_ || out_.isActive())
        return;
    if (socket_.state() == QAbstractSocket::ClosingState) {
        aborting_ = true;
        socket_.abort(); // the last connection, still closing
        aborting_ = false;
    }
    if (socket_.state() == QAbstractSocket::UnconnectedState)
        socket_.connectToHost(address_.host, address_.port);
}

void VpcdLink::OnDisconnected() {
    if (aborting_)
        return; // the abort says the rest
    if (!complained_)
        Complain("vpcd at " + Name().toStdString() + " closed the connection; connecting again every " +
                 std::to_string(kRetryMs) + " ms");
    complained_ = true;
    connected_ = false;
    if (inserted_)
        retry_.start(kRetryMs);
}

void VpcdLink::OnError(QAbstractSocket::SocketError error) {
    if (aborting_ || error == QAbstractSocket::RemoteHostClosedError)
        return; // the disconnected signal follows and says the rest
    if (!complained_)
        Complain("vpcd at " + Name().toStdString() + (connected_ ? " went away (" : " is not there (") +
                 socket_.errorString().toStdString() + "); trying again every " + std::to_string(kRetryMs) + " ms");
    complained_ = true;
    if (inserted_ && !IsConnected())
        retry_.start(kRetryMs);
}

void VpcdLink::TakeMessages() {
    pending_ += socket_.readAll();
    AcknowledgeAtOnce(socket_);
    while (pending_.size() >= 2) {
        const auto length =
            static_cast<qsizetype>(static_cast<uint8_t>(pending_[0]) << 8 | static_cast<uint8_t>(pending_[1]));
        if (pending_.size() < 2 + length)
            return;
        const QByteArray message = pending_.mid(2, length);
        pending_.remove(0, 2 + length);
        if (!Message)
            continue;
        const auto reply = Message(
            std::span(reinterpret_cast<const uint8_t*>(message.constData()), static_cast<size_t>(message.size())));
        if (!IsConnected())
            return; // the message ended the connection: what came after it went with it
        if (reply)
            Send(*reply);
    }
}

void VpcdLink::Send(std::span<const uint8_t> payload) {
    QByteArray bytes;
    bytes.append(static_cast<char>(payload.size() >> 8));
    bytes.append(static_cast<char>(payload.size() & 0xFF));
    bytes.append(reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size()));
    socket_.write(bytes);
    socket_.flush();
}

} // namespace cardrw::sim

#include "sim/tcp_wire.h"

#include "sim/complain.h"

#include <QHostAddress>

namespace cardrw::sim {

namespace {
std::string PeerText(const QTcpSocket& socket) {
    return TcpAddressText({socket.peerAddress().toString(), socket.peerPort()}).toStdString();
}

QHostAddress ListenHost(const QString& host) {
    return QHostAddress(host.compare(u"localhost", Qt::CaseInsensitive) == 0 ? QStringLiteral("127.0.0.1") : host);
}
} // namespace

bool IsListenHost(const QString& host) {
    return !ListenHost(host).isNull();
}

std::unique_ptr<TcpWire> TcpWire::Listen(const TcpAddress& address) {
    const QHostAddress host = ListenHost(address.host);
    if (host.isNull())
        return nullptr; // the options let no such host through
    std::unique_ptr<TcpWire> wire(new TcpWire);
    if (!wire->server_.listen(host, address.port)) {
        Complain("cannot listen at " + TcpAddressText(address).toStdString() + ": " +
                 wire->server_.errorString().toStdString());
        return nullptr;
    }
    connect(&wire->server_, &QTcpServer::newConnection, wire.get(), &TcpWire::TakeConnections);
    if (host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6)
        Complain("listening on every address of this machine; the address printed is its loopback, which "
                 "programs on it can reach");
    return wire;
}

// The connections go first, while the wire their signals reach is whole, and each by its owner.
TcpWire::~TcpWire() {
    server_.close();
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

std::string TcpWire::Name() const {
    // Every address of the machine is no address to connect to: its loopback of that family is.
    QHostAddress host = server_.serverAddress();
    if (host == QHostAddress::AnyIPv4)
        host = QHostAddress::LocalHost;
    else if (host == QHostAddress::AnyIPv6 || host == QHostAddress::Any)
        host = QHostAddress::LocalHostIPv6;
    return TcpAddressText({host.toString(), server_.serverPort()}).toStdString();
}

void TcpWire::TakeConnections() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The program served may be gone without its end seen yet: its end and the next program's
        // connection are told in either order (on Windows, the next one often first). A look at
        // the connection takes its end in (and whatever it sent before).
        if (client_ && client_->state() == QAbstractSocket::ConnectedState)
            client_->waitForReadyRead(0);
        if (client_) {
            Complain("refused the connection from " + PeerText(*socket) + ": " + PeerText(*client_) +
                     " is served, one program at a time");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        client_ = socket;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &TcpWire::ReadAvailable);
        // The next connection is served once this one is gone, however it went.
        const auto release = [this, socket] {
            if (socket->state() == QAbstractSocket::ConnectedState)
                return;
            if (client_ == socket)
                client_.clear();
            socket->deleteLater();
        };
        connect(socket, &QTcpSocket::disconnected, this, release);
        connect(socket, &QTcpSocket::errorOccurred, this, release);
        if (Taken)
            Taken();
        ReadAvailable(); // what came with the connection
    }
}

void TcpWire::ReadAvailable() {
    if (!client_)
        return;
    const QByteArray bytes = client_->readAll();
    if (!bytes.isEmpty() && Received)
        Received(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
}

void TcpWire::Write(std::span<const uint8_t> bytes) {
    if (!client_ || client_->state() != QAbstractSocket::ConnectedState)
        return;
    client_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    client_->flush(); // each piece leaves when it is written, as bytes on a serial line
}

} // namespace cardrw::sim

#pragma once

// A reader the test plays at the far end of a real TCP connection on 127.0.0.1, as a serial device
// server would carry it: it takes one connection, cuts what comes into requests by their length
// byte, and answers each as the test says, from the same event loop the line under test runs.

#include "line_helpers.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <vector>

class TcpFarEnd {
public:
    TcpFarEnd() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
    }
    QString Address() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(server_.serverPort()); }
    uint16_t Port() const { return server_.serverPort(); }

    // Called with each whole request; what it returns is sent back at once (nothing: no reply).
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& request)> answer;
    std::vector<std::vector<uint8_t>> requests; // every request whole, in order
    int connections = 0;                        // accepted so far

    void Send(const std::vector<uint8_t>& bytes) {
        if (!socket_)
            return;
        socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        socket_->flush();
    }
    // Closes the connection, as a device server whose reader went away: what was sent still arrives.
    void Close() {
        if (socket_)
            socket_->disconnectFromHost();
    }
    // The connections accepted, with any the system holds for the listener by now taken first (a
    // program's connect() returns once its connection is held there).
    int ConnectionsNow() {
        server_.waitForNewConnection(0);
        return connections;
    }
    bool Connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

private:
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections;
            socket_ = socket;
            socket->setParent(&server_);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(*socket); });
        }
    }
    void Read(QTcpSocket& socket) {
        const QByteArray bytes = socket.readAll();
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        while (!pending_.empty() && pending_.size() >= pending_[0] + 2u) {
            const auto end = pending_.begin() + pending_[0] + 2;
            std::vector<uint8_t> request(pending_.begin(), end);
            pending_.erase(pending_.begin(), end);
            requests.push_back(request);
            if (answer)
                Send(answer(request));
        }
    }

    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    std::vector<uint8_t> pending_;
};

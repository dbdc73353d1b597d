#pragma once

// vpcd as cardrw-sim --pcsc meets it, played on a TCP port of 127.0.0.1: every message is a 2-byte
// big-endian length and the payload; one byte is power off (0), on (1), reset (2) or the ATR
// request (4), anything longer an APDU. As vpcd does, it asks for the ATR when a card connects
// (its presence check), then powers the card on and asks again, as the PC/SC service does on
// insertion. Waits run Qt's events with a deadline.

#include "line_helpers.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class VpcdFarEnd {
public:
    VpcdFarEnd() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { Take(); });
    }

    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    uint16_t Port() const { return server_.serverPort(); }
    // Stops listening and ends the card's connection, as vpcd when the PC/SC service stops.
    void Close() {
        server_.close();
        if (card_)
            card_->abort();
    }
    bool Listen(uint16_t port) { return server_.listen(QHostAddress::LocalHost, port); }

    bool Connected() const { return card_ && card_->state() == QAbstractSocket::ConnectedState; }
    int Connections() const { return connections_; }
    // The card is in, powered and its ATR taken (the ATR it gave is kept).
    bool Powered() const { return Connected() && state_ == State::Powered; }
    bool WaitPowered(int timeoutMs = 10000) {
        return Settle([this] { return Powered(); }, timeoutMs);
    }
    bool WaitGone(int timeoutMs = 10000) {
        return Settle([this] { return !Connected(); }, timeoutMs);
    }

    // The response to one APDU, or nothing when none came before the deadline or the card left.
    std::optional<std::vector<uint8_t>> Transmit(const std::vector<uint8_t>& apdu, int timeoutMs = 10000) {
        responses_.clear();
        if (!Connected())
            return std::nullopt;
        Send(apdu);
        const QPointer<QTcpSocket> card = card_;
        Settle([&] { return !responses_.empty() || !card || card->state() != QAbstractSocket::ConnectedState; },
               timeoutMs);
        if (responses_.empty())
            return std::nullopt;
        auto response = responses_.front();
        responses_.pop_front();
        return response;
    }
    void Send(const std::vector<uint8_t>& payload) {
        QByteArray bytes;
        bytes.append(static_cast<char>(payload.size() >> 8));
        bytes.append(static_cast<char>(payload.size() & 0xFF));
        bytes.append(reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size()));
        card_->write(bytes);
        card_->flush();
    }

    std::vector<uint8_t> atr; // the last ATR the card gave

private:
    void Take() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            if (card_)
                card_->abort(); // vpcd serves one card
            card_ = socket;
            ++connections_;
            state_ = State::Presence;
            pending_.clear();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Read(socket); });
            Send({4}); // is a card there?
        }
    }
    void Read(QTcpSocket* socket) {
        if (socket != card_)
            return;
        pending_ += socket->readAll();
        while (pending_.size() >= 2) {
            const int length = static_cast<uint8_t>(pending_[0]) << 8 | static_cast<uint8_t>(pending_[1]);
            if (pending_.size() < 2 + length)
                return;
            std::vector<uint8_t> message(pending_.begin() + 2, pending_.begin() + 2 + length);
            pending_.remove(0, 2 + length);
            switch (state_) {
            case State::Presence: // the answer to the presence check: power the card on, ask again
                state_ = State::PowerUp;
                Send({1});
                Send({4});
                break;
            case State::PowerUp:
                atr = std::move(message);
                state_ = State::Powered;
                break;
            case State::Powered:
                responses_.push_back(std::move(message));
                break;
            }
        }
    }

    QTcpServer server_;
    QPointer<QTcpSocket> card_;
    QByteArray pending_;
    std::deque<std::vector<uint8_t>> responses_;
    int connections_ = 0;
    enum class State { Presence, PowerUp, Powered };
    State state_ = State::Presence;
};

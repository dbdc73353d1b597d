#pragma once

#include "link/tcp_address.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace cardrw::sim {

// The connection to vsmartcard's vpcd, the PC/SC service's driver for a virtual reader: while it
// stands, a card is in that reader. Each message either way is a 2-byte big-endian length, then
// the payload. A connection that cannot be made, or that vpcd ends, is made again every
// kRetryMs while a card is meant to be in the reader, with one line on standard error for each
// time vpcd is not there. A card taken out stays out kOutMs before any card goes in again: vpcd
// and the PC/SC service look for the card every 450 ms or so, and a card back sooner would be
// taken for the same card, never having left (measured with pcscd 1.9.9).
class VpcdLink : public QObject {
    Q_OBJECT

public:
    static constexpr int kRetryMs = 500;
    static constexpr int kOutMs = 1200;

    explicit VpcdLink(TcpAddress address);

    // Each message from vpcd: the payload to send back, or nothing.
    std::function<std::optional<std::vector<uint8_t>>(std::span<const uint8_t> message)> Message;
    // A connection was made: the card is in a reader that has not powered it yet.
    std::function<void()> Connected;
    // The card taken out has been out kOutMs: the reader has seen it empty.
    std::function<void()> Emptied;

    // A card is in the reader (connect and stay connected), or none is (disconnect).
    void SetInserted(bool inserted);
    bool IsConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Ends the connection now, with nothing more sent, as a card taken away mid-command; it comes
    // back once it has been out kOutMs.
    void Drop();
    // Sends one message now (a reply returned from Message is sent this way too).
    void Send(std::span<const uint8_t> payload);
    // tcp://HOST:PORT of vpcd.
    QString Name() const { return TcpAddressText(address_); }

private:
    void Connect();
    // Ends the connection at once, sending nothing more.
    void Abort();
    void TakeMessages();
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError error);

    TcpAddress address_;
    QTcpSocket socket_;
    QTimer retry_;
    QTimer out_;         // runs while a card taken out is still out
    QByteArray pending_; // the bytes of a message not whole yet
    bool inserted_ = false;
    bool connected_ = false; // a connection was made and has not ended
    bool aborting_ = false;
    bool complained_ = false; // vpcd's absence was said; said again only after a connection
};

} // namespace cardrw::sim

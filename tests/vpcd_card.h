#pragma once

// A contactless card as vpcd (the PC/SC stand's virtual reader) sees it: a TCP connection to the
// reader's port on 127.0.0.1 carrying messages of a 2-byte big-endian length and the payload. A
// payload of one byte is the reader's control (0 power off, 1 power on, 2 reset, 4 send the ATR),
// anything else an APDU, answered with its response. Connected is in the field. It runs on a
// thread of its own, as a card does: the test's own thread waits inside PC/SC calls meanwhile.
// cardrw-sim --pcsc is the card for card work; this one is for answers no card of the simulator
// gives (a status word of the test's choosing, a response cut short) and for counting resets.

#include <QHostAddress>
#include <QTcpSocket>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

class VpcdCard {
public:
    using Bytes = std::vector<uint8_t>;

    // A MIFARE Classic 1K as a contactless reader describes it to PC/SC (T=1).
    static Bytes Atr() {
        return {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};
    }

    explicit VpcdCard(uint16_t port, Bytes uid = {0x12, 0x34, 0x56, 0x78}) : port_(port), uid_(std::move(uid)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~VpcdCard() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    VpcdCard(const VpcdCard&) = delete;
    VpcdCard& operator=(const VpcdCard&) = delete;

    // Into the field (connects to vpcd) and out of it (the connection ends).
    void Insert() { Want(true); }
    void Remove() { Want(false); }
    bool InField() const { return connected_; }
    // The next APDU reaches the card, which leaves the field before it answers.
    void LeaveAtNextApdu() { leaveAtNextApdu_ = true; }

    // Answers each APDU but Get UID (FF CA 00 00 00), which the card answers itself; set before
    // Insert. Nothing set: 90 00 to every APDU.
    void SetAnswer(std::function<Bytes(const Bytes&)> answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    // Every APDU taken, in order, and the resets asked of the card.
    std::vector<Bytes> Apdus() const {
        std::lock_guard lock(mutex_);
        return apdus_;
    }
    int Resets() const { return resets_; }

private:
    void Want(bool inField) {
        {
            std::lock_guard lock(mutex_);
            wantInField_ = inField;
        }
        changed_.notify_all();
    }

    void Run() {
        std::unique_ptr<QTcpSocket> socket;
        for (;;) {
            bool want = false;
            {
                std::unique_lock lock(mutex_);
                if (!socket) // waits for the test to say what to do
                    changed_.wait(lock, [this] { return stop_ || wantInField_; });
                if (stop_)
                    return;
                want = wantInField_;
            }
            if (want && !socket) {
                socket = std::make_unique<QTcpSocket>();
                socket->connectToHost(QHostAddress::LocalHost, port_);
                if (!socket->waitForConnected(5000)) { // no reader to go into: the card stays out
                    socket.reset();
                    OutOfField();
                    continue;
                }
                connected_ = true;
            }
            // Taken out, or the reader went away (its end of the connection closed).
            if (!want || socket->state() != QAbstractSocket::ConnectedState) {
                socket->abort();
                socket.reset();
                OutOfField();
                continue;
            }
            // A short wait for the rest of a message, so that a word from the test is seen soon.
            if (!WholeMessageIn(*socket)) {
                socket->waitForReadyRead(20);
                AckAtOnce(*socket);
                continue;
            }
            while (socket && WholeMessageIn(*socket)) {
                const int size = MessageSize(*socket);
                socket->read(2);
                const QByteArray payload = socket->read(size);
                if (!Take(*socket, Bytes(payload.begin(), payload.end()))) {
                    socket->abort();
                    socket.reset();
                    OutOfField();
                }
            }
        }
    }

    // vpcd writes a message's length and its payload apart, and holds the payload back until the
    // length is acknowledged (Nagle's rule): acknowledged at once, an APDU takes a fraction of a
    // millisecond instead of the 40 ms that Linux waits before acknowledging.
    static void AckAtOnce(QTcpSocket& socket) {
        const int on = 1;
        setsockopt(static_cast<int>(socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }

    static int MessageSize(QTcpSocket& socket) {
        const QByteArray head = socket.peek(2);
        return (static_cast<uint8_t>(head[0]) << 8) | static_cast<uint8_t>(head[1]);
    }
    static bool WholeMessageIn(QTcpSocket& socket) {
        return socket.bytesAvailable() >= 2 && socket.bytesAvailable() >= 2 + MessageSize(socket);
    }

    void OutOfField() {
        connected_ = false;
        std::lock_guard lock(mutex_);
        wantInField_ = false;
    }

    // Answers one message; false when the card leaves instead.
    bool Take(QTcpSocket& socket, const Bytes& payload) {
        if (payload.size() == 1) {
            if (payload[0] == 2)
                ++resets_;
            if (payload[0] == 4)
                Send(socket, Atr());
            return true;
        }
        std::function<Bytes(const Bytes&)> answer;
        {
            std::lock_guard lock(mutex_);
            apdus_.push_back(payload);
            answer = answer_;
        }
        if (leaveAtNextApdu_.exchange(false))
            return false;
        if (payload == Bytes{0xFF, 0xCA, 0x00, 0x00, 0x00}) {
            Bytes response = uid_;
            response.insert(response.end(), {0x90, 0x00});
            Send(socket, response);
        } else {
            Send(socket, answer ? answer(payload) : Bytes{0x90, 0x00});
        }
        return true;
    }

    static void Send(QTcpSocket& socket, const Bytes& payload) {
        QByteArray message;
        message.append(static_cast<char>(payload.size() >> 8));
        message.append(static_cast<char>(payload.size() & 0xFF));
        message.append(reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size()));
        socket.write(message);
        socket.waitForBytesWritten(5000);
    }

    const uint16_t port_;
    const Bytes uid_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool wantInField_ = false;
    std::function<Bytes(const Bytes&)> answer_;
    std::vector<Bytes> apdus_;
    std::atomic<bool> connected_ = false;
    std::atomic<bool> leaveAtNextApdu_ = false;
    std::atomic<int> resets_ = 0;
    std::thread thread_;
};

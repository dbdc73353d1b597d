#pragma once

// Fixtures for driving the real cardrw-cli: against the real cardrw-sim, or against a far end that
// the test itself answers (for late, lying or garbled replies): on a pseudo-terminal, or on
// Windows, which has none, on a TCP port of 127.0.0.1.

#include "hex_bytes.h"
#include "line_helpers.h"
#include "protocol/frame.h"
#include "sim_fixture.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#ifndef Q_OS_WIN
#include "sim/pseudo_terminal.h"
#endif

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct Result {
    int exit;
    QString out;
    QString err;
};

// How long a run of cardrw-cli may take before it counts as hung: a bound for a fault, never a
// pass mark, so generous enough for Wine starting a program on a loaded machine.
inline constexpr int kCliRunDeadlineMs = 60000;

inline Result RunCli(const QStringList& arguments, int timeoutMs = kCliRunDeadlineMs) {
    QProcess cli;
    cli.start(QStringLiteral(CARDRW_CLI_PATH), arguments);
    const bool ended = cli.waitForFinished(timeoutMs); // a run still going has no exit status yet: -1
    return {ended ? cli.exitCode() : -1, QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

// The index'th line of a run's output as the JSON object it holds (empty when there is none).
inline QJsonObject JsonLine(const QString& out, int index) {
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    return index < lines.size() ? QJsonDocument::fromJson(lines[index].toUtf8()).object() : QJsonObject();
}

inline const QString kCard = QStringLiteral("物理卡号:12-34-56-78 换算成十位卡号:0305419896");

// A reply as the reader frames it: length byte, body, check byte.
inline std::vector<uint8_t> Sealed(const std::string& body) {
    std::vector<uint8_t> frame = Concat({Bytes("00"), Bytes(body), Bytes("00")});
    frame[0] = static_cast<uint8_t>(frame.size() - 2);
    frame.back() = cardrw::FrameCheckByte(frame);
    return frame;
}

inline std::vector<uint8_t> SectorReply(const std::string& statusAndUid, uint8_t fill) {
    std::vector<uint8_t> frame = Concat({Bytes("00"), Bytes(statusAndUid), Repeat(fill, 48), Bytes("00")});
    frame[0] = static_cast<uint8_t>(frame.size() - 2);
    frame.back() = cardrw::FrameCheckByte(frame);
    return frame;
}

// The far end's wire: the master side of a pseudo-terminal whose slave cardrw-cli opens, or a TCP
// port of 127.0.0.1 that cardrw-cli connects to, as to a reader behind a serial device server
// (always on Windows, which has no ptys; elsewhere when sim_wire.h's default wire is TCP).
// Hanging up takes the device away, or closes the connection and the port.
class FarWire {
public:
    FarWire() {
#ifndef Q_OS_WIN
        if (DefaultSimWire() == SimWire::Pty) {
            pty_.emplace();
            path_ = QString::fromStdString(pty_->SlavePath());
            return;
        }
#endif
        server_.listen(QHostAddress::LocalHost, 0);
        path_ = QStringLiteral("tcp://127.0.0.1:%1").arg(server_.serverPort());
    }
    QString Path() const {
        return path_;
    }
    // What has come by the time `count` bytes have, or the deadline passed.
    std::vector<uint8_t> Read(size_t count, int timeoutMs) {
#ifndef Q_OS_WIN
        if (pty_)
            return ReadFar(pty_->MasterFd(), count, timeoutMs);
#endif
        std::vector<uint8_t> out;
        QElapsedTimer clock;
        clock.start();
        while (out.size() < count && clock.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!socket_) {
                // The event loop may have taken the connection in already: the wait would not see it.
                if (server_.hasPendingConnections() || (server_.isListening() && server_.waitForNewConnection(2)))
                    socket_ = server_.nextPendingConnection();
                continue;
            }
            if (socket_->bytesAvailable() > 0 || socket_->waitForReadyRead(2)) {
                const QByteArray bytes = socket_->readAll();
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
        }
        return out;
    }
    void Write(const std::vector<uint8_t>& bytes) {
#ifndef Q_OS_WIN
        if (pty_) {
            WriteFar(pty_->MasterFd(), bytes);
            return;
        }
#endif
        if (!socket_)
            return;
        socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        socket_->waitForBytesWritten(5000);
    }
    void Hangup() {
#ifndef Q_OS_WIN
        if (pty_) {
            pty_->Hangup();
            return;
        }
#endif
        if (socket_)
            socket_->abort();
        server_.close();
    }
    // What cardrw-cli says when the wire goes while it works.
    QString LostLine() const {
        return path_.startsWith(QLatin1String("tcp://"))
                   ? QStringLiteral("the connection to the reader at %1 was lost").arg(path_)
                   : QStringLiteral("the reader's port was lost");
    }

private:
    QString path_;
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr; // a child of the server
#ifndef Q_OS_WIN
    std::optional<cardrw::sim::PseudoTerminal> pty_;
#endif
};

// A reader the test plays: cardrw-cli runs on the wire's other side, the test reads each request
// whole and writes what it likes.
class FarEnd {
public:
    QString Path() const { return wire_.Path(); }

    // The next request whole (its length byte says how long), or nothing before the deadline.
    std::optional<std::vector<uint8_t>> NextRequest(int timeoutMs = 5000) {
        if (pending_.empty())
            pending_ = wire_.Read(1, timeoutMs);
        if (pending_.empty())
            return std::nullopt;
        const size_t length = pending_[0] + 2u;
        if (pending_.size() < length) {
            const auto more = wire_.Read(length - pending_.size(), timeoutMs);
            pending_.insert(pending_.end(), more.begin(), more.end());
        }
        const size_t taken = std::min(length, pending_.size());
        std::vector<uint8_t> request(pending_.begin(), pending_.begin() + static_cast<long>(taken));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(taken));
        return request;
    }
    // Reads the next request and returns its command byte (0 when none came).
    uint8_t Answer(const std::vector<uint8_t>& reply) {
        const auto request = NextRequest();
        if (!request || request->size() < 2)
            return 0;
        if (!reply.empty())
            wire_.Write(reply);
        return (*request)[1];
    }
    void Send(const std::vector<uint8_t>& bytes) { wire_.Write(bytes); }
    void Hangup() { wire_.Hangup(); }
    QString LostLine() const { return wire_.LostLine(); }

private:
    FarWire wire_;
    std::vector<uint8_t> pending_; // bytes read past the request taken
};

// cardrw-cli running while the test plays the reader.
class CliProcess {
public:
    explicit CliProcess(const QStringList& arguments) {
        process.start(QStringLiteral(CARDRW_CLI_PATH), arguments);
        process.waitForStarted();
    }
    ~CliProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    Result Finish(int timeoutMs = kCliRunDeadlineMs) {
        const bool ended = WaitFor([this] { return process.state() == QProcess::NotRunning; }, timeoutMs);
        out += QString::fromUtf8(process.readAllStandardOutput());
        return {ended ? process.exitCode() : -1, out, QString::fromUtf8(process.readAllStandardError())};
    }
    // Asks the run to end as `kill` does (SIGTERM): true once it has ended with 143. A console
    // program on Windows takes no WM_CLOSE, so there it is ended by force and only its end is
    // checked (Ctrl+C on Windows: EachWay/Interrupt.EndsARunWithItsStatus).
    bool Terminate() {
#ifdef Q_OS_WIN
        process.kill();
        Finish();
        return process.state() == QProcess::NotRunning;
#else
        process.terminate();
        return Finish().exit == 143;
#endif
    }
    // Waits until the run has printed `count` lines on standard output in all (they gather in `out`).
    bool AwaitLines(int count, int timeoutMs = 30000) {
        return Settle(
                   [&] {
                       out += QString::fromUtf8(process.readAllStandardOutput());
                       return out.count('\n') >= count || process.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               out.count('\n') >= count;
    }
    QProcess process;
    QString out; // standard output read so far
};

// An operator's hand over the simulator's field (--control) for a run of cardrw-cli that takes
// cards in turn (batch, issue): each card stays until the run has printed its lines, then leaves,
// and the next comes only once the reader has polled the empty field twice, as the run needs to
// take a card as gone. Nothing waits for a clock.
class Hand {
public:
    Hand(Sim& sim, CliProcess& cli) : sim_(sim), cli_(cli) {}
    // Presents `card` ("A>B": B slides in at the first request on the card) until the run has
    // printed `lines` more lines, then takes it away.
    bool Turn(const QString& card, int lines = 1) {
        printed_ += lines;
        // One line: the polls are counted from the moment the field is empty, none missed between.
        return sim_.Command("present " + card) && cli_.AwaitLines(printed_) &&
               sim_.Command("absent; polls 2", "absent") && sim_.Await("polls 2");
    }
    // The last card of a run that ends with it: nothing waits for it to leave.
    bool LastTurn(const QString& card, int lines = 1) {
        printed_ += lines;
        return sim_.Command("present " + card) && cli_.AwaitLines(printed_);
    }

private:
    Sim& sim_;
    CliProcess& cli_;
    int printed_ = 0;
};

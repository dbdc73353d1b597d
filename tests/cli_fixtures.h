#pragma once

// Fixtures for driving the real cardrw-cli: against the real cardrw-sim, or against a far end on a
// pseudo-terminal that the test itself answers (for late, lying or garbled replies).

#include "hex_bytes.h"
#include "line_helpers.h"
#include "protocol/frame.h"
#include "sim/pseudo_terminal.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Sim {
public:
    explicit Sim(const QStringList& arguments = {}) {
        process_.start(QStringLiteral(CARDRW_SIM_PATH), arguments);
        process_.waitForStarted();
        WaitFor([this] { return process_.canReadLine(); }, 5000);
        path = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~Sim() {
        process_.terminate();
        process_.waitForFinished();
    }
    QString path;

private:
    QProcess process_;
};

struct Result {
    int exit;
    QString out;
    QString err;
};

inline Result RunCli(const QStringList& arguments, int timeoutMs = 10000) {
    QProcess cli;
    cli.start(QStringLiteral(CARDRW_CLI_PATH), arguments);
    cli.waitForFinished(timeoutMs);
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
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

// A reader the test plays: cardrw-cli runs on the slave side, the test reads each request whole
// from the master side and writes what it likes.
class FarEnd {
public:
    QString Path() const { return QString::fromStdString(pty_.SlavePath()); }

    // The next request whole (its length byte says how long), or nothing before the deadline.
    std::optional<std::vector<uint8_t>> NextRequest(int timeoutMs = 5000) {
        if (pending_.empty())
            pending_ = ReadFar(pty_.MasterFd(), 1, timeoutMs);
        if (pending_.empty())
            return std::nullopt;
        const size_t length = pending_[0] + 2u;
        if (pending_.size() < length) {
            const auto more = ReadFar(pty_.MasterFd(), length - pending_.size(), timeoutMs);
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
            WriteFar(pty_.MasterFd(), reply);
        return (*request)[1];
    }
    void Send(const std::vector<uint8_t>& bytes) { WriteFar(pty_.MasterFd(), bytes); }
    void Hangup() { pty_.Hangup(); }

private:
    cardrw::sim::PseudoTerminal pty_;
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
    Result Finish(int timeoutMs = 10000) {
        WaitFor([this] { return process.state() == QProcess::NotRunning; }, timeoutMs);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    QProcess process;
};

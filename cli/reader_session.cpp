#include "cli/reader_session.h"

#include "link/port_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <csignal>

namespace cardrw::cli {

namespace {
volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) {
    interrupted = 1;
}
} // namespace

bool Interrupted() {
    return interrupted != 0;
}

void InstallInterruptHandler() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

bool WaitUntil(const std::function<bool()>& done, int waitMs) {
    QTimer heartbeat; // wakes the loop so that time-outs and interrupts are seen
    heartbeat.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (Interrupted() || (waitMs >= 0 && clock.elapsed() >= waitMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

ReaderSession::ReaderSession(std::function<void(const QString&)> logLine) : logLine_(std::move(logLine)) {
    comm_.OnReceiveData = [this](TComm*, const uint8_t* buffer, uint16_t length) {
        exchange_.ReceiveChunk(buffer, length);
    };
}

void ReaderSession::Open(const LineSettings& settings) {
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
    comm_.ReadIntervalTimeout = settings.timeoutMs;
    comm_.Open();
}

void ReaderSession::BeginRequest() {
    result_.reset();
    data_.reset();
}

std::optional<std::vector<uint8_t>> ReaderSession::AwaitReply(int waitMs) {
    if (!WaitUntil([this] { return !exchange_.AwaitingReply(); }, waitMs))
        return std::nullopt;
    const auto& buffer = exchange_.ReplyBuffer();
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + exchange_.ReplyLength());
}

void ReaderSession::AppendLogLine(const std::u16string& line) {
    if (logLine_)
        logLine_(QString::fromStdU16String(line));
}

void ReaderSession::SetResultText(const std::u16string& text) {
    result_ = QString::fromStdU16String(text);
}

void ReaderSession::SetDataText(const std::u16string& text) {
    data_ = QString::fromStdU16String(text);
}

} // namespace cardrw::cli

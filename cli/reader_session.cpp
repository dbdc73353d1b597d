/*
 * Runs the exchange with the reader by pumping the Qt event loop until a reply, a time-out, an
 * interrupt or a lost port ends the wait. The OnReceiveData callback keeps the awaited chunk and
 * restarts the quiet timer. The flag unanswered_ links one request to the next: while it is set,
 * BeginRequest first waits for the line to fall quiet. Open must come before any request.
 */
#include "cli/reader_session.h"

#include "cli/failure.h"
#include "link/port_probe.h"
#include "protocol/reply_completeness.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

namespace cardrw::cli {

namespace {
// A signal handler may do little more than store to a variable of this type, so the waits poll it
// instead.
volatile std::sig_atomic_t caughtSignal = 0;
void OnInterrupt(int signal) {
    caughtSignal = signal;
}
} // namespace

bool Interrupted() {
    return caughtSignal != 0;
}

int InterruptExitStatus() {
    // 128 plus the signal number, as shells report it: SIGINT is 2, which gives 130.
    return 128 + caughtSignal;
}

void InstallInterruptHandler() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

ReaderSession::ReaderSession(std::function<void(const QString&)> logLine) : logLine_(std::move(logLine)) {
    comm_.OnReceiveData = [this](TComm*, const uint8_t* buffer, uint16_t length) {
        sinceLastByte_.start();
        bytesReceived_ += length;
        // The exchange keeps at most 104 bytes; the reply is judged on the chunk as it came.
        if (exchange_.AwaitingReply())
            reply_ = std::vector<uint8_t>(buffer, buffer + length);
        // Comes after the test above because taking the chunk can end the wait for a reply, and
        // the chunk would then not be kept.
        exchange_.ReceiveChunk(buffer, length);
    };
    sinceLastByte_.start();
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
    comm_.ChunkComplete = nullptr;
    if (settings.endOnWholeReply)
        comm_.ChunkComplete = [](std::span<const uint8_t> pending) {
            return CheckReplyCompleteness(pending) == ReplyCompleteness::Complete;
        };
    comm_.Open();
}

bool ReaderSession::WaitWhileOpen(const std::function<bool()>& done, int waitMs, bool interruptible) {
    QTimer heartbeat; // wakes the loop so that time-outs, interrupts and a lost port are seen
    heartbeat.start(10);
    QElapsedTimer clock;
    clock.start();
    // done() is asked before the port is checked, so a reply that arrived just before the port was
    // lost still counts.
    while (!done()) {
        if (!comm_.IsOpen())
            throw Failure{kExitPortFailed, "the reader's port was lost"};
        if ((interruptible && Interrupted()) || (waitMs >= 0 && clock.elapsed() >= waitMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void ReaderSession::Settle(int waitMs) {
    if (!unanswered_)
        return;
    // Has no time limit: with a waitMs of 1000, a byte at 400 ms moves the end to 1400 ms. After
    // an interrupt the flag stays set, as the quiet may not have been waited out.
    WaitWhileOpen([&] { return sinceLastByte_.elapsed() >= waitMs; }, -1, true);
    unanswered_ = Interrupted();
}

void ReaderSession::Pause(int ms) {
    WaitWhileOpen([] { return false; }, ms, true);
}

void ReaderSession::BeginRequest(int waitMs) {
    Settle(waitMs);
    // Cleared after the wait, so that late bytes which arrived during it are dropped too.
    comm_.ClearInput();
    reply_.reset();
    result_.reset();
    data_.reset();
}

std::optional<std::vector<uint8_t>> ReaderSession::AwaitReply(int waitMs) {
    const bool answered = WaitWhileOpen([this] { return !exchange_.AwaitingReply(); }, waitMs, false);
    unanswered_ = !answered;
    if (!answered) {
        sinceLastByte_.start(); // the quiet time counts from the end of the answer window
        return std::nullopt;
    }
    return reply_;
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

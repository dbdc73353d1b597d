#include "sim/sim_line.h"

#include <QTimer>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace cardrw::sim {

namespace {
// A frame that stops arriving for this long is dropped, so one stray byte cannot wedge the line.
constexpr int kStaleFrameMs = 200;
} // namespace

SimLine::SimLine(int fd, SimReader& reader, VirtualCard& card, LineBehaviour behaviour, std::string dumpPath)
    : fd_(fd), reader_(reader), card_(card), behaviour_(behaviour), dumpPath_(std::move(dumpPath)),
      notifier_(fd, QSocketNotifier::Read) {
    staleTimer_.setSingleShot(true);
    connect(&staleTimer_, &QTimer::timeout, this, [this] { framer_.Reset(); });
    connect(&notifier_, &QSocketNotifier::activated, this, &SimLine::ReadRequests);
}

void SimLine::ReadRequests() {
    uint8_t buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            notifier_.setEnabled(false); // the line is gone; nothing more will come
        return;
    }
    for (auto& frame : framer_.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)))) {
        if (BeforeAnswer)
            BeforeAnswer();
        auto reply = reader_.Answer(frame);
        if (reader_.CardChanged() && !dumpPath_.empty())
            SaveDump(dumpPath_, card_.GetMemory());
        if (reply && !behaviour_.silent)
            SendReply(std::move(*reply));
    }
    if (framer_.HasPartial())
        staleTimer_.start(kStaleFrameMs);
    else
        staleTimer_.stop();
}

void SimLine::SendReply(std::vector<uint8_t> reply) {
    if (behaviour_.corruptCheck)
        reply.back() ^= 0xFF;
    auto send = [this, reply] {
        if (behaviour_.splitPauseMs < 0) {
            WriteAll(reply);
            return;
        }
        const auto half = static_cast<std::ptrdiff_t>(reply.size() / 2);
        WriteAll({reply.begin(), reply.begin() + half});
        std::vector<uint8_t> rest(reply.begin() + half, reply.end());
        QTimer::singleShot(behaviour_.splitPauseMs, Qt::PreciseTimer, this, [this, rest] { WriteAll(rest); });
    };
    if (behaviour_.delayMs > 0)
        QTimer::singleShot(behaviour_.delayMs, Qt::PreciseTimer, this, send);
    else
        send();
}

void SimLine::WriteAll(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    int waits = 0;
    while (done < bytes.size() && waits < 20) { // nobody reading for 2 s: give the reply up
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 100);
            ++waits;
        } else {
            return;
        }
    }
}

} // namespace cardrw::sim

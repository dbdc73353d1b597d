#include "sim/sim_line.h"

#include "sim/pace.h"

#include <QTimer>

#include <algorithm>

namespace cardrw::sim {

namespace {
// A frame that stops arriving for this long is dropped, so one stray byte cannot wedge the line.
constexpr int kStaleFrameMs = 200;
} // namespace

SimLine::SimLine(ServedWire& wire, SimReader& reader, LineBehaviour behaviour)
    : wire_(wire), reader_(reader), behaviour_(behaviour) {
    staleTimer_.setSingleShot(true);
    connect(&staleTimer_, &QTimer::timeout, this, [this] { framer_.Reset(); });
    wire_.Received = [this](std::span<const uint8_t> bytes) { TakeRequests(bytes); };
    wire_.Taken = [this] { StartAfresh(); };
    clock_.start();
    paceTimer_.setSingleShot(true);
    paceTimer_.setTimerType(Qt::PreciseTimer);
    connect(&paceTimer_, &QTimer::timeout, this, &SimLine::WriteDueBytes);
}

void SimLine::StartAfresh() {
    ++taking_;
    framer_.Reset();
    staleTimer_.stop();
    paced_.clear();
    paceTimer_.stop();
}

void SimLine::TakeRequests(std::span<const uint8_t> bytes) {
    // A real line delivers a request no sooner than its bytes take from its first one.
    if (!framer_.HasPartial())
        frameStartNs_ = clock_.nsecsElapsed();
    for (auto& frame : framer_.Feed(bytes)) {
        if (BeforeAnswer)
            BeforeAnswer(frame);
        auto reply = reader_.Answer(frame);
        if (reader_.CardChanged() && AfterChange)
            AfterChange();
        if (!reply || (LosesReply && LosesReply(frame)) || behaviour_.silent)
            continue;
        if (behaviour_.paceBaud > 0)
            SendPaced(frame[1], frame.size(), std::move(*reply));
        else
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
    auto send = [this, reply, taking = taking_] {
        if (taking != taking_)
            return;
        if (behaviour_.splitPauseMs < 0) {
            WriteAll(reply);
            return;
        }
        const auto half = static_cast<std::ptrdiff_t>(reply.size() / 2);
        WriteAll({reply.begin(), reply.begin() + half});
        std::vector<uint8_t> rest(reply.begin() + half, reply.end());
        QTimer::singleShot(behaviour_.splitPauseMs, Qt::PreciseTimer, this, [this, rest, taking] {
            if (taking == taking_)
                WriteAll(rest);
        });
    };
    if (behaviour_.delayMs > 0)
        QTimer::singleShot(behaviour_.delayMs, Qt::PreciseTimer, this, send);
    else
        send();
}

// Schedules every byte of the reply at the line's speed, after the request has had time to
// arrive and the card operation time to run, and after any reply still leaving.
void SimLine::SendPaced(uint8_t command, size_t requestLength, std::vector<uint8_t> reply) {
    if (behaviour_.corruptCheck)
        reply.back() ^= 0xFF;
    const int64_t byteNs = ByteTime(behaviour_.paceBaud).count();
    // When the request would have fully arrived: 10 bytes at 9600 baud end 10'416'660 ns after the
    // frame's start. If the clock is already past that, the current time counts instead.
    const int64_t requestIn = frameStartNs_ + static_cast<int64_t>(requestLength) * byteNs;
    int64_t due = std::max<int64_t>(requestIn, clock_.nsecsElapsed()) +
                  std::chrono::nanoseconds(OperationTime(command, reply)).count() +
                  int64_t{behaviour_.delayMs} * 1'000'000;
    // Replies must not overlap. It also keeps the queue sorted by time, which lets WriteDueBytes
    // look at the front alone.
    if (!paced_.empty())
        due = std::max(due, paced_.back().first);
    for (size_t i = 0; i < reply.size(); ++i) {
        if (behaviour_.splitPauseMs >= 0 && i == reply.size() / 2)
            due += int64_t{behaviour_.splitPauseMs} * 1'000'000;
        // Added before queueing, as a byte counts as sent when its last bit has left.
        due += byteNs;
        paced_.emplace_back(due, reply[i]);
    }
    WriteDueBytes();
}

void SimLine::WriteDueBytes() {
    const int64_t now = clock_.nsecsElapsed();
    std::vector<uint8_t> due;
    // Bytes that fell due since the last run leave together in one write, so a late timer does not
    // slow the reply down.
    while (!paced_.empty() && paced_.front().first <= now) {
        due.push_back(paced_.front().second);
        paced_.pop_front();
    }
    if (!due.empty())
        WriteAll(due);
    if (!paced_.empty()) {
        const int64_t waitNs = paced_.front().first - clock_.nsecsElapsed();
        // Rounded up to whole milliseconds so the timer does not aim before the byte is due:
        // 1'041'666 ns becomes 2 ms. A due time already past becomes 0.
        paceTimer_.start(static_cast<int>(std::max<int64_t>(0, (waitNs + 999'999) / 1'000'000)));
    }
}

void SimLine::WriteAll(const std::vector<uint8_t>& bytes) {
    wire_.Write(bytes);
}

} // namespace cardrw::sim

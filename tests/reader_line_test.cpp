// The reader's rules over a real serial line (a pseudo-terminal whose far end a thread plays):
// bytes that keep coming after a reply was taken leave the line in doubt, and the next request
// goes out only once they have stopped.
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <gtest/gtest.h>

// Windows has no pseudo-terminals, which every test here is built on.
TEST(ReaderLine, OnPseudoTerminals) {
    GTEST_SKIP() << "POSIX pseudo-terminals only; tcp_line_test holds the reader's rules over TCP";
}
#else
#include "protocol/request_frames.h"
#include "reader/reader.h"
#include "reader/serial_line.h"
#include "sim/pseudo_terminal.h"
#include "sim/sim_reader.h"
#include "sim/virtual_card.h"

#include "line_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace cardrw;

namespace {
constexpr int kDeadlineMs = 30000;
// The gap between a noisy line's stray bytes: the far end's pace, the test's input, and far
// under the reader's answer window.
constexpr auto kNoisePace = std::chrono::milliseconds(5);

// `count` bytes from the far end, or fewer when the deadline passes first.
std::vector<uint8_t> ReadBytes(int fd, size_t count, int timeoutMs) {
    std::vector<uint8_t> out;
    while (out.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        uint8_t buffer[64];
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - out.size()));
        if (n <= 0)
            break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void Send(int fd, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}
} // namespace

// A reader that answers a poll and then goes on sending a byte every few milliseconds, as a noisy
// line does: the far end notes, before each byte it sends, whether the next request has come. The
// test never measures time; the order of the far end's events is the result.
TEST(ReaderLine, BytesAfterATakenReplyKeepTheNextRequestBackUntilTheyStop) {
    sim::PseudoTerminal pty;
    const ReadSerialFrame poll = BuildReadSerialFrame();
    std::vector<std::string> events; // the far end's, read once it is done
    std::atomic<bool> straySent{false};
    std::thread farEnd([&] {
        sim::VirtualCard card;
        sim::SimReader reader(card);
        const int fd = pty.MasterFd();
        const auto first = ReadBytes(fd, poll.size(), kDeadlineMs);
        events.push_back(first.size() == poll.size() ? "request" : "no request");
        Send(fd, *reader.Answer(first));
        events.push_back("reply");
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(kNoisePace);
            if (Readable(fd)) {
                events.push_back("request while bytes still come");
                break;
            }
            Send(fd, {0x55});
            straySent = true;
        }
        events.push_back("bytes stopped");
        const auto second = ReadBytes(fd, poll.size(), kDeadlineMs);
        events.push_back(second.size() == poll.size() ? "request" : "no request");
        if (second.size() == poll.size())
            Send(fd, *reader.Answer(second));
    });

    SerialLine line(nullptr, nullptr);
    line.Open({QString::fromStdString(pty.SlavePath())});
    // An answer window far longer than the gaps between the stray bytes.
    Reader reader(line, 2000);
    const auto first = reader.Request(poll, pkReadSerial);
    ASSERT_TRUE(first && first->reply.Succeeded());
    // As a batch pauses between polls: the next request is made once the stray bytes have begun.
    ASSERT_TRUE(WaitFor([&] { return straySent.load(); }, kDeadlineMs));
    const auto second = reader.Request(poll, pkReadSerial);
    farEnd.join();
    EXPECT_EQ(events, (std::vector<std::string>{"request", "reply", "bytes stopped", "request"}));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->reply.Succeeded()) << "the second reply is the second request's own";
}
#endif

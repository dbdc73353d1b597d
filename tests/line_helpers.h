#pragma once

// The far end of a pseudo-terminal as the tests drive it: raw bytes in and out, with deadlines,
// while Qt's event loop keeps running for the component under test.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

#ifndef Q_OS_WIN // a pseudo-terminal's far end: POSIX descriptors
#include <poll.h>
#include <unistd.h>

// Writes all of `bytes`; while the terminal is full, waits until it takes more, pumping Qt's events
// meanwhile so the component can read.
inline void WriteFar(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 2);
    }
}

// Reads until `count` bytes have come or the deadline passes, pumping Qt's events meanwhile so the
// component can write.
inline std::vector<uint8_t> ReadFar(int fd, size_t count, int timeoutMs = 3000) {
    std::vector<uint8_t> out;
    QElapsedTimer clock;
    clock.start();
    while (out.size() < count && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2) > 0 && (p.revents & POLLIN)) {
            uint8_t buffer[4096];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0)
                out.insert(out.end(), buffer, buffer + n);
        }
    }
    return out;
}
#endif

// A pause of a scripted far end before it sends its next piece: the test's input (the gaps
// between bytes are what is under test), not a wait for the component. Qt's events go on meanwhile.
inline void PauseAsTheFarEnd(int ms) {
    QTest::qWait(ms);
}

// Runs Qt's events for `ms` so that something that must NOT happen would have had its chance: the
// bound of a "nothing follows" check, never a wait for an event. A slow machine can only let such a
// check pass too easily, never make a right component fail it; the bound is derived from the time
// the component itself would take to do the wrong thing.
inline void WatchNothingHappensFor(int ms) {
    QTest::qWait(ms);
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Like WaitFor, without its polling step: wakes on every event, and at least every 20 ms. For
// loops that wait thousands of times.
inline bool Settle(const std::function<bool()>& done, int timeoutMs = 5000) {
    QTimer heartbeat;
    heartbeat.start(20);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

#include <QString>
#include <ostream>

// Readable QString values in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

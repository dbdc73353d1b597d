#pragma once

// Waiting in a benchmark for something only an event can bring (a line from a child process, a
// signal of the window under measure), with the event loop turning meanwhile: nothing polls and
// nothing sleeps, so the wait itself neither stalls the window nor adds a clock's step to a figure.

#include <QEventLoop>
#include <QTimer>

#include <functional>

class EventWait {
public:
    // Turns the event loop until `done` holds or `timeoutMs` have passed; true when it holds. The
    // condition is checked again each time Wake() is called.
    static bool Until(const std::function<bool()>& done, int timeoutMs) {
        if (done())
            return true;
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        Waiting() = {&loop, &done};
        deadline.start(timeoutMs);
        loop.exec();
        Waiting() = {};
        return done();
    }
    // Called by whatever may have made the awaited condition true.
    static void Wake() {
        const Current& current = Waiting();
        if (current.loop != nullptr && (*current.done)())
            current.loop->quit();
    }

private:
    struct Current {
        QEventLoop* loop = nullptr;
        const std::function<bool()>* done = nullptr;
    };
    static Current& Waiting() {
        static Current current;
        return current;
    }
};

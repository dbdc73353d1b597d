#include "sim/control_input.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cardrw::sim {

// The receiver while the ControlInput lives; the thread, blocked in a read, may be left behind.
struct ControlInput::Relay {
    std::mutex mutex;
    QObject* receiver = nullptr;
    std::function<void(const std::string&)> run;
};

namespace {
long ReadStandardInput(char* buffer, unsigned size) {
#ifdef Q_OS_WIN
    return _read(0, buffer, size);
#else
    return static_cast<long>(read(STDIN_FILENO, buffer, size));
#endif
}

void ReadLines(const std::shared_ptr<ControlInput::Relay>& relay) {
    std::string input; // what came after the last full line
    char buffer[4096];
    for (;;) {
        const long n = ReadStandardInput(buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // no more commands; the field stays as it is
        input.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = input.find('\n')) != std::string::npos;) {
            std::string line = input.substr(0, end);
            input.erase(0, end + 1);
            const std::lock_guard lock(relay->mutex);
            if (relay->receiver == nullptr)
                return;
            QMetaObject::invokeMethod(
                relay->receiver, [relay, line = std::move(line)] { relay->run(line); }, Qt::QueuedConnection);
        }
    }
}
} // namespace

ControlInput::ControlInput(std::function<void(const std::string&)> command)
    : command_(std::move(command)), relay_(std::make_shared<Relay>()) {
    relay_->receiver = &receiver_;
    relay_->run = [this](const std::string& line) { RunLine(line); };
    std::thread(ReadLines, relay_).detach();
}

ControlInput::~ControlInput() {
    const std::lock_guard lock(relay_->mutex);
    relay_->receiver = nullptr; // lines posted before are dropped with the receiver
}

void ControlInput::RunLine(const std::string& line) {
    for (size_t begin = 0; begin <= line.size();) {
        const size_t end = std::min(line.find(';', begin), line.size());
        const std::string one = line.substr(begin, end - begin);
        if (one.find_first_not_of(" \t\r") != std::string::npos)
            command_(one);
        begin = end + 1;
    }
}

} // namespace cardrw::sim

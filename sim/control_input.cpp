#include "sim/control_input.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cardrw::sim {

namespace {
int NonBlockingStandardInput() {
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    return STDIN_FILENO;
}
} // namespace

ControlInput::ControlInput(std::function<void(const std::string&)> command)
    : command_(std::move(command)), notifier_(NonBlockingStandardInput(), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] { ReadAvailable(); });
}

void ControlInput::ReadAvailable() {
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            notifier_.setEnabled(false); // no more commands; the field stays as it is
        return;
    }
    input_.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = input_.find('\n')) != std::string::npos;) {
        const std::string line = input_.substr(0, end);
        input_.erase(0, end + 1);
        RunLine(line);
    }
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

#include "sim/device_wire.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace cardrw::sim {

DeviceWire::DeviceWire(ServedDevice device) : device_(std::move(device)), notifier_(device_.fd, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, &DeviceWire::ReadAvailable);
}

void DeviceWire::ReadAvailable() {
    uint8_t buffer[4096];
    const ssize_t n = read(device_.fd, buffer, sizeof buffer);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            notifier_.setEnabled(false); // the line is gone; nothing more will come
        return;
    }
    if (Received)
        Received(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
}

void DeviceWire::Write(std::span<const uint8_t> bytes) {
    size_t done = 0;
    int waits = 0;
    while (done < bytes.size() && waits < 20) { // nobody reading for 2 s: give the reply up
        const ssize_t n = write(device_.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{device_.fd, POLLOUT, 0};
            poll(&p, 1, 100);
            ++waits;
        } else {
            return;
        }
    }
}

} // namespace cardrw::sim

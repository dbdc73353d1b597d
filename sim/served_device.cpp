#include "sim/served_device.h"

#include "sim/complain.h"

#include <cstdio>
#include <exception>
#include <fcntl.h>

namespace cardrw::sim {

std::optional<ServedDevice> OpenServedDevice(const std::optional<std::string>& device) {
    ServedDevice served;
    try {
        if (device) {
            served.fd = open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (served.fd < 0 || !MakeRaw(served.fd)) {
                std::perror(device->c_str());
                return std::nullopt;
            }
            served.path = *device;
        } else {
            served.terminal = std::make_unique<PseudoTerminal>();
            served.fd = served.terminal->MasterFd();
            served.path = served.terminal->SlavePath();
        }
    } catch (const std::exception& e) {
        Complain(e.what());
        return std::nullopt;
    }
    return served;
}

} // namespace cardrw::sim

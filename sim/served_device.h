#pragma once

#include "sim/pseudo_terminal.h"

#include <memory>
#include <optional>
#include <string>

namespace cardrw::sim {

// The line the simulator serves: a serial device given with --device, or a new pseudo-terminal.
struct ServedDevice {
    std::unique_ptr<PseudoTerminal> terminal; // none for a given device
    int fd = -1;
    std::string path; // what a program opens as its serial port
};

// Opens `device` in raw mode, or makes a pseudo-terminal when none is given; nothing, once said
// why on standard error, when that fails (exit status 1).
std::optional<ServedDevice> OpenServedDevice(const std::optional<std::string>& device);

} // namespace cardrw::sim

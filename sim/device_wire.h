#pragma once

#include "sim/served_device.h"
#include "sim/served_wire.h"

#include <QSocketNotifier>

namespace cardrw::sim {

// The wire on a descriptor: the master side of a pseudo-terminal, or a serial device (--device).
class DeviceWire : public ServedWire {
public:
    explicit DeviceWire(ServedDevice device);

    void Write(std::span<const uint8_t> bytes) override;
    std::string Name() const override { return device_.path; }

private:
    void ReadAvailable();

    ServedDevice device_;
    QSocketNotifier notifier_;
};

} // namespace cardrw::sim

#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace cardrw::sim {

// The wire the simulated reader is served on: a pseudo-terminal or serial device, or a TCP port.
// Bytes come in as they arrive and go out as they are written, nothing more.
class ServedWire : public QObject {
    Q_OBJECT

public:
    // Bytes from the program, as they arrived.
    std::function<void(std::span<const uint8_t> bytes)> Received;
    // Another program took the wire (a new connection): nothing of the last one's traffic goes on.
    std::function<void()> Taken;

    // Sends the bytes to the program on the wire now; dropped when none is there to take them.
    virtual void Write(std::span<const uint8_t> bytes) = 0;
    // What a program opens to reach the reader: a device path or tcp://HOST:PORT.
    virtual std::string Name() const = 0;
};

} // namespace cardrw::sim

#pragma once

#include "link/tcp_address.h"
#include "sim/served_wire.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace cardrw::sim {

// `host` is one a listener can be given: an address of this machine (or localhost), not a name.
bool IsListenHost(const QString& host);

// The wire on a TCP port, as a serial device server in raw TCP mode offers a reader: one program
// at a time. A connection made while another is served is closed at once (the simulator says so
// on standard error); once the program served disconnects, the next connection is served.
class TcpWire : public ServedWire {
public:
    // Listens at `address` (port 0: any free port); nothing, once said why on standard error, when
    // that fails.
    static std::unique_ptr<TcpWire> Listen(const TcpAddress& address);
    ~TcpWire() override;

    void Write(std::span<const uint8_t> bytes) override;
    std::string Name() const override;

private:
    TcpWire() = default;
    void TakeConnections();
    void ReadAvailable();

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
};

} // namespace cardrw::sim

#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace cardrw {

// A reader reached over the network: a serial device server in raw TCP mode carries the serial
// line's bytes as they are. Named tcp://HOST:PORT wherever a serial device is named; an IPv6
// address goes in brackets (tcp://[::1]:4001).
struct TcpAddress {
    QString host; // a name or an address, without brackets
    uint16_t port = 0;
};

inline constexpr char16_t kTcpScheme[] = u"tcp://";

// The name is meant as a network address (it has a scheme, "tcp://" or another): it is never
// taken for a serial device, good or bad.
bool NamesNetworkAddress(const QString& name);

// tcp://HOST:PORT as TcpAddress, or nothing with `error` saying what is wrong (in the "cardrw"
// translation context). With `anyPort`, port 0 is taken (a listener's "any free port").
std::optional<TcpAddress> ParseTcpAddress(const QString& name, QString& error, bool anyPort = false);

// [HOST:]PORT without a scheme, as a listener is given it; the host is `defaultHost` when left out.
std::optional<TcpAddress> ParseListenAddress(const QString& text, const QString& defaultHost, QString& error);

// tcp://HOST:PORT, the host in brackets when it holds a colon.
QString TcpAddressText(const TcpAddress& address);

} // namespace cardrw

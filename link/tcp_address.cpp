#include "link/tcp_address.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <algorithm>

namespace cardrw {

namespace {
QString Said(const char* english, const QString& name) {
    return QCoreApplication::translate("cardrw", english).arg(name);
}

QString Said(const char* english, const QString& name, const QString& part) {
    return QCoreApplication::translate("cardrw", english).arg(name, part);
}

// A host name as DNS spells one (letters, digits, '-' and '.'; labels of at most 63 bytes, 253 in
// all), or an IPv4 address. A name whose last label is a number is meant as an address.
bool IsHostName(QStringView host) {
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.';
        if (!ok)
            return false;
    }
    if (host.startsWith(u'.') || host.startsWith(u'-') || host.contains(u"..") || host.size() > 253)
        return false;
    const QStringView name = host.endsWith(u'.') ? host.chopped(1) : host;
    for (const QStringView label : name.split(u'.'))
        if (label.size() > 63)
            return false;
    const QStringView last = name.mid(name.lastIndexOf(u'.') + 1);
    const bool numeric = std::all_of(last.begin(), last.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (numeric) {
        QHostAddress address;
        return address.setAddress(host.toString()) && address.protocol() == QAbstractSocket::IPv4Protocol;
    }
    return true;
}

std::optional<uint16_t> PortNumber(QStringView text, bool anyPort) {
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int port = text.toInt();
    if (port > 65535 || (port == 0 && !anyPort))
        return std::nullopt;
    return static_cast<uint16_t>(port);
}

// HOST:PORT, the host in brackets when it is an IPv6 address; `name` is what the messages quote.
std::optional<TcpAddress> ParseHostAndPort(QStringView rest, const QString& name, bool anyPort, QString& error) {
    QStringView host;
    QStringView port;
    bool hasPort = false;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) {
            error = Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' opens a '[' it never closes"), name);
            return std::nullopt;
        }
        host = rest.mid(1, close - 1);
        const QStringView after = rest.mid(close + 1);
        hasPort = after.startsWith(u':');
        if (!after.isEmpty() && !hasPort) {
            error = Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' has '%2' after its host, not ':PORT'"), name,
                         after.toString());
            return std::nullopt;
        }
        port = hasPort ? after.mid(1) : QStringView();
        if (QHostAddress address;
            !address.setAddress(host.toString()) || address.protocol() != QAbstractSocket::IPv6Protocol) {
            error = Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' has '%2' in brackets, not an IPv6 address"),
                         name, host.toString());
            return std::nullopt;
        }
    } else if (rest.contains(u'@')) {
        error = Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' names a user (USER@): a reader's address takes "
                                                 "none, only HOST:PORT"),
                     name);
        return std::nullopt;
    } else {
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon >= 0 && rest.left(colon).contains(u':')) {
            error = Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' holds an IPv6 address without brackets "
                                                     "([ADDRESS]:PORT)"),
                         name);
            return std::nullopt;
        }
        hasPort = colon >= 0;
        host = hasPort ? rest.left(colon) : rest;
        port = hasPort ? rest.mid(colon + 1) : QStringView();
        if (!host.isEmpty() && !IsHostName(host)) {
            error = Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' has '%2' as its host, which is neither a host "
                                                     "name nor an address"),
                         name, host.toString());
            return std::nullopt;
        }
    }
    if (host.isEmpty()) {
        error = Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' names no host"), name);
        return std::nullopt;
    }
    if (!hasPort || port.isEmpty()) {
        error = Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' names no port (HOST:PORT)"), name);
        return std::nullopt;
    }
    const auto number = PortNumber(port, anyPort);
    if (!number) {
        error = anyPort ? Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' has the port '%2', not a number from 0 "
                                                           "to 65535"),
                               name, port.toString())
                        : Said(QT_TRANSLATE_NOOP("cardrw", "the address '%1' has the port '%2', not a number from 1 "
                                                           "to 65535"),
                               name, port.toString());
        return std::nullopt;
    }
    return TcpAddress{host.toString(), *number};
}
} // namespace

bool NamesNetworkAddress(const QString& name) {
    // No device is named "tcp:...": such a name is a network address mistyped.
    return name.contains(u"://") || name.startsWith(u"tcp:", Qt::CaseInsensitive);
}

std::optional<TcpAddress> ParseTcpAddress(const QString& name, QString& error, bool anyPort) {
    if (!name.startsWith(QStringView(kTcpScheme), Qt::CaseInsensitive)) {
        error = Said(QT_TRANSLATE_NOOP("cardrw", "'%1' is no address a reader can be reached at: a reader on the "
                                                 "network is tcp://HOST:PORT, one on a serial line is named by its "
                                                 "device"),
                     name);
        return std::nullopt;
    }
    return ParseHostAndPort(QStringView(name).mid(std::size(kTcpScheme) - 1), name, anyPort, error);
}

std::optional<TcpAddress> ParseListenAddress(const QString& text, const QString& defaultHost, QString& error) {
    if (text.startsWith(QStringView(kTcpScheme), Qt::CaseInsensitive))
        return ParseTcpAddress(text, error, true);
    // A port alone is digits; a host without ":PORT" names no port.
    const bool portOnly =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return ParseHostAndPort(portOnly ? defaultHost + u':' + text : text, text, true, error);
}

QString TcpAddressText(const TcpAddress& address) {
    const QString host = address.host.contains(u':') ? u'[' + address.host + u']' : address.host;
    return QString::fromUtf16(kTcpScheme) + host + u':' + QString::number(address.port);
}

} // namespace cardrw

#include "link/port_failure.h"

#include "link/port_hint.h"

#include <QCoreApplication>

namespace cardrw {

QString ClosedAtOnceFailure(const QString& address) {
    return QCoreApplication::translate("cardrw", "the reader at %1 closed the connection at once, before answering "
                                                 "anything; it (or its device server) may be serving another program")
        .arg(address);
}

namespace {
QString ConnectionFailure(const ECommsError& error, const QString& address) {
    switch (error.Why()) {
    case ECommsError::Cause::Refused:
        return QCoreApplication::translate("cardrw", "the reader at %1 refused the connection: nothing listens there")
            .arg(address);
    case ECommsError::Cause::HostNotFound:
        return QCoreApplication::translate("cardrw", "the reader at %1 cannot be reached: its host is not known")
            .arg(address);
    case ECommsError::Cause::ClosedAtOnce:
        return ClosedAtOnceFailure(address);
    case ECommsError::Cause::TimedOut:
        return QCoreApplication::translate("cardrw", "the reader at %1 cannot be reached: no connection within %2 s")
            .arg(address)
            .arg(kTcpConnectTimeoutMs / 1000);
    default:
        return QCoreApplication::translate("cardrw", "the reader at %1 cannot be reached: %2")
            .arg(address, QString::fromUtf8(error.what()));
    }
}
} // namespace

QString PortOpeningFailure(const ECommsError& error, const QString& port) {
    if (NamesNetworkAddress(port))
        return ConnectionFailure(error, port);
    const QString name = port.isEmpty() ? QStringLiteral("''") : port;
    QString message =
        error.InUse() ? QCoreApplication::translate(
                            "cardrw", "the port %1 is in use: another program, or another cardrw, holds it")
                            .arg(name)
        : error.NotADevice()
            ? QCoreApplication::translate(
                  "cardrw", "the port %1 could not be opened: it is a folder or a file, not a serial device")
                  .arg(name)
            : QCoreApplication::translate("cardrw", "the port %1 could not be opened: %2")
                  .arg(name, QString::fromUtf8(error.what()));
    if (error.PermissionDenied())
        message += QStringLiteral("\n") + QCoreApplication::translate("cardrw", kDialoutHint);
    return message;
}

} // namespace cardrw

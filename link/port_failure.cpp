/*
 * Builds the message for a failed opening from the error's cause, adding a second line when
 * permission was denied.
 */
#include "link/port_failure.h"

#include "link/port_hint.h"

#include <QCoreApplication>

namespace cardrw {

QString PortOpeningFailure(const ECommsError& error, const QString& port) {
    const QString name = port.isEmpty() ? QStringLiteral("''") : port;
    // The two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the port name stays as
    // typed.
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
    // PermissionDenied falls to the last case above, so the hint follows the system's reason.
    if (error.PermissionDenied())
        message += QStringLiteral("\n") + QCoreApplication::translate("cardrw", kDialoutHint);
    return message;
}

} // namespace cardrw

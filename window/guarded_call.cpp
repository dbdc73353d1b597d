#include "window/guarded_call.h"

#include "protocol/convert_error.h"

#include <QCoreApplication>

#include <exception>

namespace cardrw {

namespace {
void ShowError(Dialogs& dialogs, const QString& message) {
    dialogs.ShowMessage(Dialogs::Icon::Error, QCoreApplication::applicationName(), message + QLatin1Char('.'));
}
} // namespace

void GuardedCall(Dialogs& dialogs, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const EConvertError& e) {
        ShowError(dialogs, QString::fromStdU16String(e.Message()));
    } catch (const std::exception& e) {
        ShowError(dialogs, QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(dialogs, QStringLiteral("Unknown error"));
    }
}

} // namespace cardrw

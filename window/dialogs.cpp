#include "window/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace cardrw {

namespace {
QMessageBox::Icon ToIcon(Dialogs::Icon icon) {
    switch (icon) {
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

void MessageBoxDialogs::ShowMessage(Icon icon, const QString& title, const QString& text) {
    QMessageBox box(ToIcon(icon), title, text, QMessageBox::Ok, parent_);
    box.exec();
}

bool MessageBoxDialogs::ConfirmOkCancel(Icon icon, const QString& title, const QString& text) {
    QMessageBox box(ToIcon(icon), title, text, QMessageBox::Ok | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel); // Escape and the close box answer Cancel
    return box.exec() == QMessageBox::Ok;
}

QString MessageBoxDialogs::ChooseSaveFile(const QString& title, const QString& suggested, const QString& filter) {
    return QFileDialog::getSaveFileName(parent_, title, suggested, filter); // asks before replacing a file
}

} // namespace cardrw

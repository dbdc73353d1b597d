#include "station/file_dialogs.h"

#include "card/card_file_kinds.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

namespace cardrw::station {

QIcon NamesOnlyIconProvider::icon(const QFileInfo& info) const {
    return icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
}

QString NamesOnlyIconProvider::type(const QFileInfo& info) const {
    if (info.isDir())
        return QFileIconProvider::type(info);
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

void ListFilesByName(QFileDialog& dialog) {
    static NamesOnlyIconProvider provider; // outlives every dialog
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&provider);
}

namespace {
// Q_DECLARE_TR_FUNCTIONS rather than a helper taking a variable, so that lupdate finds the texts.
struct FileDialogText {
    Q_DECLARE_TR_FUNCTIONS(FileDialogs)
};

QString Chosen(QFileDialog& dialog) {
    ListFilesByName(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
} // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& start, const QString& filter) {
    QFileDialog dialog(parent, title, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Chosen(dialog);
}

QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                         bool confirmOverwrite) {
    QFileDialog dialog(parent, title, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    return Chosen(dialog);
}

QString CardFileFilter() {
    //: %1 is the card files' patterns, "*.mct *.json *.bin *.mfd *.dump *.eml".
    return FileDialogText::tr("Card files (%1)").arg(QString::fromStdString(card::CardFilePatterns())) +
           QStringLiteral(";;") + FileDialogText::tr("All files (*)");
}

} // namespace cardrw::station

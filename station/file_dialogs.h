#pragma once

#include <QFileIconProvider>
#include <QString>

class QFileDialog;
class QWidget;

namespace cardrw::station {

// Icons and types of the files a dialog lists, from their names alone. Telling a type from a
// file's contents opens and closes the file in this process; for the issuance journal's log and
// shared memory that drops the process's locks on them (POSIX locks belong to the process, not to
// one descriptor), and another program on the journal then takes itself for the last one and
// deletes the log a running issue still writes to.
class NamesOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Qt's own file dialog with those icons (a desktop's dialog in this process would look inside the
// files too): `dialog` is set up for it.
void ListFilesByName(QFileDialog& dialog);

// The file chosen to open, or to save to (an empty text when none was): the station's dialogs.
// `confirmOverwrite` false: the caller never replaces a file and says so itself.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& start, const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                         bool confirmOverwrite = true);

// The filter of the dialogs that open and save card files, made from kCardFileKinds.
QString CardFileFilter();

} // namespace cardrw::station

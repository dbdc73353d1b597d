// The station window's files: card files opened, saved and compared with the card map, the key
// files tried after the profiles, and the keys found saved as a profile.
#include "station/station_window.h"

#include "card/image_file.h"
#include "card/key_list.h"
#include "card/unknown_refusal.h"
#include "station/card_map_model.h"
#include "station/compare_dialog.h"
#include "station/key_profiles.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>

namespace cardrw::station {

bool StationWindow::OpenFile(const QString& path) {
    const auto image = card::LoadImageFile(path.toStdString());
    if (!image) {
        SetStatus(QString::fromStdString(image.error()), true);
        return false;
    }
    map_->Load(*image);
    filePath_ = path;
    AddRecent(path);
    SetStatus(tr("Opened %1: %2 unknown bytes.").arg(path).arg(image->UnknownCount()));
    UpdateActions();
    return true;
}

bool StationWindow::SaveFile(const QString& path) {
    const auto format = card::FormatForPath(path.toStdString());
    if (!format) {
        SetStatus(
            tr("%1: not saved: the name must end in %2").arg(path, QString::fromStdString(card::KnownExtensions())),
            true);
        return false;
    }
    const card::CardImage& image = map_->Image();
    if (!card::HoldsUnknownBytes(*format) && !image.FullyKnown()) {
        SetStatus(tr("%1: not saved: %2")
                      .arg(path, QString::fromStdString(card::UnknownRefusal(
                                     image, "." + QFileInfo(path).suffix().toLower().toStdString()))),
                  true);
        return false;
    }
    if (const auto saved = card::SaveImageFile(path.toStdString(), image); !saved) {
        SetStatus(QString::fromStdString(saved.error()), true);
        return false;
    }
    filePath_ = path;
    map_->Load(image); // what the file holds is the new point of comparison
    AddRecent(path);
    SetStatus(tr("Saved to %1.").arg(path));
    return true;
}

void StationWindow::CompareWithFile(const QString& path) {
    const auto file = card::LoadImageFile(path.toStdString());
    if (!file) {
        SetStatus(QString::fromStdString(file.error()), true);
        return;
    }
    CompareDialog dialog(filePath_.isEmpty() ? tr("the card map") : QFileInfo(filePath_).fileName(), map_->Image(),
                         QFileInfo(path).fileName(), *file, this);
    SetStatus(dialog.Summary());
    if (isVisible())
        dialog.exec();
}

QStringList StationWindow::KeyFiles() const {
    return QSettings().value(QStringLiteral("keyFiles")).toStringList();
}

bool StationWindow::AddKeyFile(const QString& path) {
    const auto keys = card::LoadKeyFile(path.toStdString());
    if (!keys) {
        SetStatus(QString::fromStdString(keys.error()), true);
        return false;
    }
    if (keys->empty()) {
        SetStatus(tr("%1 holds no key; it is not added.").arg(path), true);
        return false;
    }
    QStringList files = KeyFiles();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!files.contains(absolute))
        files << absolute;
    QSettings().setValue(QStringLiteral("keyFiles"), files);
    ShowKeyFiles();
    SetStatus(
        tr("%1: %n key(s), tried after the profiles and the default keys.", nullptr, static_cast<int>(keys->size()))
            .arg(path));
    return true;
}

void StationWindow::ForgetKeyFiles() {
    QSettings().remove(QStringLiteral("keyFiles"));
    ShowKeyFiles();
    SetStatus(tr("Only the profiles and the default keys are tried now."));
}

void StationWindow::ShowKeyFiles() {
    const QStringList files = KeyFiles();
    QStringList names;
    for (const QString& file : files)
        names << QFileInfo(file).fileName();
    keyFiles_->setText(files.isEmpty() ? tr("then the default keys")
                                       : tr("then the default keys and %1").arg(names.join(QStringLiteral(", "))));
    keyFiles_->setToolTip(files.join(QStringLiteral("\n")));
}

bool StationWindow::SaveFoundKeysAsProfile(const QString& name) {
    QString error;
    if (!profiles_.Save(name, foundKeys_, &error)) {
        SetStatus(tr("The profile was not saved: %1").arg(error), true);
        return false;
    }
    SetProfiles(profiles_);
    profile_->setCurrentIndex(profile_->findData(name));
    SetStatus(tr("The keys found were saved as the profile \"%1\".").arg(name));
    return true;
}

void StationWindow::CompareFiles(const QString& first, const QString& second) {
    const auto left = card::LoadImageFile(first.toStdString());
    const auto right = card::LoadImageFile(second.toStdString());
    if (!left || !right) {
        SetStatus(QString::fromStdString(!left ? left.error() : right.error()), true);
        return;
    }
    CompareDialog dialog(QFileInfo(first).fileName(), *left, QFileInfo(second).fileName(), *right, this);
    SetStatus(dialog.Summary());
    dialog.exec();
}

} // namespace cardrw::station

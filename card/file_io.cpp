#include "card/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace cardrw::card {

std::optional<std::string> WhyNotAPlainFile(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (info.isSymLink() && !info.exists())
        return path + ": a link to nothing";
    if (info.isDir())
        return path + ": is a folder";
    if (info.exists() && !info.isFile())
        return path + ": is not a regular file (a device or a pipe)";
    return std::nullopt;
}

Outcome<QByteArray> ReadSmallFile(const std::string& path, size_t maxBytes) {
    if (const auto why = WhyNotAPlainFile(path))
        return Outcome<QByteArray>::Fail(*why + "; it cannot be read");
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return Outcome<QByteArray>::Fail(path + ": cannot be read: " + file.errorString().toStdString());
    if (static_cast<size_t>(file.size()) > maxBytes)
        return Outcome<QByteArray>::Fail(path + ": " + std::to_string(file.size()) + " bytes, more than such a file " +
                                         "ever holds (" + std::to_string(maxBytes) + ")");
    QByteArray content = file.read(static_cast<qint64>(maxBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return Outcome<QByteArray>::Fail(path + ": cannot be read: " + file.errorString().toStdString());
    if (static_cast<size_t>(content.size()) > maxBytes)
        return Outcome<QByteArray>::Fail(path + ": more than " + std::to_string(maxBytes) +
                                         " bytes, more than such a file ever holds");
    return Outcome<QByteArray>::Ok(std::move(content));
}

std::optional<std::string> SaveWhole(const std::string& path, const QByteArray& content, Replace replace) {
    if (const auto why = WhyNotAPlainFile(path))
        return *why + "; it is never replaced";
    const QString name = QString::fromStdString(path);
    // Another program may have made the file while the card was read.
    if (replace == Replace::No && QFileInfo(name).exists())
        return path + ": already exists; it is left as it is";
    QSaveFile file(name);
    // Unbuffered, so a full disk fails the write itself instead of a flush that commit() may not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return path + ": cannot be written: " + file.errorString().toStdString();
    if (file.write(content) != content.size()) {
        const std::string why = file.errorString().toStdString();
        file.cancelWriting();
        return path + ": cannot be written: " + why + "; the file is left as it was";
    }
    if (!file.commit())
        return path + ": cannot be written: " + file.errorString().toStdString() + "; the file is left as it was";
    return std::nullopt;
}

} // namespace cardrw::card

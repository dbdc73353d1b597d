#include "station/key_profiles.h"

#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace cardrw::station {

namespace {
constexpr int kFormatVersion = 1;
constexpr char kSuffix[] = ".keys.json";

// Q_DECLARE_TR_FUNCTIONS rather than a helper taking a variable, so that lupdate finds the texts.
struct KeyProfileText {
    Q_DECLARE_TR_FUNCTIONS(KeyProfiles)
};

QString KeyHex(const Key& key) {
    return QString::fromStdString(HexOf(key));
}

std::optional<Key> KeyFromHex(const QString& text) {
    Key key{};
    const auto bytes = ParseHex(text.toStdString(), key.size(), HexGaps::None);
    if (!bytes)
        return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}
} // namespace

KeyProfiles::KeyProfiles(QString folder) : folder_(std::move(folder)) {}

// Linux: $XDG_CONFIG_HOME, else ~/.config. Windows: %LOCALAPPDATA% (AppData\Local), so the card
// keys stay on this machine rather than travel with a roaming profile.
QString KeyProfiles::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/cardrw/key-profiles");
}

QStringList KeyProfiles::Names() const {
    QStringList names;
    for (const QString& file : QDir(folder_).entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name))
        names << file.chopped(static_cast<int>(qstrlen(kSuffix)));
    return names;
}

std::optional<QString> KeyProfiles::NameProblem(const QString& name) {
    static const QRegularExpression allowed(QStringLiteral("^[\\p{L}\\p{N} ._-]+$"));
    if (name.trimmed().isEmpty())
        return KeyProfileText::tr("a profile needs a name");
    if (name.size() > 64)
        return KeyProfileText::tr("a profile's name has at most 64 characters");
    if (!allowed.match(name).hasMatch() || name.startsWith('.'))
        return KeyProfileText::tr("a profile's name may hold letters, digits, blanks, '-', '_' and '.' (not first)");
    return std::nullopt;
}

QString KeyProfiles::PathOf(const QString& name) const {
    return folder_ + QStringLiteral("/") + name + kSuffix;
}

std::optional<card::KeyTable> KeyProfiles::Load(const QString& name, QString* error) const {
    const QString path = PathOf(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = KeyProfileText::tr("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject root = document.object();
    if (parseError.error != QJsonParseError::NoError || root.value("version").toInt() != kFormatVersion) {
        *error = KeyProfileText::tr("%1: not a key profile of this version").arg(path);
        return std::nullopt;
    }
    card::KeyTable keys{};
    for (const QJsonValue& entry : root.value("sectors").toArray()) {
        const QJsonObject sector = entry.toObject();
        const int number = sector.value("sector").toInt(-1);
        if (number < 0 || number >= static_cast<int>(card::kSectors)) {
            *error = KeyProfileText::tr("%1: a sector number is missing or not 0 to 15").arg(path);
            return std::nullopt;
        }
        for (const auto& [member, slot] : {std::pair{"a", &keys[number].a}, std::pair{"b", &keys[number].b}}) {
            if (!sector.contains(member))
                continue;
            const auto key = KeyFromHex(sector.value(member).toString());
            if (!key) {
                *error = KeyProfileText::tr("%1: sector %2: key %3 is not 12 hexadecimal digits")
                             .arg(path)
                             .arg(number)
                             .arg(QString(member).toUpper());
                return std::nullopt;
            }
            *slot = *key;
        }
    }
    return keys;
}

bool KeyProfiles::Save(const QString& name, const card::KeyTable& keys, QString* error) const {
    if (const auto problem = NameProblem(name)) {
        *error = *problem;
        return false;
    }
    if (!QDir().mkpath(folder_)) {
        *error = KeyProfileText::tr("%1: the folder could not be made").arg(folder_);
        return false;
    }
    QJsonArray sectors;
    for (size_t s = 0; s < card::kSectors; ++s) {
        if (!keys[s].a && !keys[s].b)
            continue;
        QJsonObject sector{{"sector", static_cast<int>(s)}};
        if (keys[s].a)
            sector["a"] = KeyHex(*keys[s].a);
        if (keys[s].b)
            sector["b"] = KeyHex(*keys[s].b);
        sectors.append(sector);
    }
    const QJsonObject root{{"version", kFormatVersion}, {"name", name}, {"sectors", sectors}};
    // Card keys: for the user's eyes only (on Windows the folder is in the user's profile, private
    // by its access list; there are no mode bits to set).
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSaveFile file(PathOf(name));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        *error = KeyProfileText::tr("%1: %2").arg(PathOf(name), file.errorString());
        return false;
    }
    return true;
}

std::vector<Key> KeyProfiles::KeysOf(const card::KeyTable& keys) {
    std::vector<Key> list;
    for (const card::SectorKeys& sector : keys)
        for (const auto& key : {sector.a, sector.b})
            if (key && std::find(list.begin(), list.end(), *key) == list.end())
                list.push_back(*key);
    return list;
}

} // namespace cardrw::station

#include "station/editors/hex_field.h"

#include "protocol/hex_parse.h"

#include <QByteArray>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace cardrw::station {

namespace {
QByteArray Raw(std::span<const uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}
} // namespace

void MakeHexField(QLineEdit* edit, int bytes) {
    // No maximum length: it would cut a pasted text short instead of refusing it.
    const QRegularExpression digits(QStringLiteral("[0-9A-Fa-f]{0,%1}").arg(2 * bytes));
    edit->setValidator(new QRegularExpressionValidator(digits, edit));
}

std::optional<std::vector<uint8_t>> HexFieldBytes(const QLineEdit* edit, int bytes) {
    return ParseHex(edit->text().toStdString(), static_cast<size_t>(bytes), HexGaps::None);
}

QString SpacedHex(std::span<const uint8_t> bytes) {
    return QString::fromLatin1(Raw(bytes).toHex(' ').toUpper());
}

QString PlainHex(std::span<const uint8_t> bytes) {
    return QString::fromLatin1(Raw(bytes).toHex().toUpper());
}

} // namespace cardrw::station

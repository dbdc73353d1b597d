/*
 * Sets up line edits for hexadecimal input and converts between bytes and text. The validator lets
 * unfinished input stand, so completeness is checked only when HexFieldBytes reads the field.
 */
#include "station/editors/hex_field.h"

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
    const QString text = edit->text();
    static const QRegularExpression hexOnly(QStringLiteral("^[0-9A-Fa-f]*$"));
    // The digits are checked again because setText bypasses the validator, and fromHex skips
    // characters that are not hexadecimal, which would yield fewer bytes than asked for.
    if (text.size() != 2 * bytes || !hexOnly.match(text).hasMatch())
        return std::nullopt;
    const QByteArray decoded = QByteArray::fromHex(text.toLatin1());
    return std::vector<uint8_t>(decoded.begin(), decoded.end());
}

QString SpacedHex(std::span<const uint8_t> bytes) {
    return QString::fromLatin1(Raw(bytes).toHex(' ').toUpper());
}

QString PlainHex(std::span<const uint8_t> bytes) {
    return QString::fromLatin1(Raw(bytes).toHex().toUpper());
}

} // namespace cardrw::station

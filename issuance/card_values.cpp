#include "issuance/card_values.h"

#include "protocol/reply_decoder.h"

#include <QByteArray>
#include <QString>

namespace cardrw::issuance {

std::string UidTenDigits(const Uid& uid) {
    const std::u16string text = CardNumberText(uid[0], uid[1], uid[2], uid[3]);
    return QString::fromStdU16String(text.substr(text.size() - 10)).toStdString();
}

std::string UidsTenDigits(const std::string& uids) {
    std::string digits;
    for (const QString& text : QString::fromStdString(uids).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
        if (bytes.size() != 4 || text.size() != 8)
            continue;
        digits += (digits.empty() ? "" : " ") +
                  UidTenDigits({static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]),
                                static_cast<uint8_t>(bytes[2]), static_cast<uint8_t>(bytes[3])});
    }
    return digits;
}

} // namespace cardrw::issuance

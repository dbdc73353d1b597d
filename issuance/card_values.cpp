#include "issuance/card_values.h"

#include "protocol/hex_parse.h"
#include "protocol/reply_decoder.h"

#include <QString>
#include <QStringList>

namespace cardrw::issuance {

std::string UidTenDigits(const Uid& uid) {
    const std::u16string text = CardNumberText(uid[0], uid[1], uid[2], uid[3]);
    return QString::fromStdU16String(text.substr(text.size() - 10)).toStdString();
}

std::string UidsTenDigits(const std::string& uids) {
    std::string digits;
    for (const QString& text : QString::fromStdString(uids).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (const auto uid = UidFromText(text.toStdString()))
            digits += (digits.empty() ? "" : " ") + UidTenDigits(*uid);
    }
    return digits;
}

} // namespace cardrw::issuance

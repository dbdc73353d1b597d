#include "issuance/card_values.h"

#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"
#include "protocol/reply_decoder.h"

#include <QString>
#include <QStringList>

namespace cardrw::issuance {

QString CardText(const Uid& uid) {
    return QString::fromStdString(UidText(uid)); // protocol/ spells it in std::string
}

QString UidTenDigits(const Uid& uid) {
    const std::u16string text = CardNumberText(uid[0], uid[1], uid[2], uid[3]);
    return QString::fromStdU16String(text.substr(text.size() - 10));
}

QString UidsTenDigits(const QString& uids) {
    QStringList digits;
    for (const QString& text : uids.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (const auto uid = UidFromText(text.toStdString()))
            digits << UidTenDigits(*uid);
    }
    return digits.join(QLatin1Char(' '));
}

} // namespace cardrw::issuance

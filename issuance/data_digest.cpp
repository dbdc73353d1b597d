#include "issuance/data_digest.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace cardrw::issuance {

QString DataSha256(const SectorData& data) {
    return SectorsSha256({{0, data}});
}

QString SectorsSha256(const std::map<int, SectorData>& sectors) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& [sector, data] : sectors)
        hash.addData(QByteArrayView(data.data(), static_cast<qsizetype>(data.size())));
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace cardrw::issuance

#include "issuance/data_digest.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace cardrw::issuance {

std::string DataSha256(const SectorData& data) {
    return SectorsSha256({{0, data}});
}

std::string SectorsSha256(const std::map<int, SectorData>& sectors) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& [sector, data] : sectors)
        hash.addData(QByteArrayView(data.data(), static_cast<qsizetype>(data.size())));
    return hash.result().toHex().toStdString();
}

} // namespace cardrw::issuance

#include "issuance/data_digest.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace cardrw::issuance {

std::string DataSha256(const SectorData& data) {
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace cardrw::issuance

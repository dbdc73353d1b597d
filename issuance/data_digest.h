#pragma once

#include "issuance/card_values.h"

#include <QString>

#include <map>

namespace cardrw::issuance {

// The SHA-256 of the 48 bytes, in lower-case hexadecimal: the journal keeps this, never the data.
QString DataSha256(const SectorData& data);

// The SHA-256 of every sector's bytes in the order of their sectors: for one sector, DataSha256 of
// its bytes, so a card of one sector is journalled alike with or without a layout.
QString SectorsSha256(const std::map<int, SectorData>& sectors);

} // namespace cardrw::issuance

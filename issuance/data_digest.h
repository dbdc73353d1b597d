#pragma once

#include "issuance/card_values.h"

#include <string>

namespace cardrw::issuance {

// The SHA-256 of the 48 bytes, in lower-case hexadecimal: the journal keeps this, never the data.
std::string DataSha256(const SectorData& data);

} // namespace cardrw::issuance

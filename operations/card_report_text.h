#pragma once

#include "operations/issuance_engine.h"

#include <string>

namespace cardrw {

// The operator's line for a card: "R001 1A2B3C4D issued", with the reason after a colon for
// anything else, and when an already issued card was issued.
QString CardReportLine(const CardReport& report);

// Whether the operator hears that the card was not issued (three short beeps): anything but an
// issue or a card already issued, which nothing was done to.
bool CardFailed(const CardReport& report);

// The same as one compact JSON object: {"record":..,"uid":..,"result":..,"detail":..,"issued_at":..}.
QString CardReportJson(const CardReport& report);

} // namespace cardrw

#pragma once

#include "issuance/journal.h"

#include <string>
#include <vector>

namespace cardrw::issuance {

enum class ListingFormat { Text, Csv, Json };

// Every attempt, one per line (text, CSV with a header row) or one JSON array of objects.
std::string FormatAttempts(const std::vector<AttemptRow>& attempts, ListingFormat format);

// For the issuer's own system: `record,uid,time,result`, one line per record in the order of its
// first attempt. A record that was issued shows its latest issue; any other its latest attempt.
std::string ExportCsv(const std::vector<AttemptRow>& attempts);

// Writes `text` to a new file (through a temporary file, so a failure leaves nothing half
// written). An existing file is never replaced. Throws JournalError naming the file.
void WriteNewFile(const std::string& path, const std::string& text);

} // namespace cardrw::issuance

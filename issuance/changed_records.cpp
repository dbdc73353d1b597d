#include "issuance/changed_records.h"

#include "card/translated.h"
#include "issuance/data_digest.h"

#include <map>

namespace cardrw::issuance {

std::vector<std::string> ChangedRecords(Journal& journal, const IssuanceFile& file, const std::string& job,
                                        int sector) {
    std::map<std::string, std::string> issued;
    for (const AttemptRow& attempt : journal.Attempts(job))
        if (attempt.result == AttemptResult::Issued)
            issued[attempt.record] = attempt.dataSha256;
    std::vector<std::string> changed;
    for (const IssuanceRow& row : file.rows) {
        const auto it = issued.find(row.record);
        if (it != issued.end() && !it->second.empty() && it->second != SectorsSha256(RowSectors(row, sector)))
            changed.push_back(
                card::Translated(QT_TRANSLATE_NOOP("cardrw", "line %1: record %2"), row.line, row.record));
    }
    return changed;
}

} // namespace cardrw::issuance

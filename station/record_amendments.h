#pragma once

#include <QString>

#include <string>

namespace cardrw::station {

// What the issuance page asks of a job's journal besides its run: a record re-issued or released
// with the operator's reason, and the job's exports. Each opens the journal for itself.

// What was done, in a sentence for the page's status (why not, when nothing was).
struct JournalAnswer {
    bool done = false;
    QString said;
};

enum class Amendment {
    Reissue, // an issued record goes to a new card: the old one is lost or broken
    Release, // a record in doubt is freed for other cards
};
// The reason and the operator's name without the blanks around them, as the journal keeps them.
JournalAnswer Amend(Amendment amendment, const std::string& journalPath, const QString& job, const QString& record,
                    const QString& reason, const QString& operatorName);

// The issuer's CSV and the audit CSV of the job, to new files (an existing file is left alone).
JournalAnswer ExportIssuer(const std::string& journalPath, const QString& job, const QString& path);
JournalAnswer ExportAudit(const std::string& journalPath, const QString& job, const QString& path);

} // namespace cardrw::station

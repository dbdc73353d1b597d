#pragma once

#include "issuance/issuance_file.h"
#include "issuance/journal.h"

#include <QStringList>

namespace cardrw::issuance {

// The rows of `file` whose record the job issued with other data than the row holds now: the file
// was changed since, or another file of the same name is run under the same job. Taking such a
// record as issued would leave the new data on no card without a word. "line 4: record R004", in
// the file's order.
QStringList ChangedRecords(Journal& journal, const IssuanceFile& file, const QString& job, int sector);

// Throws Failure (Outcome::BadArgument) naming the journal, the job and each changed record when
// ChangedRecords finds any: a changed list is a new job.
void RefuseChangedRecords(Journal& journal, const IssuanceFile& file, const QString& job, int sector);

} // namespace cardrw::issuance

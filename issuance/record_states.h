#pragma once

#include "issuance/attempt_result.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw::issuance {

class Journal;

// Where one record of a list stands in its job.
enum class RecordState {
    Waiting,  // no card holds it yet (never tried, or a card it was issued to took another record)
    Issued,   // a card holds it, verified
    InDoubt,  // a card may hold it: it waits for that card or a release
    Failed,   // its last attempt failed and wrote nothing; it goes to the next card
    Released, // on no card: the operator released it, or its card was written with another record since;
              // it goes to the next card
    Reissued, // its card was lost or broken; it goes to the next card
};
std::string_view RecordStateName(RecordState state);    // "waiting", "issued", "in-doubt", ...
RecordState RecordStateFromName(std::string_view name); // Waiting for a name it does not know

struct RecordStatus {
    int position = 0; // in the list, from 0
    QString record;
    RecordState state = RecordState::Waiting;
    QString uid;               // the card that holds it, or the cards that may (blank-separated); failed: the
                               // card tried; none for a record on no card
    QString time;              // of the attempt that settled its state
    int attempts = 0;          // cards tried for it, skips of a card already issued not counted
    QString issuedSha256 = {}; // issued: the digest of the data its card was written with
    std::optional<AttemptResult> lastResult = {}; // of the attempt that settled its state; none when never tried
};

// The columns position, record, state (a RecordStateName), uid, time, attempts, the issued
// data's digest and the result of the attempt that settled the state, one row per
// record of the list bound as a JSON array of strings (the second value; the job is the first), in
// the list's order: for a table model over the journal as well as for RecordStates.
QString RecordStatesQuery();

// Every record of `records` in the job, in order.
std::vector<RecordStatus> RecordStates(Journal& journal, const QString& job, const std::vector<QString>& records);

} // namespace cardrw::issuance

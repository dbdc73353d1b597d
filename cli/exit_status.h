#pragma once

#include "reader/outcome.h"

namespace cardrw::cli {

// cardrw-cli's exit statuses, one for each way its work can end.
inline constexpr int kExitOk = 0;
inline constexpr int kExitReaderFailure = 1; // another status code, or only part of a sector read
inline constexpr int kExitBadArgument = 2;
inline constexpr int kExitPortFailed = 3; // the port could not be opened, or was lost
inline constexpr int kExitNoReply = 4;
inline constexpr int kExitBadCheck = 5;
inline constexpr int kExitNoCard = 6;
inline constexpr int kExitAuthFailed = 7;
inline constexpr int kExitBadReply = 8;      // a reply the reader never sends for this request
inline constexpr int kExitNotVerified = 9;   // written, but the sector could not be read back
inline constexpr int kExitVerifyFailed = 10; // written, but the sector reads back otherwise
inline constexpr int kExitCardSwapped = 11;  // the card that answered is not the card that was polled
inline constexpr int kExitJournalFailed = 12;
inline constexpr int kExitCardOfOtherJob = 13;
inline constexpr int kExitInterrupted = 130; // SIGINT; SIGTERM gives 143

// The exit status of an outcome as it stands alone, for a reply or a card reported on its way.
int StatusOf(Outcome outcome);

// The exit status the program ends with: after SIGINT or SIGTERM, whatever the outcome (a reply
// that never came while the program waited for it included), 130 or 143; otherwise StatusOf().
int ExitStatusOf(Outcome outcome);

} // namespace cardrw::cli

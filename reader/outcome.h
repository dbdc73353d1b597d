#pragma once

#include "protocol/card_types.h"
#include "protocol/pending_kind.h"
#include "protocol/reader_status.h"
#include "protocol/reply.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cardrw {

// Each way a request, or the work around it, can end; cardrw-cli exits with these statuses.
enum ExitCode : int {
    kExitOk = 0,
    kExitReaderFailure = 1, // another status code, or only part of a sector read
    kExitBadArgument = 2,
    kExitPortFailed = 3, // the port could not be opened, or was lost
    kExitNoReply = 4,
    kExitBadCheck = 5,
    kExitNoCard = 6,
    kExitAuthFailed = 7,
    kExitBadReply = 8,      // a reply the reader never sends for this request
    kExitNotVerified = 9,   // written, but the key cannot read the sector back
    kExitVerifyFailed = 10, // written, but the sector reads back otherwise
    kExitCardSwapped = 11,  // the card that answered is not the card that was polled
    kExitInterrupted = 130, // SIGINT; SIGTERM gives 143

    // The issuance journal cannot be opened, read or written.
    kExitJournalFailed = 12,
    // A card presented holds another job's record and was not written.
    kExitCardOfOtherJob = 13,
};

// What a taken reply says, for the exit status and the machine-readable output.
struct ReplyOutcome {
    ExitCode exit = kExitBadReply;
    TPendingKind kind = pkBeep; // the request it answers
    std::optional<uint8_t> status;
    std::optional<Uid> uid;
    std::optional<std::vector<uint8_t>> data; // only the bytes the reader read
    // Texts as the window shows them, kept from the reply itself.
    std::optional<std::u16string> resultText;
    // Set for a write once the sector has been read back.
    std::optional<bool> verified;
    std::u16string note; // why a write is not verified, or a swapped card
};

// What a parsed reply to a request of `kind` says, as an exit status and its facts.
ReplyOutcome OutcomeOf(TPendingKind kind, const Reply& reply);

// Takes a chunk as the reply to a request of `kind` only when its length matches its length byte
// and its shape is one the reader sends for that request; anything else is a bad reply.
ReplyOutcome ClassifyReply(TPendingKind kind, std::span<const uint8_t> reply);

} // namespace cardrw

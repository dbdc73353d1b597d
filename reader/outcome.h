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

// How a request, or the work around it, can end. No numbers are promised: cardrw-cli gives each its
// exit status. A batch reports the outcome of its cards that comes last in this list.
enum class Outcome {
    Ok,
    ReaderFailure, // another status code, or only part of a sector read
    BadArgument,
    PortFailed, // the port could not be opened, or was lost
    NoReply,
    BadCheck,
    NoCard,
    AuthFailed,
    BadReply,       // a reply the reader never sends for this request
    NotVerified,    // written, but the key cannot read the sector back
    VerifyFailed,   // written, but the sector reads back otherwise
    CardSwapped,    // the card that answered is not the card that was polled
    Interrupted,    // cancelled: a signal, a closed port, the operator
    JournalFailed,  // the issuance journal cannot be opened, read or written
    CardOfOtherJob, // a card presented holds another job's record and was not written
};

// What a taken reply says, for the outcome and the machine-readable output.
struct ReplyOutcome {
    Outcome code = Outcome::BadReply;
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

// What a parsed reply to a request of `kind` says, as an outcome and its facts.
ReplyOutcome OutcomeOf(TPendingKind kind, const Reply& reply);

// Takes a chunk as the reply to a request of `kind` only when its length matches its length byte
// and its shape is one the reader sends for that request; anything else is a bad reply.
ReplyOutcome ClassifyReply(TPendingKind kind, std::span<const uint8_t> reply);

} // namespace cardrw

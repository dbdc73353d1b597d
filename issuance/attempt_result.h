#pragma once

#include <optional>
#include <string_view>

namespace cardrw::issuance {

// How one attempt at a card ended, as the journal stores it.
enum class AttemptResult {
    Issued,
    VerifyFailed,
    AuthFailed,
    NoReply,
    Swapped,
    SkippedAlreadyIssued,
    NoCard,  // the reader found no card to write (it left, or two were in the field)
    Unknown, // begun and never finished, or a reply that does not say whether the card was written
};

std::string_view ResultName(AttemptResult result);
std::optional<AttemptResult> ResultFromName(std::string_view name);

} // namespace cardrw::issuance

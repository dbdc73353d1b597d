#pragma once

#include "protocol/pending_kind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cardrw::cli {

// Exit statuses of cardrw-cli, one for each way a request can end.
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
};

// The exit statuses as --help lists them.
extern const char* const kExitStatusHelp;

// Status codes in the reader's replies that the tool acts on.
inline constexpr uint8_t kStatusNoRight = 1;      // authenticated, but the card refused the operation
inline constexpr uint8_t kStatusBlock0Only = 2;   // a read got only the sector's first block
inline constexpr uint8_t kStatusBlocks01Only = 3; // a read got only the first two blocks
inline constexpr uint8_t kStatusNoCard = 8;
inline constexpr uint8_t kStatusTwoCards = 9;
inline constexpr uint8_t kStatusAuthFailed = 12;

inline constexpr size_t kSectorDataBytes = 48;
inline constexpr size_t kBlockBytes = 16;

using Uid = std::array<uint8_t, 4>;

// What a taken reply says, for the exit status and the machine-readable output.
struct ReplyOutcome {
    ExitCode exit = kExitBadReply;
    std::optional<uint8_t> status;
    std::optional<Uid> uid;
    std::optional<std::vector<uint8_t>> data; // only the bytes the reader read
    // Texts as the window shows them, kept from the reply itself.
    std::optional<std::u16string> resultText;
    // Set for a write once the sector has been read back.
    std::optional<bool> verified;
    std::u16string note; // why a write is not verified, or a swapped card
};

// Takes a chunk as the reply to a request of `kind` only when its length matches its length byte
// and its shape is one the reader sends for that request; anything else is a bad reply.
ReplyOutcome ClassifyReply(TPendingKind kind, std::span<const uint8_t> reply);

} // namespace cardrw::cli

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cardrw::cli {

// Exit statuses of cardrw-cli, one for each way a request can end.
enum ExitCode : int {
    kExitOk = 0,
    kExitReaderFailure = 1, // another status code, or a reply of no known shape
    kExitBadArgument = 2,
    kExitPortFailed = 3,
    kExitNoReply = 4,
    kExitBadCheck = 5,
    kExitNoCard = 6,
    kExitAuthFailed = 7,
};

// What a taken reply says, for the exit status and the machine-readable output.
struct ReplyOutcome {
    ExitCode exit = kExitReaderFailure;
    std::optional<uint8_t> status;
    std::optional<std::array<uint8_t, 4>> uid;
    std::optional<std::vector<uint8_t>> data;
};

ReplyOutcome ClassifyReply(std::span<const uint8_t> reply);

} // namespace cardrw::cli

#include "issuance/attempt_result.h"

#include <array>
#include <utility>

namespace cardrw::issuance {

namespace {
constexpr std::array<std::pair<AttemptResult, std::string_view>, 8> kNames{{
    {AttemptResult::Issued, "issued"},
    {AttemptResult::VerifyFailed, "verify-failed"},
    {AttemptResult::AuthFailed, "auth-failed"},
    {AttemptResult::NoReply, "no-reply"},
    {AttemptResult::Swapped, "swapped"},
    {AttemptResult::SkippedAlreadyIssued, "skipped-already-issued"},
    {AttemptResult::NoCard, "no-card"},
    {AttemptResult::Unknown, "unknown"},
}};
} // namespace

std::string_view ResultName(AttemptResult result) {
    for (const auto& [value, name] : kNames) {
        if (value == result)
            return name;
    }
    return "unknown";
}

std::optional<AttemptResult> ResultFromName(std::string_view name) {
    for (const auto& [value, text] : kNames) {
        if (text == name)
            return value;
    }
    return std::nullopt;
}

} // namespace cardrw::issuance

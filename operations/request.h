#pragma once

#include "protocol/pending_kind.h"
#include "protocol/request_frames.h"

#include <optional>
#include <variant>
#include <vector>

namespace cardrw {

// The request a command sends, built from checked arguments with the window's conversions.
struct Request {
    std::variant<BeepFrame, ReadSerialFrame, ReadSectorFrame, WriteSectorFrame, ChangeKeyFrame,
                 ChangeKeysAndAccessFrame>
        frame;
    TPendingKind kind;
    // A write is read back with the same key and compared with what was written.
    std::optional<ReadSectorFrame> readBack = std::nullopt;
    std::vector<uint8_t> written = {};
};

} // namespace cardrw

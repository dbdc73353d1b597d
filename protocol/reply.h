#pragma once

#include "protocol/card_types.h"
#include "protocol/pending_kind.h"
#include "protocol/reader_status.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cardrw {

// Sizes of the three reply shapes: status, serial number (with the card's UID), sector (UID and 48
// bytes).
inline constexpr size_t kStatusReplySize = 3;
inline constexpr size_t kSerialReplySize = 7;
inline constexpr size_t kSectorReplySize = 55;

// A reply as the request it answers reads it, parsed once from the bytes that came.
struct Reply {
    enum class Verdict {
        Taken,    // a reply the reader sends for this request, check byte passed
        BadShape, // a length, tag or status this request never gets back: it says nothing
        BadCheck, // a fitting shape whose check byte fails
    };
    Verdict verdict = Verdict::BadShape;
    uint8_t status = kStatusOk; // meaningful once taken
    std::optional<Uid> uid;     // the card the reader names, in serial and sector replies
    std::vector<uint8_t> data;  // only the blocks the reader read (16, 32 or 48 bytes)

    bool Taken() const { return verdict == Verdict::Taken; }
    bool Succeeded() const { return Taken() && status == kStatusOk; }
    // A read that got one or two blocks of three: the reply is whole, the sector is not.
    bool PartlyRead() const { return Taken() && (status == kStatusBlock0Only || status == kStatusBlocks01Only); }
    // All 48 bytes of the sector.
    std::optional<SectorData> WholeSector() const;
};

// Takes `bytes` as the reply to a request of `kind` only when its length matches its length byte
// and its shape is one the reader sends for that request.
Reply ParseReply(TPendingKind kind, std::span<const uint8_t> bytes);

} // namespace cardrw

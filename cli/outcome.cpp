#include "cli/outcome.h"

#include "link/exchange.h"
#include "protocol/frame.h"
#include "protocol/reply_decoder.h"

namespace cardrw::cli {

const char* const kExitStatusHelp =
    "Exit status: 0 success; 1 the reader reported another failure, or read only part of the sector;\n"
    "2 bad argument (an empty value is one, for every option); 3 the port could not be opened or was\n"
    "lost; 4 no reply; 5 bad check byte; 6 no card; 7 authentication failed;\n"
    "8 a reply the reader never sends for this request; 9 written, not verified (the key cannot read\n"
    "the sector back); 10 written, but the sector reads back otherwise; 11 a card other than the one\n"
    "the work began with answered;\n"
    "12 the issuance journal cannot be opened, read or written (issue, journal); 130 ended by SIGINT,\n"
    "143 by SIGTERM.";

namespace {
constexpr size_t kStatusReplySize = 3;
constexpr size_t kSerialReplySize = 7;
constexpr size_t kSectorReplySize = 55;

ExitCode ExitForStatus(uint8_t status) {
    switch (status) {
    case 0:
        return kExitOk;
    case kStatusNoCard:
        return kExitNoCard;
    case kStatusAuthFailed:
        return kExitAuthFailed;
    default:
        return kExitReaderFailure;
    }
}

// The shapes the reader sends: a status reply for any request, but with status 0 (success, and no
// card number) only for a beep; a serial reply for the serial
// number, a write and both key changes, and for a read that fails; a sector reply (whole, or
// with only its first one or two blocks read) for a read.
bool ShapeFits(TPendingKind kind, std::span<const uint8_t> reply) {
    const uint8_t tag = reply[0];
    const uint8_t status = reply[1];
    switch (reply.size()) {
    case kStatusReplySize:
        return tag == kStatusReplyTag && (kind == pkBeep || status != 0);
    case kSerialReplySize:
        return tag == kSerialReplyTag && (kind == pkReadSerial || kind == pkWriteSector || kind == pkChangeKey ||
                                          (kind == pkReadSector && status != 0));
    case kSectorReplySize:
        return tag == kSectorReplyTag && kind == pkReadSector &&
               (status == 0 || status == kStatusBlock0Only || status == kStatusBlocks01Only);
    default:
        return false;
    }
}

size_t BlocksRead(uint8_t status) {
    return status == kStatusBlock0Only ? 1 : (status == kStatusBlocks01Only ? 2 : 3);
}
} // namespace

ReplyOutcome ClassifyReply(TPendingKind kind, std::span<const uint8_t> reply) {
    ReplyOutcome outcome; // a bad reply until shown otherwise
    if (reply.size() < kStatusReplySize || reply.size() > kReplyBufferSize || reply[0] != reply.size() - 2 ||
        !ShapeFits(kind, reply))
        return outcome;
    if (!FrameCheckPasses(reply)) {
        outcome.exit = kExitBadCheck;
        return outcome;
    }
    outcome.status = reply[1];
    outcome.exit = ExitForStatus(reply[1]);
    if (reply.size() >= kSerialReplySize)
        outcome.uid = Uid{reply[2], reply[3], reply[4], reply[5]};
    if (reply.size() == kSectorReplySize) {
        const auto begin = reply.begin() + 6;
        outcome.data = std::vector<uint8_t>(begin, begin + static_cast<long>(BlocksRead(reply[1]) * kBlockBytes));
    }
    return outcome;
}

} // namespace cardrw::cli

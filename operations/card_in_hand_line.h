#pragma once

#include "reader/line.h"
#include "reader/reader.h"

namespace cardrw {

// The reader's line as the work on the card in hand sees it: every request goes through the reader
// below, by its rules, but a cancel is not seen, so the card's work runs to its end instead of
// stopping halfway and leaving the card in doubt. Whoever takes the next card asks the reader
// below, which does see it. Still, once a reply was lost, nothing goes out after a cancel until the
// line is known to be quiet: such a request comes back with no reply.
class CardInHandLine : public Line {
public:
    explicit CardInHandLine(Reader& below) : below_(below) {}

    void ClearInput() override {} // the reader below empties the input before each request
    std::optional<std::vector<uint8_t>> Exchange(std::span<const uint8_t> frame, TPendingKind kind,
                                                 int waitMs) override;
    bool WaitQuiet(int quietMs) override;
    void Pause(int ms) override { below_.Pause(ms); }
    bool Cancelled() const override { return false; }
    // The reader below watches its own line for bytes after a reply; nothing arrives up here but
    // what it hands over.
    bool ArrivedAfterReply() override { return false; }
    size_t BytesSent() const override { return below_.BytesSent(); }
    size_t BytesReceived() const override { return below_.BytesReceived(); }

private:
    Reader& below_;
};

} // namespace cardrw

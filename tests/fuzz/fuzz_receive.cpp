// The receive path under any bytes: any request kind (including none and values out of range),
// any chunk sizes up to past the 2048-byte cap, replies awaited or not.
#include "link/exchange.h"
#include "protocol/request_frames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
struct NullWriter : cardrw::FrameWriter {
    bool Write(const uint8_t*, uint16_t) override { return true; }
};

struct CountingView : cardrw::ExchangeView {
    size_t lines = 0;
    void AppendLogLine(const std::u16string& line) override {
        lines += 1;
        if (line.empty())
            std::abort();
    }
    void ClearLog() override { lines = 0; }
    void SetResultText(const std::u16string&) override {}
    void SetDataText(const std::u16string&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NullWriter writer;
    CountingView view;
    cardrw::Exchange exchange(writer, view);
    const auto frame = cardrw::BuildReadSerialFrame();

    size_t pos = 0;
    while (pos + 3 <= size) {
        // Per step: a control byte (bit 0: send a request first; the rest: its kind), then a
        // 16-bit chunk length, then the chunk.
        const uint8_t control = data[pos];
        const size_t wanted = data[pos + 1] | (size_t{data[pos + 2]} << 8);
        pos += 3;
        if (control & 1)
            exchange.SendRequest(frame, static_cast<cardrw::TPendingKind>(control >> 1));
        const size_t length = std::min({wanted, size - pos, size_t{2100}});
        const bool awaited = exchange.AwaitingReply();
        const size_t linesBefore = view.lines;
        exchange.ReceiveChunk(data + pos, static_cast<uint16_t>(length));
        pos += length;

        // A chunk is logged exactly when it was awaited, in one or two lines.
        const size_t logged = view.lines - linesBefore;
        if (awaited != (logged > 0) || logged > 2 || exchange.AwaitingReply())
            std::abort();
        if (exchange.ReplyLength() < 0 || exchange.ReplyLength() > static_cast<int32_t>(cardrw::kReplyBufferSize))
            std::abort();
    }
    return 0;
}

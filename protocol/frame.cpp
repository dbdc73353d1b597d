/*
 * Computes and verifies the XOR check byte, leaving the length byte out.
 */
#include "protocol/frame.h"

namespace cardrw {

namespace {
uint8_t XorOf(std::span<const uint8_t> bytes) {
    uint8_t c = 0;
    for (uint8_t b : bytes)
        c ^= b;
    return c;
}
} // namespace

uint8_t FrameCheckByte(std::span<const uint8_t> frame) {
    if (frame.size() < 2)
        return 0;
    return XorOf(frame.subspan(1, frame.size() - 2));
}

bool FrameCheckPasses(std::span<const uint8_t> chunk) {
    if (chunk.size() < 2)
        return true;
    // A matching check byte equals the XOR of the rest and cancels it.
    return XorOf(chunk.subspan(1)) == 0;
}

} // namespace cardrw

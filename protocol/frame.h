#pragma once

#include <cstdint>
#include <span>

namespace cardrw {

// Frame layout: [0] = N - 2, [1] = command or status, body, [N-1] = XOR of bytes 1 .. N-2.

// The check byte a frame of N bytes must carry at offset N - 1.
uint8_t FrameCheckByte(std::span<const uint8_t> frame);

// True when bytes 1 .. n-1 (check byte included) XOR to zero; chunks of 0 or 1 bytes pass.
bool FrameCheckPasses(std::span<const uint8_t> chunk);

} // namespace cardrw

#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace cardrw::sim {

// A reader on a real line: each byte takes 10 bit times (start, 8 data, stop) at the baud rate,
// and each card operation takes the time a reader's chip and the card need for it.
//
// Operation times, from the moment the request's last byte is in to the reply's first byte:
//   beep 2 ms; no card or two cards 4 ms; read serial (request, anticollision, select) 5 ms;
//   wrong key (select, failed authentication) 7 ms; no right, or an unknown sector or key type,
//   7 ms; read sector (select, authenticate, 3 blocks) 12 ms; change a key or the trailer
//   (select, authenticate, one block written) 14 ms; write sector (select, authenticate,
//   3 blocks written, about 5 ms each) 22 ms.
std::chrono::nanoseconds ByteTime(int baud);
std::chrono::microseconds OperationTime(uint8_t command, std::span<const uint8_t> reply);

} // namespace cardrw::sim

#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cardrw::sim {

// Cuts the byte stream from the program into frames by their length byte (frame = byte 0 + 2).
class RequestFramer {
public:
    std::vector<std::vector<uint8_t>> Feed(std::span<const uint8_t> bytes);
    // Drops a partial frame, as after a pause on the line.
    void Reset() { partial_.clear(); }
    bool HasPartial() const { return !partial_.empty(); }

private:
    std::vector<uint8_t> partial_;
};

} // namespace cardrw::sim

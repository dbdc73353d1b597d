/*
 * Collects bytes across calls and hands out each frame once it is complete, keeping the unfinished
 * tail for the next call.
 */
#include "sim/request_framer.h"

namespace cardrw::sim {

std::vector<std::vector<uint8_t>> RequestFramer::Feed(std::span<const uint8_t> bytes) {
    partial_.insert(partial_.end(), bytes.begin(), bytes.end());
    std::vector<std::vector<uint8_t>> frames;
    size_t start = 0;
    while (start < partial_.size()) {
        // At least 2 even for a length byte of 0, so the loop always advances; 255 gives 257.
        const size_t length = size_t{partial_[start]} + 2;
        if (partial_.size() - start < length)
            break;
        frames.emplace_back(partial_.begin() + start, partial_.begin() + start + length);
        start += length;
    }
    partial_.erase(partial_.begin(), partial_.begin() + start);
    return frames;
}

} // namespace cardrw::sim

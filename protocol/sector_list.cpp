#include "protocol/sector_list.h"

namespace cardrw {

namespace {
// The length of the run of neighbours, each one more than the last, that starts at `at`.
size_t RunAt(const std::vector<size_t>& sectors, size_t at) {
    size_t length = 1;
    while (at + length < sectors.size() && sectors[at + length] == sectors[at + length - 1] + 1)
        ++length;
    return length;
}
} // namespace

std::string SectorListText(const std::vector<size_t>& sectors, SectorListStyle style) {
    const std::string separator = style == SectorListStyle::Packed ? "," : ", ";
    std::string text;
    for (size_t at = 0; at < sectors.size();) {
        const size_t run = style == SectorListStyle::Runs ? RunAt(sectors, at) : 1;
        text += (text.empty() ? "" : separator) + std::to_string(sectors[at]);
        if (run > 2)
            text += "-" + std::to_string(sectors[at + run - 1]);
        else if (run == 2)
            text += separator + std::to_string(sectors[at + 1]);
        at += run;
    }
    return text;
}

} // namespace cardrw

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cardrw {

// How a list of sector numbers is written out.
enum class SectorListStyle {
    Listed, // "1, 3, 5": each number, for a person to read
    Packed, // "1,3,5": each number, for a value kept in a file or the journal
    Runs,   // "2, 7-15": three or more neighbours in a row as the first and the last
};

// The numbers in the order given; empty for none.
std::string SectorListText(const std::vector<size_t>& sectors, SectorListStyle style = SectorListStyle::Listed);

} // namespace cardrw

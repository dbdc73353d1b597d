#pragma once

// Simple statistics, shared by the benchmark programs: plain C++, for those without Qt as well.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// The value at `p` (0 to 1) of the values in order, by nearest rank.
inline double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

// The middle value; of an even count, the upper of the two middle ones.
inline double Median(std::vector<double> values) {
    return Percentile(std::move(values), 0.5);
}

#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// "03 0F 32" -> {0x03, 0x0F, 0x32}; lets tests spell frames as the protocol's own tables do.
inline std::vector<uint8_t> Bytes(const std::string& spaced) {
    std::vector<uint8_t> out;
    std::istringstream in(spaced);
    std::string pair;
    while (in >> pair)
        out.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    return out;
}

inline std::vector<uint8_t> Repeat(uint8_t byte, size_t count) {
    return std::vector<uint8_t>(count, byte);
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

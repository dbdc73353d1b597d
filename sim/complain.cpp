#include "sim/complain.h"

#include <cstdio>

namespace cardrw::sim {

void Complain(const std::string& message) {
    std::fprintf(stderr, "cardrw-sim: %s\n", message.c_str());
}

void PrintLines(const std::vector<std::string>& lines) {
    for (const auto& text : lines)
        std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace cardrw::sim

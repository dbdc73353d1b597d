#include "sim/complain.h"

#include <cstdio>

namespace cardrw::sim {

void Complain(const std::string& message) {
    std::fprintf(stderr, "cardrw-sim: %s\n", message.c_str());
}

} // namespace cardrw::sim

#pragma once

#include <string>

namespace cardrw::sim {

// Says what went wrong on standard error, as "cardrw-sim: MESSAGE".
void Complain(const std::string& message);

} // namespace cardrw::sim

#pragma once

#include <string>
#include <vector>

namespace cardrw::sim {

// Says what went wrong on standard error, as "cardrw-sim: MESSAGE".
void Complain(const std::string& message);
// Prints each line on standard output, at once: acknowledgements and what happened in the field.
void PrintLines(const std::vector<std::string>& lines);

} // namespace cardrw::sim

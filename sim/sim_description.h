#pragma once

namespace cardrw::sim {

// What --help says of the simulator before its options: the requests it answers, its card files,
// --cards, --control, --pace and its exit statuses.
extern const char* const kSimDescription;

} // namespace cardrw::sim

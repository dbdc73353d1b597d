#pragma once

namespace cardrw::cli {

// The exit statuses as --help lists them.
extern const char* const kExitStatusHelp;

} // namespace cardrw::cli

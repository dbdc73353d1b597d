#pragma once

#include <string>

namespace cardrw::cli {

// The exit statuses as --help lists them, with the numbers of ExitStatusOf().
const std::string& ExitStatusHelp();

} // namespace cardrw::cli

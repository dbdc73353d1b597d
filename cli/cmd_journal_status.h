#pragma once

#include "cli/global_options.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace cardrw::cli {

// `journal status`, a subcommand of `journal`: declares its options and returns how it runs.
// `journalFile` is the journal's option, shared with the other journal commands.
std::function<int(const GlobalOptions&)> DeclareJournalStatus(CLI::App& status, std::string& journalFile);

} // namespace cardrw::cli

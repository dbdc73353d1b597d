#pragma once

#include "cli/global_options.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace cardrw::cli {

// --journal as every journal command takes it, its default in its help.
void DeclareJournalOption(CLI::App& command, std::string& journal);

// `journal status`, a subcommand of `journal`: declares its options and returns how it runs.
// `journalFile` is the journal's option, shared with the other journal commands.
std::function<int(const GlobalOptions&)> DeclareJournalStatus(CLI::App& status, std::string& journalFile);

} // namespace cardrw::cli

#pragma once

// cardrw-cli's whole command line: the global options and every command of the table (batch's
// operations within it).

#include "cli/command.h"

#include <CLI/CLI.hpp>

#include <map>

namespace cardrw::cli {

// Declares everything on `app`; `global` receives the global options and must outlive `app`.
// Returns how each command runs, by its subcommand.
std::map<CLI::App*, CommandRun> DeclareCommandLine(CLI::App& app, GlobalOptions& global);

} // namespace cardrw::cli

#pragma once

// cardrw-cli's whole command line: the global options, every command of the table (batch's
// operations within it), and the checks that hold for every option.

#include "cli/command.h"

#include <CLI/CLI.hpp>

#include <map>

namespace cardrw::cli {

// Declares everything on `app`; `global` receives the global options and must outlive `app`.
// Returns each command's row and how it runs, by its subcommand.
struct DeclaredCommand {
    const CommandEntry* entry;
    CommandRun run;
};
std::map<CLI::App*, DeclaredCommand> DeclareCommandLine(CLI::App& app, GlobalOptions& global);

// Refuses an empty value ("--sectors: an empty value") for every option of `app` and of all its
// commands that takes one: an empty shell variable must never stand for the option's default.
void RefuseEmptyValues(CLI::App& app);

} // namespace cardrw::cli

#pragma once

// The commands of cardrw-cli. A command is one file that declares its options on its CLI11
// subcommand and says how it runs, plus one row in the table (command_table.cpp) that also says
// whether it needs a reader and whether it prints JSON.

#include "cli/global_options.h"
#include "operations/request.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <span>

namespace cardrw::cli {

// What a command runs with: the global options, and the reader's line, which only a command whose
// row says it needs a reader may open (after checking its own arguments). The line is settled on
// every way out of the command.
struct CommandContext {
    const GlobalOptions& global;
    ReaderLineGuard& reader;
};

// Runs a parsed command; returns its exit status or throws Failure.
using CommandRun = std::function<int(CommandContext&)>;
// Builds a card request from the parsed options (checking them first).
using RequestBuild = std::function<Request()>;

struct CommandEntry {
    const char* name;
    const char* description;
    // It talks to the card reader: the line may be opened for it, and is settled when it ends.
    bool needsReader = false;
    // With --json it prints one JSON object on stdout; without this, --json is a bad argument.
    bool printsJson = false;
    // A card request, sent once, or to every card by `batch` when `batchable`.
    RequestBuild (*declareRequest)(CLI::App& command) = nullptr;
    bool batchable = false;
    // Any other command.
    CommandRun (*declare)(CLI::App& command) = nullptr;
};

std::span<const CommandEntry> Commands();

RequestBuild DeclareSerial(CLI::App& command);
RequestBuild DeclareRead(CLI::App& command);
RequestBuild DeclareWrite(CLI::App& command);
RequestBuild DeclareChangeKey(CLI::App& command);
RequestBuild DeclareChangeKeys(CLI::App& command);
CommandRun DeclareBeep(CLI::App& command);
CommandRun DeclareBatch(CLI::App& command);
CommandRun DeclareAccess(CLI::App& command);
CommandRun DeclareKeys(CLI::App& command);
CommandRun DeclareDump(CLI::App& command);
CommandRun DeclareConvert(CLI::App& command);
CommandRun DeclareDiff(CLI::App& command);
CommandRun DeclareLayout(CLI::App& command);
CommandRun DeclareRestore(CLI::App& command);
CommandRun DeclareValue(CLI::App& command);
CommandRun DeclareIssue(CLI::App& command);
CommandRun DeclareJournal(CLI::App& command);
CommandRun DeclareReaders(CLI::App& command);

// Sends the request once and prints its outcome.
CommandRun RunOnce(RequestBuild build);

} // namespace cardrw::cli

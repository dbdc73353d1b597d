#pragma once

#include "cli/output.h"
#include "cli/reader_session.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace cardrw::cli {

// Options that apply to every command, given before or after it.
struct GlobalOptions {
    std::string port;
    std::string baud = "19200";
    std::string parity = "none";
    std::string timeout = "30";
    std::string wait = "2000";
    bool json = false;
    bool verbose = false;
    bool quietTimeOnly = false;
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& options);

// The reader's line, opened with the global options (checked first: a bad one is a bad argument).
struct ReaderLine {
    std::unique_ptr<ReaderSession> session;
    int waitMs = 0;
    Output output;
};
ReaderLine OpenReaderLine(const GlobalOptions& options);

} // namespace cardrw::cli

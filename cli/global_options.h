#pragma once

#include "cli/output.h"
#include "reader/line.h"
#include "reader/reader.h"

#include <CLI/CLI.hpp>

#include <QStringList>
#include <memory>

#include <optional>
#include <string>

namespace cardrw::cli {

// Options that apply to every command, given before or after it.
struct GlobalOptions {
    std::string port;
    std::string pcscReader; // --reader: a PC/SC reader, as --port pcsc:NAME
    std::string profile;    // a PC/SC reader's profile by its id; empty: the one its name selects
    std::string baud = "19200";
    std::string parity = "none";
    // The serial line's settings the command line gave (a reader on the network or on PC/SC takes
    // none).
    QStringList lineSettingsGiven;
    // The reply rules the command line gave (a PC/SC reader takes none).
    QStringList replyRulesGiven;
    std::string timeout = "30";
    std::string wait = "2000";
    bool json = false;
    bool verbose = false;
    bool quietTimeOnly = false;
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& options);

// The reader's line, opened with the global options (checked first: a bad one is a bad argument).
struct ReaderLine {
    std::unique_ptr<Line> line;     // a serial line, or a PC/SC reader's line holding its port
    std::unique_ptr<Reader> reader; // over `line`
    QString portName;               // the device opened, or pcsc:NAME, as the journal records it
    Output output;
};
ReaderLine OpenReaderLine(const GlobalOptions& options);

// The reader's line of one command run: opened when the command asks for it (after checking its
// own arguments), and settled on every way out, so that a late reply never reaches the next program
// that opens the port.
class ReaderLineGuard {
public:
    // `allowed`: the command's row says it needs a reader; any other command asking is a fault.
    ReaderLineGuard(const GlobalOptions& options, bool allowed) : options_(options), allowed_(allowed) {}
    // Settles the line when the command ended by an exception (a port lost meanwhile is not reported
    // again over the failure that ended it).
    ~ReaderLineGuard();
    ReaderLineGuard(const ReaderLineGuard&) = delete;
    ReaderLineGuard& operator=(const ReaderLineGuard&) = delete;

    // Opens the line the first time (a bad global option is a bad argument, a port that does not
    // open exit status 3); later calls give the same line.
    ReaderLine& Open();
    bool Opened() const { return line_.has_value(); }
    // Waits until the line is quiet after a request that got no reply. Throws Failure when the port
    // is lost meanwhile.
    void Settle();

private:
    const GlobalOptions& options_;
    bool allowed_;
    std::optional<ReaderLine> line_;
};

} // namespace cardrw::cli

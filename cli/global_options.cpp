#include "cli/global_options.h"

#include "cli/argument_checks.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/text.h"
#include "link/tcp_address.h"
#include "reader/pcsc_reader_line.h"
#include "reader/serial_line.h"

#include <stdexcept>

namespace cardrw::cli {

void AddGlobalOptions(CLI::App& app, GlobalOptions& o) {
    app.add_option("--port", o.port,
                   "Serial device (default: the last port that opens), tcp://HOST:PORT for a reader behind a "
                   "serial device server in raw TCP mode ([ADDRESS]:PORT for IPv6), or pcsc:NAME for a PC/SC "
                   "reader.")
        ->type_name("DEVICE");
    app.add_option("--reader", o.pcscReader,
                   "A PC/SC reader by its name, as cardrw-cli readers lists it; the same as --port pcsc:NAME.")
        ->type_name("NAME");
    app.add_option("--profile", o.profile,
                   "How the PC/SC reader takes card commands: " + ProfileIds() +
                       " (default: the one its name selects, standard for a name none knows).")
        ->type_name("ID");
    const auto given = [&o](const char* name) {
        return [&o, name](const std::string&) {
            if (!o.lineSettingsGiven.contains(name))
                o.lineSettingsGiven << name;
        };
    };
    app.add_option("--baud", o.baud,
                   "Baud rate (default 19200); a reader on tcp:// has its server's, a PC/SC reader none.")
        ->type_name("N")
        ->each(given("--baud"));
    app.add_option("--parity", o.parity,
                   "none, odd, even, mark or space (default none); a reader on tcp:// has its server's, a PC/SC "
                   "reader none.")
        ->type_name("PARITY")
        ->each(given("--parity"));
    const auto replyRuleGiven = [&o](const char* name) {
        return [&o, name](const std::string&) {
            if (!o.replyRulesGiven.contains(name))
                o.replyRulesGiven << name;
        };
    };
    app.add_option("--timeout", o.timeout,
                   "Quiet time that ends a reply the reader never finishes, in ms (default 30); with "
                   "--quiet-time-only it ends every reply. A PC/SC reader's responses need none.")
        ->type_name("MS")
        ->each(replyRuleGiven("--timeout"));
    app.add_option("--wait", o.wait,
                   "Longest wait for a reply, in ms (default 2000). After a request with no reply, the line must "
                   "be quiet this long before anything else is sent or the program ends.")
        ->type_name("MS");
    app.add_flag("--json", o.json,
                 "Print one JSON object on stdout with the exit status and what the text would say (batch and "
                 "issue: one per card; journal: its attempts as one array); a failure is {\"exit\":N,\"error\":...}.");
    app.add_flag("--quiet-time-only", o.quietTimeOnly,
                 "End every reply by the quiet time alone, as the window does, not as soon as it is whole.")
        ->each(replyRuleGiven("--quiet-time-only"));
    app.add_flag("--verbose", o.verbose, "Print the traffic lines, as the window's log writes them, on stderr.");
}

namespace {
// The PC/SC reader the options name (--reader NAME or --port pcsc:NAME), or nothing for a serial
// port or a reader on the network.
std::optional<std::string> PcscReaderNamed(const GlobalOptions& o) {
    if (!o.pcscReader.empty() && !o.port.empty())
        throw Failure{Outcome::BadArgument, "--reader and --port name the reader twice: give one of them (a PC/SC "
                                            "reader is --reader NAME or --port pcsc:NAME)."};
    if (!o.pcscReader.empty())
        return o.pcscReader;
    const std::optional<std::string> named = PcscReaderOfPort(o.port);
    if (named && named->empty())
        throw Failure{Outcome::BadArgument,
                      "--port: pcsc: names no reader; give pcsc:NAME (cardrw-cli readers lists them)."};
    return named;
}

// The PC/SC reader's profile; nothing for another reader, which takes none.
const ReaderProfile* ProfileOf(const GlobalOptions& o, const std::optional<std::string>& pcscReader) {
    if (!pcscReader && !o.profile.empty())
        throw Failure{Outcome::BadArgument,
                      "--profile: only a PC/SC reader (--reader NAME or --port pcsc:NAME) has a profile."};
    if (!pcscReader)
        return nullptr;
    const ReaderProfile* profile = ChosenProfile(*pcscReader, o.profile);
    if (!profile)
        throw Failure{Outcome::BadArgument, "--profile: '" + Text(o.profile) +
                                                "' is no reader profile; the profiles are " + Text(ProfileIds()) + "."};
    return profile;
}

void SayIgnored(const QStringList& given, const char* forWhat) {
    if (!given.isEmpty())
        PrintLine(stderr, "cardrw-cli: " + given.join(" and ") + ": ignored for " + forWhat);
}
} // namespace

ReaderLine OpenReaderLine(const GlobalOptions& o) {
    LineSettings settings;
    settings.port = Text(o.port);
    settings.baud = static_cast<uint32_t>(NumberArgument("--baud", o.baud, 1, INT32_MAX));
    const QStringList parities = {"none", "odd", "even", "mark", "space"};
    const auto parityIndex = parities.indexOf(Text(o.parity).toLower());
    if (parityIndex < 0)
        throw Failure{Outcome::BadArgument, "--parity takes none, odd, even, mark or space."};
    settings.parity = ParityForIndex(static_cast<int>(parityIndex));
    settings.timeoutMs = static_cast<uint32_t>(NumberArgument("--timeout", o.timeout, 1, INT32_MAX));
    settings.endOnWholeReply = !o.quietTimeOnly;
    const int32_t waitMs = NumberArgument("--wait", o.wait, 1, INT32_MAX);
    // With the quiet time alone a reply ends only after it, so a wait no longer than it could never
    // see one (the request would still reach the card).
    if (o.quietTimeOnly && static_cast<int64_t>(settings.timeoutMs) >= waitMs)
        throw Failure{Outcome::BadArgument,
                      "--timeout: with --quiet-time-only the quiet time must be shorter than --wait."};
    const std::optional<std::string> pcscReader = PcscReaderNamed(o);
    const ReaderProfile* profile = ProfileOf(o, pcscReader);

    const bool traffic = o.verbose;
    const auto logLine = [traffic](const QString& line) {
        if (traffic)
            PrintLine(stderr, line);
    };
    InstallInterruptHandler(); // Ctrl+C ends a connection that is still being made
    ReaderLine opened{nullptr, nullptr, QString(), Output{o.json}};
    if (pcscReader) {
        SayIgnored(o.lineSettingsGiven, "a PC/SC reader, which has no serial line");
        SayIgnored(o.replyRulesGiven, "a PC/SC reader, whose every response comes whole");
        opened.line = OpenPcscReaderLine(*pcscReader, *profile, logLine, Interrupted);
        opened.portName = Text(PcscPortOf(*pcscReader));
    } else {
        if (NamesNetworkAddress(settings.port))
            SayIgnored(o.lineSettingsGiven, "a reader on the network, whose device server sets the serial line");
        auto serial = std::make_unique<SerialLine>(logLine, Interrupted);
        serial->Open(settings);
        opened.portName = serial->PortName();
        opened.line = std::move(serial);
    }
    if (Interrupted())
        throw Failure{Outcome::Interrupted, "interrupted while the port was opened; nothing was sent"};
    opened.reader = std::make_unique<Reader>(*opened.line, waitMs);
    return opened;
}

ReaderLineGuard::~ReaderLineGuard() {
    if (!line_)
        return;
    try {
        line_->reader->Settle();
    } catch (const Failure&) {
    }
}

ReaderLine& ReaderLineGuard::Open() {
    if (!allowed_)
        throw std::logic_error("a command whose row says it needs no reader asked for the reader's line");
    if (!line_)
        line_ = OpenReaderLine(options_);
    return *line_;
}

void ReaderLineGuard::Settle() {
    if (line_)
        line_->reader->Settle();
}

} // namespace cardrw::cli

// cardrw-cli: the card reader from the command line. Each command's row in the table says whether
// it needs the reader and whether it prints JSON; this file refuses --json for a command that does
// not, and gives a command that needs the reader a line that is settled on every way out.

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/terminal.h"
#include "cli/text.h"
#include "reader/failure.h"

#include <QCoreApplication>

using namespace cardrw;
using namespace cardrw::cli;

namespace {
// The parsed command deepest in the tree (batch's operation is run by batch itself).
CLI::App* SelectedCommand(CLI::App& app) {
    const auto selected = app.get_subcommands();
    return selected.empty() ? nullptr : selected.front();
}

// What was left over: an unknown option, a stray argument, or an unknown command.
Failure LeftOver(const std::vector<std::string>& rest, bool commandGiven) {
    const QString first = Text(rest.front());
    if (first.startsWith('-'))
        return {Outcome::BadArgument, "unknown option '" + first + "'; see --help."};
    if (!commandGiven)
        return {Outcome::BadArgument, "unknown command '" + first + "'; see --help."};
    return {Outcome::BadArgument, "unexpected '" + first + "'; see --help."};
}

int Run(int argc, char** argv) {
    CLI::App app("Works a MIFARE Classic 1K card reader (serial, on the network or PC/SC) from scripts: the readers "
                 "there are (readers); single requests (beep, serial, read, write, change-key, change-keys) printed "
                 "as the window shows them; whole cards (keys, dump, restore); one request applied to every card "
                 "presented (batch); issuing a record of a CSV file to every card presented, kept in a journal "
                 "(issue, journal); and card files, access bytes and value blocks without a reader (convert, diff, "
                 "access, value).",
                 "cardrw-cli");
    app.set_version_flag("--version", CARDRW_VERSION);
    GlobalOptions global;
    const std::map<CLI::App*, DeclaredCommand> commands = DeclareCommandLine(app, global);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        throw Failure{Outcome::BadArgument, Text(e.what())};
    }
    CLI::App* command = SelectedCommand(app);
    if (const auto rest = app.remaining(true); !rest.empty())
        throw LeftOver(rest, command != nullptr);
    if (command == nullptr)
        throw Failure{Outcome::BadArgument, "no command; see --help."};
    const DeclaredCommand& declared = commands.at(command);
    if (global.json && !declared.entry->printsJson)
        throw Failure{Outcome::BadArgument, QString("--json: %1 has no JSON output").arg(declared.entry->name)};
    ReaderLineGuard reader(global, declared.entry->needsReader);
    CommandContext context{global, reader};
    const int exit = declared.run(context);
    reader.Settle(); // on any other way out the guard settles the line
    return reader.Opened() && Interrupted() ? InterruptExitStatus() : exit;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("cardrw-cli");
    QCoreApplication::setApplicationVersion(QStringLiteral(CARDRW_VERSION));
    const bool json = app.arguments().contains("--json");
    UseBinaryStandardStreams(); // JSON and CSV are the same bytes on every system
    Utf8Arguments arguments(argc, argv);
    try {
        return Run(arguments.Count(), arguments.Values());
    } catch (const Failure& failure) {
        const int status = ExitStatusOf(failure.code);
        Output{json}.Error(failure, status);
        return status;
    } catch (const std::exception& e) {
        Output{json}.Error({Outcome::ReaderFailure, Text(e.what())});
        return kExitReaderFailure;
    }
}

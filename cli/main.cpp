// cardrw-cli: the reader's six requests from the command line, batch work over many cards, and
// the access conditions spelled out.

#include "cli/command_line.h"
#include "cli/failure.h"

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
    const QString first = QString::fromStdString(rest.front());
    if (first.startsWith('-'))
        return {kExitBadArgument, "unknown option '" + first + "'; see --help."};
    if (!commandGiven)
        return {kExitBadArgument, "unknown command '" + first + "'; see --help."};
    return {kExitBadArgument, "unexpected '" + first + "'; see --help."};
}

int Run(int argc, char** argv) {
    CLI::App app("Sends one request to the card reader and prints what the window would show.", "cardrw-cli");
    app.set_version_flag("--version", CARDRW_VERSION);
    GlobalOptions global;
    const std::map<CLI::App*, CommandRun> runs = DeclareCommandLine(app, global);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        throw Failure{kExitBadArgument, QString::fromStdString(e.what())};
    }
    CLI::App* command = SelectedCommand(app);
    if (const auto rest = app.remaining(true); !rest.empty())
        throw LeftOver(rest, command != nullptr);
    if (command == nullptr)
        throw Failure{kExitBadArgument, "no command; see --help."};
    return runs.at(command)(global);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("cardrw-cli");
    QCoreApplication::setApplicationVersion(QStringLiteral(CARDRW_VERSION));
    const bool json = app.arguments().contains("--json");
    try {
        return Run(argc, argv);
    } catch (const Failure& failure) {
        Output{json}.Error(failure);
        return failure.code;
    } catch (const std::exception& e) {
        Output{json}.Error({kExitReaderFailure, QString::fromUtf8(e.what())});
        return kExitReaderFailure;
    }
}

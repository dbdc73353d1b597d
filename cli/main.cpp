// cardrw-cli: the reader's six requests from the command line, batch work over many cards, and
// the access conditions spelled out.

#include "cli/commands.h"

#include <QCoreApplication>

using namespace cardrw;
using namespace cardrw::cli;

namespace {
const char* const kDescription =
    "Sends one request to the card reader and prints what the window would show.\n"
    "\n"
    "Commands:\n"
    "  beep          make the reader beep\n"
    "  serial        read the card's serial number\n"
    "  read          read a sector's 48 data bytes\n"
    "  write         write a sector's 48 data bytes\n"
    "  change-key    change the key that authenticates\n"
    "  change-keys   change key A, keys A and B, or both keys and the access bytes\n"
    "  batch OP      apply read, write, change-key or change-keys to every card presented\n"
    "  access BYTES  spell out what access bytes allow (--encode builds them)\n"
    "'cardrw-cli COMMAND --help' describes each.\n"
    "\n"
    "Exit status: 0 success, 1 the reader reported another failure, 2 bad argument, 3 the port\n"
    "could not be opened, 4 no reply, 5 bad check byte, 6 no card, 7 authentication failed.";

int Run(QCoreApplication& app) {
    QCommandLineParser global;
    global.setApplicationDescription(QString::fromUtf8(kDescription));
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.addHelpOption();
    global.addVersionOption();
    const QCommandLineOption port("port", "Serial device (default: the last port that opens).", "device");
    const QCommandLineOption baud("baud", "Baud rate (default 19200).", "n", "19200");
    const QCommandLineOption parity("parity", "none, odd, even, mark or space (default none).", "parity", "none");
    const QCommandLineOption timeout("timeout", "Quiet time that ends a reply, in ms (default 30).", "ms", "30");
    const QCommandLineOption wait("wait", "Longest wait for a reply, in ms (default 2000).", "ms", "2000");
    const QCommandLineOption json("json", "Print one JSON object per reply.");
    const QCommandLineOption verbose("verbose", "Print the traffic lines, as the window's log writes them, on stderr.");
    global.addOptions({port, baud, parity, timeout, wait, json, verbose});
    global.addPositionalArgument("command", "beep, serial, read, write, change-key, change-keys, batch or access.");
    if (!global.parse(app.arguments()))
        throw Failure{kExitBadArgument, global.errorText()};
    if (global.isSet("help"))
        global.showHelp(kExitOk);
    if (global.isSet("version"))
        global.showVersion();

    QStringList rest = global.positionalArguments();
    if (rest.isEmpty())
        throw Failure{kExitBadArgument, "no command; see --help."};
    const QString command = rest.takeFirst();
    if (command == "access")
        return RunAccess(QStringList{app.arguments().first() + " access"} + rest);

    const bool batch = command == "batch";
    QString operation = command;
    if (batch) {
        if (rest.isEmpty() || rest.first().startsWith('-')) {
            if (rest.contains("--help") || rest.contains("-h")) {
                PrintLine(
                    stdout,
                    "Usage: cardrw-cli [options] batch read|write|change-key|change-keys [options]\n"
                    "Waits for each card presented, applies the request, beeps when it succeeded, prints one line (or "
                    "one JSON object) per card, and waits for the card to leave. Ends after --count "
                    "cards or on Ctrl+C. 'cardrw-cli batch OP --help' lists OP's options.");
                return kExitOk;
            }
            throw Failure{kExitBadArgument, "batch takes read, write, change-key or change-keys."};
        }
        operation = rest.takeFirst();
        if (operation != "read" && operation != "write" && operation != "change-key" && operation != "change-keys")
            throw Failure{kExitBadArgument, "batch takes read, write, change-key or change-keys."};
    }
    const QStringList commands = {"beep", "serial", "read", "write", "change-key", "change-keys"};
    if (!commands.contains(operation))
        throw Failure{kExitBadArgument, "unknown command '" + command + "'; see --help."};

    CommandOptions o;
    QCommandLineParser p;
    p.addHelpOption();
    p.setApplicationDescription(batch ? "Applies " + operation + " to every card presented."
                                      : "Sends " + operation + ".");
    p.addPositionalArgument(command, QString(), batch ? command + " " + operation : command); // for the usage line
    p.addOptions(OptionsFor(operation, o));
    if (batch)
        p.addOptions({o.count, o.poll, o.ms});
    if (!p.parse(QStringList{app.arguments().first() + " " + command} + rest))
        throw Failure{kExitBadArgument, p.errorText()};
    if (p.isSet("help"))
        p.showHelp(kExitOk);
    if (!p.positionalArguments().isEmpty())
        throw Failure{kExitBadArgument, "unexpected '" + p.positionalArguments().first() + "'."};

    const Request request = BuildRequest(operation, p, o);
    LineSettings settings;
    settings.port = global.value(port);
    settings.baud = static_cast<uint32_t>(Number(global.value(baud)));
    const QStringList parities = {"none", "odd", "even", "mark", "space"};
    const auto parityIndex = parities.indexOf(global.value(parity).toLower());
    if (parityIndex < 0)
        throw Failure{kExitBadArgument, "--parity takes none, odd, even, mark or space."};
    settings.parity = ParityForIndex(static_cast<int>(parityIndex));
    const int32_t quiet = Number(global.value(timeout));
    const int32_t waitMs = Number(global.value(wait));
    if (quiet < 1 || waitMs < 1)
        throw Failure{kExitBadArgument, "--timeout and --wait take at least 1 ms."};
    settings.timeoutMs = static_cast<uint32_t>(quiet);

    const Output output{global.isSet(json)};
    const bool traffic = global.isSet(verbose);
    ReaderSession session([traffic](const QString& line) {
        if (traffic)
            PrintLine(stderr, line);
    });
    try {
        session.Open(settings);
    } catch (const ECommsError& e) {
        throw Failure{kExitPortFailed, "the port could not be opened: " + QString::fromStdString(e.what())};
    }
    InstallInterruptHandler();

    if (batch)
        return RunBatch(session, request, p, o, output, waitMs);
    const ReplyOutcome outcome = AskAndClassify(session, request, waitMs);
    output.Reply(outcome, session);
    return outcome.exit;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("cardrw-cli");
    QCoreApplication::setApplicationVersion(QStringLiteral(CARDRW_VERSION));
    const bool json = app.arguments().contains("--json");
    try {
        return Run(app);
    } catch (const Failure& failure) {
        Output{json}.Error(failure);
        return failure.code;
    } catch (const std::exception& e) {
        Output{json}.Error({kExitReaderFailure, QString::fromUtf8(e.what())});
        return kExitReaderFailure;
    }
}

#include "sim/sim_options.h"

#include "protocol/hex_parse.h"
#include "reader/pcsc_profile.h"
#include "sim/complain.h"
#include "sim/sim_description.h"
#include "sim/tcp_wire.h"

#include <QCommandLineParser>

namespace cardrw::sim {

namespace {
// The ids --profile takes, as a list to read: "standard, acr122u, ...".
QString ProfileIds() {
    QStringList ids;
    for (const ReaderProfile& profile : ReaderProfiles())
        ids << QString::fromStdString(profile.id);
    return ids.join(QStringLiteral(", "));
}

// The options as the parser knows them, in the order --help lists them.
struct SimCommandLine {
    SimCommandLine();

    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption device{"device", "Serve this serial device instead of a new pseudo-terminal.", "path"};
    const QCommandLineOption listen{"listen",
                                    "Serve a TCP port instead, as a serial device server in raw TCP mode: PORT on "
                                    "127.0.0.1, or HOST:PORT ([ADDRESS]:PORT for IPv6); port 0 takes any free "
                                    "port. The first line of standard output is then tcp://HOST:PORT.",
                                    "[host:]port"};
    const QCommandLineOption pcsc{"pcsc",
                                  "Be a card in a PC/SC reader instead: connect to vsmartcard's vpcd at "
                                  "[HOST:]PORT (127.0.0.1 when HOST is left out; --pcsc alone: 127.0.0.1:35963), "
                                  "and connect again while it is not there (see PC/SC above).",
                                  "[host:]port"};
    const QCommandLineOption profile{"profile",
                                     QStringLiteral("With --pcsc, the reader acts as this kind of reader: ") +
                                         ProfileIds() + QStringLiteral(" (default standard)."),
                                     "id"};
    const QCommandLineOption quirk{"quirk",
                                   "With --pcsc, the reader has this quirk too, whatever its profile says: "
                                   "legacy-authenticate (FF 86 refused with 6A 81, FF 88 only) or "
                                   "authenticate-each-read (every block read needs its own authentication). "
                                   "May be given for both.",
                                   "quirk"};
    const QCommandLineOption uid{"uid", "The card's UID, exactly 8 hexadecimal digits (default 12345678).", "hex"};
    const QCommandLineOption noCard{"no-card", "No card in the field: card requests get status 8."};
    const QCommandLineOption collision{"collision", "Two cards in the field: card requests get status 9."};
    const QCommandLineOption delay{"delay", "Wait this long before each reply.", "ms"};
    const QCommandLineOption split{"split", "Send each reply in two halves, this long apart.", "ms"};
    const QCommandLineOption corrupt{"corrupt-check", "Send every reply with a wrong check byte."};
    const QCommandLineOption silent{"silent", "Never answer."};
    const QCommandLineOption card{"card",
                                  "The card's file (.bin, .mfd, .dump, .eml, .mct or .json): loaded at start when it "
                                  "exists, written again after every change. With --cards, a folder of one file per "
                                  "card, named by UID.",
                                  "file"};
    const QCommandLineOption cards{"cards",
                                   "Present these cards one after another (UIDs, comma-separated), starting at the "
                                   "first request: each stays --present ms, then the field is empty --absent ms; "
                                   "after the last card it stays empty. An entry A>B swaps cards: A answers polls "
                                   "until the first read, write or key change, which B answers instead, and B stays "
                                   "for the rest of that entry's time.",
                                   "uids"};
    const QCommandLineOption present{"present", "How long each card of --cards stays (default 1500).", "ms"};
    const QCommandLineOption absent{"absent", "How long the field is empty between --cards (default 700).", "ms"};
    const QCommandLineOption control{"control",
                                     "Take commands on standard input that present, take away or swap cards or lose a "
                                     "reply, each acknowledged on standard output (see Control above); the field "
                                     "starts empty."};
    const QCommandLineOption pace{
        "pace", "Send every reply byte at this line speed and give each card operation its time.", "baud"};
};

SimCommandLine::SimCommandLine() {
    parser.setApplicationDescription(QString::fromUtf8(kSimDescription));
    parser.addOptions({device, listen, pcsc, profile, quirk, uid, noCard, collision, delay, split, corrupt, silent,
                       card, cards, present, absent, control, pace});
}

// A whole number from `minimum` up, or an error naming the option.
bool ParseNumber(const QCommandLineParser& parser, const QCommandLineOption& option, int minimum, int& out) {
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const QString text = parser.value(option);
    const int value = text.toInt(&ok);
    if (!ok || value < minimum) {
        const std::string what = minimum > 0 ? "a number above 0" : "a number of milliseconds, 0 or more";
        Complain("--" + option.names().first().toStdString() + " takes " + what + ", not '" + text.toStdString() + "'");
        return false;
    }
    out = value;
    return true;
}

// Where the reader is and which card it holds: --device, --uid, --no-card, --collision.
bool ReadReaderOptions(const SimCommandLine& line, SimOptions& options) {
    const QCommandLineParser& parser = line.parser;
    if (parser.isSet(line.device))
        options.device = parser.value(line.device).toStdString();
    if (parser.isSet(line.listen)) {
        if (options.device) {
            Complain("--device and --listen each name the line to serve: give one");
            return false;
        }
        if (parser.values(line.listen).size() > 1) {
            Complain("--listen names the one port to serve: give it once");
            return false;
        }
        QString error;
        options.listen = ParseListenAddress(parser.value(line.listen), QStringLiteral("127.0.0.1"), error);
        if (!options.listen && !options.pcsc) {
            Complain("--listen: " + error.toStdString());
            return false;
        }
        if (!IsListenHost(options.listen->host)) {
            Complain("--listen takes an address of this machine (such as 127.0.0.1, ::1 or 0.0.0.0), not '" +
                     options.listen->host.toStdString() + "'");
            return false;
        }
    }
    if (parser.isSet(line.uid)) {
        const auto parsed = UidFromText(parser.value(line.uid).toStdString());
        if (!parsed) {
            Complain("--uid takes exactly 8 hexadecimal digits, not '" + parser.value(line.uid).toStdString() + "'");
            return false;
        }
        options.uid = *parsed;
    }
    if (parser.isSet(line.noCard))
        options.field = SimReader::Field::NoCard;
    if (parser.isSet(line.collision))
        options.field = SimReader::Field::TwoCards;
    return true;
}

// The card in a PC/SC reader: --pcsc and --profile, and what they leave out.
bool ReadPcscOptions(const SimCommandLine& line, SimOptions& options) {
    const QCommandLineParser& parser = line.parser;
    if (!parser.isSet(line.pcsc)) {
        for (const QCommandLineOption* pcscOnly : {&line.profile, &line.quirk}) {
            if (parser.isSet(*pcscOnly)) {
                Complain("--" + pcscOnly->names().first().toStdString() +
                         " says what the PC/SC reader the card is in does: it goes with --pcsc");
                return false;
            }
        }
        return true;
    }
    if (parser.values(line.pcsc).size() > 1) {
        Complain("--pcsc names the one vpcd to connect to: give it once");
        return false;
    }
    QString error;
    options.pcsc = ParseListenAddress(parser.value(line.pcsc), QStringLiteral("127.0.0.1"), error);
    if (options.pcsc && options.pcsc->port == 0)
        error = QStringLiteral("port 0 is no port to connect to");
    if (!options.pcsc || options.pcsc->port == 0) {
        Complain("--pcsc: " + error.toStdString());
        return false;
    }
    for (const QCommandLineOption* serial : {&line.device, &line.listen, &line.noCard, &line.collision, &line.delay,
                                             &line.split, &line.corrupt, &line.silent, &line.pace}) {
        if (parser.isSet(*serial)) {
            Complain("--" + serial->names().first().toStdString() +
                     " is for the serial reader; with --pcsc the card is in a PC/SC reader");
            return false;
        }
    }
    if (parser.isSet(line.cards) && !parser.isSet(line.control)) {
        Complain("with --pcsc, cards come and go by --control (--cards then names the cards known from the start)");
        return false;
    }
    if (parser.isSet(line.profile)) {
        const std::string id = parser.value(line.profile).toStdString();
        if (!ProfileNamed(id)) {
            Complain("--profile takes one of " + ProfileIds().toStdString() + ", not '" + id + "'");
            return false;
        }
        options.profile = id;
    }
    for (const QString& quirk : parser.values(line.quirk)) {
        if (quirk == u"legacy-authenticate") {
            options.legacyAuthenticate = true;
        } else if (quirk == u"authenticate-each-read") {
            options.authenticateEachRead = true;
        } else {
            Complain("--quirk takes legacy-authenticate or authenticate-each-read, not '" + quirk.toStdString() + "'");
            return false;
        }
    }
    return true;
}

// The times and the line speed: --delay, --split, --present, --absent, --pace.
bool ReadNumbers(const SimCommandLine& line, SimOptions& options) {
    const QCommandLineParser& parser = line.parser;
    return ParseNumber(parser, line.delay, 0, options.behaviour.delayMs) &&
           ParseNumber(parser, line.split, 0, options.behaviour.splitPauseMs) &&
           ParseNumber(parser, line.present, 0, options.presentMs) &&
           ParseNumber(parser, line.absent, 0, options.absentMs) &&
           ParseNumber(parser, line.pace, 1, options.behaviour.paceBaud);
}

// What moves the cards in the field: --cards, or --control, which takes no times.
bool ReadFieldOptions(const SimCommandLine& line, SimOptions& options) {
    const QCommandLineParser& parser = line.parser;
    if (parser.isSet(line.cards)) {
        auto turns = ParseCardTurns(parser.value(line.cards).toStdString());
        if (!turns) {
            Complain(turns.error());
            return false;
        }
        options.sequence = std::move(turns.value());
    }
    options.control = parser.isSet(line.control);
    if (options.control && (parser.isSet(line.present) || parser.isSet(line.absent))) {
        Complain("--control presents cards by command; --present and --absent do not apply");
        return false;
    }
    return true;
}

// --pcsc with no address after it (the last argument, or an option next) asks for vpcd's default.
QStringList WithDefaultVpcd(QStringList arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--pcsc" && (i + 1 == arguments.size() || arguments[i + 1].startsWith(u'-')))
            arguments[i] = QStringLiteral("--pcsc=") + QString::fromLatin1(kDefaultVpcdAddress);
    }
    return arguments;
}
} // namespace

ReaderProfile SimulatedProfile(const SimOptions& options) {
    ReaderProfile profile = *ProfileNamed(options.profile);
    profile.legacyAuthenticate = profile.legacyAuthenticate || options.legacyAuthenticate;
    profile.authenticateEachRead = profile.authenticateEachRead || options.authenticateEachRead;
    return profile;
}

std::optional<SimOptions> ParseSimOptions(QCoreApplication& app) {
    SimCommandLine line;
    QCommandLineParser& parser = line.parser;
    if (!parser.parse(WithDefaultVpcd(app.arguments()))) {
        Complain(parser.errorText().toStdString());
        return std::nullopt;
    }
    if (parser.isSet(line.help))
        parser.showHelp(0);
    if (parser.isSet(line.version))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        Complain("unexpected argument '" + parser.positionalArguments().first().toStdString() + "'");
        return std::nullopt;
    }

    SimOptions options;
    if (!ReadReaderOptions(line, options) || !ReadPcscOptions(line, options) || !ReadNumbers(line, options) ||
        !ReadFieldOptions(line, options))
        return std::nullopt;
    options.behaviour.corruptCheck = parser.isSet(line.corrupt);
    options.behaviour.silent = parser.isSet(line.silent);
    options.cardPath = parser.value(line.card).toStdString();
#ifdef Q_OS_WIN
    // Windows has no pseudo-terminals; its serial ports are real readers' business.
    if (!options.listen && !options.pcsc) {
        Complain(options.device ? "--device is not available on Windows: serve a TCP port with --listen [HOST:]PORT"
                                : "pty mode is not available on Windows: serve a TCP port with --listen [HOST:]PORT "
                                  "(--listen 0 takes any free port)");
        return std::nullopt;
    }
#endif
    return options;
}

} // namespace cardrw::sim

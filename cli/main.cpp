// cardrw-cli: the reader's six requests from the command line, batch work over many cards, and
// the access conditions spelled out.

#include "cli/outcome.h"
#include "cli/reader_session.h"
#include "protocol/access_text.h"
#include "protocol/convert_error.h"
#include "protocol/hex_codec.h"
#include "protocol/reply_decoder.h"
#include "protocol/request_frames.h"
#include "protocol/str_to_int.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <variant>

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

const QString kAccessRefused = QStringLiteral("控制字无效，写入后该扇区将永久无法使用，操作已取消！");

struct Failure {
    ExitCode code;
    QString message;
};

void PrintLine(FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

std::u16string U(const QString& text) {
    return text.toStdU16String();
}

// A number as the window reads its boxes; the conversion error's text on failure.
int32_t Number(const QString& text) {
    try {
        return StrToInt(U(text));
    } catch (const EConvertError& e) {
        throw Failure{kExitBadArgument, QString::fromStdU16String(e.Message()) + "."};
    }
}

// The request a command sends, built with the window's conversions.
struct Request {
    std::variant<BeepFrame, ReadSerialFrame, ReadSectorFrame, WriteSectorFrame, ChangeKeyFrame,
                 ChangeKeysAndAccessFrame>
        frame;
    TPendingKind kind;
};

struct CommandOptions {
    QCommandLineOption ms{"ms", "Beep length in milliseconds (default 50).", "n", "50"};
    QCommandLineOption sector{"sector", "Sector 0 to 15 (default 1).", "n", "1"};
    QCommandLineOption keyType{"key-type", "Authenticate with key A or B (default A).", "A|B", "A"};
    QCommandLineOption key{"key", "The key, 12 hex digits (default FFFFFFFFFFFF).", "hex", "FFFFFFFFFFFF"};
    QCommandLineOption data{"data", "Data as two-digit groups one blank apart; repeat for more lines.", "hex"};
    QCommandLineOption newKey{"new-key", "The new key (default FFFFFFFFFFFF).", "hex", "FFFFFFFFFFFF"};
    QCommandLineOption keyA{"key-a", "New key A (default FFFFFFFFFFFF).", "hex", "FFFFFFFFFFFF"};
    QCommandLineOption access{"access", "New access bytes, 8 hex digits (default FF078069).", "hex", "FF078069"};
    QCommandLineOption keyB{"key-b", "New key B (default FFFFFFFFFFFF).", "hex", "FFFFFFFFFFFF"};
    QCommandLineOption mode{"mode", "a: key A only; ab: keys A and B; ab-access: both keys and the access bytes.",
                            "mode", "ab-access"};
    QCommandLineOption count{"count", "Stop after this many cards (default: until Ctrl+C).", "n", "0"};
    QCommandLineOption poll{"poll", "Look for a card this often (default 200).", "ms", "200"};
};

QList<QCommandLineOption> OptionsFor(const QString& command, const CommandOptions& o) {
    const QList<QCommandLineOption> target = {o.sector, o.keyType, o.key};
    if (command == "beep")
        return {o.ms};
    if (command == "read")
        return target;
    if (command == "write")
        return target + QList<QCommandLineOption>{o.data};
    if (command == "change-key")
        return target + QList<QCommandLineOption>{o.newKey};
    if (command == "change-keys")
        return target + QList<QCommandLineOption>{o.keyA, o.access, o.keyB, o.mode};
    return {};
}

Request BuildRequest(const QString& command, const QCommandLineParser& p, const CommandOptions& o) {
    if (command == "beep")
        return {BuildBeepFrame(Number(p.value(o.ms))), pkBeep};
    if (command == "serial")
        return {BuildReadSerialFrame(), pkReadSerial};

    const int32_t sector = Number(p.value(o.sector));
    if (sector < 0 || sector > 15)
        throw Failure{kExitBadArgument, "--sector takes 0 to 15."};
    const QString keyType = p.value(o.keyType).toUpper();
    if (keyType != "A" && keyType != "B")
        throw Failure{kExitBadArgument, "--key-type takes A or B."};
    const CardTarget target{sector, keyType == "A" ? 1 : 0, U(p.value(o.key))};

    try {
        if (command == "read")
            return {BuildReadSectorFrame(target), pkReadSector};
        if (command == "write") {
            std::vector<std::u16string> lines;
            for (const QString& line : p.values(o.data))
                lines.push_back(U(line));
            return {BuildWriteSectorFrame(target, lines), pkWriteSector};
        }
        if (command == "change-key")
            return {BuildChangeKeyFrame(target, U(p.value(o.newKey))), pkChangeKey};
        const QStringList modes = {"a", "ab", "ab-access"};
        const int modeIndex = static_cast<int>(modes.indexOf(p.value(o.mode)));
        if (modeIndex < 0)
            throw Failure{kExitBadArgument, "--mode takes a, ab or ab-access."};
        const auto frame = BuildChangeKeysAndAccessFrame(target, U(p.value(o.keyA)), U(p.value(o.access)),
                                                         U(p.value(o.keyB)), modeIndex);
        if (!ChangeKeysFrameIsSafe(frame))
            throw Failure{kExitBadArgument, kAccessRefused};
        return {frame, pkChangeKey};
    } catch (const EConvertError& e) {
        throw Failure{kExitBadArgument, QString::fromStdU16String(e.Message()) + "."};
    }
}

QJsonObject JsonFor(const ReplyOutcome& outcome, const ReaderSession& session) {
    QJsonObject object;
    object["exit"] = outcome.exit;
    if (outcome.status)
        object["status"] = *outcome.status;
    if (session.ResultText())
        object["result"] = *session.ResultText();
    if (outcome.uid) {
        const auto& u = *outcome.uid;
        object["card"] = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(u.data()), 4).toHex().toUpper());
        const std::u16string text = CardNumberText(u[0], u[1], u[2], u[3]);
        object["card_decimal"] = QString::fromStdU16String(text.substr(text.size() - 10));
    }
    if (outcome.data)
        object["data"] = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(outcome.data->data()),
                                                        static_cast<qsizetype>(outcome.data->size()))
                                                 .toHex(' ')
                                                 .toUpper());
    return object;
}

struct Output {
    bool json = false;
    void Reply(const ReplyOutcome& outcome, const ReaderSession& session) const {
        if (json) {
            PrintLine(stdout,
                      QString::fromUtf8(QJsonDocument(JsonFor(outcome, session)).toJson(QJsonDocument::Compact)));
            return;
        }
        if (outcome.exit == kExitBadCheck)
            PrintLine(stderr, "cardrw-cli: the reply's check byte is wrong");
        if (session.ResultText())
            PrintLine(stdout, *session.ResultText());
        if (session.DataText())
            PrintLine(stdout, *session.DataText());
    }
    void Error(const Failure& failure) const {
        if (json) {
            QJsonObject object{{"exit", failure.code}, {"error", failure.message}};
            PrintLine(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        } else {
            PrintLine(stderr, "cardrw-cli: " + failure.message);
        }
    }
};

ReplyOutcome Exchange(ReaderSession& session, const Request& request, int waitMs) {
    const auto reply =
        std::visit([&](const auto& frame) { return session.Ask(frame, request.kind, waitMs); }, request.frame);
    if (!reply)
        throw Failure{kExitNoReply, "no reply from the reader"};
    return ClassifyReply(*reply);
}

// The card in the field, by asking for its serial number; nothing when there is none.
std::optional<std::array<uint8_t, 4>> CardInField(ReaderSession& session, int waitMs) {
    const auto reply = session.Ask(BuildReadSerialFrame(), pkReadSerial, waitMs);
    if (!reply)
        return std::nullopt;
    const ReplyOutcome outcome = ClassifyReply(*reply);
    return outcome.exit == kExitOk ? outcome.uid : std::nullopt;
}

int RunBatch(ReaderSession& session, const Request& request, const QCommandLineParser& p, const CommandOptions& o,
             const Output& output, int waitMs) {
    const int32_t limit = Number(p.value(o.count));
    const int32_t pollMs = std::max(10, Number(p.value(o.poll)));
    const auto beep = BuildBeepFrame(Number(p.value(o.ms)));
    int worst = kExitOk;
    for (int done = 0; limit <= 0 || done < limit; ++done) {
        std::optional<std::array<uint8_t, 4>> card;
        while (!(card = CardInField(session, waitMs)) && !Interrupted())
            WaitUntil([] { return false; }, pollMs);
        if (Interrupted())
            break;

        ReplyOutcome outcome;
        try {
            outcome = Exchange(session, request, waitMs);
        } catch (const Failure& failure) {
            output.Error(failure);
            worst = std::max(worst, static_cast<int>(failure.code));
            continue;
        }
        if (!outcome.uid)
            outcome.uid = card;
        output.Reply(outcome, session);
        worst = std::max(worst, static_cast<int>(outcome.exit));
        session.Ask(beep, pkBeep, waitMs);

        // The same card stays until it is taken away; only then comes the next.
        while (CardInField(session, waitMs) == card && !Interrupted())
            WaitUntil([] { return false; }, pollMs);
        if (Interrupted())
            break;
    }
    return worst;
}

int RunAccess(const QStringList& arguments) {
    QCommandLineParser p;
    p.setApplicationDescription("Spells out what access bytes (8 hex digits) allow, or with --encode builds them "
                                "from the conditions C1C2C3 of each block.");
    p.addHelpOption();
    p.addPositionalArgument("bytes", "Access bytes, as the window's box takes them.", "[BYTES]");
    const QCommandLineOption encode("encode", "Build the bytes from --block0 .. --trailer.");
    const QCommandLineOption blocks[] = {{"block0", "C1C2C3 of block 0 (default 000).", "bits", "000"},
                                         {"block1", "C1C2C3 of block 1 (default 000).", "bits", "000"},
                                         {"block2", "C1C2C3 of block 2 (default 000).", "bits", "000"},
                                         {"trailer", "C1C2C3 of the trailer (default 001).", "bits", "001"}};
    const QCommandLineOption userByte("user-byte", "Byte 9 (default 69).", "hex", "69");
    p.addOptions({encode, blocks[0], blocks[1], blocks[2], blocks[3], userByte});
    p.process(arguments);

    if (p.isSet(encode)) {
        AccessConditions conditions{};
        for (int i = 0; i < 4; ++i) {
            const auto value = ParseConditionBits(U(p.value(blocks[i])));
            if (!value)
                throw Failure{kExitBadArgument, "--" + blocks[i].names().first() + " takes three bits, as 001."};
            conditions[static_cast<size_t>(i)] = *value;
        }
        std::vector<uint8_t> user;
        try {
            user = HexFieldToBytes(U(p.value(userByte)), u"", 1);
        } catch (const EConvertError& e) {
            throw Failure{kExitBadArgument, QString::fromStdU16String(e.Message()) + "."};
        }
        const auto bytes = EncodeAccessBits(conditions);
        PrintLine(stdout, QString::fromStdU16String(BytesToHexText(bytes) + BytesToHexText(user)).remove(' '));
        return kExitOk;
    }
    if (p.positionalArguments().size() != 1)
        throw Failure{kExitBadArgument, "access takes the access bytes, or --encode."};
    try {
        const auto bytes = HexFieldToBytes(U(p.positionalArguments().first()), kAccessFill, kAccessLength);
        const std::u16string text = AccessConditionsText(bytes);
        PrintLine(stdout, QString::fromStdU16String(text));
        return AccessBytesValid(bytes) ? kExitOk : kExitBadArgument;
    } catch (const EConvertError& e) {
        throw Failure{kExitBadArgument, QString::fromStdU16String(e.Message()) + "."};
    }
}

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
                PrintLine(stdout, "Usage: cardrw-cli [options] batch read|write|change-key|change-keys [options]\n"
                                  "Waits for each card presented, applies the request, beeps, prints one line (or "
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
    settings.parity = static_cast<TParity>(parityIndex);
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
    const ReplyOutcome outcome = Exchange(session, request, waitMs);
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

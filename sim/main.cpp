// cardrw-sim: a simulated card reader on a pseudo-terminal (or on a given serial device).

#include "card/card_file_kinds.h"
#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"
#include "protocol/request_frames.h"
#include "sim/card_file.h"
#include "sim/card_sequence.h"
#include "sim/control.h"
#include "sim/pseudo_terminal.h"
#include "sim/sim_line.h"
#include "sim/sim_reader.h"
#include "sim/virtual_card.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace cardrw::sim;
using cardrw::UidFromText;
using cardrw::UidText;

namespace {
const char* const kDescription =
    "A simulated contactless card reader for cardrw.\n"
    "\n"
    "It creates a pseudo-terminal, prints the path of its device on the first line of standard\n"
    "output, and answers the reader's six requests there (or serves the device given with\n"
    "--device). It holds one MIFARE Classic 1K card in factory state: keys FFFFFFFFFFFF, access\n"
    "bytes FF 07 80 69, data zero, block 0 holding the UID, its BCC and manufacturer bytes.\n"
    "\n"
    "Replies: beep, status 0; read serial, the UID; read sector, the 55-byte sector reply (status\n"
    "2 or 3 when only blocks 0 or 0-1 may be read); write, change key, change keys and access,\n"
    "status 0 with the UID. No card: status reply 8. Two cards: status reply 9. Wrong key: status\n"
    "12 with the UID. A key that authenticates but has no right for the operation, a write to the\n"
    "manufacturer block, or a sector whose access bits were written malformed: status 1 with the\n"
    "UID. Access conditions are enforced as on a real card; a key B that the trailer lets be read\n"
    "grants no access. The change-key request replaces the key that authenticated; the change-keys\n"
    "request changes key A (mode 0), keys A and B (mode 1) or both keys and the access bytes (mode\n"
    "3). A frame with a wrong length, a failed check byte or an unknown command gets no answer.\n"
    "\n"
    "Card files: --card FILE holds the card in FILE, whose extension gives its format: .bin, .mfd\n"
    "or .dump (exactly 1024 bytes), .eml (64 lines of 32 hexadecimal digits), .mct (the Android\n"
    "app's dump text) or .json (\"mfc v2\"). Bytes the file leaves unknown take factory values on\n"
    "the card and stay unknown in the file until the card changes them. When FILE does not exist,\n"
    "the card starts in factory state and FILE is created at the first change. A FILE that exists\n"
    "but cannot be read or parsed, or that its format could not write back, ends the simulator\n"
    "with exit status 2; it is never replaced.\n"
    "After every change the file is written again in its own format, atomically (a temporary file\n"
    "renamed over it). With --cards, --card names a folder holding one file per card, named by its\n"
    "UID in upper case with any of the extensions above (12345678.mct); a card without a file\n"
    "starts in factory state and is saved as UID.bin. Every card keeps its changes for the run, also\n"
    "when it is presented again or swapped in.\n"
    "\n"
    "Swaps: in --cards, an entry A>B (two different UIDs) is a card swapped between poll and write.\n"
    "Card A answers the read-serial polls; the first request that works on a card (read sector,\n"
    "write sector, change key, change keys and access) finds card B in the field instead, and B\n"
    "stays until that entry's --present time ends. A beep swaps nothing.\n"
    "\n"
    "Control: with --control the simulator takes commands on standard input, one a line, and drives\n"
    "the field by them instead of by a clock; the field starts empty. Each command is acknowledged\n"
    "on standard output with a line of its own once it has taken effect, that is, the next request\n"
    "finds the field as the command left it:\n"
    "  present UID      card UID is in the field, in place of any other  (ack: present UID)\n"
    "  present A>B      card A is in the field, and card B takes its place at the next request that\n"
    "                   works on a card (read, write, key change), as an entry A>B of --cards\n"
    "                   (ack: present A>B; then, when it happens: swapped A>B)\n"
    "  absent           the field is empty                                (ack: absent)\n"
    "  swap UID         card UID instead of the card in the field         (ack: swap UID)\n"
    "  swap UID later   card UID takes the place of the card in the field at the next request that\n"
    "                   works on a card (ack: swap UID later; then, when it happens: swapped A>B)\n"
    "  polls N          acknowledged once N more read-serial requests have been answered\n"
    "                   (ack: polls N), e.g. to know the reader saw the empty field\n"
    "  lose write       the next write request acts on the card as usual, but its reply is never\n"
    "                   sent, as a reply lost on the line after the card took the write\n"
    "                   (ack: lose write; then, when it happens: lost write)\n"
    "  lose read        the same for the next read sector (ack: lose read; then: lost read)\n"
    "  lose keys        the same for the next change key or change keys and access\n"
    "                   (ack: lose keys; then: lost keys)\n"
    "                   Each lose loses one reply, whatever card is in the field by then.\n"
    "Commands on one line, separated by ';', take effect together: no request is answered between\n"
    "them (absent; polls 2). UIDs are 8 hexadecimal digits. A card named for the first time is\n"
    "added: from its file in the --card folder when there is one, else in factory state. --cards\n"
    "names cards known from the start (A>B entries name both); it presents none. A line that is no\n"
    "command gets a line starting 'error:' and changes nothing. The end of standard input ends the\n"
    "commands, not the simulator.\n"
    "\n"
    "Pace: with --pace BAUD every reply byte leaves at that line speed (10 bit times a byte), no\n"
    "reply starts before the request could have arrived at that speed, and each card operation\n"
    "takes a realistic time first: beep 2 ms; no card or two cards 4 ms; read serial 5 ms; wrong\n"
    "key, no right 7 ms; read sector 12 ms; change a key or the trailer 14 ms; write sector 22 ms.\n"
    "\n"
    "Exit status: 0 after SIGINT or SIGTERM, 1 when the device cannot be opened or a card file\n"
    "cannot be written, 2 for bad arguments or a card file that cannot be read.";

struct Options {
    std::optional<std::string> device;
    VirtualCard::Uid uid{0x12, 0x34, 0x56, 0x78};
    SimReader::Field field = SimReader::Field::OneCard;
    LineBehaviour behaviour;
    std::string cardPath;
    std::vector<CardTurn> sequence;
    int presentMs = 1500;
    int absentMs = 700;
    bool control = false;
};

void Complain(const std::string& message) {
    std::fprintf(stderr, "cardrw-sim: %s\n", message.c_str());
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

std::optional<Options> ParseOptions(QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption device("device", "Serve this serial device instead of a new pseudo-terminal.", "path");
    const QCommandLineOption uid("uid", "The card's UID, exactly 8 hexadecimal digits (default 12345678).", "hex");
    const QCommandLineOption noCard("no-card", "No card in the field: card requests get status 8.");
    const QCommandLineOption collision("collision", "Two cards in the field: card requests get status 9.");
    const QCommandLineOption delay("delay", "Wait this long before each reply.", "ms");
    const QCommandLineOption split("split", "Send each reply in two halves, this long apart.", "ms");
    const QCommandLineOption corrupt("corrupt-check", "Send every reply with a wrong check byte.");
    const QCommandLineOption silent("silent", "Never answer.");
    const QCommandLineOption card("card",
                                  "The card's file (.bin, .mfd, .dump, .eml, .mct or .json): loaded at start when it "
                                  "exists, written again after every change. With --cards, a folder of one file per "
                                  "card, named by UID.",
                                  "file");
    const QCommandLineOption cards("cards",
                                   "Present these cards one after another (UIDs, comma-separated), starting at the "
                                   "first request: each stays --present ms, then the field is empty --absent ms; "
                                   "after the last card it stays empty. An entry A>B swaps cards: A answers polls "
                                   "until the first read, write or key change, which B answers instead, and B stays "
                                   "for the rest of that entry's time.",
                                   "uids");
    const QCommandLineOption present("present", "How long each card of --cards stays (default 1500).", "ms");
    const QCommandLineOption absent("absent", "How long the field is empty between --cards (default 700).", "ms");
    const QCommandLineOption control("control",
                                     "Take commands on standard input that present, take away or swap cards or lose a "
                                     "reply, each acknowledged on standard output (see Control above); the field "
                                     "starts empty.");
    const QCommandLineOption pace(
        "pace", "Send every reply byte at this line speed and give each card operation its time.", "baud");
    parser.addOptions(
        {device, uid, noCard, collision, delay, split, corrupt, silent, card, cards, present, absent, control, pace});
    if (!parser.parse(app.arguments())) {
        Complain(parser.errorText().toStdString());
        return std::nullopt;
    }
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        Complain("unexpected argument '" + parser.positionalArguments().first().toStdString() + "'");
        return std::nullopt;
    }

    Options options;
    if (parser.isSet(device))
        options.device = parser.value(device).toStdString();
    if (parser.isSet(uid)) {
        const auto parsed = UidFromText(parser.value(uid).toStdString());
        if (!parsed) {
            Complain("--uid takes exactly 8 hexadecimal digits, not '" + parser.value(uid).toStdString() + "'");
            return std::nullopt;
        }
        options.uid = *parsed;
    }
    if (parser.isSet(noCard))
        options.field = SimReader::Field::NoCard;
    if (parser.isSet(collision))
        options.field = SimReader::Field::TwoCards;
    if (!ParseNumber(parser, delay, 0, options.behaviour.delayMs) ||
        !ParseNumber(parser, split, 0, options.behaviour.splitPauseMs) ||
        !ParseNumber(parser, present, 0, options.presentMs) || !ParseNumber(parser, absent, 0, options.absentMs) ||
        !ParseNumber(parser, pace, 1, options.behaviour.paceBaud))
        return std::nullopt;
    if (parser.isSet(cards)) {
        auto turns = ParseCardTurns(parser.value(cards).toStdString());
        if (!turns) {
            Complain(turns.error());
            return std::nullopt;
        }
        options.sequence = std::move(turns.value());
    }
    options.control = parser.isSet(control);
    if (options.control && (parser.isSet(present) || parser.isSet(absent))) {
        Complain("--control presents cards by command; --present and --absent do not apply");
        return std::nullopt;
    }
    options.behaviour.corruptCheck = parser.isSet(corrupt);
    options.behaviour.silent = parser.isSet(silent);
    options.cardPath = parser.value(card).toStdString();
    return options;
}

// The file of one card of --cards in the folder: the one that exists, or UID.bin for a new one.
std::optional<std::string> FileForUid(const std::string& folder, const VirtualCard::Uid& uid) {
    std::vector<std::string> found;
    for (const cardrw::card::CardFileKind& kind : cardrw::card::kCardFileKinds) {
        const std::string candidate =
            (std::filesystem::path(folder) / (UidText(uid) + std::string(kind.extension))).string();
        if (std::filesystem::exists(candidate))
            found.push_back(candidate);
    }
    if (found.size() > 1) {
        Complain(found[0] + " and " + found[1] + " both hold card " + UidText(uid) + "; keep one");
        return std::nullopt;
    }
    return found.empty() ? (std::filesystem::path(folder) / (UidText(uid) + ".bin")).string() : found[0];
}

// The cards to serve, each with its file when one is kept.
bool OpenCards(const Options& options, std::vector<VirtualCard>& cards, std::vector<CardFile>& files) {
    if (options.sequence.empty() && !options.control) {
        if (options.cardPath.empty()) {
            cards.emplace_back(options.uid);
            return true;
        }
        auto file = CardFile::Open(options.cardPath, options.uid);
        if (!file) {
            Complain(file.error());
            return false;
        }
        cards.push_back(file->Card());
        files.push_back(std::move(file.value()));
        return true;
    }
    const std::vector<VirtualCard::Uid> uids = CardsOfTurns(options.sequence);
    if (options.cardPath.empty()) {
        for (const auto& uid : uids)
            cards.emplace_back(uid);
        return true;
    }
    if (!std::filesystem::is_directory(options.cardPath)) {
        Complain(std::string(options.control ? "with --control" : "with --cards") +
                 ", --card names a folder holding one file per card; " + options.cardPath + " is not a folder");
        return false;
    }
    for (const auto& uid : uids) {
        const auto path = FileForUid(options.cardPath, uid);
        if (!path)
            return false;
        auto file = CardFile::Open(*path, uid);
        if (!file) {
            Complain(file.error());
            return false;
        }
        if (file->Card().GetUid() != uid) {
            Complain(*path + " holds card " + UidText(file->Card().GetUid()) + ", not " + UidText(uid));
            return false;
        }
        cards.push_back(file->Card());
        files.push_back(std::move(file.value()));
    }
    return true;
}

// SIGINT and SIGTERM end the event loop, so the card image and the terminal are closed cleanly.
int signalPipe[2] = {-1, -1};
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = write(signalPipe[1], &c, 1);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("cardrw-sim");
    QCoreApplication::setApplicationVersion(QStringLiteral(CARDRW_VERSION));

    const auto options = ParseOptions(app);
    if (!options)
        return 2;

    std::vector<VirtualCard> cards;
    std::vector<CardFile> files;
    if (!OpenCards(*options, cards, files))
        return 2;
    const bool timed = !options->sequence.empty() && !options->control;
    CardSequence sequence(options->sequence, timed ? cards : std::vector<VirtualCard>{}, options->presentMs,
                          options->absentMs);
    std::optional<ControlledField> controlled;
    if (options->control)
        controlled.emplace(cards);
    if (cards.empty())
        cards.emplace_back(options->uid); // never in the field: the reader needs a card to point at
    VirtualCard& single = cards.front();

    SimReader reader(sequence.Size() > 0 ? sequence.Card(0) : single);
    reader.field = options->control ? SimReader::Field::NoCard : options->field;

    std::unique_ptr<PseudoTerminal> terminal;
    int fd = -1;
    std::string path;
    try {
        if (options->device) {
            fd = open(options->device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 || !MakeRaw(fd)) {
                std::perror(options->device->c_str());
                return 1;
            }
            path = *options->device;
        } else {
            terminal = std::make_unique<PseudoTerminal>();
            fd = terminal->MasterFd();
            path = terminal->SlavePath();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cardrw-sim: %s\n", e.what());
        return 1;
    }

    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    SimLine line(fd, reader, options->behaviour);
    int current = 0; // the card of --cards in the field, or the single card
    QElapsedTimer sequenceClock;
    if (sequence.Size() > 0) {
        line.BeforeAnswer = [&](std::span<const uint8_t> frame) {
            if (!sequenceClock.isValid())
                sequenceClock.start();
            const int index = sequence.CardFor(sequenceClock.elapsed(), SimReader::WorksOnCard(frame));
            reader.field = index < 0 ? SimReader::Field::NoCard : options->field;
            if (index >= 0) {
                current = index;
                reader.SetCard(sequence.Card(index));
            }
        };
    }
    std::unique_ptr<QSocketNotifier> controlNotifier;
    std::string controlInput;
    const auto print = [](const std::vector<std::string>& lines) {
        for (const auto& text : lines)
            std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    };
    // A command's card: the one known, else a new one (from its file in the --card folder).
    const auto cardIndex = [&](const VirtualCard::Uid& uid) -> cardrw::card::Outcome<int> {
        if (const int known = controlled->Find(uid); known >= 0)
            return cardrw::card::Outcome<int>::Ok(known);
        if (options->cardPath.empty())
            return cardrw::card::Outcome<int>::Ok(controlled->Add(VirtualCard(uid)));
        const auto path = FileForUid(options->cardPath, uid);
        if (!path)
            return cardrw::card::Outcome<int>::Fail("two files hold card " + UidText(uid));
        auto file = CardFile::Open(*path, uid);
        if (!file)
            return cardrw::card::Outcome<int>::Fail(file.error());
        if (file->Card().GetUid() != uid)
            return cardrw::card::Outcome<int>::Fail(*path + " holds card " + UidText(file->Card().GetUid()) + ", not " +
                                                    UidText(uid));
        const int added = controlled->Add(file->Card());
        files.push_back(std::move(file.value()));
        return cardrw::card::Outcome<int>::Ok(added);
    };
    const auto command = [&](const std::string& text) {
        const auto parsed = ParseControlCommand(text);
        if (!parsed) {
            print(std::vector<std::string>{"error: " + parsed.error()});
            return;
        }
        int index = -1, swapIndex = -1;
        if (parsed->kind == ControlCommand::Kind::Present || parsed->kind == ControlCommand::Kind::Swap) {
            const auto found = cardIndex(parsed->uid);
            const auto swapFound = parsed->swapTo ? cardIndex(*parsed->swapTo) : found;
            if (!found || !swapFound) {
                print(std::vector<std::string>{"error: " + (found ? swapFound : found).error()});
                return;
            }
            index = *found;
            swapIndex = parsed->swapTo ? *swapFound : -1;
        }
        print(controlled->Apply(*parsed, index, swapIndex));
    };
    if (controlled) {
        line.BeforeAnswer = [&](std::span<const uint8_t> frame) {
            std::vector<std::string> lines;
            const int index = controlled->CardFor(SimReader::WorksOnCard(frame),
                                                  frame.size() > 1 && frame[1] == cardrw::CmdReadSerial, lines);
            print(lines);
            reader.field = index < 0 ? SimReader::Field::NoCard : options->field;
            if (index >= 0) {
                current = index;
                reader.SetCard(controlled->Card(index));
            }
        };
        line.LosesReply = [&](std::span<const uint8_t> frame) {
            std::vector<std::string> lines;
            const bool lost = controlled->LosesReply(frame[1], lines);
            print(lines);
            return lost;
        };
        fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        controlNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(controlNotifier.get(), &QSocketNotifier::activated, &app, [&] {
            char buffer[4096];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    controlNotifier->setEnabled(false); // no more commands; the field stays as it is
                return;
            }
            controlInput.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = controlInput.find('\n')) != std::string::npos;) {
                const std::string text = controlInput.substr(0, end);
                controlInput.erase(0, end + 1);
                // Commands on one line take effect together: no request is answered between them.
                for (size_t begin = 0; begin <= text.size();) {
                    const size_t end = std::min(text.find(';', begin), text.size());
                    const std::string one = text.substr(begin, end - begin);
                    if (one.find_first_not_of(" \t\r") != std::string::npos)
                        command(one);
                    begin = end + 1;
                }
            }
        });
    }
    if (!files.empty() || (controlled && !options->cardPath.empty())) {
        line.AfterChange = [&] {
            const VirtualCard& changed = controlled            ? controlled->Card(current)
                                         : sequence.Size() > 0 ? sequence.Card(current)
                                                               : single;
            const auto saved = files[static_cast<size_t>(current)].SaveChanges(changed);
            if (!saved) {
                Complain(saved.error());
                QCoreApplication::exit(1);
            }
        };
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    return app.exec();
}

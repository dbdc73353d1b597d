// cardrw-sim: a simulated card reader on a pseudo-terminal (or on a given serial device).

#include "sim/card_sequence.h"
#include "sim/pseudo_terminal.h"
#include "sim/sim_line.h"
#include "sim/sim_reader.h"
#include "sim/virtual_card.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace cardrw::sim;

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
    "3). A frame with a wrong length, a failed check byte or an unknown command gets no answer.";

struct Options {
    std::optional<std::string> device;
    VirtualCard::Uid uid{0x12, 0x34, 0x56, 0x78};
    SimReader::Field field = SimReader::Field::OneCard;
    LineBehaviour behaviour;
    std::string dumpPath;
    std::vector<VirtualCard::Uid> sequence;
    int presentMs = 1500;
    int absentMs = 700;
};

bool ParseUid(const QString& text, VirtualCard::Uid& uid) {
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    if (text.size() != 8 || bytes.size() != 4)
        return false;
    std::copy(bytes.begin(), bytes.end(), uid.begin());
    return true;
}

std::optional<Options> ParseOptions(QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption device("device", "Serve this serial device instead of a new pseudo-terminal.", "path");
    const QCommandLineOption uid("uid", "The card's UID, 8 hexadecimal digits (default 12345678).", "hex");
    const QCommandLineOption noCard("no-card", "No card in the field: card requests get status 8.");
    const QCommandLineOption collision("collision", "Two cards in the field: card requests get status 9.");
    const QCommandLineOption delay("delay", "Wait this long before each reply.", "ms");
    const QCommandLineOption split("split", "Send each reply in two halves, this long apart.", "ms");
    const QCommandLineOption corrupt("corrupt-check", "Send every reply with a wrong check byte.");
    const QCommandLineOption silent("silent", "Never answer.");
    const QCommandLineOption card("card",
                                  "Card image of 1024 bytes: loaded at start when it exists (its block 0 gives the "
                                  "UID), written after every change.",
                                  "file");
    const QCommandLineOption cards("cards",
                                   "Present these cards one after another (UIDs, comma-separated), starting at the "
                                   "first request: each stays --present ms, then the field is empty --absent ms; "
                                   "after the last card it stays empty.",
                                   "uids");
    const QCommandLineOption present("present", "How long each card of --cards stays (default 1500).", "ms");
    const QCommandLineOption absent("absent", "How long the field is empty between --cards (default 700).", "ms");
    parser.addOptions({device, uid, noCard, collision, delay, split, corrupt, silent, card, cards, present, absent});
    parser.process(app);

    Options options;
    if (parser.isSet(device))
        options.device = parser.value(device).toStdString();
    if (parser.isSet(uid) && !ParseUid(parser.value(uid), options.uid)) {
        std::fprintf(stderr, "cardrw-sim: --uid takes 8 hexadecimal digits\n");
        return std::nullopt;
    }
    if (parser.isSet(noCard))
        options.field = SimReader::Field::NoCard;
    if (parser.isSet(collision))
        options.field = SimReader::Field::TwoCards;
    bool ok = true;
    if (parser.isSet(delay))
        options.behaviour.delayMs = parser.value(delay).toInt(&ok);
    if (ok && parser.isSet(split))
        options.behaviour.splitPauseMs = parser.value(split).toInt(&ok);
    if (!ok || options.behaviour.delayMs < 0) {
        std::fprintf(stderr, "cardrw-sim: --delay and --split take a number of milliseconds\n");
        return std::nullopt;
    }
    if (ok && parser.isSet(present))
        options.presentMs = parser.value(present).toInt(&ok);
    if (ok && parser.isSet(absent))
        options.absentMs = parser.value(absent).toInt(&ok);
    for (const QString& text : parser.value(cards).split(u',', Qt::SkipEmptyParts)) {
        VirtualCard::Uid each{};
        ok = ok && ParseUid(text, each);
        options.sequence.push_back(each);
    }
    if (!ok) {
        std::fprintf(stderr, "cardrw-sim: --cards takes UIDs of 8 hexadecimal digits, --present and --absent ms\n");
        return std::nullopt;
    }
    options.behaviour.corruptCheck = parser.isSet(corrupt);
    options.behaviour.silent = parser.isSet(silent);
    options.dumpPath = parser.value(card).toStdString();
    return options;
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

    std::unique_ptr<VirtualCard> card;
    if (!options->dumpPath.empty()) {
        if (const auto memory = LoadDump(options->dumpPath))
            card = std::make_unique<VirtualCard>(*memory);
    }
    if (!card)
        card = std::make_unique<VirtualCard>(options->uid);

    SimReader reader(*card);
    reader.field = options->field;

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

    SimLine line(fd, reader, *card, options->behaviour, options->dumpPath);
    CardSequence sequence(options->sequence, options->presentMs, options->absentMs);
    QElapsedTimer sequenceClock;
    if (sequence.Size() > 0) {
        line.BeforeAnswer = [&] {
            if (!sequenceClock.isValid())
                sequenceClock.start();
            const int index = sequence.CardAt(sequenceClock.elapsed());
            reader.field = index < 0 ? SimReader::Field::NoCard : options->field;
            if (index >= 0)
                reader.SetCard(sequence.Card(index));
        };
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    return app.exec();
}

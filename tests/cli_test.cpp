// cardrw-cli end to end against cardrw-sim, both as separate programs.
#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli_fixtures.h"
#include "console_events.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace cardrw;
using namespace cardrw::cli;

TEST(CliOutcome, ExitStatusByReply) {
    struct Case {
        cardrw::TPendingKind kind;
        const char* reply;
        int exit;
    } cases[] = {
        {cardrw::pkBeep, "01 00 00", kExitOk},
        // Success without a card number answers only a beep (a late beep reply, say).
        {cardrw::pkReadSerial, "01 00 00", kExitBadReply},
        {cardrw::pkReadSector, "01 00 00", kExitBadReply},
        {cardrw::pkWriteSector, "01 00 00", kExitBadReply},
        {cardrw::pkChangeKey, "01 00 00", kExitBadReply},
        {cardrw::pkReadSerial, "01 08 08", kExitNoCard},
        {cardrw::pkReadSector, "05 0C 12 34 56 78 04", kExitAuthFailed},
        {cardrw::pkReadSerial, "05 00 12 34 56 78 08", kExitOk},
        {cardrw::pkWriteSector, "05 00 12 34 56 78 08", kExitOk},
        {cardrw::pkChangeKey, "05 01 12 34 56 78 09", kExitReaderFailure},
        {cardrw::pkReadSerial, "01 09 09", kExitReaderFailure},
        {cardrw::pkReadSerial, "01 08 09", kExitBadCheck},
        // A reply of a shape the reader never sends for the request is never classified.
        {cardrw::pkReadSerial, "07 00 00", kExitBadReply},
        {cardrw::pkReadSerial, "05", kExitBadReply},
        {cardrw::pkReadSerial, "05 00 12 12", kExitBadReply},
        {cardrw::pkReadSerial, "01 00 00 00", kExitBadReply},          // longer than its length byte
        {cardrw::pkWriteSector, "05 00 12 34 56 78", kExitBadReply},   // shorter than its length byte
        {cardrw::pkBeep, "05 00 12 34 56 78 08", kExitBadReply},       // a beep gets a status reply only
        {cardrw::pkReadSector, "05 00 12 34 56 78 08", kExitBadReply}, // a read that succeeds sends its data
        {cardrw::pkWriteSector, "06 00 12 34 56 78 00 08", kExitBadReply},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusOf(ClassifyReply(c.kind, Bytes(c.reply)).code), c.exit) << c.reply;

    const auto sector = SectorReply("00 12 34 56 78", 0xAB);
    EXPECT_EQ(StatusOf(ClassifyReply(cardrw::pkReadSector, sector).code), kExitOk);
    EXPECT_EQ(StatusOf(ClassifyReply(cardrw::pkReadSerial, sector).code), kExitBadReply);
    EXPECT_EQ(StatusOf(ClassifyReply(cardrw::pkWriteSector, sector).code), kExitBadReply);
    EXPECT_EQ(StatusOf(ClassifyReply(cardrw::pkReadSector, SectorReply("08 12 34 56 78", 0)).code), kExitBadReply);
    // Only the blocks the reader read are data.
    EXPECT_EQ(ClassifyReply(cardrw::pkReadSector, SectorReply("02 12 34 56 78", 0xAB)).data, Repeat(0xAB, 16));
    EXPECT_EQ(ClassifyReply(cardrw::pkReadSector, SectorReply("03 12 34 56 78", 0xAB)).data, Repeat(0xAB, 32));
    // A chunk over 104 bytes is a bad reply, whatever its first bytes say.
    EXPECT_EQ(StatusOf(ClassifyReply(cardrw::pkReadSerial, Concat({Bytes("01 00 00"), Repeat(0, 102)})).code),
              kExitBadReply);
}

// The rows share one simulated reader and depend on their order. Sector 3 is written before it is
// read back, where 3 bytes given plus 45 of padding make 48. Sector 4 gets a new key before the
// read with the default key, which must then fail to authenticate. Moving or removing a row can
// change what a later one sees.
TEST(Cli, EachCommandAgainstTheSimulatedReader) {
    Sim sim;
    const QStringList port = {"--port", sim.path};
    struct Case {
        QStringList arguments;
        // Held as int because it is compared with the exit status of a real process, not with a
        // value returned in this one.
        int exit;
        QString out;
    } cases[] = {
        {{"beep"}, kExitOk, ""},
        {{"beep", "--ms", "300"}, kExitOk, ""},
        {{"serial"}, kExitOk, kCard + "\n"},
        {{"write", "--sector", "3", "--data", "11 22", "--data", "33", "--pad"}, kExitOk, "写卡成功 " + kCard + "\n"},
        {{"read", "--sector", "3"}, kExitOk, kCard + "\n11 22 33 " + QString("00 ").repeated(45) + "\n"},
        {{"read", "--sector", "3", "--key-type", "B"},
         kExitReaderFailure,
         "密码认证成功,卡片序列号已知,但读取扇区内容失败！" + kCard + "\n"},
        {{"change-key", "--sector", "4", "--new-key", "A0A1A2A3A4A5"}, kExitOk, "更改密码成功 " + kCard + "\n"},
        {{"read", "--sector", "4"}, kExitAuthFailed, "密码认证失败，卡片序列号已知！" + kCard + "\n"},
        {{"change-keys", "--sector", "5", "--mode", "ab", "--key-a", "FFFFFFFFFFFF", "--key-b", "B0B1B2B3B4B5"},
         kExitOk,
         "更改密码成功 " + kCard + "\n"},
    };
    // The port is put before the command, so the rows hold only what differs. Standard output is
    // compared whole, including the final newline, while standard error serves only to explain a
    // failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(port + c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
    }
}

// The reader's text for status 1 speaks of a read; a write or key change it refused says so first.
TEST(Cli, ARefusedWriteSaysItWasRefused) {
    Sim sim;
    const QStringList port = {"--port", sim.path};
    const QString noRight = "密码认证成功,卡片序列号已知,但读取扇区内容失败！" + kCard + "\n";
    const struct {
        QStringList arguments;
        int exit;
        QString out;
    } cases[] = {
        // Block 0 holds the manufacturer's bytes: no key may write it.
        {{"write", "--sector", "0", "--data", "11", "--pad"},
         kExitReaderFailure,
         "write refused by the reader (status 0x01): " + noRight},
        {{"batch", "write", "--count", "1", "--sector", "0", "--data", "11", "--pad"},
         kExitReaderFailure,
         "write refused by the reader (status 0x01): " + noRight},
        {{"write", "--sector", "2", "--key", "A0A1A2A3A4A5", "--data", "11", "--pad"},
         kExitAuthFailed,
         "write refused by the reader (status 0x0C): 密码认证失败，卡片序列号已知！" + kCard + "\n"},
        // A key B the trailer lets be read grants nothing.
        {{"change-key", "--sector", "3", "--key-type", "B", "--new-key", "A0A1A2A3A4A5"},
         kExitReaderFailure,
         "key change refused by the reader (status 0x01): " + noRight},
        {{"change-keys", "--sector", "3", "--key-type", "B", "--mode", "ab", "--key-a", "FFFFFFFFFFFF", "--key-b",
          "B0B1B2B3B4B5"},
         kExitReaderFailure,
         "key change refused by the reader (status 0x01): " + noRight},
        // A read keeps the reader's text as it is.
        {{"read", "--sector", "3", "--key-type", "B"}, kExitReaderFailure, noRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(port + c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
    }
    const Result json = RunCli(port + QStringList{"--json", "write", "--sector", "0", "--data", "11", "--pad"});
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object["error"].toString(), "write refused by the reader (status 0x01)") << json.out.toStdString();
    EXPECT_EQ(object["status"].toInt(), 1);
}

// Covers syntax, ranges and conflicts between options, with limits tried just outside: 65536 for
// --ms, 16 for --sector, 49 bytes for --data, and a --timeout equal to --wait. Access bytes store
// each bit twice, once inverted. In FFFFFF69 the copies disagree. In 77878869 they agree, but give
// the trailer the bits 111, and 778F0869 gives it 110; under both, neither key can write the
// trailer, so these are refused as well.
TEST(Cli, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    Sim sim;
    const QStringList port = {"--port", sim.path};
    struct Case {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"read", "--key", "GG"}, "--key: 'GG' is not a key of 12 hexadecimal digits"},
        {{"read", "--key", "A0A1A2A3A4A"}, "--key: 'A0A1A2A3A4A' is not a key of 12 hexadecimal digits"},
        {{"read", "--key", "A0A1A2A3A4A5F"}, "--key: 'A0A1A2A3A4A5F' is not a key of 12 hexadecimal digits"},
        {{"change-key", "--new-key", "A0A1A2A3A4A"}, "--new-key: 'A0A1A2A3A4A' is not a key of 12 hexadecimal digits"},
        {{"change-keys", "--key-a", "A0A1"}, "--key-a: 'A0A1' is not a key of 12 hexadecimal digits"},
        {{"change-keys", "--key-a", "FFFFFFFFFFFF", "--access", "FF078069", "--key-b", "B0B1B2B3B4"},
         "--key-b: 'B0B1B2B3B4' is not a key of 12 hexadecimal digits"},
        {{"change-keys", "--key-a", "FFFFFFFFFFFF", "--access", "FF0780", "--key-b", "FFFFFFFFFFFF"},
         "--access: 'FF0780' is not access bytes of 8 hexadecimal digits"},
        // Nothing the operator did not type is written, and nothing typed is dropped.
        {{"change-key", "--sector", "4"}, "--new-key is required"},
        {{"change-keys", "--access", "FF078069", "--key-b", "FFFFFFFFFFFF"},
         "--key-a: required with --mode ab-access."},
        {{"change-keys", "--mode", "ab", "--key-a", "FFFFFFFFFFFF"}, "--key-b: required with --mode ab."},
        {{"change-keys", "--mode", "a", "--key-a", "FFFFFFFFFFFF", "--access", "00000000"},
         "--access: --mode a does not write it."},
        {{"--timeout", "2000", "--wait", "2000", "--quiet-time-only", "serial"},
         "--timeout: with --quiet-time-only the quiet time must be shorter than --wait."},
        {{"beep", "--ms", "abc"}, "--ms: 'abc' is not a valid integer value"},
        {{"beep", "--ms", "-1"}, "--ms: '-1' is out of range (0 to 65535)"},
        {{"beep", "--ms", "65536"}, "--ms: '65536' is out of range (0 to 65535)"},
        {{"write", "--data", "1122"}, "--data: 2 bytes given; a sector takes 48 (--pad fills up with 00)"},
        {{"write", "--data", "00112233"}, "--data: 4 bytes given; a sector takes 48 (--pad fills up with 00)"},
        {{"write", "--data", "11  22", "--pad"},
         "--data: '11  22' is not bytes of 2 hexadecimal digits, with or without one blank between"},
        {{"write", "--data", "112", "--pad"},
         "--data: '112' is not bytes of 2 hexadecimal digits, with or without one blank between"},
        {{"write", "--data", QString("00").repeated(49)},
         "--data: 49 bytes given; a sector takes 48 (--pad fills up with 00)"},
        {{"write"}, "--data: write needs the 48 bytes to write"},
        {{"change-keys", "--key-a", "FFFFFFFFFFFF", "--access", "FFFFFF69", "--key-b", "FFFFFFFFFFFF"},
         "控制字无效，写入后该扇区将永久无法使用，操作已取消！"},
        // Copies that agree, but a trailer no key could ever write again.
        {{"change-keys", "--key-a", "FFFFFFFFFFFF", "--access", "00F0FF69", "--key-b", "FFFFFFFFFFFF"},
         "--access: access bytes 00F0FF69: no key could ever write this sector's trailer again"},
        {{"change-keys", "--key-a", "FFFFFFFFFFFF", "--access", "77878869", "--key-b", "FFFFFFFFFFFF"},
         "--access: access bytes 77878869: no key could ever write this sector's trailer again"},
        {{"batch", "change-keys", "--key-a", "FFFFFFFFFFFF", "--access", "778F0869", "--key-b", "FFFFFFFFFFFF"},
         "--access: access bytes 778F0869: no key could ever write this sector's trailer again"},
        {{"read", "--sector", "16"}, "--sector: '16' is out of range (0 to 15)"},
        {{"read", "--key-type", "C"}, "--key-type takes A or B."},
        {{"change-keys", "--mode", "b"}, "--mode takes a, ab or ab-access."},
        {{"--timeout", "0", "serial"}, "--timeout: '0' is out of range (at least 1)"},
        {{"--baud", "0", "serial"}, "--baud: '0' is out of range (at least 1)"},
        {{"--baud", "-9600", "serial"}, "--baud: '-9600' is out of range (at least 1)"},
        {{"batch", "read", "--count", "-1"}, "--count: '-1' is out of range (at least 0)"},
        {{"fly"}, "unknown command 'fly'; see --help."},
        {{"read", "stray"}, "unexpected 'stray'; see --help."},
        {{"read", "--bogus"}, "unknown option '--bogus'; see --help."},
    };
    // Standard error must be exactly the program name, the message and one newline, so a second
    // diagnostic or a usage text printed beside it would fail the row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(port + c.arguments);
        EXPECT_EQ(r.exit, kExitBadArgument);
        EXPECT_EQ(r.err, "cardrw-cli: " + c.message + "\n");
    }
    // An empty port name never means "whatever port the probe finds".
    const Result emptyPort = RunCli({"--port", "", "write", "--data", QString("00").repeated(48)});
    // This write is complete apart from the port, with all 48 bytes given, so the refusal can come
    // only from the empty name. If it were treated as not given, the write could go to some other
    // device.
    EXPECT_EQ(emptyPort.exit, kExitBadArgument);
    EXPECT_EQ(emptyPort.err, "cardrw-cli: --port: an empty value\n");
    // Nothing reached the card: the factory key still reads sector 1, and its data are untouched.
    const Result read = RunCli(port + QStringList{"read"});
    // This read gives neither sector nor key, so it relies on the defaults. It shares the
    // simulated reader with the refused commands, so a write or key change that slipped through to
    // this sector would show here.
    EXPECT_EQ(read.exit, kExitOk);
    EXPECT_EQ(read.out, kCard + "\n" + QString("00 ").repeated(48) + "\n");
}

namespace {
// An option that takes a value, with the command that has it and what stands before it: each
// positional before it gets a placeholder, so the empty value falls to it.
struct ValueOption {
    // The subcommand names from the root down, such as "batch" then "write". It is empty for an
    // option declared on the program itself.
    QStringList command;
    // The name as the command line library reports it: with leading dashes for a named option,
    // without them for a pure positional. The test relies on that difference to build its
    // arguments.
    QString name;
    QStringList before;
};

// Walks the tree of commands depth first and adds to found what takes a value. Placeholders are
// gathered per command and start afresh in a subcommand, because positionals are filled in the
// order they were declared within their own command.
void CollectValueOptions(CLI::App& app, const QStringList& command, std::vector<ValueOption>& found) {
    QStringList positionals;
    for (const CLI::Option* option : app.get_options()) {
        // A maximum of zero items marks a flag, --help among them, which has no value that could
        // be empty.
        if (option->get_items_expected_max() == 0)
            continue;
        const QString name = QString::fromStdString(option->get_name());
        // Recorded before its own placeholder is added. A second positional thus gets one "x" in
        // front of it, and the empty value lands on the second, not the first.
        found.push_back({command, name, positionals});
        if (!option->nonpositional())
            positionals << "x";
    }
    // The filter that accepts everything is needed: without a filter, get_subcommands returns only
    // the subcommands that were parsed, and nothing is parsed here, so the walk would stop at the
    // root.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        CollectValueOptions(*sub, command + QStringList{QString::fromStdString(sub->get_name())}, found);
}

// Takes the options from the program's own declaration instead of a list kept by hand, so a new
// option is tested as soon as it is declared. The result holds only copied strings and can outlive
// the local app.
std::vector<ValueOption> EveryValueOption() {
    CLI::App app;
    GlobalOptions global;
    DeclareCommandLine(app, global);
    std::vector<ValueOption> found;
    CollectValueOptions(app, {}, found);
    return found;
}
} // namespace

// An empty value (an unset shell variable) is a bad argument for every option of every command:
// none of them says in --help what an empty value would mean, so none may take it as its default.
TEST(Cli, AnEmptyValueIsRefusedForEveryOptionBeforeThePortOpens) {
    const std::vector<ValueOption> options = EveryValueOption();
    // Guards against a hollow pass: if the walk found nothing, the loop below would run zero times
    // and the test would succeed. Removing many options means lowering this bound.
    ASSERT_GT(options.size(), 40u) << "the command table was walked";
    FarEnd reader; // answers nothing: a request sent would show as one received
    for (const ValueOption& o : options) {
        // A named option is followed by the empty string, while a positional is given as the empty
        // string alone and is told apart only by its place after the placeholders.
        const QStringList value = o.name.startsWith('-') ? QStringList{o.name, ""} : QStringList{""};
        // When --port itself is under test it must appear once, with the empty value. In the other
        // runs it names the listening end, so that a request sent too early has somewhere to
        // arrive.
        const QStringList port = o.name == "--port" ? QStringList{} : QStringList{"--port", reader.Path()};
        // Gives, for example, --port PATH batch write --data "". Other required options are left
        // out on purpose: the empty value has to be reported ahead of anything missing.
        const QStringList arguments = port + o.command + o.before + value;
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Result r = RunCli(arguments);
        EXPECT_EQ(r.exit, kExitBadArgument);
        EXPECT_EQ(r.err, "cardrw-cli: " + o.name + ": an empty value\n");
    }
    // Asked once after all the runs, since the same far end stayed open throughout. The 100 ms is
    // the longest it waits for a request.
    EXPECT_FALSE(reader.NextRequest(100));
}

TEST(Cli, ReaderFaultsHaveTheirOwnExitStatus) {
    struct Case {
        QStringList sim;
        int exit;
    } cases[] = {
        {{"--no-card"}, kExitNoCard},
        {{"--collision"}, kExitReaderFailure},
        {{"--silent"}, kExitNoReply},
        {{"--corrupt-check"}, kExitBadCheck},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sim.join(' ').toStdString());
        // A new simulator for each row, because the fault is chosen by its start arguments.
        Sim sim(c.sim);
        // The short --wait keeps the silent reader from holding up the test; the request is the
        // same in the four rows, so only the fault explains the different exits.
        EXPECT_EQ(RunCli({"--port", sim.path, "--wait", "500", "serial"}).exit, c.exit);
    }
    const Result missing = RunCli({"--port", "/dev/cardrw-no-such-device", "serial"});
    EXPECT_EQ(missing.exit, kExitPortFailed);
    EXPECT_TRUE(missing.err.contains("the port /dev/cardrw-no-such-device could not be opened"))
        << missing.err.toStdString();
}

// Results and traffic go to different streams, so standard output stays parseable JSON even with
// --verbose.
TEST(Cli, JsonAndTrafficLines) {
    Sim sim;
    const Result r = RunCli({"--port", sim.path, "--json", "--verbose", "serial"});
    ASSERT_EQ(r.exit, kExitOk);
    const QJsonObject object = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(object["status"].toInt(), 0);
    EXPECT_EQ(object["card"].toString(), "12345678");
    // The serial read as one big-endian number: 0x12345678 is 305419896, padded with a zero to ten
    // digits.
    EXPECT_EQ(object["card_decimal"].toString(), "0305419896");
    EXPECT_EQ(object["result"].toString(), kCard);
    // The request follows the same framing as the reply: length 01, one byte F0, and a check that
    // equals that single byte.
    EXPECT_EQ(r.err, "串口发送数据：01 F0 F0 \n串口接收数据：05 00 12 34 56 78 08 \n");

    // A refused argument must still give JSON on standard output, so a script can read the exit
    // status from there without parsing the message.
    const Result none = RunCli({"--port", sim.path, "--json", "read", "--key", "GG"});
    EXPECT_EQ(QJsonDocument::fromJson(none.out.toUtf8()).object()["exit"].toInt(), kExitBadArgument);
}

// These runs name no port, as the access command only computes.
TEST(Cli, AccessBytesDecodedAndEncoded) {
    // The bytes 78 77 88 hold, with the inverted copies undone, C1 = 7, C2 = 8 and C3 = 8. Bit 0
    // of each gives block 0 the bits 100, and bit 3 gives the trailer 011. The encoding further
    // down starts from those bits and must arrive at the same bytes.
    const Result decoded = RunCli({"access", "78778869"});
    EXPECT_EQ(decoded.exit, kExitOk);
    EXPECT_TRUE(decoded.out.startsWith("数据块0：读 A|B，写 B\n"));
    EXPECT_EQ(RunCli({"access", "FFFFFF69"}).out, "无效\n");
    EXPECT_EQ(RunCli({"access", "FFFFFF69"}).exit, kExitBadArgument);
    // Blanks are not skipped here, unlike in --data. The text is cut into pairs at fixed places,
    // so the second pair is a blank and a 0, which is the '$ 0' in the message.
    const Result unreadable = RunCli({"access", "FF 07 80 69"});
    EXPECT_EQ(unreadable.exit, kExitBadArgument);
    EXPECT_EQ(unreadable.err, "cardrw-cli: the access bytes \"FF 07 80 69\": '$ 0' is not a valid integer value.\n");
    // Without block options the encoder falls back to 000 for the data blocks and 001 for the
    // trailer, which gives FF0780, followed by the user byte 69.
    EXPECT_EQ(RunCli({"access", "--encode"}).out, "FF078069\n");
    EXPECT_EQ(
        RunCli({"access", "--encode", "--block0", "100", "--block1", "100", "--block2", "100", "--trailer", "011"}).out,
        "78778869\n");
    EXPECT_EQ(RunCli({"access", "--encode", "--trailer", "2"}).exit, kExitBadArgument);
    // The user byte is not part of the access bits: it replaces only the fourth byte and leaves
    // the first three as they were.
    EXPECT_EQ(RunCli({"access", "--encode", "--user-byte", "FF"}).out, "FF0780FF\n");
    // The value is read as hexadecimal, so 100 would be 256 and does not fit. It is refused, not
    // cut down to 00.
    const Result overByte = RunCli({"access", "--encode", "--user-byte", "100"});
    EXPECT_EQ(overByte.exit, kExitBadArgument);
    EXPECT_EQ(overByte.err, "cardrw-cli: --user-byte: '100' is not a byte of 2 hexadecimal digits (00 to FF)\n");
}

TEST(Cli, BatchWritesEveryCardPresentedOnce) {
    Sim sim({"--control"});
    CliProcess cli(
        {"--port", sim.path, "--json", "batch", "write", "--data", "AB CD", "--pad", "--count", "3", "--poll", "20"});
    Hand hand(sim, cli);
    // The && matters: a turn starts only if the one before it succeeded. The third card uses
    // LastTurn because --count 3 lets the program end after it.
    ASSERT_TRUE(hand.Turn("11111111") && hand.Turn("22222222") && hand.LastTurn("33333333")) << cli.out.toStdString();
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    // The output ends with a newline, so an ordinary split would add an empty fourth element and
    // break the size check.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    const QString cards[] = {"11111111", "22222222", "33333333"};
    // The lines must come in the order the cards were presented, each object carrying its own exit
    // status besides that of the whole run.
    for (int i = 0; i < 3; ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(object["card"].toString(), cards[i]);
        EXPECT_EQ(object["exit"].toInt(), kExitOk);
        EXPECT_TRUE(object["result"].toString().startsWith("写卡成功 "));
    }
}

// SIGTERM on POSIX (143); on Windows the operator's Ctrl+C through the console (130).
TEST(Cli, BatchEndsCleanlyOnInterrupt) {
    ASSERT_TRUE(OwnConsole());
    Sim sim({"--control"});
    ASSERT_TRUE(sim.Command("present 44444444"));
    QProcess cli;
    ShareConsole(cli);
    cli.start(QStringLiteral(CARDRW_CLI_PATH), {"--port", sim.path, "batch", "read", "--poll", "50"});
    ASSERT_TRUE(WaitFor([&] { return cli.canReadLine(); }, 10000));
    EXPECT_TRUE(QString::fromUtf8(cli.readLine()).startsWith("物理卡号:44-44-44-44"));
#ifdef _WIN32
    ASSERT_TRUE(SendInterrupt(cli, Stop::CtrlC));
    const int exit = 130;
#else
    cli.terminate();
    const int exit = 143;
#endif
    ASSERT_TRUE(cli.waitForFinished(5000)) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), exit);
}

TEST(Cli, HelpForEveryCommand) {
    struct Case {
        QStringList arguments;
        QString says;
    } cases[] = {
        {{"beep", "--help"}, "--ms"},
        {{"serial", "--help"}, "serial number"},
        {{"read", "--help"}, "--sector"},
        {{"write", "--help"}, "--no-verify"},
        {{"change-key", "--help"}, "--new-key"},
        {{"change-keys", "--help"}, "--access"},
        {{"access", "--help"}, "--encode"},
        {{"batch", "--help"}, "two polls in a row"},
        {{"batch", "write", "--help"}, "--count"},
        {{"batch", "write", "--help"}, "--data"},
        {{"--help"}, "change-keys"},
        {{"issue", "--help"}, "every card that gets its line counts: issued, already issued or failed"},
        {{"journal", "--help"}, "--export"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(c.arguments);
        EXPECT_EQ(r.exit, 0);
        EXPECT_TRUE(r.out.contains(c.says)) << r.out.toStdString();
        // Counted, not just searched for: the exit status table must appear once even in the help
        // of a nested command such as batch write.
        EXPECT_EQ(r.out.count("Exit status: 0 success"), 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("8 a reply the reader never sends for this request"));
        EXPECT_TRUE(r.out.contains("12 the issuance journal cannot be opened, read or written (issue, journal)"));
    }
    const Result version = RunCli({"--version"});
    EXPECT_EQ(version.exit, 0);
    // Checks only that something visible is printed, so the test need not change with each version
    // number.
    EXPECT_FALSE(version.out.trimmed().isEmpty());
}

TEST(Cli, GlobalOptionsBeforeOrAfterTheCommand) {
    Sim sim({"--control"});
    ASSERT_TRUE(sim.Command("present 12345678"));
    // The same read in three orders: global options ahead of the command, after its own options,
    // and mixed among them. Identical results show that the position makes no difference.
    for (const QStringList& arguments : {QStringList{"--port", sim.path, "--json", "read", "--sector", "2"},
                                         QStringList{"read", "--sector", "2", "--json", "--port", sim.path},
                                         QStringList{"read", "--port", sim.path, "--sector", "2", "--json"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Result r = RunCli(arguments);
        EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
        const QJsonObject object = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(object["card"].toString(), "12345678");
        // The JSON data have no trailing blank, unlike the plain text output, hence the trim.
        EXPECT_EQ(object["data"].toString(), QString("00 ").repeated(48).trimmed());
    }
    // The same again one level deeper, where the global options follow a nested subcommand and are
    // mixed with options of its own.
    CliProcess run({"batch", "read", "--count", "1", "--json", "--port", sim.path, "--poll", "10"});
    EXPECT_TRUE(Hand(sim, run).LastTurn("12345678")) << run.out.toStdString();
    const Result batch = run.Finish();
    EXPECT_EQ(batch.exit, kExitOk) << batch.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(batch.out.toUtf8()).object()["card"].toString(), "12345678");
}

// An output file that is also read is never written, --force or not, nor through a link.
TEST(Cli, AnOutputNeverReplacesAFileThatIsRead) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    };
    const QByteArray keys = "# issuer's keys\nA0A1A2A3A4A5\nB0B1B2B3B4B5\n";
    const QString keyFile = write("mine.keys", keys);
    const QByteArray journalBytes = "not really a journal, but the user's file";
    const QString journal = write("j.sqlite", journalBytes);
    struct Case {
        QStringList arguments;
        QString message;
    };
    std::vector<Case> cases = {
        {{"--port", "/nonexistent", "keys", "--keys", keyFile, "--save", keyFile, "--force"}, "--save: '" + keyFile},
        {{"journal", "--journal", journal, "--export", journal, "--force"}, "--export: '" + journal},
    };
#ifndef _WIN32 // symbolic links need an administrator or developer mode on Windows
    ASSERT_TRUE(QFile::link(journal, dir.filePath("link.csv")));
    cases.push_back(
        {{"journal", "--journal", journal, "--export", dir.filePath("link.csv"), "--force"}, "--export: '"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(c.arguments);
        EXPECT_EQ(r.exit, kExitBadArgument) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    QFile k(keyFile), j(journal);
    ASSERT_TRUE(k.open(QIODevice::ReadOnly) && j.open(QIODevice::ReadOnly));
    EXPECT_EQ(k.readAll(), keys);
    EXPECT_EQ(j.readAll(), journalBytes);
}

// After a reply that was not taken, cardrw-cli ends only once the line has been quiet for --wait,
// however the command ends (its outcome printed, or the work stopped by a failure), so that the
// rest of a reply never reaches the next program that opens the port.
TEST(Cli, TheProgramEndsOnlyOnceTheLineIsQuietHoweverTheCommandEnds) {
    QTemporaryDir dir;
    // Commands that finish in different ways, from a single request to work over many sectors,
    // since the wait for quiet must hold on each way out.
    const QStringList commands[] = {
        {"serial"},
        {"read", "--sector", "2"},
        {"keys", "--sectors", "1"},
        {"dump", "--out", dir.filePath("x.mct")},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        FarEnd reader;
        CliProcess cli(QStringList{"--port", reader.Path(), "--wait", "1500"} + command);
        // Bytes are sent only once a request has arrived, so they count as a reply to it and not
        // as noise from before.
        ASSERT_TRUE(reader.NextRequest());
        // A stray byte at a time, for longer than the wait for the reply: the line never goes quiet.
        bool endedWhileBusy = false;
        // Thirty rounds of 100 ms make about 3 s, twice the --wait of 1500 ms. The gaps stay far
        // below that wait, so a program that ends within the loop ignored the busy line.
        for (int i = 0; i < 30 && !endedWhileBusy; ++i) {
            reader.Send({0xFF});
            // Does two jobs: it spaces the bytes 100 ms apart and reports whether the program has
            // ended. It returns false when the time runs out.
            endedWhileBusy = cli.process.waitForFinished(100);
        }
        EXPECT_FALSE(endedWhileBusy) << "ended while bytes were still coming";
        // No more bytes are sent from here on, so the quiet period can run its full length; the
        // limit leaves ample room for it.
        const Result r = cli.Finish(15000);
        EXPECT_EQ(cli.process.state(), QProcess::NotRunning) << "ended once the line went quiet";
        EXPECT_EQ(r.exit, kExitBadReply) << r.err.toStdString();
    }
}

// Every single request prints one JSON object with its exit status and the window's text.
TEST(Cli, EachRequestPrintsOneJsonObject) {
    // One reader serves all the rows, so the reads of sectors 3 and 4 depend on the write and the
    // key change just before them.
    Sim sim;
    const struct {
        QStringList arguments;
        // Only the members that matter to the row. The object printed may hold more, but each one
        // listed must be there with this value. Status 12 is the reader's 0C as a decimal number.
        QJsonObject members;
    } cases[] = {
        {{"beep"}, {{"exit", 0}, {"status", 0}}},
        {{"write", "--sector", "3", "--data", "AB", "--pad"},
         {{"exit", 0}, {"card", "12345678"}, {"result", "写卡成功 " + kCard}, {"verified", true}}},
        {{"read", "--sector", "3"}, {{"exit", 0}, {"data", "AB" + QString(" 00").repeated(47)}}},
        {{"change-key", "--sector", "4", "--new-key", "A0A1A2A3A4A5"},
         {{"exit", 0}, {"result", "更改密码成功 " + kCard}}},
        {{"read", "--sector", "4"}, {{"exit", kExitAuthFailed}, {"status", 12}}},
        {{"change-keys", "--sector", "5", "--mode", "a", "--key-a", "A0A1A2A3A4A5"},
         {{"exit", 0}, {"card_decimal", "0305419896"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(QStringList{"--port", sim.path, "--json"} + c.arguments);
        // Checks the status of the process itself. The loop below compares the same number with
        // the "exit" member, so the two cannot drift apart.
        EXPECT_EQ(r.exit, c.members["exit"].toInt()) << r.err.toStdString();
        // One newline means the object is on a single line and nothing else is printed, which lets
        // a caller read the output line by line.
        EXPECT_EQ(r.out.count('\n'), 1) << r.out.toStdString();
        const QJsonObject object = QJsonDocument::fromJson(r.out.toUtf8()).object();
        for (auto it = c.members.begin(); it != c.members.end(); ++it)
            EXPECT_EQ(object[it.key()], it.value()) << it.key().toStdString() << " in " << r.out.toStdString();
    }
}

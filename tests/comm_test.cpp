#include <QtGlobal>

#ifdef Q_OS_WIN
#include <gtest/gtest.h>

// Windows has no pseudo-terminals, which every test here is built on.
TEST(TComm, OnPseudoTerminals) {
    GTEST_SKIP() << "POSIX pseudo-terminals only; tcp_line_test holds its Windows counterpart, over TCP";
}
#else
#include "hex_bytes.h"
#include "line_helpers.h"
#include "link/comm.h"
#include "link/port_probe.h"
#include "sim/pseudo_terminal.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cardrw;
using cardrw::sim::PseudoTerminal;

namespace {
// A component opened on a fresh pseudo-terminal, recording every chunk it raises.
struct OpenLine {
    PseudoTerminal pty;
    TComm comm;
    std::vector<std::vector<uint8_t>> chunks;
    int arrivals = 0; // reads that took bytes from the device, whether or not their chunk has ended

    explicit OpenLine(uint32_t quietMs = 30) {
        comm.CommName = QString::fromStdString(pty.SlavePath());
        comm.BaudRate = 19200;
        comm.Parity = TParity::None;
        comm.ReadIntervalTimeout = quietMs;
        comm.OnReceiveData = [this](TComm*, const uint8_t* buffer, uint16_t length) {
            chunks.emplace_back(buffer, buffer + length);
        };
        comm.OnBytesArriving = [this](TComm*) { ++arrivals; };
        comm.Open();
    }
};

int TryOpenInAnotherProcess(const std::string& path) {
    QProcess process;
    process.start(QStringLiteral(TRY_OPEN_PATH), {QString::fromStdString(path)});
    process.waitForFinished(10000);
    return process.exitCode();
}

// Our descriptors of pseudo-terminal masters.
int OpenMasters() {
    int count = 0;
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        count += fd.symLinkTarget().endsWith("ptmx") ? 1 : 0;
    return count;
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}
} // namespace

TEST(TComm, OpensWithEveryParityAndBaudRate) {
    PseudoTerminal pty;
    TComm comm;
    comm.CommName = QString::fromStdString(pty.SlavePath());
    const TParity parities[] = {TParity::None, TParity::Odd, TParity::Even, TParity::Mark, TParity::Space};
    const uint32_t rates[] = {4800, 9600, 19200, 38400, 57600, 115200};
    for (TParity parity : parities) {
        for (uint32_t rate : rates) {
            SCOPED_TRACE(testing::Message() << "parity " << int(parity) << " baud " << rate);
            comm.Parity = parity;
            comm.BaudRate = rate;
            ASSERT_NO_THROW(comm.Open());
            const uint8_t frame[] = {0x01, 0xF0, 0xF0};
            EXPECT_TRUE(comm.Write(frame, 3));
            EXPECT_EQ(ReadFar(pty.MasterFd(), 3), Bytes("01 F0 F0"));
            comm.Close();
            EXPECT_FALSE(comm.IsOpen());
        }
    }
}

TEST(TComm, FailedOpeningThrowsAndLeavesThePortClosed) {
    // A folder or an ordinary file is said to be no device; anything else keeps the system's reason.
    const struct {
        QString path;
        bool notADevice;
    } cases[] = {{"/dev/cardrw-no-such-device", false},
                 {"/dev/", true},
                 {"", false},
                 {"/tmp", true},
                 {"/etc/passwd", true},
                 {"/dev/null", false}};
    for (const auto& [path, notADevice] : cases) {
        SCOPED_TRACE(path.toStdString());
        TComm comm;
        comm.CommName = path;
        try {
            comm.Open();
            ADD_FAILURE() << "opened";
        } catch (const ECommsError& error) {
            EXPECT_EQ(error.NotADevice(), notADevice) << error.what();
            EXPECT_FALSE(error.InUse()) << error.what();
        }
        EXPECT_FALSE(comm.IsOpen());
        const uint8_t byte = 0;
        EXPECT_FALSE(comm.Write(&byte, 1));
    }
}

TEST(TComm, WriteRefusesWhenClosedOrEmpty) {
    OpenLine line;
    const uint8_t byte = 0x55;
    EXPECT_FALSE(line.comm.Write(&byte, 0));
    line.comm.Close();
    EXPECT_FALSE(line.comm.Write(&byte, 1));
    line.comm.Close(); // closing twice is harmless
    EXPECT_TRUE(ReadFar(line.pty.MasterFd(), 1, 200).empty());
}

TEST(TComm, AnotherProgramCannotOpenAPortWeHold) {
    OpenLine line;
    EXPECT_EQ(TryOpenInAnotherProcess(line.pty.SlavePath()), 4); // said to be in use
    line.comm.Close();
    EXPECT_EQ(TryOpenInAnotherProcess(line.pty.SlavePath()), 0);
}

TEST(TComm, WritesGoOutWholeAndInCallOrder) {
    OpenLine line;
    std::vector<uint8_t> expected;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> frame(1 + i % 64, static_cast<uint8_t>(i));
        ASSERT_TRUE(line.comm.Write(frame.data(), static_cast<uint16_t>(frame.size())));
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(ReadFar(line.pty.MasterFd(), expected.size(), 10000), expected);
}

TEST(TComm, ChunksEndAfterTheQuietTimeOrAt2048Bytes) {
    constexpr uint32_t kQuietMs = 150;
    struct Piece {
        size_t bytes;
        int pauseBeforeMs;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<size_t> chunkSizes;
    } cases[] = {
        // The pauses are the far end's pace, well under or well over the quiet time.
        {"short pause keeps one chunk", {{20, 0}, {35, 20}}, {55}},
        {"long pause splits", {{20, 0}, {35, 400}}, {20, 35}},
        {"two replies close together join", {{3, 0}, {7, 10}}, {10}},
        {"cap at 2048", {{5000, 0}}, {2048, 2048, 904}},
        {"exactly 2048", {{2048, 0}}, {2048}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenLine line(kQuietMs);
        uint8_t next = 0;
        std::vector<uint8_t> sent;
        for (const Piece& piece : c.pieces) {
            PauseAsTheFarEnd(piece.pauseBeforeMs);
            std::vector<uint8_t> bytes(piece.bytes);
            for (auto& b : bytes)
                b = next++;
            WriteFar(line.pty.MasterFd(), bytes);
            sent.insert(sent.end(), bytes.begin(), bytes.end());
        }
        ASSERT_TRUE(WaitFor([&] {
            size_t total = 0;
            for (const auto& chunk : line.chunks)
                total += chunk.size();
            return total == sent.size();
        }));
        // Nothing more may follow: a stray chunk would end one quiet time after the last byte at the
        // latest; twice that allows for its delivery.
        WatchNothingHappensFor(2 * kQuietMs);
        std::vector<size_t> sizes;
        std::vector<uint8_t> received;
        for (const auto& chunk : line.chunks) {
            sizes.push_back(chunk.size());
            received.insert(received.end(), chunk.begin(), chunk.end());
        }
        EXPECT_EQ(sizes, c.chunkSizes);
        EXPECT_EQ(received, sent);
    }
}

// A reply that says it is whole ends its chunk at once; the quiet time is only the fallback for
// bytes the hook never accepts. The quiet time here is a minute, so a chunk that comes at all did
// not wait for it.
TEST(TComm, ChunkCompleteEndsAChunkWithoutTheQuietTime) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> pieces; // each its own arrival
        std::vector<std::vector<uint8_t>> chunks;
    } cases[] = {
        {"whole in one arrival", {{3, 0xA1, 0xA2}}, {{3, 0xA1, 0xA2}}},
        {"whole after two arrivals", {{4, 0xB1}, {0xB2, 0xB3}}, {{4, 0xB1, 0xB2, 0xB3}}},
        {"two replies one after the other", {{2, 0xC1}, {3, 0xD1, 0xD2}}, {{2, 0xC1}, {3, 0xD1, 0xD2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenLine line(60000);
        // The first byte gives the length of the whole reply, as the reader's frames do.
        line.comm.ChunkComplete = [](std::span<const uint8_t> pending) { return pending.size() == pending[0]; };
        for (const auto& piece : c.pieces) {
            const int arrivalsBefore = line.arrivals;
            WriteFar(line.pty.MasterFd(), piece);
            // The next piece goes once the component has read this one, so that each arrives alone.
            ASSERT_TRUE(WaitFor([&] { return line.arrivals > arrivalsBefore; }));
        }
        ASSERT_TRUE(WaitFor([&] { return line.chunks.size() == c.chunks.size(); })) << line.chunks.size();
        EXPECT_EQ(line.chunks, c.chunks);
    }
}

// The exchange holds an answer window open while a reply is on its way: every read of bytes is
// told at once, long before the quiet time (a minute here) ends their chunk.
TEST(TComm, EveryArrivalIsToldBeforeItsChunkIsHandedOver) {
    OpenLine line(60000);
    std::vector<std::string> events;
    line.comm.OnBytesArriving = [&](TComm*) { events.push_back("bytes"); };
    line.comm.OnReceiveData = [&](TComm*, const uint8_t* buffer, uint16_t length) {
        events.push_back("chunk");
        line.chunks.emplace_back(buffer, buffer + length);
    };
    WriteFar(line.pty.MasterFd(), {0x05, 0x00, 0x12});
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    const size_t afterFirst = events.size();
    WriteFar(line.pty.MasterFd(), {0x34});
    ASSERT_TRUE(WaitFor([&] { return events.size() > afterFirst; }));
    EXPECT_TRUE(line.chunks.empty());

    line.comm.Close(); // ends the chunk
    ASSERT_TRUE(WaitFor([&] { return !line.chunks.empty(); }));
    EXPECT_EQ(line.chunks, (std::vector<std::vector<uint8_t>>{{0x05, 0x00, 0x12, 0x34}}));
    EXPECT_EQ(events.back(), "chunk");
    EXPECT_EQ(std::count(events.begin(), events.end(), "chunk"), 1);
}

TEST(TComm, BytesTheHookNeverAcceptsEndAfterTheQuietTime) {
    OpenLine line(150);
    int asked = 0;
    line.comm.ChunkComplete = [&asked](std::span<const uint8_t>) {
        ++asked;
        return false;
    };
    WriteFar(line.pty.MasterFd(), {9, 1, 2});
    ASSERT_TRUE(WaitFor([&] { return !line.chunks.empty(); }));
    EXPECT_EQ(line.chunks, (std::vector<std::vector<uint8_t>>{{9, 1, 2}}));
    EXPECT_GE(asked, 1);
}

TEST(TComm, ChunkIsNotRaisedInsideTheHandlerOfThePreviousOne) {
    OpenLine line(20);
    int depth = 0;
    int deepest = 0;
    int raised = 0;
    line.comm.OnReceiveData = [&](TComm*, const uint8_t*, uint16_t) {
        ++depth;
        deepest = std::max(deepest, depth);
        ++raised;
        // The handler runs a nested event loop for a while, as a message box does: the test's input.
        QEventLoop messageBox;
        QTimer::singleShot(100, &messageBox, &QEventLoop::quit);
        messageBox.exec();
        --depth;
    };
    WriteFar(line.pty.MasterFd(), Repeat(0xAA, 5000));
    ASSERT_TRUE(WaitFor([&] { return raised == 3 && depth == 0; }));
    EXPECT_EQ(deepest, 1);
}

TEST(TComm, FarEndGoingAwayReleasesThePortWithoutBusyLoop) {
    auto line = std::make_unique<OpenLine>();
    line->pty.Hangup();
    ASSERT_TRUE(WaitFor([&] { return !line->comm.IsOpen(); }));
    const double cpuBefore = ProcessCpuSeconds();
    WatchNothingHappensFor(1000); // the window a busy loop would show in: it would take most of it
    const double cpuUsed = ProcessCpuSeconds() - cpuBefore;
    EXPECT_LT(cpuUsed, 0.2) << "the event loop spun while the device was gone";
    line->comm.Close(); // the operator's next click closes as usual

    // The device is back (a new terminal): opening works again.
    PseudoTerminal back;
    line->comm.CommName = QString::fromStdString(back.SlavePath());
    ASSERT_NO_THROW(line->comm.Open());
    WriteFar(back.MasterFd(), Bytes("01 08 08"));
    ASSERT_TRUE(WaitFor([&] { return !line->chunks.empty(); }));
    EXPECT_EQ(line->chunks.back(), Bytes("01 08 08"));
}

TEST(TComm, LosingTheDeviceIsReportedOnceAfterTheChunksReceivedBefore) {
    constexpr uint32_t kQuietMs = 200;
    OpenLine line(kQuietMs);
    std::vector<std::string> events;
    line.comm.OnReceiveData = [&](TComm*, const uint8_t*, uint16_t) { events.push_back("chunk"); };
    line.comm.OnDisconnect = [&](TComm* sender) {
        EXPECT_EQ(sender, &line.comm);
        EXPECT_FALSE(line.comm.IsOpen());
        events.push_back("lost");
    };
    line.comm.OnBytesArriving = [&](TComm*) { ++line.arrivals; };
    WriteFar(line.pty.MasterFd(), Bytes("01 08 08"));
    ASSERT_TRUE(WaitFor([&] { return line.arrivals > 0; })); // received, the chunk not yet ended
    line.pty.Hangup();
    ASSERT_TRUE(WaitFor([&] { return !events.empty() && events.back() == "lost"; }));
    // A chunk held back past the loss would end within one quiet time; twice that allows for its
    // delivery.
    WatchNothingHappensFor(2 * kQuietMs);
    EXPECT_EQ(events, (std::vector<std::string>{"chunk", "lost"}));

    // Closing by hand is no loss.
    OpenLine other;
    bool lost = false;
    other.comm.OnDisconnect = [&](TComm*) { lost = true; };
    other.comm.Close();
    // A report of the loss would be raised from the event loop at its next turns (a queued call,
    // retried every 10 ms while chunks wait): ten such turns.
    WatchNothingHappensFor(100);
    EXPECT_FALSE(lost);
}

TEST(TComm, OpeningWithoutPermissionSaysSo) {
    PseudoTerminal pty;
    // The device is root's alone; an ordinary user is refused by the device's permissions.
    ASSERT_EQ(chmod(pty.SlavePath().c_str(), geteuid() == 0 ? 0600 : 0), 0);
    QStringList command = {QStringLiteral(TRY_OPEN_PATH), QString::fromStdString(pty.SlavePath())};
    if (geteuid() == 0)
        command = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + command;
    QProcess process;
    process.start(geteuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst(), command);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 3) << process.readAllStandardError().toStdString();

    // A port another program holds is no matter of permission.
    PseudoTerminal held;
    TComm holder;
    holder.CommName = QString::fromStdString(held.SlavePath());
    holder.Open();
    EXPECT_EQ(TryOpenInAnotherProcess(held.SlavePath()), 4);
}

TEST(TComm, OpeningDiscardsBytesLeftInTheDevice) {
    PseudoTerminal pty;
    WriteFar(pty.MasterFd(), Bytes("05 00 12 34 56 78 08")); // a reply meant for an earlier program
    {
        // Waits until the bytes wait in the device, without taking them.
        const int fd = open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        pollfd ready{fd, POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 10000), 1);
        close(fd);
    }
    TComm comm;
    std::vector<std::vector<uint8_t>> chunks;
    comm.OnReceiveData = [&](TComm*, const uint8_t* buffer, uint16_t length) {
        chunks.emplace_back(buffer, buffer + length);
    };
    comm.CommName = QString::fromStdString(pty.SlavePath());
    comm.ReadIntervalTimeout = 20;
    comm.Open();
    // Bytes left in the device would come before these, in their chunk or one of their own.
    WriteFar(pty.MasterFd(), Bytes("01 08 08"));
    ASSERT_TRUE(WaitFor([&] { return !chunks.empty(); }));
    EXPECT_EQ(chunks, (std::vector<std::vector<uint8_t>>{Bytes("01 08 08")}));
}

TEST(TComm, ClearInputDropsBytesNotYetHandedOver) {
    OpenLine line(1000); // a quiet time no stall between the arrival and the clearing outlasts
    WriteFar(line.pty.MasterFd(), Bytes("01 00 00"));
    ASSERT_TRUE(WaitFor([&] { return line.arrivals > 0; })); // received, the chunk not yet ended
    line.comm.ClearInput();
    // Bytes kept would come before these, in their chunk.
    WriteFar(line.pty.MasterFd(), Bytes("01 08 08"));
    ASSERT_TRUE(WaitFor([&] { return !line.chunks.empty(); }));
    EXPECT_EQ(line.chunks, (std::vector<std::vector<uint8_t>>{Bytes("01 08 08")}));
}

TEST(SimPseudoTerminal, PassesOverANumberWhoseLockALiveProcessStillHolds) {
    // What another program's closing leaves for a moment: the pty's number free again, its Qt SerialPort
    // lock still there. This process plays that program, with a lock in the temporary folder, one of those
    // Qt keeps them in.
    const int mastersBefore = OpenMasters();
    auto first = std::make_unique<PseudoTerminal>();
    const std::string taken = first->SlavePath();
    QLockFile lock(QDir::tempPath() + "/LCK.." + QString::fromStdString(taken).mid(5).replace('/', '_'));
    ASSERT_TRUE(lock.tryLock(10000));
    first.reset();

    PseudoTerminal next;
    EXPECT_NE(next.SlavePath(), taken);
    EXPECT_EQ(OpenMasters(), mastersBefore + 1); // those passed over are let go
    TComm comm;
    comm.CommName = QString::fromStdString(next.SlavePath());
    EXPECT_NO_THROW(comm.Open());
}

TEST(PortProbe, ListsThePortsThatOpenInOrderAndSkipsAHeldOne) {
    PseudoTerminal first, held, last;
    TComm holder;
    holder.CommName = QString::fromStdString(held.SlavePath());
    holder.Open();

    const QStringList extra = {QString::fromStdString(first.SlavePath()), QString::fromStdString(held.SlavePath()),
                               "/dev/cardrw-missing", QString::fromStdString(last.SlavePath())};
    const QList<PortCandidate> candidates = ProbeCandidates(extra);
    ASSERT_GE(candidates.size(), extra.size());
    for (qsizetype i = 0; i < extra.size(); ++i) {
        EXPECT_EQ(candidates[candidates.size() - extra.size() + i].name, extra[i]);
        EXPECT_EQ(candidates[candidates.size() - extra.size() + i].path, extra[i]);
    }

    TComm prober;
    const QList<PortCandidate> ours(candidates.end() - extra.size(), candidates.end());
    EXPECT_EQ(ProbePorts(prober, ours), (QStringList{extra[0], extra[3]}));
    EXPECT_FALSE(prober.IsOpen());
}

TEST(PortProbe, SystemNamesLiveUnderDevAndPathsStayAsGiven) {
    EXPECT_EQ(DevicePathFor("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathFor("/dev/pts/4"), "/dev/pts/4");
    EXPECT_EQ(DevicePathFor(""), "/dev/");
}

TEST(PortProbe, SystemPortsComeInNaturalOrder) {
    EXPECT_EQ(SortedNaturally({"ttyUSB0", "ttyS10", "ttyS2", "ttyS1", "ttyACM0"}),
              (QStringList{"ttyACM0", "ttyS1", "ttyS2", "ttyS10", "ttyUSB0"}));
}
#endif

// How the operator ends a run from outside: on POSIX SIGINT (Ctrl+C) or SIGTERM; on Windows Ctrl+C
// or Ctrl+Break, sent through the console the program shares, as a console sends them.
#include <QProcess>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {
struct Case {
    const char* name;
    int event; // a signal, or a console's control event
    int exit;
    bool mayBeUnsendable = false; // Wine sends Ctrl+Break to no one
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

#ifdef _WIN32
// The Windows console event reaches every process of the console: the test keeps one of its own,
// shared with the programs it starts only (not with ctest's), and lets the events pass it by.
BOOL WINAPI LetPass(DWORD) {
    return TRUE;
}

void OwnConsole() {
    static const bool made = [] {
        FreeConsole();
        return AllocConsole() != 0 && SetConsoleCtrlHandler(LetPass, TRUE) != 0;
    }();
    ASSERT_TRUE(made) << "no console of its own: " << GetLastError();
}

// QProcess starts a program without a console where the test's has no window (Wine's has none).
void ShareConsole(QProcess& process) {
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags &= ~CREATE_NO_WINDOW; });
}

bool Send(QProcess&, int event) {
    return GenerateConsoleCtrlEvent(static_cast<DWORD>(event), 0) != 0;
}

const Case kCases[] = {{"Ctrl+C", CTRL_C_EVENT, 130}, {"Ctrl+Break", CTRL_BREAK_EVENT, 130, true}};
#else
void OwnConsole() {}
void ShareConsole(QProcess&) {}

bool Send(QProcess& process, int signal) {
    return ::kill(static_cast<pid_t>(process.processId()), signal) == 0;
}

const Case kCases[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}};
#endif
} // namespace

// Each way ends the run at its next look, with the status scripts are told of (130, 143). A
// console closed (143 on Windows) is an event only Windows sends; cli/interrupt.cpp takes it as
// SIGTERM.
class Interrupt : public ::testing::TestWithParam<Case> {};

TEST_P(Interrupt, EndsARunWithItsStatus) {
    const Case& c = GetParam();
    OwnConsole();
    QProcess run;
    ShareConsole(run);
    run.start(QStringLiteral(INTERRUPT_CHILD_PATH));
    ASSERT_TRUE(run.waitForStarted(20000));
    while (!run.canReadLine() && run.waitForReadyRead(20000)) {
    }
    ASSERT_EQ(run.readLine().trimmed(), QByteArray("ready"));
    const bool sent = Send(run, c.event);
    if (!sent && c.mayBeUnsendable) {
        run.kill();
        run.waitForFinished(20000);
        GTEST_SKIP() << "this console sends no " << c.name << " (Wine's)";
    }
    ASSERT_TRUE(sent) << "the event could not be sent";
    ASSERT_TRUE(run.waitForFinished(20000)) << "not interrupted";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), c.exit);
    EXPECT_EQ(run.readAll().trimmed(), QByteArray("interrupted"));
}

INSTANTIATE_TEST_SUITE_P(EachWay, Interrupt, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

// How the operator ends a run from outside: on POSIX SIGINT (Ctrl+C) or SIGTERM; on Windows Ctrl+C
// or Ctrl+Break, sent through the console the program shares, as a console sends them.
#include "console_events.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {
struct Case {
    const char* name;
    Stop stop;
    int exit;
    bool mayBeUnsendable = false; // Wine sends Ctrl+Break to no one
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

#ifdef _WIN32
const Case kCases[] = {{"Ctrl+C", Stop::CtrlC, 130}, {"Ctrl+Break", Stop::CtrlBreak, 130, true}};
#else
const Case kCases[] = {{"SIGINT", Stop::CtrlC, 130}, {"SIGTERM", Stop::Sigterm, 143}};
#endif
} // namespace

// Each way ends the run at its next look, with the status scripts are told of (130, 143). A
// console closed (143 on Windows) is an event only Windows sends; cli/interrupt.cpp takes it as
// SIGTERM.
class Interrupt : public ::testing::TestWithParam<Case> {};

TEST_P(Interrupt, EndsARunWithItsStatus) {
    const Case& c = GetParam();
    ASSERT_TRUE(OwnConsole());
    QProcess run;
    ShareConsole(run);
    run.start(QStringLiteral(INTERRUPT_CHILD_PATH));
    ASSERT_TRUE(run.waitForStarted(20000));
    while (!run.canReadLine() && run.waitForReadyRead(20000)) {
    }
    ASSERT_EQ(run.readLine().trimmed(), QByteArray("ready"));
    const bool sent = SendInterrupt(run, c.stop);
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

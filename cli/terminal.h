#pragma once

// The terminal the operator types at, on each system.

#include <QByteArray>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace cardrw::cli {

// Whether the stream is a terminal (on Windows a console: the NUL device, which _isatty takes for
// one, is not).
bool IsTerminal(std::FILE* stream);

// One line typed at the terminal on stdin, in UTF-8 without its line end; nothing once Ctrl+C or
// SIGTERM interrupted the wait (a blocking read would go on waiting for a line).
std::optional<std::string> ReadTerminalLine();

// Writes UTF-8 text as it is, so that a script reads on Windows the bytes it reads on Linux. A
// Windows console is given the characters instead (its code page is seldom UTF-8).
void WriteText(std::FILE* stream, const QByteArray& utf8);

// Makes stdout and stderr write each byte as it is given: on Windows they would write "\r\n" for
// every "\n" (text mode). Nothing to do elsewhere.
void UseBinaryStandardStreams();

// The program's arguments in UTF-8, as CLI11 takes them: main's argv itself on Linux; on Windows
// argv is in the ANSI code page, which loses what it cannot spell (Chinese names on most desks),
// so the arguments are taken from the command line as UTF-16 (QCoreApplication::arguments()).
class Utf8Arguments {
public:
    Utf8Arguments(int argc, char** argv);
    int Count() const { return static_cast<int>(pointers_.size()); }
    char** Values() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

} // namespace cardrw::cli

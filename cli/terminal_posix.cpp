#include "cli/interrupt.h"
#include "cli/terminal.h"

#include <poll.h>
#include <unistd.h>

namespace cardrw::cli {

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

std::optional<std::string> ReadTerminalLine() {
    std::string line;
    for (;;) {
        if (Interrupted())
            return std::nullopt;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 50) <= 0)
            continue;
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0 || c == '\n')
            return line;
        line += c;
    }
}

void WriteText(std::FILE* stream, const QByteArray& utf8) {
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stream);
}

void UseBinaryStandardStreams() {}

Utf8Arguments::Utf8Arguments(int argc, char** argv) : pointers_(argv, argv + argc) {}

} // namespace cardrw::cli

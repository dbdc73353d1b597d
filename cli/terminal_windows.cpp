#include "cli/interrupt.h"
#include "cli/terminal.h"

#include "card/program_start.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace cardrw::cli {

namespace {
HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Ctrl+C ends a console read with nothing read, while the handler sets the flag on a thread of its
// own: a moment is given for it before the read is taken for the end of the input.
bool InterruptedByNow() {
    for (int waited = 0; waited < 1000 && !Interrupted(); waited += 20)
        Sleep(20);
    return Interrupted();
}
} // namespace

bool IsTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

std::optional<std::string> ReadTerminalLine() {
    // The console reads a whole line, echoed and editable, as UTF-16 whatever its code page.
    std::u16string line;
    for (;;) {
        if (Interrupted())
            return std::nullopt;
        wchar_t buffer[256];
        DWORD n = 0;
        if (!ReadConsoleW(HandleOf(stdin), buffer, 256, &n, nullptr) || n == 0) {
            if (InterruptedByNow())
                return std::nullopt;
            break;
        }
        line.append(reinterpret_cast<const char16_t*>(buffer), n);
        if (const size_t end = line.find(u'\n'); end != std::u16string::npos) {
            line.resize(end);
            break;
        }
    }
    if (!line.empty() && line.back() == u'\r')
        line.pop_back();
    return QString::fromStdU16String(line).toStdString();
}

void WriteText(std::FILE* stream, const QByteArray& utf8) {
    DWORD mode = 0;
    const HANDLE handle = HandleOf(stream);
    if (GetConsoleMode(handle, &mode) == 0) {
        std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stream);
        return;
    }
    std::fflush(stream); // what went before comes first
    const std::u16string text = QString::fromUtf8(utf8).toStdU16String();
    DWORD written = 0;
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void UseBinaryStandardStreams() {
    card::UseBinaryStandardStreams();
}

Utf8Arguments::Utf8Arguments(int, char**) {
    for (const QString& argument : QCoreApplication::arguments())
        strings_.push_back(argument.toStdString());
    for (std::string& argument : strings_)
        pointers_.push_back(argument.data());
}

} // namespace cardrw::cli

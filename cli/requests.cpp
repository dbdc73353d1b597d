/*
 * Turns a command's name and option texts into the request to send, and lists the options each
 * command takes. OptionsFor and BuildRequest compare the same names, so a new command needs a
 * branch in BuildRequest, and one in OptionsFor if it takes options. Bad input ends as a Failure
 * with kExitBadArgument, whether a check here finds it or a conversion throws EConvertError.
 */
#include "cli/commands.h"

#include "protocol/convert_error.h"
#include "protocol/str_to_int.h"

namespace cardrw::cli {

void PrintLine(FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

std::u16string U(const QString& text) {
    return text.toStdU16String();
}

int32_t Number(const QString& text) {
    try {
        return StrToInt(U(text));
    } catch (const EConvertError& e) {
        throw Failure{kExitBadArgument, QString::fromStdU16String(e.Message()) + "."};
    }
}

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

    // Beep and serial have returned by now, as they address no sector; the commands below all need
    // the target.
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
            // Each --data given becomes one line, in the order of the command line.
            std::vector<std::u16string> lines;
            for (const QString& line : p.values(o.data))
                lines.push_back(U(line));
            return {BuildWriteSectorFrame(target, lines), pkWriteSector};
        }
        if (command == "change-key")
            return {BuildChangeKeyFrame(target, U(p.value(o.newKey))), pkChangeKey};
        // A name not matched above is built as change-keys. The position in this list is the mode
        // passed on: a is 0, ab is 1, ab-access is 2, and an unlisted text gives -1. Letter case
        // counts here, unlike for --key-type.
        const QStringList modes = {"a", "ab", "ab-access"};
        const int modeIndex = static_cast<int>(modes.indexOf(p.value(o.mode)));
        if (modeIndex < 0)
            throw Failure{kExitBadArgument, "--mode takes a, ab or ab-access."};
        const auto frame = BuildChangeKeysAndAccessFrame(target, U(p.value(o.keyA)), U(p.value(o.access)),
                                                         U(p.value(o.keyB)), modeIndex);
        // Judged on the finished frame, with the texts already converted, so that a refused frame
        // is not returned for sending.
        if (!ChangeKeysFrameIsSafe(frame))
            throw Failure{kExitBadArgument, QString::fromUtf16(kUnsafeAccessBytesMessage)};
        // The same kind as change-key, so both are held to the same reply shapes.
        return {frame, pkChangeKey};
    } catch (const EConvertError& e) {
        throw Failure{kExitBadArgument, QString::fromStdU16String(e.Message()) + "."};
    }
}

} // namespace cardrw::cli

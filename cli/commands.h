#pragma once

// The pieces of cardrw-cli: its command options and requests, its output, batch work and the
// access-bytes command.

#include "cli/outcome.h"
#include "cli/reader_session.h"
#include "protocol/request_frames.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <cstdio>
#include <string>
#include <variant>

namespace cardrw::cli {

// Ends a command with an exit status and a message for the operator.
struct Failure {
    ExitCode code;
    QString message;
};

void PrintLine(FILE* stream, const QString& text);
std::u16string U(const QString& text);
// A number as the window reads its boxes; a bad one is a bad argument with the conversion's message.
int32_t Number(const QString& text);

// The request a command sends, built with the window's conversions.
struct Request {
    std::variant<BeepFrame, ReadSerialFrame, ReadSectorFrame, WriteSectorFrame, ChangeKeyFrame,
                 ChangeKeysAndAccessFrame>
        frame;
    TPendingKind kind;
};

struct CommandOptions {
    QCommandLineOption ms{"ms", "Beep length in milliseconds (default 50).", "n", "50"};
    QCommandLineOption sector{"sector", "Sector 0 to 15 (default 1).", "n", "1"};
    QCommandLineOption keyType{"key-type", "Authenticate with key A or B (default A).", "A|B", "A"};
    QCommandLineOption key{"key", "The key, 12 hex digits (default FFFFFFFFFFFF).", "hex", "FFFFFFFFFFFF"};
    QCommandLineOption data{"data", "Data as two-digit groups one blank apart; repeat for more lines.", "hex"};
    QCommandLineOption newKey{"new-key", "The new key (default FFFFFFFFFFFF).", "hex", "FFFFFFFFFFFF"};
    QCommandLineOption keyA{"key-a", "New key A (default FFFFFFFFFFFF).", "hex", "FFFFFFFFFFFF"};
    QCommandLineOption access{"access", "New access bytes, 8 hex digits (default FF078069).", "hex", "FF078069"};
    QCommandLineOption keyB{"key-b", "New key B (default FFFFFFFFFFFF).", "hex", "FFFFFFFFFFFF"};
    QCommandLineOption mode{"mode", "a: key A only; ab: keys A and B; ab-access: both keys and the access bytes.",
                            "mode", "ab-access"};
    QCommandLineOption count{"count", "Stop after this many cards (default: until Ctrl+C).", "n", "0"};
    QCommandLineOption poll{"poll", "Look for a card this often (default 200).", "ms", "200"};
};

// The options a command takes.
QList<QCommandLineOption> OptionsFor(const QString& command, const CommandOptions& o);
// Builds the command's frame with the window's conversions and checks.
Request BuildRequest(const QString& command, const QCommandLineParser& p, const CommandOptions& o);

// Prints replies and failures, as text or as one JSON object per line.
struct Output {
    bool json = false;
    void Reply(const ReplyOutcome& outcome, const ReaderSession& session) const;
    void Error(const Failure& failure) const;
};

// Sends the request and classifies its reply; no reply is a failure.
ReplyOutcome AskAndClassify(ReaderSession& session, const Request& request, int waitMs);

// Applies the request to every card presented until --count cards or an interrupt.
int RunBatch(ReaderSession& session, const Request& request, const QCommandLineParser& p, const CommandOptions& o,
             const Output& output, int waitMs);

// `access BYTES` and `access --encode`.
int RunAccess(const QStringList& arguments);

} // namespace cardrw::cli

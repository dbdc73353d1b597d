#include "card/trailer_check.h"
#include "cli/argument_checks.h"
#include "cli/card_target_options.h"
#include "cli/command.h"
#include "cli/text.h"
#include "protocol/convert_error.h"
#include "reader/failure.h"

#include <optional>

namespace cardrw::cli {

namespace {
struct ChangeKeysOptions {
    std::optional<std::string> keyA;
    std::optional<std::string> access;
    std::optional<std::string> keyB;
    std::string mode = "ab-access";
};

// What the mode writes must be typed; what it does not write must not be, so nothing typed is
// silently dropped.
std::u16string Field(const char* name, const std::optional<std::string>& value, bool written, const QString& mode,
                     std::u16string (*check)(const QString&, const std::string&), const char16_t* unused) {
    if (written && !value)
        throw Failure{Outcome::BadArgument, QStringLiteral("%1: required with --mode %2.").arg(name, mode)};
    if (!written && value)
        throw Failure{Outcome::BadArgument, QStringLiteral("%1: --mode %2 does not write it.").arg(name, mode)};
    return written ? check(QString::fromLatin1(name), *value) : std::u16string(unused);
}
} // namespace

RequestBuild DeclareChangeKeys(CLI::App& command) {
    auto target = AddTargetOptions(command);
    auto o = std::make_shared<ChangeKeysOptions>();
    command.add_option("--key-a", o->keyA, "New key A, 12 hexadecimal digits (every mode).")->type_name("HEX12");
    command.add_option("--access", o->access, "New access bytes, 8 hexadecimal digits (mode ab-access).")
        ->type_name("HEX8");
    command.add_option("--key-b", o->keyB, "New key B, 12 hexadecimal digits (modes ab and ab-access).")
        ->type_name("HEX12");
    command
        .add_option("--mode", o->mode,
                    "a: key A only; ab: keys A and B; ab-access: both keys and the access bytes (default).")
        ->type_name("MODE");
    command.footer("Access bytes that would lock the sector for good are refused before anything is sent.");
    return [target, o] {
        const CardTarget checked = CheckedTarget(*target);
        const QStringList modes = {"a", "ab", "ab-access"};
        const QString name = Text(o->mode);
        const int mode = static_cast<int>(modes.indexOf(name));
        if (mode < 0)
            throw Failure{Outcome::BadArgument, "--mode takes a, ab or ab-access."};
        // The reader ignores the fields a mode does not write; they are sent at their factory values.
        const std::u16string keyA = Field("--key-a", o->keyA, true, name, KeyArgument, u"");
        const std::u16string keyB = Field("--key-b", o->keyB, mode >= 1, name, KeyArgument, u"FFFFFFFFFFFF");
        const std::u16string access = Field("--access", o->access, mode == 2, name, AccessArgument, u"FF078069");
        const auto frame = BuildChangeKeysAndAccessFrame(checked, keyA, access, keyB, mode);
        if (!ChangeKeysFrameIsSafe(frame))
            throw Failure{Outcome::BadArgument, QString::fromUtf16(kUnsafeAccessBytesMessage)};
        // Bytes whose copies agree may still leave the trailer writable by no key, for good.
        if (const auto refusal = card::TrailerRefusal(std::span(frame).subspan(kAccessOffset, 4)); refusal && mode == 2)
            throw Failure{Outcome::BadArgument, "--access: " + Text(*refusal)};
        return Request{frame, pkChangeKey};
    };
}

} // namespace cardrw::cli

#include "cli/argument_checks.h"
#include "cli/card_target_options.h"
#include "cli/command.h"
#include "cli/failure.h"
#include "protocol/convert_error.h"

namespace cardrw::cli {

namespace {
struct KeysOptions {
    std::string keyA = "FFFFFFFFFFFF";
    std::string access = "FF078069";
    std::string keyB = "FFFFFFFFFFFF";
    std::string mode = "ab-access";
};
} // namespace

RequestBuild DeclareChangeKeys(CLI::App& command) {
    auto target = AddTargetOptions(command);
    auto o = std::make_shared<KeysOptions>();
    command.add_option("--key-a", o->keyA, "New key A, 12 hexadecimal digits (default FFFFFFFFFFFF).")
        ->type_name("HEX12");
    command.add_option("--access", o->access, "New access bytes, 8 hexadecimal digits (default FF078069).")
        ->type_name("HEX8");
    command.add_option("--key-b", o->keyB, "New key B, 12 hexadecimal digits (default FFFFFFFFFFFF).")
        ->type_name("HEX12");
    command
        .add_option("--mode", o->mode,
                    "a: key A only; ab: keys A and B; ab-access: both keys and the access bytes (default).")
        ->type_name("MODE");
    command.footer("Access bytes that would lock the sector for good are refused before anything is sent.");
    return [target, o] {
        const CardTarget checked = CheckedTarget(*target);
        const QStringList modes = {"a", "ab", "ab-access"};
        const int mode = static_cast<int>(modes.indexOf(QString::fromStdString(o->mode)));
        if (mode < 0)
            throw Failure{kExitBadArgument, "--mode takes a, ab or ab-access."};
        // Only what the mode writes must be typed in full; the rest is not sent to the card.
        const std::u16string keyA = KeyArgument("--key-a", o->keyA);
        const std::u16string keyB = mode == 0 ? u"FFFFFFFFFFFF" : KeyArgument("--key-b", o->keyB);
        const std::u16string access = mode == 2 ? AccessArgument("--access", o->access) : u"FF078069";
        const auto frame = BuildChangeKeysAndAccessFrame(checked, keyA, access, keyB, mode);
        if (!ChangeKeysFrameIsSafe(frame))
            throw Failure{kExitBadArgument, QString::fromUtf16(kUnsafeAccessBytesMessage)};
        return Request{frame, pkChangeKey};
    };
}

} // namespace cardrw::cli

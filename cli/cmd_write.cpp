#include "cli/argument_checks.h"
#include "cli/card_target_options.h"
#include "cli/command.h"
#include "protocol/hex_codec.h"
#include "reader/failure.h"

namespace cardrw::cli {

namespace {
struct WriteOptions {
    std::vector<std::string> data;
    bool pad = false;
    bool noVerify = false;
};
} // namespace

RequestBuild DeclareWrite(CLI::App& command) {
    auto target = AddTargetOptions(command);
    auto o = std::make_shared<WriteOptions>();
    command
        .add_option("--data", o->data,
                    "The 48 bytes as hexadecimal, with or without one blank between bytes (required); may be "
                    "repeated, the values follow one another.")
        ->type_name("HEX")
        ->allow_extra_args(false);
    command.add_flag("--pad", o->pad, "Accept fewer than 48 bytes and fill the rest with 00.");
    command.add_flag("--no-verify", o->noVerify, "Do not read the sector back before reporting success.");
    return [target, o] {
        const CardTarget checked = CheckedTarget(*target);
        if (o->data.empty())
            throw Failure{Outcome::BadArgument, "--data: write needs the 48 bytes to write"};
        const std::vector<uint8_t> data = SectorDataArgument("--data", o->data, o->pad);
        Request request{BuildWriteSectorFrame(checked, {BytesToHexText(data)}), pkWriteSector};
        if (!o->noVerify) {
            request.readBack = BuildReadSectorFrame(checked);
            request.written = data;
        }
        return request;
    };
}

} // namespace cardrw::cli

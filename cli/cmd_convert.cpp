#include "card/access_fill.h"
#include "card/hex_text.h"
#include "card/unknown_refusal.h"
#include "cli/argument_checks.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/text.h"
#include "cli/whole_card_arguments.h"

namespace cardrw::cli {

namespace {
struct ConvertOptions {
    std::string in;
    std::string out;
    std::string access;
    bool force = false;
};

const char* FormatName(card::ImageFormat format) {
    switch (format) {
    case card::ImageFormat::Raw:
        return "bin";
    case card::ImageFormat::Eml:
        return "eml";
    case card::ImageFormat::Mct:
        return "mct";
    case card::ImageFormat::Json:
        return "json";
    }
    return "";
}

int Run(const ConvertOptions& o, bool json) {
    const card::ImageFormat format = FormatArgument("OUT", o.out);
    std::optional<std::array<uint8_t, card::kAccessBytes>> access;
    if (!o.access.empty())
        access = AccessBytesArgument("--access", o.access);
    card::CardImage image = LoadImageArgument(o.in);
    RefuseUnfitOutput("OUT", o.out, o.force);
    if (access)
        image = card::WithAccessBytes(image, *access);
    if (!card::HoldsUnknownBytes(format) && !image.FullyKnown()) {
        throw Failure{Outcome::BadArgument,
                      "nothing was written: " + Text(card::UnknownRefusal(image, FormatExtension(o.out)))};
    }
    if (const auto saved = card::SaveImageFile(o.out, image, o.force ? card::Replace::Yes : card::Replace::No); !saved)
        throw Failure{Outcome::ReaderFailure, Text(saved.error())};
    // The text output is the file alone; JSON says what was written.
    if (json) {
        QJsonObject object{{"exit", kExitOk},
                           {"file", Text(o.out)},
                           {"format", FormatName(format)},
                           {"unknown_bytes", static_cast<int>(image.UnknownCount())}};
        object["card"] = image.uid.empty() ? QJsonValue() : QJsonValue(Text(HexOf(image.uid)));
        PrintJson(object);
    }
    return kExitOk;
}
} // namespace

CommandRun DeclareConvert(CLI::App& command) {
    auto o = std::make_shared<ConvertOptions>();
    command.add_option("IN", o->in, "The card file to read.")->required()->type_name("IN");
    command.add_option("OUT", o->out, "The card file to write; its extension gives the format.")
        ->required()
        ->type_name("OUT");
    command.add_option("--access", o->access, "Access bytes to put where the trailers' are unknown.")->type_name("HEX");
    command.add_flag("--force", o->force, "Replace OUT when it exists.");
    command.footer("A .bin/.mfd/.dump or .eml OUT cannot say \"unknown\": a card with unknown bytes is refused, "
                   "naming the formats that can hold it. No reader needed.");
    return [o](CommandContext& context) { return Run(*o, context.global.json); };
}

} // namespace cardrw::cli

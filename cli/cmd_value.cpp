#include "card/value_block.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/text.h"
#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"
#include "reader/failure.h"

#include <charconv>

namespace cardrw::cli {

namespace {
struct ValueOptions {
    std::string action;
    std::vector<std::string> arguments;
};

template <class T> std::optional<T> Number(const std::string& text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int Decode(const std::vector<std::string>& arguments, bool json) {
    if (arguments.size() != 1)
        throw Failure{Outcome::BadArgument, "value decode takes one block of 32 hexadecimal digits"};
    const auto bytes = ParseHex(arguments[0], 16, HexGaps::None);
    if (!bytes)
        throw Failure{Outcome::BadArgument,
                      "value decode: '" + Text(arguments[0]) + "' is not a block of 32 hexadecimal digits"};
    const auto value = card::DecodeValueBlock(std::span<const uint8_t, 16>(bytes->data(), 16));
    if (!value)
        throw Failure{Outcome::ReaderFailure, "not a value block: the value's or the address's copies do not match"};
    PrintLine(stdout, json ? QString(R"({"exit":0,"value":%1,"address":%2})").arg(value->value).arg(value->address)
                           : QString("value %1, address %2").arg(value->value).arg(value->address));
    return kExitOk;
}

int Encode(const std::vector<std::string>& arguments, bool json) {
    if (arguments.size() != 2)
        throw Failure{Outcome::BadArgument, "value encode takes a VALUE and an ADDR"};
    const auto value = Number<int32_t>(arguments[0]);
    if (!value)
        throw Failure{Outcome::BadArgument, "value encode: VALUE '" + Text(arguments[0]) +
                                                "' is not a whole number from -2147483648 to 2147483647"};
    const auto address = Number<uint8_t>(arguments[1]);
    if (!address)
        throw Failure{Outcome::BadArgument,
                      "value encode: ADDR '" + Text(arguments[1]) + "' is not a number from 0 to 255"};
    const std::string block = HexOf(card::EncodeValueBlock({*value, *address}));
    PrintLine(stdout, json ? QString(R"({"exit":0,"block":"%1"})").arg(Text(block)) : Text(block));
    return kExitOk;
}
} // namespace

CommandRun DeclareValue(CLI::App& command) {
    auto o = std::make_shared<ValueOptions>();
    command.add_option("action", o->action, "decode HEX32, or encode VALUE ADDR.")->required()->type_name("ACTION");
    command.add_option("arguments", o->arguments, "The block, or the value and the address.")->type_name("ARGS");
    command.footer("A value block holds the value (signed, little-endian), its inverse, the value again, then the "
                   "address, its inverse, the address, its inverse. decode exits 1 for a block that is not one. No "
                   "reader needed.");
    return [o](CommandContext& context) {
        if (o->action == "decode")
            return Decode(o->arguments, context.global.json);
        if (o->action == "encode")
            return Encode(o->arguments, context.global.json);
        throw Failure{Outcome::BadArgument, "value takes decode or encode, not '" + Text(o->action) + "'"};
    };
}

} // namespace cardrw::cli

#include "cli/argument_checks.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/text.h"
#include "protocol/access_bits.h"
#include "protocol/access_text.h"
#include "protocol/convert_error.h"
#include "protocol/hex_codec.h"
#include "reader/failure.h"

#include <QJsonArray>

namespace cardrw::cli {

namespace {
struct AccessOptions {
    std::string bytes;
    bool encode = false;
    std::array<std::string, 4> conditions = {"000", "000", "000", "001"};
    std::string userByte = "69";
};
const char* const kConditionNames[] = {"--block0", "--block1", "--block2", "--trailer"};

QString Bits(uint8_t condition) {
    return QString("%1").arg(condition, 3, 2, QChar('0'));
}

int Encode(const AccessOptions& o, bool json) {
    AccessConditions conditions{};
    for (size_t i = 0; i < 4; ++i) {
        const auto value = ParseConditionBits(Text(o.conditions[i]).toStdU16String());
        if (!value)
            throw Failure{Outcome::BadArgument, QString(kConditionNames[i]) + " takes three bits, as 001."};
        conditions[i] = *value;
    }
    const uint8_t user = ByteArgument("--user-byte", o.userByte);
    const auto bytes = EncodeAccessBits(conditions);
    const QString access =
        QString::fromStdU16String(BytesToHexText(bytes) + BytesToHexText(std::span(&user, 1))).remove(' ');
    if (json)
        PrintJson({{"exit", kExitOk}, {"access", access}});
    else
        PrintLine(stdout, access);
    return kExitOk;
}

int Decode(const AccessOptions& o, bool json) {
    if (o.bytes.empty())
        throw Failure{Outcome::BadArgument, "access takes the access bytes, or --encode."};
    try {
        const auto bytes = HexFieldToBytes(Text(o.bytes).toStdU16String(), kAccessFill, kAccessLength);
        const QString text = QString::fromStdU16String(AccessConditionsText(bytes));
        const bool valid = AccessBytesValid(bytes);
        const int exit = valid ? kExitOk : kExitBadArgument;
        if (!json) {
            PrintLine(stdout, text);
            return exit;
        }
        QJsonObject object{{"exit", exit},
                           {"access", QString::fromStdU16String(BytesToHexText(bytes)).remove(' ')},
                           {"valid", valid},
                           {"text", QJsonArray::fromStringList(text.split('\n', Qt::SkipEmptyParts))}};
        if (const auto conditions = DecodeAccessBits(bytes); valid && conditions)
            object["conditions"] = QJsonObject{{"block0", Bits((*conditions)[0])},
                                               {"block1", Bits((*conditions)[1])},
                                               {"block2", Bits((*conditions)[2])},
                                               {"trailer", Bits((*conditions)[3])}};
        PrintJson(object);
        return exit;
    } catch (const EConvertError& e) {
        throw Failure{Outcome::BadArgument,
                      "the access bytes \"" + Text(o.bytes) + "\": " + QString::fromStdU16String(e.Message()) + "."};
    }
}
} // namespace

CommandRun DeclareAccess(CLI::App& command) {
    auto o = std::make_shared<AccessOptions>();
    command.add_option("bytes", o->bytes, "Access bytes, as the window's box takes them.")->type_name("BYTES");
    command.add_flag("--encode", o->encode, "Build the bytes from --block0 .. --trailer and --user-byte.");
    command.add_option("--block0", o->conditions[0], "C1C2C3 of block 0 (default 000).")->type_name("BITS");
    command.add_option("--block1", o->conditions[1], "C1C2C3 of block 1 (default 000).")->type_name("BITS");
    command.add_option("--block2", o->conditions[2], "C1C2C3 of block 2 (default 000).")->type_name("BITS");
    command.add_option("--trailer", o->conditions[3], "C1C2C3 of the trailer (default 001).")->type_name("BITS");
    command.add_option("--user-byte", o->userByte, "Byte 9, 00 to FF in hexadecimal (default 69).")->type_name("HEX2");
    command.footer("Decoding exits 2 when the bytes are not valid access bytes.");
    return [o](CommandContext& context) {
        return o->encode ? Encode(*o, context.global.json) : Decode(*o, context.global.json);
    };
}

} // namespace cardrw::cli

#include "cli/commands.h"

#include "protocol/access_text.h"
#include "protocol/convert_error.h"
#include "protocol/hex_codec.h"

namespace cardrw::cli {

int RunAccess(const QStringList& arguments) {
    QCommandLineParser p;
    p.setApplicationDescription("Spells out what access bytes (8 hex digits) allow, or with --encode builds them "
                                "from the conditions C1C2C3 of each block.");
    p.addHelpOption();
    p.addPositionalArgument("bytes", "Access bytes, as the window's box takes them.", "[BYTES]");
    const QCommandLineOption encode("encode", "Build the bytes from --block0 .. --trailer.");
    const QCommandLineOption blocks[] = {{"block0", "C1C2C3 of block 0 (default 000).", "bits", "000"},
                                         {"block1", "C1C2C3 of block 1 (default 000).", "bits", "000"},
                                         {"block2", "C1C2C3 of block 2 (default 000).", "bits", "000"},
                                         {"trailer", "C1C2C3 of the trailer (default 001).", "bits", "001"}};
    const QCommandLineOption userByte("user-byte", "Byte 9 (default 69).", "hex", "69");
    p.addOptions({encode, blocks[0], blocks[1], blocks[2], blocks[3], userByte});
    p.process(arguments);

    if (p.isSet(encode)) {
        AccessConditions conditions{};
        for (int i = 0; i < 4; ++i) {
            const auto value = ParseConditionBits(U(p.value(blocks[i])));
            if (!value)
                throw Failure{kExitBadArgument, "--" + blocks[i].names().first() + " takes three bits, as 001."};
            conditions[static_cast<size_t>(i)] = *value;
        }
        std::vector<uint8_t> user;
        try {
            user = HexFieldToBytes(U(p.value(userByte)), u"", 1);
        } catch (const EConvertError& e) {
            throw Failure{kExitBadArgument, QString::fromStdU16String(e.Message()) + "."};
        }
        const auto bytes = EncodeAccessBits(conditions);
        PrintLine(stdout, QString::fromStdU16String(BytesToHexText(bytes) + BytesToHexText(user)).remove(' '));
        return kExitOk;
    }
    if (p.positionalArguments().size() != 1)
        throw Failure{kExitBadArgument, "access takes the access bytes, or --encode."};
    try {
        const auto bytes = HexFieldToBytes(U(p.positionalArguments().first()), kAccessFill, kAccessLength);
        const std::u16string text = AccessConditionsText(bytes);
        PrintLine(stdout, QString::fromStdU16String(text));
        return AccessBytesValid(bytes) ? kExitOk : kExitBadArgument;
    } catch (const EConvertError& e) {
        throw Failure{kExitBadArgument, QString::fromStdU16String(e.Message()) + "."};
    }
}

} // namespace cardrw::cli

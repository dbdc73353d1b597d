#include "card/hex_text.h"
#include "card/image_diff.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/text.h"
#include "cli/whole_card_arguments.h"
#include "protocol/sector_list.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace cardrw::cli {

namespace {
struct DiffOptions {
    std::string first;
    std::string second;
};

QString BlockText(const card::BlockBytes& bytes) {
    QStringList parts;
    for (const auto& byte : bytes)
        parts << (byte ? QString("%1").arg(*byte, 2, 16, QChar('0')).toUpper() : QStringLiteral("--"));
    return parts.join(' ');
}

// "^^" under a byte that differs, "??" under one known on one side only.
QString Marks(const card::BlockDifference& difference) {
    QStringList marks;
    for (const auto comparison : difference.bytes)
        marks << (comparison == card::ByteComparison::Differs
                      ? QStringLiteral("^^")
                      : (comparison == card::ByteComparison::OnlyFirstKnown ||
                                 comparison == card::ByteComparison::OnlySecondKnown
                             ? QStringLiteral("??")
                             : QStringLiteral("  ")));
    return marks.join(' ').trimmed().isEmpty() ? QString() : marks.join(' ').replace(QRegularExpression(" +$"), "");
}

QJsonValue UidJson(const card::CardImage& image) {
    return image.uid.empty() ? QJsonValue() : QJsonValue(Text(HexOf(image.uid)));
}

// The exit status: 0 equal, 1 different or data unknown in both (not compared).
int Exit(const card::ImageDiff& diff) {
    return diff.EqualThroughout() ? kExitOk : kExitReaderFailure;
}

int PrintDiffJson(const card::CardImage& first, const card::CardImage& second, const card::ImageDiff& diff) {
    QJsonArray blocks;
    for (const card::BlockDifference& difference : diff.blocks)
        blocks.append(QJsonObject{{"block", static_cast<int>(difference.block)},
                                  {"sector", static_cast<int>(card::SectorOf(difference.block))},
                                  {"a", BlockText(first.Block(difference.block))},
                                  {"b", BlockText(second.Block(difference.block))},
                                  {"marks", Marks(difference)}});
    PrintJson({{"exit", Exit(diff)},
               {"equal", diff.EqualThroughout()},
               {"uid_a", UidJson(first)},
               {"uid_b", UidJson(second)},
               {"uid_differs", diff.uidDiffers},
               {"blocks", blocks},
               {"differing_bytes", static_cast<int>(diff.differingBytes)},
               {"one_sided_bytes", static_cast<int>(diff.oneSidedBytes)},
               {"unknown_in_both_bytes", static_cast<int>(diff.neitherKnownBytes)},
               {"sectors_not_compared", JsonNumbers(diff.sectorsNotCompared)}});
    return Exit(diff);
}

int Run(const DiffOptions& o, bool json) {
    const card::CardImage first = LoadImageArgument(o.first);
    const card::CardImage second = LoadImageArgument(o.second);
    const card::ImageDiff diff = card::DiffImages(first, second);
    if (json)
        return PrintDiffJson(first, second, diff);
    if (diff.uidDiffers)
        PrintLine(stdout, "UID: A " + Text(HexOf(first.uid)) + ", B " + Text(HexOf(second.uid)));
    for (const card::BlockDifference& difference : diff.blocks) {
        PrintLine(stdout, QString("block %1 (sector %2):").arg(difference.block).arg(card::SectorOf(difference.block)));
        PrintLine(stdout, "  A " + BlockText(first.Block(difference.block)));
        PrintLine(stdout, "  B " + BlockText(second.Block(difference.block)));
        PrintLine(stdout, "    " + Marks(difference));
    }
    if (diff.EqualThroughout()) {
        PrintLine(stdout, "equal" + (diff.neitherKnownBytes > 0
                                         ? QString(" (%1 trailer bytes unknown in both)").arg(diff.neitherKnownBytes)
                                         : QString()));
        return kExitOk;
    }
    if (diff.Equal()) {
        PrintLine(stdout, QString("not compared: the data of sectors %1 is unknown in both (%2 bytes unknown in both); "
                                  "every byte known in both is the same")
                              .arg(Text(SectorListText(diff.sectorsNotCompared)))
                              .arg(diff.neitherKnownBytes));
        return 1;
    }
    PrintLine(stdout, QString("%1 blocks differ: %2 bytes differ, %3 bytes known in one file only%4")
                          .arg(diff.blocks.size())
                          .arg(diff.differingBytes)
                          .arg(diff.oneSidedBytes)
                          .arg(diff.uidDiffers ? ", the UIDs differ" : ""));
    return 1;
}
} // namespace

CommandRun DeclareDiff(CLI::App& command) {
    auto o = std::make_shared<DiffOptions>();
    command.add_option("A", o->first, "A card file, any format.")->required()->type_name("A");
    command.add_option("B", o->second, "Another card file, any format.")->required()->type_name("B");
    command.footer("Prints each block that differs with both sides, ^^ under bytes that differ and ?? under bytes "
                   "known on one side only, then a summary. Exit status: 0 equal (trailer bytes unknown in both, "
                   "such as access bytes no dump can read, aside), 1 different or data unknown in both (not "
                   "compared), 2 a bad argument or a file that cannot be read. No reader needed.");
    return [o](CommandContext& context) { return Run(*o, context.global.json); };
}

} // namespace cardrw::cli

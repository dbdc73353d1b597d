#include "card/json_format.h"

#include "card/hex_text.h"
#include "card/json_members.h"
#include "card/printable_text.h"
#include "card/translated.h"
#include "protocol/hex_parse.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <set>
#include <tuple>

namespace cardrw::card {

namespace {
std::optional<size_t> Index(const QString& key, size_t limit) {
    const std::string text = key.toStdString();
    size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value >= limit)
        return std::nullopt;
    return value;
}

// Puts a known field of SectorKeys into the trailer, refusing one that contradicts the block.
std::optional<std::string> MergeIntoTrailer(CardImage& image, size_t sector, const QJsonObject& keys, const char* name,
                                            size_t offset, size_t length) {
    if (!keys.contains(QLatin1String(name)))
        return std::nullopt;
    const std::string text = keys.value(QLatin1String(name)).toString().toStdString();
    const auto bytes = ParseHex(text, length, HexGaps::None);
    if (!bytes) {
        //: %1 is a sector's number, %2 the member's name in the file (KeyA, KeyB or AccessConditions).
        return Translated(QT_TRANSLATE_NOOP("cardrw", "SectorKeys \"%1\" %2: expected %3 hexadecimal digits, found %4"),
                          sector, name, 2 * length, Quoted(text, QuoteCut::CardFile));
    }
    const size_t trailer = TrailerBlock(sector);
    for (size_t i = 0; i < length; ++i) {
        const MaybeByte present = image.At(trailer, offset + i);
        if (present && *present != (*bytes)[i]) {
            //: %1 is a sector's number, %2 the member's name in the file (KeyA, KeyB or AccessConditions), %3 its
            //: hexadecimal digits.
            return Translated(QT_TRANSLATE_NOOP("cardrw", "SectorKeys \"%1\" %2: %3 disagrees with block %4"), sector,
                              name, text, trailer);
        }
        image.Set(trailer, offset + i, (*bytes)[i]);
    }
    return std::nullopt;
}
bool AllKnown(const BlockBytes& bytes, size_t from, size_t count) {
    return std::all_of(bytes.begin() + from, bytes.begin() + from + count, [](MaybeByte b) { return b.has_value(); });
}

bool NoneKnown(const BlockBytes& bytes, size_t from, size_t count) {
    return std::none_of(bytes.begin() + from, bytes.begin() + from + count, [](MaybeByte b) { return b.has_value(); });
}

// The first block whose known bytes the format could not hold.
std::optional<std::string> WhatWouldBeLost(const CardImage& image) {
    for (size_t block = 0; block < kBlocks; ++block) {
        const BlockBytes bytes = image.Block(block);
        if (AllKnown(bytes, 0, kBlockSize) || NoneKnown(bytes, 0, kBlockSize))
            continue;
        if (block % kBlocksPerSector != 3)
            return Translated(QT_TRANSLATE_NOOP("cardrw", "block %1 is known only in part"), block);
        for (const auto& [from, count, said] :
             {std::tuple{kKeyAOffset, size_t{6},
                         QT_TRANSLATE_NOOP("cardrw", "block %1 holds key A known only in part")},
              std::tuple{kAccessOffset, kAccessBytes,
                         QT_TRANSLATE_NOOP("cardrw", "block %1 holds access bytes known only in part")},
              std::tuple{kKeyBOffset, size_t{6},
                         QT_TRANSLATE_NOOP("cardrw", "block %1 holds key B known only in part")}}) {
            if (!AllKnown(bytes, from, count) && !NoneKnown(bytes, from, count))
                return Translated(said, block);
        }
    }
    return std::nullopt;
}
} // namespace

namespace {
// The line and column of a byte offset, as an editor shows them.
struct Place {
    size_t line = 1;
    size_t column = 1;
};

Place WhereInText(std::string_view text, size_t offset) {
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    const size_t line = static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const size_t lineStart = before.rfind('\n');
    const size_t column = lineStart == std::string_view::npos ? before.size() + 1 : before.size() - lineStart;
    return {line, column};
}

// What a member stands for, in words: blocks and sectors by their number ("5" and "05" name one
// block), anything else by its name.
std::string Meaning(const JsonMember& member) {
    const QString name = QString::fromStdString(member.name);
    if (member.path == std::vector<std::string>{"blocks"})
        if (const auto block = Index(name, kBlocks))
            return Translated(QT_TRANSLATE_NOOP("cardrw", "block %1"), *block);
    if (member.path == std::vector<std::string>{"SectorKeys"})
        if (const auto sector = Index(name, kSectors))
            return Translated(QT_TRANSLATE_NOOP("cardrw", "sector %1"), *sector);
    return '"' + member.name + '"';
}

// SectorKeys "1", as the other errors name a place.
std::string PathText(const std::vector<std::string>& path) {
    std::string text;
    for (const std::string& name : path) {
        const bool word = !name.empty() &&
                          std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
        text += (text.empty() ? "" : " ") + (word ? name : '"' + name + '"');
    }
    return text;
}

// Where one object names a block, a sector or anything else a second time: a JSON reader keeps
// only one of the two, and which one the file meant cannot be told.
std::optional<std::string> NamedTwice(std::string_view text) {
    std::set<std::pair<size_t, std::string>> seen;
    for (const JsonMember& member : MembersOf(text)) {
        const std::string meaning = Meaning(member);
        if (seen.insert({member.object, meaning}).second)
            continue;
        const Place place = WhereInText(text, member.offset);
        if (member.path.empty()) {
            //: %3 is "block 5", "sector 2" or a member's name in quotes.
            return Translated(QT_TRANSLATE_NOOP("cardrw", "line %1, column %2: %3 is given twice"), place.line,
                              place.column, meaning);
        }
        //: %3 names the object in the file (SectorKeys "1"); %4 is "block 5", "sector 2" or a member's name in quotes.
        return Translated(QT_TRANSLATE_NOOP("cardrw", "line %1, column %2: %3: %4 is given twice"), place.line,
                          place.column, PathText(member.path), meaning);
    }
    return std::nullopt;
}
} // namespace

Outcome<CardImage> ParseJson(std::string_view text) {
    text = WithoutByteOrderMark(text);
    QJsonParseError parseError{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const Place place = WhereInText(text, static_cast<size_t>(parseError.offset));
        //: %3 is what the JSON reader said.
        return Outcome<CardImage>::Fail(Translated(QT_TRANSLATE_NOOP("cardrw", "line %1, column %2: %3"), place.line,
                                                   place.column, parseError.errorString()));
    }
    if (!document.isObject())
        return Outcome<CardImage>::Fail(
            Translated(QT_TRANSLATE_NOOP("cardrw", "line 1, column 1: expected a JSON object")));
    if (const auto twice = NamedTwice(text))
        return Outcome<CardImage>::Fail(*twice);
    const QJsonObject root = document.object();
    if (!root.value("blocks").isObject()) {
        //: Said of a card file, after its name ("dump.json: holds no ...").
        return Outcome<CardImage>::Fail(Translated(QT_TRANSLATE_NOOP("cardrw", "holds no \"blocks\" object")));
    }

    CardImage image;
    const QJsonObject blocks = root.value("blocks").toObject();
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        const auto block = Index(it.key(), kBlocks);
        if (!block) {
            return Outcome<CardImage>::Fail(
                Translated(QT_TRANSLATE_NOOP("cardrw", "blocks: %1 is not a block number 0-63 of a 1K card"),
                           Quoted(it.key().toStdString(), QuoteCut::CardFile)));
        }
        const std::string value = it.value().toString().toStdString();
        const auto bytes = ParseBlockHex(value);
        if (!it.value().isString() || !bytes) {
            return Outcome<CardImage>::Fail(
                Translated(QT_TRANSLATE_NOOP("cardrw", "blocks \"%1\": expected 32 hexadecimal digits, found %2"),
                           *block, Quoted(value, QuoteCut::CardFile)));
        }
        image.SetBlock(*block, *bytes);
    }

    const QJsonObject sectorKeys = root.value("SectorKeys").toObject();
    for (auto it = sectorKeys.begin(); it != sectorKeys.end(); ++it) {
        const auto sector = Index(it.key(), kSectors);
        if (!sector || !it.value().isObject()) {
            return Outcome<CardImage>::Fail(Translated(
                QT_TRANSLATE_NOOP("cardrw", "SectorKeys: %1 is not a sector 0-15 of a 1K card with an object of keys"),
                Quoted(it.key().toStdString(), QuoteCut::CardFile)));
        }
        const QJsonObject keys = it.value().toObject();
        for (const auto& [name, offset, length] :
             {std::tuple{"KeyA", kKeyAOffset, size_t{6}}, std::tuple{"KeyB", kKeyBOffset, size_t{6}},
              std::tuple{"AccessConditions", kAccessOffset, kAccessBytes}}) {
            if (const auto error = MergeIntoTrailer(image, *sector, keys, name, offset, length))
                return Outcome<CardImage>::Fail(*error);
        }
    }

    image.uid = UidFromBlockZero(image);
    const QJsonValue uid = root.value("Card").toObject().value("UID");
    if (!uid.isUndefined()) {
        const std::string uidText = uid.toString().toStdString();
        const auto bytes = ParseHex(uidText, uidText.size() / 2, HexGaps::None);
        if (!uid.isString() || uidText.empty() || !bytes) {
            return Outcome<CardImage>::Fail(
                Translated(QT_TRANSLATE_NOOP("cardrw", "Card UID: expected hexadecimal digits, found %1"),
                           Quoted(uidText, QuoteCut::CardFile)));
        }
        image.uid = *bytes;
    }
    return Outcome<CardImage>::Ok(std::move(image));
}

Outcome<std::string> WriteJson(const CardImage& image, std::string_view created) {
    if (const auto lost = WhatWouldBeLost(image)) {
        //: %1 says which block, or which key or access bytes of a trailer, is not wholly known.
        return Outcome<std::string>::Fail(
            Translated(QT_TRANSLATE_NOOP("cardrw", "%1; a .json file holds a block (or a trailer's key or access "
                                                   "bytes) whole or not at all: save it as .mct, which can hold it"),
                       *lost));
    }
    QJsonObject root;
    root.insert("Created", QString::fromUtf8(created.data(), static_cast<qsizetype>(created.size())));
    root.insert("FileType", "mfc v2");
    if (!image.uid.empty())
        root.insert("Card", QJsonObject{{"UID", QString::fromStdString(HexOf(image.uid))}});

    QJsonObject blocks;
    for (size_t block = 0; block < kBlocks; ++block) {
        if (const auto bytes = image.KnownBlock(block))
            blocks.insert(QString::number(block), QString::fromStdString(HexOf(*bytes)));
    }
    root.insert("blocks", blocks);

    QJsonObject sectorKeys;
    for (size_t sector = 0; sector < kSectors; ++sector) {
        QJsonObject keys;
        if (const auto key = image.KeyA(sector))
            keys.insert("KeyA", QString::fromStdString(HexOf(*key)));
        if (const auto key = image.KeyB(sector))
            keys.insert("KeyB", QString::fromStdString(HexOf(*key)));
        if (const auto access = image.AccessBytes(sector))
            keys.insert("AccessConditions", QString::fromStdString(HexOf(*access)));
        if (!keys.isEmpty())
            sectorKeys.insert(QString::number(sector), keys);
    }
    if (!sectorKeys.isEmpty())
        root.insert("SectorKeys", sectorKeys);
    return Outcome<std::string>::Ok(QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString());
}

} // namespace cardrw::card

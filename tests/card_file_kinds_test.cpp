#include "card/card_file_kinds.h"
#include "card/image_file.h"

#include <gtest/gtest.h>

using namespace cardrw::card;

TEST(CardFileKinds, TheNameGivesTheFormat) {
    const struct {
        std::string_view path;
        std::optional<ImageFormat> format;
    } cases[] = {
        {"a.mct", ImageFormat::Mct},  {"a.JSON", ImageFormat::Json},   {"a.bin", ImageFormat::Raw},
        {"a.Mfd", ImageFormat::Raw},  {"a.dump", ImageFormat::Raw},    {"a.eml", ImageFormat::Eml},
        {"dir.bin/a", std::nullopt},  {"a.txt", std::nullopt},         {"a", std::nullopt},
        {"a.dump.txt", std::nullopt}, {"x/a.b.eml", ImageFormat::Eml},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatForPath(c.path), c.format) << c.path;
}

TEST(CardFileKinds, TheListsNameEveryKind) {
    EXPECT_EQ(CardFilePatterns(), "*.mct *.json *.bin *.mfd *.dump *.eml");
    EXPECT_EQ(CardFileExtensions(), ".mct, .json, .bin, .mfd, .dump, .eml");
    // The translated sentence groups the kinds by format, so it is written out; it must not miss one.
    for (const CardFileKind& kind : kCardFileKinds)
        EXPECT_NE(KnownExtensions().find(kind.extension), std::string::npos) << kind.extension;
}

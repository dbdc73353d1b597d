#include "protocol/sector_list.h"

#include <gtest/gtest.h>

using namespace cardrw;

TEST(SectorList, WritesEachStyle) {
    const struct {
        std::vector<size_t> sectors;
        SectorListStyle style;
        std::string text;
    } cases[] = {
        {{}, SectorListStyle::Listed, ""},
        {{4}, SectorListStyle::Listed, "4"},
        {{1, 3, 5}, SectorListStyle::Listed, "1, 3, 5"},
        {{1, 2, 3}, SectorListStyle::Listed, "1, 2, 3"},
        {{1, 3, 5}, SectorListStyle::Packed, "1,3,5"},
        {{}, SectorListStyle::Packed, ""},
        {{2, 7, 8, 9, 10, 11, 12, 13, 14, 15}, SectorListStyle::Runs, "2, 7-15"},
        {{0, 1, 5}, SectorListStyle::Runs, "0, 1, 5"},
        {{0, 1, 2}, SectorListStyle::Runs, "0-2"},
        {{3}, SectorListStyle::Runs, "3"},
        {{}, SectorListStyle::Runs, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SectorListText(c.sectors, c.style), c.text);
}

#include "hex_bytes.h"
#include "protocol/reply_completeness.h"

#include <gtest/gtest.h>

using namespace cardrw;

TEST(ReplyCompleteness, EndsAReplyWhenItsLengthAndCheckByteSaySo) {
    const auto sector = Concat({Bytes("35 00 12 34 56 78"), Repeat(0, 48), Bytes("08")});
    struct Case {
        const char* name;
        std::vector<uint8_t> received;
        ReplyCompleteness expected;
    } cases[] = {
        {"nothing yet", {}, ReplyCompleteness::Incomplete},
        {"length byte only", Bytes("01"), ReplyCompleteness::Incomplete},
        {"status reply", Bytes("01 00 00"), ReplyCompleteness::Complete},
        {"status reply, bad check", Bytes("01 08 00"), ReplyCompleteness::Broken},
        {"serial reply", Bytes("05 00 12 34 56 78 08"), ReplyCompleteness::Complete},
        {"serial reply, one short", Bytes("05 00 12 34 56 78"), ReplyCompleteness::Incomplete},
        {"serial reply and a stray byte", Bytes("05 00 12 34 56 78 08 00"), ReplyCompleteness::Broken},
        {"sector reply", sector, ReplyCompleteness::Complete},
        {"sector reply, half", {sector.begin(), sector.begin() + 27}, ReplyCompleteness::Incomplete},
        // A check byte that happens to pass early must not end a reply whose length says more.
        {"check passes before the end", Bytes("05 00 00 00"), ReplyCompleteness::Incomplete},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckReplyCompleteness(c.received), c.expected) << c.name;
}

/*
 * Checks the XOR check byte of a frame from both sides: computing it for a frame and verifying it
 * in a chunk.
 */
#include "hex_bytes.h"
#include "protocol/frame.h"

#include <gtest/gtest.h>

using namespace cardrw;

// Byte 0 stays out and the last byte is the check's own place: 03 0F 2C 01 00 gives 0F ^ 2C ^ 01 =
// 22.
TEST(FrameCheck, CheckByteIsXorOfBytesOneToNMinusTwo) {
    struct Case {
        const char* frame;
        uint8_t check;
    } cases[] = {
        {"01 F0 00", 0xF0},
        {"03 0F 32 00 00", 0x3D},
        {"03 0F 2C 01 00", 0x22},
        {"0E 78 17 00 00 00 00 01 01 FF FF FF FF FF FF 00", 0x6F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(FrameCheckByte(Bytes(c.frame)), c.check);
    }
}

// 12 ^ 34 ^ 56 ^ 78 is 08, so a final 08 passes and 09 fails.
TEST(FrameCheck, VerificationCoversCheckByteButNotLengthByte) {
    struct Case {
        const char* chunk;
        bool passes;
    } cases[] = {
        {"01 08 08", true},
        {"01 08 09", false},
        {"77 08 08", true}, // byte 0 is never examined
        {"01 F0 F0", true},
        {"05 00 12 34 56 78 08", true},
        {"05 00 12 34 56 78 09", false},
        {"35", true}, // a one-byte chunk has an empty range
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(FrameCheckPasses(Bytes(c.chunk)), c.passes);
    }
}

// Request frames: the head, the length byte and every field encoding, byte for byte.
#include "net/RequestFrame.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zq
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// 300 is 0x012C, so the little-endian fields start with 0x2C and the big-endian index with 0x01; a
// value whose two bytes were equal could not tell the orders apart.
TEST(RequestFrameTest, fieldsAreEncodedAsTheProtocolWritesThem)
{
    // Longer than both name widths used below (10 and 8), with no letter repeated, so a cut must
    // keep exactly the leading letters.
    const std::string twelve = "ABCDEFGHIJKL";
    // Every case uses the one-byte opcode 0x10 without a sub-code; the loop relies on this when it
    // takes the fields from offset 3.
    const struct
    {
        const char* name;
        RequestFrame frame;
        Bytes fields; // what follows the head, length and opcode (and sub-code)
    } cases[] = {
        {"byte cut to 8 bits", std::move(RequestFrame(0x10).byte(0x1FF)), {0xFF}},
        {"money amount 300", std::move(RequestFrame(0x10).u32le(300)), {0x2C, 0x01, 0x00, 0x00}},
        {"object index 300", std::move(RequestFrame(0x10).index16be(300)), {0x01, 0x2C}},
        {"little-endian index 300", std::move(RequestFrame(0x10).u16le(300)), {0x2C, 0x01}},
        {"empty name", std::move(RequestFrame(0x10).text("", 10)), Bytes(10, 0)},
        {"short name zero-filled", std::move(RequestFrame(0x10).text("Ab", 10)), {'A', 'b', 0, 0, 0, 0, 0, 0, 0, 0}},
        {"10-byte name has no terminator", std::move(RequestFrame(0x10).text("ABCDEFGHIJ", 10)),
         Bytes(twelve.begin(), twelve.begin() + 10)},
        {"12-byte name is cut", std::move(RequestFrame(0x10).text(twelve, 10)),
         Bytes(twelve.begin(), twelve.begin() + 10)},
        {"guild name of 8", std::move(RequestFrame(0x10).text(twelve, 8)), Bytes(twelve.begin(), twelve.begin() + 8)},
        {"empty line is one zero", std::move(RequestFrame(0x10).line("")), {0}},
        {"short line", std::move(RequestFrame(0x10).line("hi")), {'h', 'i', 0}},
        {"bytes as given", std::move(RequestFrame(0x10).bytes(Bytes{1, 2, 3, 4})), {1, 2, 3, 4}},
        {"fields in call order",
         std::move(RequestFrame(0x10).byte(7).index16be(0x0102).u16le(0x0304)),
         {7, 0x01, 0x02, 0x04, 0x03}},
    };
    for (const auto& c : cases)
    {
        // The table is const, so finish() runs on a mutable copy.
        RequestFrame copy = c.frame;
        const Bytes frame = copy.finish();
        // Stops the test before the reads of bytes 0 to 2 and the begin() + 3 below could run past
        // a short frame.
        ASSERT_GE(frame.size(), 3u) << c.name;
        EXPECT_EQ(frame[0], 0xC1) << c.name;
        // The length includes the three leading bytes: the u32le case gives 3 + 4 = 7.
        EXPECT_EQ(frame[1], frame.size()) << c.name;
        EXPECT_EQ(frame[2], 0x10) << c.name;
        EXPECT_EQ(Bytes(frame.begin() + 3, frame.end()), c.fields) << c.name;
    }
}

TEST(RequestFrameTest, subCodeFollowsTheOpcodeAndLengthCountsTheWholeFrame)
{
    EXPECT_EQ(RequestFrame(0xF3, 0x12).finish(), (Bytes{0xC1, 0x04, 0xF3, 0x12}));
    // Four leading bytes and the ten-byte name make 14, or 0x0E.
    EXPECT_EQ(RequestFrame(0xF3, 0x03).text("Hero", 10).finish(),
              (Bytes{0xC1, 0x0E, 0xF3, 0x03, 'H', 'e', 'r', 'o', 0, 0, 0, 0, 0, 0}));

    // A chat-sized frame: the empty line gives 14 bytes, a 100-byte line is cut to 59 and a zero (73 bytes).
    const std::string hundred(100, 'x');
    const Bytes empty = RequestFrame(0x00).text("Name", 10).line("").finish();
    EXPECT_EQ(empty.size(), 14u);
    EXPECT_EQ(empty[1], 14);
    // 3 + 10 + 59 + 1 = 73: the line starts at index 13, so its last character is at 71 and the
    // zero at 72.
    const Bytes longest = RequestFrame(0x00).text("Name", 10).line(hundred).finish();
    ASSERT_EQ(longest.size(), 73u);
    EXPECT_EQ(longest[1], 73);
    EXPECT_EQ(longest[71], 'x');
    EXPECT_EQ(longest[72], 0);

    // Asking for encryption only sets the flag; the bytes stay a plain C1 frame.
    const OutgoingPacket packet = RequestFrame(0x36).index16be(5).packet(true);
    EXPECT_TRUE(packet.encrypt);
    EXPECT_EQ(packet.bytes, (Bytes{0xC1, 0x05, 0x36, 0x00, 0x05}));
}

} // namespace
} // namespace zq

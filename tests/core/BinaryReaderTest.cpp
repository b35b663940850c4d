// Bounds, sticky failure and string fields of the binary reader.
#include "core/BinaryReader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

using zq::BinaryReader;

// Checks that reads move the position by what they take, and that the first step out of bounds
// sets a flag that stays set. From then on reads give zero or nothing and the position holds, so a
// caller can test the flag once after a run of reads.
TEST(BinaryReaderTest, readsLittleEndianValues)
{
    // The fields take 1 + 2 + 4 + 4 = 11 bytes; the last four form 0x3F800000, which is 1.0f.
    const std::array<std::uint8_t, 11> bytes{0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
    BinaryReader reader(bytes);
    EXPECT_EQ(reader.readU8(), 0x01);
    EXPECT_EQ(reader.readU16(), 0x1234);
    EXPECT_EQ(reader.readU32(), 0x12345678u);
    EXPECT_EQ(reader.readF32(), 1.0f);
    EXPECT_FALSE(reader.failed);
    EXPECT_EQ(reader.pos, bytes.size());
}

TEST(BinaryReaderTest, readPastEndGivesZeroAndStaysFailed)
{
    const std::array<std::uint8_t, 3> bytes{1, 2, 3};
    BinaryReader reader(bytes);
    EXPECT_EQ(reader.readU32(), 0u);
    EXPECT_TRUE(reader.failed);
    EXPECT_EQ(reader.pos, 0u);
    // A byte remains, but a failed reader reads nothing more.
    EXPECT_EQ(reader.readU8(), 0);
    EXPECT_TRUE(reader.take(1).empty());
}

TEST(BinaryReaderTest, seekToSizeWorksAndPastSizeFailsInPlace)
{
    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    BinaryReader reader(bytes);
    // Position 4 equals the size and is a valid end; only the read after it fails.
    reader.seek(4);
    EXPECT_FALSE(reader.failed);
    EXPECT_EQ(reader.readU8(), 0);
    EXPECT_TRUE(reader.failed);

    BinaryReader other(bytes);
    other.skip(1);
    other.seek(5);
    EXPECT_TRUE(other.failed);
    EXPECT_EQ(other.pos, 1u);
    other.seek(0);
    EXPECT_EQ(other.pos, 1u) << "a failed reader does not move";
}

TEST(BinaryReaderTest, hugeCountsDoNotWrap)
{
    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    BinaryReader reader(bytes);
    reader.skip(2);
    // Added to position 2, SIZE_MAX would wrap to 1 and seem in range, so the bound must not be
    // tested on that sum.
    reader.skip(SIZE_MAX);
    EXPECT_TRUE(reader.failed);
    EXPECT_EQ(reader.pos, 2u);
}

TEST(BinaryReaderTest, stringFieldsStopAtTheFirstZero)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        std::size_t field;
        std::string expected;
        bool failed;
    };
    const std::vector<Case> cases{
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}, 8, "abcdefg", false},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 8, "abcdefgh", false},
        {{'a', 0, 'c', 'd'}, 4, "a", false},
        {{'a', 'b', 'c'}, 4, "", true},
    };
    for (const auto& c : cases)
    {
        BinaryReader reader(c.bytes);
        EXPECT_EQ(reader.readString(c.field), c.expected);
        EXPECT_EQ(reader.failed, c.failed);
        // A good read moves past the whole field even if the text ends early, 4 bytes for "a"; a
        // failed one stays at 0.
        EXPECT_EQ(reader.pos, c.failed ? 0u : c.field);
    }
}

} // namespace

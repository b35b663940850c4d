// The data files' unscramblers and checksum against the test kit's scramblers, plus worked examples.
#include "core/DataScrambling.hpp"

#include "core/Constants.hpp"
#include "tools/testkit/DataScrambler.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

// Tests the unscramblers and the checksum in two ways: against the kit's counterparts over random
// buffers, and on small inputs whose results can be worked out by hand. The second kind is needed
// because a mistake shared by both sides would pass the first. The generator is passed by
// reference, so successive buffers continue one sequence, and fixed seeds make a failure
// repeatable.
std::vector<std::uint8_t> randomBytes(std::mt19937& rng, std::size_t count)
{
    // Drawn as int because the standard does not allow this distribution for 8-bit types; 0 to 255
    // fits the cast.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes)
    {
        b = static_cast<std::uint8_t>(byte(rng));
    }
    return bytes;
}

TEST(DataScramblingTest, unscramblersUndoTheKitsScramblersOverRandomBuffers)
{
    std::mt19937 rng(1234);
    for (std::size_t length : {0u, 1u, 2u, 3u, 15u, 16u, 17u, 33u, 1000u})
    {
        const auto plain = randomBytes(rng, length);
        const auto stored = zq::testkit::scrambleRunning(plain);
        EXPECT_EQ(zq::descrambleRunning(stored), plain) << "running, length " << length;

        auto xored = plain;
        zq::testkit::scrambleXor3(xored);
        // An empty buffer cannot change, so the check that scrambling did something starts at
        // three bytes.
        if (length >= 3)
        {
            EXPECT_NE(xored, plain);
        }
        zq::descrambleXor3(xored);
        EXPECT_EQ(xored, plain) << "xor3, length " << length;
    }
}

TEST(DataScramblingTest, runningUnscramblerTakesTheRunningByteFromTheStoredByte)
{
    // Two stored buffers that differ only in byte 0 must differ in plain bytes 0 and 1 and nowhere else.
    std::vector<std::uint8_t> a(20, 0x11);
    auto b = a;
    b[0] = 0x12;
    const auto plainA = zq::descrambleRunning(a);
    const auto plainB = zq::descrambleRunning(b);
    EXPECT_NE(plainA[0], plainB[0]);
    EXPECT_NE(plainA[1], plainB[1]);
    // Plain byte 2 depends on stored bytes 1 and 2, equal in both buffers, so the difference ends
    // there.
    EXPECT_TRUE(std::equal(plainA.begin() + 2, plainA.end(), plainB.begin() + 2));
    EXPECT_EQ(a, std::vector<std::uint8_t>(20, 0x11)) << "the stored input is not changed";
}

TEST(DataScramblingTest, checksumMatchesTheKitsOverRandomBuffersAndEveryFilesValues)
{
    using zq::constants::ChecksumValues;
    const ChecksumValues files[] = {zq::constants::kItemChecksum, zq::constants::kSkillChecksum,
                                    zq::constants::kFilterChecksum, zq::constants::kFilterNameChecksum,
                                    zq::constants::kKillQuestChecksum};
    std::mt19937 rng(99);
    for (const auto& values : files)
    {
        // Lengths 0 and 3 hold no whole 4-byte word; 7, 17 and 2563 leave 3, 1 and 3 bytes over.
        for (std::size_t length : {0u, 3u, 4u, 7u, 16u, 17u, 64u, 2563u})
        {
            const auto bytes = randomBytes(rng, length);
            EXPECT_EQ(zq::dataChecksum(bytes, values.seed, values.key, values.mode),
                      zq::testkit::checksum(bytes, values))
                << "length " << length;
        }
    }
}

TEST(DataScramblingTest, checksumWorkedExamplesAndShortSpans)
{
    // Words 1 and 2, seed 0, key 0, mode false: add word 0, mix (shift by 1), XOR word 1 (no mix at byte 4).
    const std::vector<std::uint8_t> eight{1, 0, 0, 0, 2, 0, 0, 0};
    // In numbers: 0 + 1 = 1, the shift gives 0 so the mix leaves 1, and 1 ^ 2 = 3.
    EXPECT_EQ(zq::dataChecksum(eight, 0, 0, false), ((1u ^ (1u >> 1)) ^ 2u));
    // Mode true: XOR word 0, then add word 1.
    EXPECT_EQ(zq::dataChecksum(eight, 0, 0, true), ((1u ^ (1u >> 1)) + 2u));
    // The key is added before the shift, modulo 2^32.
    const std::vector<std::uint8_t> four{0xFF, 0xFF, 0xFF, 0xFF};
    // 0xFFFFFFFF + 1 wraps to 0, so the XOR leaves the sum as it was.
    EXPECT_EQ(zq::dataChecksum(four, 0, 1, false), 0xFFFFFFFFu ^ 0u);

    const std::vector<std::uint8_t> seven{9, 8, 7, 6, 5, 4, 3};
    const std::vector<std::uint8_t> firstWord(seven.begin(), seven.begin() + 4);
    // Bytes after the last whole word have no effect.
    EXPECT_EQ(zq::dataChecksum(seven, 77, 5, false), zq::dataChecksum(firstWord, 77, 5, false));
    // Without a whole word the seed comes back unchanged.
    EXPECT_EQ(zq::dataChecksum(std::span(seven).first(3), 77, 5, true), 77u);
}

TEST(DataScramblingTest, xorPatternRestartsAtEveryRecordOfATable)
{
    const std::vector<std::vector<std::uint8_t>> records(6, std::vector<std::uint8_t>(9, 0));
    const auto file = zq::testkit::fixedRecordFile(records, 9, nullptr);
    ASSERT_EQ(file.size(), 54u);
    for (std::size_t r = 0; r < 6; ++r)
    {
        // The records are all zero, so each stored byte is the XOR byte itself.
        EXPECT_EQ(file[r * 9], zq::constants::kXor3Table[0]) << "record " << r;
    }
}

} // namespace

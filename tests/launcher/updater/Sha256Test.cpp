// SHA-256 against known vectors, under every split of the input, on every block function.
#include "launcher/updater/Sha256.hpp"

#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/Sha256Blocks.hpp"
#include "tests/launcher/updater/Sha256Vectors.hpp"
#include "tests/launcher/updater/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

namespace
{

using zq::test::bytesOf;
using zq::test::Sha256Vector;

TEST(Sha256Test, matchesTheKnownVectorsInOneCall)
{
    for (const Sha256Vector& v : zq::test::sha256KnownVectors())
    {
        EXPECT_EQ(zq::digestHex(zq::sha256(bytesOf(v.message))), v.digest) << "length " << v.message.size();
    }
}

TEST(Sha256Test, anySplitOfTheInputGivesTheSameDigest)
{
    // Piece sizes around the 64-byte block and the 56-byte padding limit, including empty updates.
    const std::vector<std::size_t> pieceSizes = {0, 1, 3, 55, 56, 57, 63, 64, 65, 127, 128, 129, 1000};
    for (const Sha256Vector& v : zq::test::sha256KnownVectors())
    {
        const auto bytes = bytesOf(v.message);
        for (const std::size_t piece : pieceSizes)
        {
            zq::Sha256 hash;
            std::size_t at = 0;
            std::size_t round = 0;
            while (at < bytes.size())
            {
                // Alternate the fixed piece with a one-byte piece so buffered and direct paths interleave.
                const std::size_t n = std::min(bytes.size() - at, (round++ % 2 == 0) ? piece : 1);
                hash.update(std::span(bytes).subspan(at, n));
                at += n;
            }
            EXPECT_EQ(zq::digestHex(hash.finish()), v.digest) << "length " << bytes.size() << ", piece " << piece;
        }
    }
}

TEST(Sha256Test, startResetsForReuseAfterFinish)
{
    zq::Sha256 hash;
    hash.update(bytesOf("something else"));
    hash.finish();
    hash.start();
    hash.update(bytesOf("abc"));
    EXPECT_EQ(zq::digestHex(hash.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Each block function this processor has, fed the whole padded message in one call, gives the known digests:
// the vectors' block counts include a single block, pairs, and pairs followed by an odd block.
TEST(Sha256Test, everyBlockFunctionGivesTheKnownDigests)
{
    const std::pair<const char*, zq::sha256detail::BlockFunction> forms[] = {
        {"portable", &zq::sha256detail::portableBlocks},
        {"SHA instructions", zq::sha256detail::acceleratedBlocks()},
        {"vector schedule as chosen", zq::sha256detail::vectorScheduleBlocks()},
        {"ssse3 vector schedule", zq::sha256detail::ssse3ScheduleBlocksOnly()},
    };
    for (const auto& [name, function] : forms)
    {
        if (function == nullptr)
        {
            continue;
        }
        for (const Sha256Vector& v : zq::test::sha256KnownVectors())
        {
            EXPECT_EQ(zq::digestHex(zq::test::digestThrough(function, bytesOf(v.message))), v.digest)
                << name << ", length " << v.message.size();
        }
    }
}

// The accelerated block function, where this processor has one, must agree with the portable one on every
// block count and on data that exercises all bit patterns.
TEST(Sha256Test, acceleratedBlocksAgreeWithPortableBlocks)
{
    const auto fast = zq::sha256detail::acceleratedBlocks();
    if (fast == nullptr)
    {
        GTEST_SKIP() << "no SHA instructions on this processor";
    }
    std::mt19937 random(7);
    std::vector<std::uint8_t> data(64 * 40);
    for (auto& byte : data)
    {
        byte = static_cast<std::uint8_t>(random());
    }
    for (std::size_t blocks = 1; blocks <= 40; ++blocks)
    {
        std::uint32_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        std::uint32_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        zq::sha256detail::portableBlocks(a, data.data(), blocks);
        fast(b, data.data(), blocks);
        EXPECT_TRUE(std::equal(a, a + 8, b)) << blocks << " blocks";
    }
}

// The block functions without SHA instructions (vector schedule: the chosen form and the SSSE3 form) must
// agree with the portable one on random block counts, offsets, starting states and data.
TEST(Sha256Test, vectorScheduleBlocksAgreeWithPortableBlocks)
{
    const std::pair<const char*, zq::sha256detail::BlockFunction> forms[] = {
        {"chosen", zq::sha256detail::vectorScheduleBlocks()},
        {"ssse3", zq::sha256detail::ssse3ScheduleBlocksOnly()},
    };
    if (forms[0].second == nullptr)
    {
        GTEST_SKIP() << "no vector schedule on this processor";
    }
    std::mt19937 random(11);
    std::vector<std::uint8_t> data(64 * 70);
    for (auto& byte : data)
    {
        byte = static_cast<std::uint8_t>(random());
    }
    for (const auto& [name, function] : forms)
    {
        ASSERT_NE(function, nullptr) << name;
        for (int trial = 0; trial < 60; ++trial)
        {
            const std::size_t blocks = trial < 8 ? static_cast<std::size_t>(trial) : 1 + random() % 69;
            const std::size_t offset = random() % 64;
            std::uint32_t a[8];
            for (auto& word : a)
            {
                word = static_cast<std::uint32_t>(random());
            }
            std::uint32_t b[8];
            std::copy(a, a + 8, b);
            zq::sha256detail::portableBlocks(a, data.data() + offset, blocks);
            function(b, data.data() + offset, blocks);
            EXPECT_TRUE(std::equal(a, a + 8, b)) << name << ", " << blocks << " blocks at offset " << offset;
        }
    }
}

} // namespace

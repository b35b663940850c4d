// Hero-value messages: the enter-world block in both head forms, long and short forms, the speed clamp, the
// resource updates' two bytes, and the size, head and sub-code every message needs.
#include "net/HeroMessages.hpp"

#include "tests/net/TestFrames.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace zq
{
namespace
{

using namespace testframes;

// Builds the smallest enter-world frame, with nearly every field given its own number so that
// swapped or shifted reads show up. Single bytes sit at 4 to 7, 32-bit numbers at 8 and 12, eleven
// 16-bit numbers from 16, and after a two-byte gap a 32-bit number at 40 and two last bytes.
Bytes enterWorldC1()
{
    Bytes frame = c1({0xF3, 0x03, 130, 140, 2, 5}, 46);
    put32(frame, 8, 1000);
    put32(frame, 12, 2000);
    for (std::size_t i = 0; i < 11; ++i)
    {
        put16(frame, 16 + 2 * i, static_cast<std::uint16_t>(10 + i)); // free points, stats, resources
    }
    put16(frame, 38, 0xEEEE); // not read
    put32(frame, 40, 123456);
    frame[44] = 0x40;
    frame[45] = 0x41;
    return frame;
}

TEST(HeroMessagesTest, enterWorldBlockInBothForms)
{
    const HeroInfo expected{130, 140, 2, 5, 1000, 2000, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 123456, 0x40, 0x41};
    EXPECT_EQ(parseEnterWorld(enterWorldC1()), expected);
    // The C2 form carries the block one byte later and so needs 47 bytes; at 46 its last byte is missing.
    const Bytes asC2 = otherForm(enterWorldC1());
    // The size is asserted first because the 46-byte check below means something only if the other
    // form is one byte longer.
    ASSERT_EQ(asC2.size(), 47u);
    EXPECT_EQ(parseEnterWorld(asC2), expected);
    EXPECT_FALSE(parseEnterWorld(sized(asC2, 46)));
    EXPECT_FALSE(parseEnterWorld(sized(enterWorldC1(), 45)));
}

TEST(HeroMessagesTest, heroValueFormsByLength)
{
    // Fourteen 32-bit numbers from offset 4 give 4 + 14 * 4 = 60 bytes. The last six land in the
    // nested array of the record.
    Bytes e0 = c1({0xF3, 0xE0}, 60);
    for (std::uint32_t i = 0; i < 14; ++i)
    {
        put32(e0, 4 + 4 * i, 100 + i);
    }
    EXPECT_EQ(parseHeroStats(e0), (HeroValues{100, 101, 102, 103, 104, 105, 106, 107, {108, 109, 110, 111, 112, 113}}));
    EXPECT_FALSE(parseHeroStats(sized(e0, 59)));
    EXPECT_FALSE(parseHeroStats(otherForm(e0))); // the long form is C1 only
    // The short form reads the level whatever the length, and from the C2 form one byte later.
    EXPECT_EQ(parseHeroLevel(sized(e0, 8)), 100u);
    EXPECT_EQ(parseHeroLevel(e0), 100u);
    EXPECT_EQ(parseHeroLevel(otherForm(sized(e0, 8))), 100u);
    EXPECT_FALSE(parseHeroLevel(sized(e0, 7)));
    // Under the C2 head the level covers bytes 5 to 8, so 8 bytes cut its last one, although the
    // same size is enough for C1.
    EXPECT_FALSE(parseHeroLevel(sized(otherForm(e0), 8)));

    // 0x2C, 0x01 is little-endian 0x012C, or 300. The six 32-bit numbers start at 24, and nothing
    // from bytes 6 to 23 appears in the expected record.
    Bytes levelUp = c1({0xF3, 0x05, 0x2C, 0x01}, 48);
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        put32(levelUp, 24 + 4 * i, 50 + i);
    }
    EXPECT_EQ(parseLevelUp(levelUp), (LevelUpRecord{300, 50, 51, 52, 53, 54, 55}));
    EXPECT_FALSE(parseLevelUp(sized(levelUp, 47)));
    // A frame one byte too short for the long form still yields its level through the short one,
    // which needs just the 6 bytes up to the end of the level.
    EXPECT_EQ(parseLevelUpShort(sized(levelUp, 47)), 300);
    EXPECT_EQ(parseLevelUpShort(sized(levelUp, 6)), 300);
    EXPECT_FALSE(parseLevelUpShort(sized(levelUp, 5)));
}

TEST(HeroMessagesTest, speedsClampAndResourcesAndExtrasNeedTheirLength)
{
    // One frame serves three parsers that read different parts of it: resources up to byte 28,
    // speeds up to 36 and the extra pair up to 52. Each is checked at its own minimum and one byte
    // below.
    Bytes e1 = c1({0xF3, 0xE1}, 52);
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        put32(e1, 4 + 4 * i, 200 + i);
    }
    // 70000 does not fit in 16 bits and must stop at 65535; plain truncation would give 70000 -
    // 65536 = 4464. The next number, 65535, is the largest that passes unchanged.
    put32(e1, 28, 70000);
    put32(e1, 32, 65535);
    put32(e1, 44, 7);
    put32(e1, 48, 8);
    EXPECT_EQ(parseHeroSpeeds(e1), (HeroSpeeds{0xFFFF, 65535}));
    EXPECT_EQ(parseHeroSpeeds(otherForm(sized(e1, 36))), (HeroSpeeds{0xFFFF, 65535}));
    EXPECT_FALSE(parseHeroSpeeds(sized(e1, 35)));
    EXPECT_EQ(parseHeroResources(sized(e1, 28)), (HeroResources{200, 201, 202, 203, 204, 205}));
    EXPECT_FALSE(parseHeroResources(sized(e1, 27)));
    // The resources are refused under the C2 head at full length, while the speeds above are
    // accepted under it.
    EXPECT_FALSE(parseHeroResources(otherForm(e1)));
    EXPECT_EQ(parseHeroExtra(e1), (HeroExtra{7, 8}));
    EXPECT_FALSE(parseHeroExtra(sized(e1, 51)));
}

TEST(HeroMessagesTest, resourceUpdatesNeedFeOrFf)
{
    // The first flag is set for opcode 0x27, the second for 0xFE in the byte after it. The first
    // number sits at 8, so 0xF4, 0x01 gives 500. Opcode 0x27 has a second one at 12 and so needs
    // 16 bytes, against 12 for 0x26.
    const struct
    {
        Bytes frame;
        std::optional<ResourceUpdate> expected;
    } cases[] = {
        {c1({0x26, 0xFF, 0, 0, 0, 0, 0xF4, 0x01, 0, 0}), ResourceUpdate{false, false, 500, 0}},
        {c1({0x26, 0xFE, 0, 0, 0, 0, 0xE8, 0x03, 0, 0}), ResourceUpdate{false, true, 1000, 0}},
        {c1({0x27, 0xFE, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), ResourceUpdate{true, true, 1, 2}},
        {c1({0x27, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), ResourceUpdate{true, false, 1, 2}},
        {c1({0x26, 0xFD, 0, 0, 0, 0, 1, 0, 0, 0}), std::nullopt}, // another message of the same opcode
        {c1({0x26, 0xFF, 0, 0, 0, 0, 1, 0, 0}), std::nullopt},    // 11 bytes
        {c1({0x27, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}), std::nullopt},
        {c2({0x26, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0}), std::nullopt},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(parseResourceUpdate(c.frame), c.expected) << c.frame.size() << " " << int(c.frame[2]);
    }
}

TEST(HeroMessagesTest, experienceRespawnLifeAndSetting)
{
    // The id is big-endian and its top bit is split off: 0x8102 gives 0x0102 and the flag 1. The
    // byte 0xEE at 5 must not show up anywhere. The record lists the number at 8 before the one at
    // 6, hence 0x22 ahead of 0x11.
    Bytes exp = c1({0x9C, 0x81, 0x02, 0xEE, 0x11, 0x00, 0x22, 0x00}, 24);
    put32(exp, 12, 300);
    put32(exp, 16, 4000);
    put32(exp, 20, 5000);
    EXPECT_EQ(parseExperience(exp), (ExperienceRecord{0x0102, 1, 0x22, 0x11, 300, 4000, 5000}));
    EXPECT_FALSE(parseExperience(sized(exp, 23)));

    // Five 32-bit numbers from 16 end at 36, the minimum size. Bytes 8 to 15 stay zero and have no
    // place in the record.
    Bytes respawn = c1({0xF3, 0x04, 10, 20, 3, 4}, 36);
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        put32(respawn, 16 + 4 * i, 60 + i);
    }
    EXPECT_EQ(parseRespawn(respawn), (RespawnRecord{10, 20, 3, 4, 60, 61, 62, 63, 64}));
    EXPECT_FALSE(parseRespawn(sized(respawn, 35)));

    Bytes life = c1({0xF3, 0x07}, 16);
    put32(life, 8, 77);
    EXPECT_EQ(parseLifeSet(life), 77u);
    // The value ends at byte 12, but the message still needs 16 bytes, so the minimum is not
    // simply the end of what is read.
    EXPECT_FALSE(parseLifeSet(sized(life, 15)));

    // The little-endian number at offset 4 is 0x2710, or 10000.
    EXPECT_EQ(parseServerSetting(c1({0xDF, 0, 0x10, 0x27, 0, 0})), 10000u);
    EXPECT_FALSE(parseServerSetting(c1({0xDF, 0, 0x10, 0x27, 0})));
    EXPECT_FALSE(parseServerSetting(c2({0xDF, 0, 0x10, 0x27, 0, 0})));
}

TEST(HeroMessagesTest, subCodesAndHeadsAreChecked)
{
    using Check = std::function<bool(std::span<const std::uint8_t>)>;
    // The parsers return different record types, so each is wrapped to a plain yes or no and one
    // loop can run them all.
    const Check parsers[] = {
        [](auto f) { return parseEnterWorld(f).has_value(); },    [](auto f) { return parseHeroStats(f).has_value(); },
        [](auto f) { return parseHeroLevel(f).has_value(); },     [](auto f) { return parseHeroSpeeds(f).has_value(); },
        [](auto f) { return parseHeroResources(f).has_value(); }, [](auto f) { return parseHeroExtra(f).has_value(); },
        [](auto f) { return parseRespawn(f).has_value(); },       [](auto f) { return parseLevelUp(f).has_value(); },
        [](auto f) { return parseLevelUpShort(f).has_value(); },  [](auto f) { return parseLifeSet(f).has_value(); },
    };
    // Long enough for every one of them, but under a sub-code none of them owns, or a foreign head.
    for (const Bytes& frame : {c1({0xF3, 0x06}, 80), c2({0xF3, 0x06}, 80), c1({0xF4, 0x03}, 80),
                               sized(Bytes{0xC3, 0, 0xF3, 0x03}, 80), sized(Bytes{0xC4, 0, 0, 0xF3, 0x03}, 80)})
    {
        // The 0xC3 and 0xC4 frames carry the enter-world sub-code, so for that parser the head
        // alone is the reason to refuse.
        for (const Check& accepts : parsers)
        {
            EXPECT_FALSE(accepts(frame));
        }
    }
}

} // namespace
} // namespace zq

// Object glow sprites per map and type: counts, positions, colours, sizes and rotations, missing bones at the
// origin, and the spinning pair's turn.
#include "world/ObjectGlowSprites.hpp"

#include "tests/world/FakeTextures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using zq::Vec3;

// Bone b in world space at (1000 + b, 2000 + 2 b, 100 + b), unturned.
std::vector<zq::Matrix3x4> bonesAt(int count)
{
    // Only the translation column is filled in; the rest of each matrix stays as the default
    // constructor leaves it.
    std::vector<zq::Matrix3x4> bones(static_cast<std::size_t>(count));
    for (int b = 0; b < count; ++b)
    {
        // Column 3 is the translation. The axes have different bases and y steps twice as fast, so
        // a wrong bone or a swapped axis shows up in the position. Bone 48 lands at (1048, 2096,
        // 148).
        zq::Matrix3x4& m = bones[static_cast<std::size_t>(b)];
        m.at(0, 3) = 1000.0f + static_cast<float>(b);
        m.at(1, 3) = 2000.0f + 2.0f * static_cast<float>(b);
        m.at(2, 3) = 100.0f + static_cast<float>(b);
    }
    return bones;
}

// Repeats the formula of bonesAt for the expected side, so the two have to change together.
Vec3 boneAt(int b)
{
    return {1000.0f + static_cast<float>(b), 2000.0f + 2.0f * static_cast<float>(b), 100.0f + static_cast<float>(b)};
}

class ObjectGlowSpritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Nominal widths 16, 32, 64, 8, 128 and 16 (the last one stored at twice its drawn size).
        textures.flare = fake.make(16, 16);
        textures.lightning = fake.make(32, 32);
        textures.groundRing = fake.make(64, 64);
        textures.spark = fake.make(8, 8);
        textures.impact = fake.make(128, 128);
        textures.bigFlare = fake.make(32, 32, false, 2);
    }

    // Runs one object through addObjectGlowSprites with fresh bones and an empty list. Only the
    // type of the shared object is overwritten: flicker, positions and angles set earlier in a
    // test carry over into its later calls.
    std::vector<zq::Sprite> glow(std::int32_t map, std::int32_t type, int boneCount, float clock = 0.0f,
                                 bool flag = true, float alpha = 1.0f)
    {
        object.type = type;
        const std::vector<zq::Matrix3x4> bones = bonesAt(boneCount);
        std::vector<zq::Sprite> sprites;
        zq::addObjectGlowSprites(map, object, bones, alpha, clock, flag, textures, sprites);
        return sprites;
    }

    zq::test::FakeTextures fake;
    zq::ObjectGlowTextures textures;
    zq::WorldObject object;
};

// Besides the values given, this pins what the glow sprites tested here share: blend 2, no
// stretch, alpha -1 and no full alpha. Sizes are the nominal texture width times a scale, so flare
// at scale 5 is 80.
void expectSprite(const zq::Sprite& s, const zq::Texture* texture, Vec3 position, float size, Vec3 colour,
                  float rotation)
{
    EXPECT_EQ(s.texture, texture);
    EXPECT_NEAR(s.position.x, position.x, 1e-3f);
    EXPECT_NEAR(s.position.y, position.y, 1e-3f);
    EXPECT_NEAR(s.position.z, position.z, 1e-3f);
    EXPECT_NEAR(s.size, size, 1e-3f);
    EXPECT_NEAR(s.r, colour.x, 1e-5f);
    EXPECT_NEAR(s.g, colour.y, 1e-5f);
    EXPECT_NEAR(s.b, colour.z, 1e-5f);
    EXPECT_FLOAT_EQ(s.rotation, rotation);
    EXPECT_EQ(s.blend, 2);
    EXPECT_EQ(s.stretch, 0.0f);
    EXPECT_EQ(s.alpha, -1.0f);
    EXPECT_FALSE(s.fullAlpha);
}

TEST_F(ObjectGlowSpritesTest, countsPerMapAndType)
{
    struct Row
    {
        std::int32_t map;
        std::int32_t type;
        std::size_t count;
    };
    // Rows with count 0 sit beside glowing ones, so a range that is one too wide fails: type 11
    // glows on map 16 and not on map 17, type 13 on map 12 and not on map 10.
    const Row rows[] = {{0, 56, 2},  {2, 100, 2}, {4, 9, 1},   {6, 9, 1},   {4, 19, 6},  {4, 20, 6},
                        {4, 40, 2},  {8, 0, 1},   {8, 63, 1},  {8, 64, 1},  {11, 11, 7}, {16, 11, 7},
                        {12, 13, 1}, {3, 1, 3},   {3, 9, 1},   {3, 17, 4},  {3, 35, 1},  {3, 39, 7},
                        {0, 57, 0},  {5, 9, 0},   {17, 11, 0}, {10, 13, 0}, {3, 2, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "map " << row.map << " type " << row.type);
        // Seventy bones cover the highest index the tests name, 65. The default flag is true,
        // without which type 100 on map 2 would give nothing.
        EXPECT_EQ(glow(row.map, row.type, 70).size(), row.count);
        // The quick query has to agree with what is really added, also for the rows without a
        // glow.
        EXPECT_EQ(zq::objectHasGlow(row.map, row.type), row.count > 0);
        // The sprite count equalled this number above, so no row yields more than seven sprites.
        EXPECT_LE(row.count, 7u);
    }
}

TEST_F(ObjectGlowSpritesTest, positionsColoursAndSizesFollowTheRows)
{
    object.previousFlicker = 0.6f;
    object.flicker = 1.0f;
    // 0.6 + (1.0 - 0.6) x 0.5 = 0.8. Flicker scales size and colour alike: the size becomes 80 x
    // 0.8 = 64 and red 0.6 x 0.8 = 0.48.
    const float f = 0.8f; // halfway at alpha 0.5
    std::vector<zq::Sprite> s = glow(0, 56, 70, 0.0f, true, 0.5f);
    ASSERT_EQ(s.size(), 2u);
    expectSprite(s[0], textures.flare, boneAt(48), 16.0f * 5.0f * f, {0.6f * f, 0.3f * f, 0.1f * f}, 0.0f);
    expectSprite(s[1], textures.flare, boneAt(57), 16.0f * 5.0f * f, {0.6f * f, 0.3f * f, 0.1f * f}, 0.0f);

    // Equal previous and current values take flicker out of the cases below, whatever their alpha.
    object.previousFlicker = object.flicker = 1.0f;
    s = glow(3, 17, 70);
    ASSERT_EQ(s.size(), 4u);
    expectSprite(s[3], textures.flare, boneAt(13), 16.0f, {0.4f, 0.7f, 1.0f}, 0.0f);

    // 3650 is 50 ms into a 3600 ms turn, which makes 5 degrees; the second ring of the pair turns
    // the other way.
    s = glow(4, 19, 70, 3650.0f);
    ASSERT_EQ(s.size(), 6u);
    expectSprite(s[4], textures.groundRing, boneAt(21), 64.0f * 1.5f, {1.0f, 0.2f, 0.0f}, 5.0f);
    expectSprite(s[5], textures.groundRing, boneAt(21), 64.0f * 1.5f, {1.0f, 0.2f, 0.0f}, -5.0f);

    object.previousPosition = {0, 0, 0};
    object.position = {100, 200, 300};
    // Without bones this type is placed from the object itself: halfway between the two positions
    // is (50, 100, 150), and the sprite sits 260 above that.
    s = glow(4, 40, 0, 0.0f, true, 0.5f);
    ASSERT_EQ(s.size(), 2u);
    expectSprite(s[0], textures.lightning, {50, 100, 410}, 32.0f * 2.5f, {1, 1, 1}, 0.0f);

    s = glow(8, 0, 70, 785.398f); // s = 1
    ASSERT_EQ(s.size(), 1u);
    expectSprite(s[0], textures.spark, boneAt(6), 8.0f * 5.0f, {0.5882353f, 1.0f, 1.0f}, 0.0f);

    // Yaw shifts the phase of the pulse, so a turned object reaches at clock 0 the peak that the
    // case above reached at 785.398 ms.
    object.angles.z = 157.0796f; // yaw x 5 = 785.398: s = 1 at clock 0
    s = glow(8, 64, 70);
    ASSERT_EQ(s.size(), 1u);
    expectSprite(s[0], textures.impact, boneAt(2), 128.0f * 1.5f, {1.0f, 0.32f, 0.32f}, 0.0f);

    // The object is shared between calls, so the yaw is put back before the next case.
    object.angles.z = 0.0f;
    s = glow(12, 11, 70, 1570.796f); // p = 1
    ASSERT_EQ(s.size(), 7u);
    expectSprite(s[6], textures.flare, boneAt(11) + Vec3{0, 0, 2}, 8.0f, {1.0f, 0.5f, 0.0f}, 0.0f);

    s = glow(14, 13, 70, 0.0f); // s = 0.7
    ASSERT_EQ(s.size(), 1u);
    // The texture is stored 32 wide at scale 2, so the size is 16 x 1.2 = 19.2; the stored width
    // would give 38.4.
    expectSprite(s[0], textures.bigFlare, boneAt(3), 16.0f * 1.2f, {0.7f, 0.7f, 0.7f}, 0.0f);

    // At 3600 ms the turn is back at 0, so both sprites of the pair are expected with the same
    // rotation.
    s = glow(3, 39, 70, 3600.0f);
    ASSERT_EQ(s.size(), 7u);
    expectSprite(s[0], textures.lightning, boneAt(57), 32.0f, {0.4f, 0.8f, 1.0f}, 0.0f);
    expectSprite(s[1], textures.lightning, boneAt(57), 32.0f, {0.4f, 0.8f, 1.0f}, 0.0f);
    expectSprite(s[6], textures.flare, boneAt(65), 16.0f, {1, 1, 1}, 0.0f);
}

TEST_F(ObjectGlowSpritesTest, theLightningPairNeedsTheFlagAndBones)
{
    std::vector<zq::Sprite> s = glow(2, 100, 1, 3650.0f);
    ASSERT_EQ(s.size(), 2u);
    expectSprite(s[0], textures.lightning, boneAt(0) + Vec3{0, 0, 150}, 80.0f, {1, 1, 1}, 5.0f);
    expectSprite(s[1], textures.lightning, boneAt(0) + Vec3{0, 0, 150}, 80.0f, {1, 1, 1}, -5.0f);
    // The same object and bone with the flag off: the flag alone suppresses the pair.
    EXPECT_TRUE(glow(2, 100, 1, 0.0f, false).empty());
    // Without bones this pair is dropped, whereas the types in the next test fall back to the
    // origin.
    EXPECT_TRUE(glow(2, 100, 0).empty());
}

TEST_F(ObjectGlowSpritesTest, missingBonesPlaceTheirSpritesAtTheOrigin)
{
    for (const auto& [map, type] : {std::pair{4, 9}, std::pair{11, 11}, std::pair{3, 39}, std::pair{8, 63}})
    {
        SCOPED_TRACE(testing::Message() << "map " << map << " type " << type);
        const std::vector<zq::Sprite> s = glow(map, type, 0);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(s.empty());
        for (const zq::Sprite& sprite : s)
        {
            // The comparison is exact, so no offset from a bone may remain when that bone is
            // missing.
            EXPECT_EQ(sprite.position, Vec3{});
        }
    }
}

TEST_F(ObjectGlowSpritesTest, theSpinningPairTurnsWithTheClock)
{
    struct Row
    {
        float clock;
        float turn;
    };
    // The turn is the clock modulo 3600, divided by 10 and cut to whole degrees: 3609 leaves 9 and
    // gives 0, 7199 leaves 3599 and gives 359.
    for (const Row row : {Row{3600.0f, 0.0f}, Row{3650.0f, 5.0f}, Row{3609.0f, 0.0f}, Row{7199.0f, 359.0f}})
    {
        std::vector<zq::Sprite> s;
        zq::addSpinningGlowPair(s, textures.flare, {1, 2, 3}, 2.0f, {1, 1, 1}, row.clock);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_FLOAT_EQ(s[0].rotation, row.turn) << row.clock;
        EXPECT_FLOAT_EQ(s[1].rotation, -row.turn) << row.clock;
        EXPECT_FLOAT_EQ(s[0].size, 32.0f);
    }
    std::vector<zq::Sprite> none;
    // A null texture adds no sprite, so the list stays empty.
    zq::addObjectGlowSprite(none, nullptr, {}, 1.0f, {1, 1, 1}, 0.0f);
    EXPECT_TRUE(none.empty());
}

} // namespace

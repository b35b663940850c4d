// Item glow rules: grades, level colours and tints, the per-mesh glow record, pulses and sparkles.
#include "world/ItemGlow.hpp"

#include "data/ClientInfo.hpp"
#include "graphics/BodyRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

using zq::Vec3;

// The tolerance covers float rounding only, since the expected values are exact products of the
// table colours.
void expectVec(Vec3 got, Vec3 want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// One record whose first field, the type, is 20. That number is also an ordinary sword, so the
// same item can be graded with and without the table.
zq::ClientInfo wingInfo()
{
    zq::ClientInfo info;
    info.customWings.push_back({20, 0, 0, 0, 0, 0});
    return info;
}

TEST(ItemGlowTest, gradeFollowsTheFirstMatchingRule)
{
    const zq::ClientInfo info = wingInfo();
    struct Case
    {
        int type;
        int level;
        int grade;
    };
    // The rows pair types whose grade is fixed with types that follow the level, often a few
    // numbers apart: 391 is 9 at level 0, 386 is 0 at level 9, and 393 at level 4 stays 4. A range
    // moved by one type would break a row.
    const Case cases[] = {
        {-1, 5, 5}, // no type: the level
        {20, 9, 0}, // a custom wing
        {468, 3, 9},    {1006, 0, 9}, {470, 0, 8},  {1009, 15, 8}, {1004, 13, 0}, {1011, 9, 0},
        {1010, 14, 13}, // level x 2 - 15
        {1010, 7, -1},  {500, 5, 5},  {465, 4, 8},  {467, 6, 12},  {401, 0, 9},   {419, 0, 8},
        {464, 2, 8},    {430, 3, 3},  {399, 1, 8},  {397, 1, 9},   {395, 11, 0},  {393, 4, 4},
        {391, 0, 9},    {386, 9, 0},  {390, 15, 0}, {135, 3, 7}, // arrows: level x 2 + 1
        {143, 0, 0},    {143, 6, 13}, {5, 7, 7},    {383, 11, 11},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::itemGlowGrade(c.type, c.level, &info), c.grade) << c.type << " at level " << c.level;
    }
    // A null table is allowed and just means that no type counts as a custom wing.
    EXPECT_EQ(zq::itemGlowGrade(20, 9, nullptr), 9) << "without the table it is a plain sword";
}

TEST(ItemGlowTest, levelColourByTypeAndIndexScalesWithStrength)
{
    struct Case
    {
        int type;
        // Strength 0.5 halves the base colour: the sword orange (1, 0.5, 0) becomes (0.5, 0.25,
        // 0), which is also the fallback for types without a colour of their own.
        Vec3 colour; // at strength 0.5
    };
    const Case cases[] = {
        {14, {0, 0.25f, 0.5f}},      {474, {0, 0.25f, 0.5f}},        {31, {0.375f, 0.325f, 0.25f}},
        {105, {0.5f, 0.1f, 0}},      {145, {0.25f, 0.25f, 0.4f}},    {169, {0.5f, 0.5f, 0.5f}},
        {208, {0.3f, 0.4f, 0.2f}},   {225, {0.5f, 0.1f, 0}},         {233, {0, 0.25f, 0.5f}},
        {274, {0.5f, 0.5f, 0.5f}},   {294, {0.3f, 0.4f, 0.2f}},      {333, {0, 0.4f, 0.2f}},
        {367, {0.45f, 0.4f, 0.5f}},  {272, {0.375f, 0.325f, 0.25f}}, {244, {0.25f, 0.25f, 0.4f}},
        {371, {0.25f, 0.25f, 0.4f}}, {383, {0.5f, 0.25f, 0}},        {226, {0.5f, 0.25f, 0}},
        {384, {0.5f, 0.25f, 0}},     {5, {0.5f, 0.25f, 0}},
    };
    for (const Case& c : cases)
    {
        expectVec(zq::itemLevelGlowColour(c.type, 0.5f, nullptr), c.colour, "type " + std::to_string(c.type));
    }
}

TEST(ItemGlowTest, clientGlowTableOverridesAndIgnoresTheStrength)
{
    zq::ClientInfo info;
    // A record for another type comes first, so the lookup has to match on the type and not take
    // the front of the list.
    info.itemGlows.push_back({7, 10, 20, 30});
    info.itemGlows.push_back({5, 255, 0, 51});
    info.itemGlows.push_back({5, 0, 255, 0}); // a later record of the same type is not reached
    // The bytes are divided by 255, so 51 becomes 0.2. The strength does not enter: 0.3 and 1.0
    // give the same colour.
    expectVec(zq::itemLevelGlowColour(5, 0.3f, &info), {1.0f, 0.0f, 0.2f}, "listed");
    expectVec(zq::itemLevelGlowColour(5, 1.0f, &info), {1.0f, 0.0f, 0.2f}, "listed, other strength");
    // Types without a record keep the built-in colour, which does scale: 0.3 x (1, 0.5, 0) = (0.3,
    // 0.15, 0).
    expectVec(zq::itemLevelGlowColour(6, 0.3f, &info), {0.3f, 0.15f, 0.0f}, "not listed");
    expectVec(zq::itemLevelGlowColour(-1, 0.3f, &info), {0.3f, 0.15f, 0.0f}, "no type");
}

TEST(ItemGlowTest, tintByTypeAndIndex)
{
    // Three different channel values, so a swapped channel cannot pass. By default the tint is
    // colour x strength; type 14 drops red and halves green again (0.4 x 0.5 x 0.5 = 0.1), while
    // type 20 drops blue instead.
    const Vec3 colour{0.2f, 0.4f, 0.6f};
    struct Case
    {
        int type;
        Vec3 tint; // strength 0.5
    };
    const Case cases[] = {
        {14, {0, 0.1f, 0.3f}},   {133, {0, 0.1f, 0.3f}},    {20, {0.1f, 0.1f, 0}},
        {228, {0.1f, 0.1f, 0}},  {367, {0.1f, 0.1f, 0}},    {242, {0, 0.1f, 0.3f}},
        {5, {0.1f, 0.2f, 0.3f}}, {388, {0.1f, 0.2f, 0.3f}}, {229, {0.1f, 0.2f, 0.3f}},
    };
    for (const Case& c : cases)
    {
        expectVec(zq::itemGlowTint(c.type, 0.5f, colour), c.tint, "type " + std::to_string(c.type));
    }
}

TEST(ItemGlowTest, glowRecordRows)
{
    // The two clocks get different times so that a row reading the wrong one fails. Items 388 and
    // 389 pulse with the first, the other pulsing rows with the second.
    const float lt = 1234.0f;
    const float ft = 2500.0f;
    const float d = std::sin(ft * 0.004f);
    // At 2500 ms d is sin(10), about -0.544, so f is about 0.537, well away from the constant 1.0
    // of the steady rows.
    const float f = 0.3f * d + 0.7f;
    struct Case
    {
        int type;
        int glowMesh;
        float brightness;
        // Rows that leave this out expect -1, the value for an item that hides no mesh.
        int hiddenMesh = -1;
    };
    const Case cases[] = {
        {5, 1, 1.0f},
        {416, 1, 1.0f},
        {10, 1, f},
        {205, 1, f},
        {31, -1, 1.0f, 2},
        {208, -1, 1.0f, 2},
        {68, 1, 0.2f * d + 0.8f},
        {69, 0, 1.0f},
        {392, 0, 1.0f},
        {106, -1, 1.0f, 1},
        {134, -2, f},
        {168, -2, 0.2f * d + 0.9f},
        {160, 2, 1.0f},
        {388, -1, std::sin(lt * 0.001f) + 1.1f},
        {389, -1, (std::sin(lt * 0.001f) + 1.0f) * 0.25f},
        {7, -1, 1.0f},
    };
    for (const Case& c : cases)
    {
        const zq::ItemGlow glow = zq::itemGlowColourAt(c.type, lt, ft);
        EXPECT_EQ(glow.glowMesh, c.glowMesh) << c.type;
        EXPECT_NEAR(glow.brightness, c.brightness, 1e-5f) << c.type;
        EXPECT_EQ(glow.hiddenMesh, c.hiddenMesh) << c.type;
        EXPECT_EQ(glow.uOffset, 0.0f) << c.type;
    }
    EXPECT_FLOAT_EQ(zq::itemGlowColourAt(105, lt, ft).vOffset, -0.25f); // (2500 mod 2000) x -0.0005
    // The version with one time uses it for both clocks.
    EXPECT_EQ(zq::itemGlowColour(388, lt), zq::itemGlowColourAt(388, lt, lt));
}

TEST(ItemGlowTest, hashedOffsetsAreTenthsThatHoldFor40Ms)
{
    std::set<float> seen;
    for (int window = 0; window < 40; ++window)
    {
        // One millisecond into the window, so that t + 38 is its 39th millisecond and still inside
        // the same 40 ms.
        const float t = 40.0f * static_cast<float>(window) + 1.0f;
        for (const int type : {14, 165, 206})
        {
            const zq::ItemGlow glow = zq::itemGlowColourAt(type, t, t);
            const zq::ItemGlow later = zq::itemGlowColourAt(type, t, t + 38.0f);
            EXPECT_EQ(glow.uOffset, later.uOffset) << type << " within one window";
            EXPECT_EQ(glow.vOffset, later.vOffset) << type << " within one window";
            // Type 14 hashes only its u offset; its v offset follows another rule, so a 0 that
            // passes the checks stands in for it.
            for (const float offset : {glow.uOffset, type == 14 ? 0.0f : glow.vOffset})
            {
                const float tenths = offset * 10.0f;
                EXPECT_NEAR(tenths, std::round(tenths), 1e-4f) << type;
                EXPECT_TRUE(offset >= 0.0f && offset <= 0.9f + 1e-6f) << type;
            }
            seen.insert(glow.uOffset);
        }
        const zq::ItemGlow sword = zq::itemGlowColourAt(167, t, t);
        EXPECT_EQ(sword.glowMesh, 1);
        EXPECT_TRUE(sword.brightness >= 0.0f && sword.brightness <= 1.0f + 1e-6f);
        EXPECT_EQ(zq::itemGlowColourAt(165, t, t).glowMesh, 2);
    }
    // Tenths from 0 to 0.9 allow ten different values, and 40 windows must reach at least six of
    // them.
    EXPECT_GT(seen.size(), 5u) << "the offsets change from window to window";
}

TEST(ItemGlowTest, item465PulsesBetween5And26)
{
    // Both start outside the possible range, so the first brightness replaces them.
    float low = 100.0f;
    float high = -100.0f;
    for (int step = 0; step < 400; ++step)
    {
        const float t = static_cast<float>(step) * 17.0f;
        // The second clock is held still, so a change in brightness or phase can only come from
        // the first.
        const zq::ItemGlow glow = zq::itemGlowColourAt(465, t, 99999.0f);
        EXPECT_EQ(glow.glowMesh, 1);
        // The range is 15.65 plus or minus 10. These bounds alone would accept a constant, so the
        // checks after the loop also require the pulse to come near both ends.
        EXPECT_GE(glow.brightness, 5.65f - 1e-4f);
        EXPECT_LE(glow.brightness, 25.65f + 1e-4f);
        low = std::min(low, glow.brightness);
        high = std::max(high, glow.brightness);
        const std::optional<zq::PulseParams> pulse = zq::itemPulseParams(465, t);
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(pulse.has_value());
        EXPECT_FLOAT_EQ(glow.vOffset, pulse->phase) << "the light clock drives the phase";
        EXPECT_FLOAT_EQ(pulse->secondSize, 0.2f * pulse->size);
        EXPECT_EQ(pulse->scale, 2.0f);
    }
    EXPECT_LT(low, 6.0f);
    EXPECT_GT(high, 25.0f);
    EXPECT_FALSE(zq::itemPulseParams(466, 0.0f).has_value());
}

TEST(ItemGlowTest, sparkleParameters)
{
    const float t = 700.0f;
    const float b = std::sin(t * 0.002f) * 0.35f + 0.65f;
    // The two items differ in the bones that carry the sparkles, 1 and 2 against 9 and 10; size
    // and colour follow the same pulse. At 700 ms b is about 0.995.
    for (const auto& [type, firstBone] : {std::pair{466, 1}, std::pair{467, 9}})
    {
        const zq::SparkleParams params = zq::itemSparkleParams(type, t);
        ASSERT_EQ(params.count, 2) << type;
        for (int i = 0; i < 2; ++i)
        {
            const zq::ItemSparkle& s = params.sparkles[static_cast<std::size_t>(i)];
            EXPECT_EQ(s.bone, firstBone + i) << type;
            EXPECT_FLOAT_EQ(s.size, 0.8f * b) << type;
            expectVec(s.colour, {2 * b, 0.32f * b, 0.32f * b}, "sparkle of " + std::to_string(type));
        }
    }
    const zq::SparkleParams gem = zq::itemSparkleParams(469, t);
    ASSERT_EQ(gem.count, 1);
    const float g = std::sin(t * 0.002f) * 0.25f + 0.75f;
    // Unlike the pairs above, this one names no bone and keeps a fixed size of 2.5; the pulse
    // reaches only its colour.
    EXPECT_EQ(gem.sparkles[0].bone, -1);
    EXPECT_EQ(gem.sparkles[0].size, 2.5f);
    expectVec(gem.sparkles[0].colour, {g, 0.5f * g, 0}, "469");
    EXPECT_EQ(zq::itemSparkleParams(468, t).count, 0);
}

TEST(ItemGlowTest, hiddenMeshAndOptionsRecord)
{
    for (const int type : {10, 70, 96, 1009})
    {
        EXPECT_EQ(zq::itemGlowHiddenMesh(type), 1) << type;
    }
    EXPECT_EQ(zq::itemGlowHiddenMesh(166), 2);
    EXPECT_EQ(zq::itemGlowHiddenMesh(11), -1);

    zq::ModelDrawOptions options;
    // Set to recognisable values beforehand, so that a glow record overwriting them would show in
    // the last two checks.
    options.flags = 0x42;
    options.alpha = 0.5f;
    // The five values all differ, so a field copied to the wrong option fails a check.
    zq::applyItemGlow(options, zq::ItemGlow{3, 2.5f, 0.25f, 0.75f, 1});
    EXPECT_EQ(options.highlightMesh, 3);
    EXPECT_EQ(options.highlightBrightness, 2.5f);
    EXPECT_EQ(options.uvScroll, (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(options.excludedMesh, 1);
    EXPECT_EQ(options.flags, 0x42) << "flags and alpha are the caller's";
    EXPECT_EQ(options.alpha, 0.5f);
}

} // namespace

// Where items sit on the back, and the weapon trail's quads.
#include "world/HeroDrawing.hpp"

#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/FakeTextures.hpp"
#include "world/MotionTrail.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zq
{
namespace
{

// Checks two free functions without drawing a body. backAttachment is compared with a table of
// item types, where rule order matters because one type can fit several rules. drawMotionTrail
// gets a MotionTrail that is updated by hand, and the quads, vertices and runs it leaves in a
// SpriteBatch are compared with the trail's own segments. A trail has to be updated before it has
// anything to draw.
TEST(HeroDrawing, BackAttachmentFirstMatchWins)
{
    struct Case
    {
        int type, hand;
        Vec3 angles, offset;
    };
    const Case cases[] = {
        {130, 0, {0, 20, 180}, {-10, 8, 40}},    // bow before the 128..159 row
        {169, 0, {110, 180, 90}, {-10, 5, -10}}, //
        {135, 1, {70, 0, 90}, {-10, 5, 10}},     // quiver
        {138, 0, {70, 0, 90}, {-10, 5, 10}},     // crossbow
        {198, 0, {70, 0, 90}, {-35, 10, 0}},     //
        {205, 0, {30, -10, 135}, {-10, 10, 0}},  //
        {208, 1, {30, 0, 90}, {-20, 0, -20}},    //
        {207, 0, {50, 0, 90}, {-30, 10, -25}},   //
        {200, 1, {70, 0, 90}, {-10, 10, 0}},     // shield
        {3, 1, {-110, 180, 90}, {20, 15, 40}},   // sword, left hand
        {3, 0, {70, 0, 90}, {-20, 5, 40}},       // sword, right hand
    };
    for (const Case& c : cases)
        EXPECT_EQ(backAttachment(c.type, c.hand, nullptr), (BackPlacement{c.angles, c.offset})) << c.type;
}

TEST(HeroDrawing, TrailQuadsFadeTowardsTheOldEnd)
{
    test::FakeTextures fakes;
    // The style's texture number is the index into this set, so three separate textures show which
    // one was picked.
    const TrailTextures textures{fakes.make(8, 8), fakes.make(8, 8), fakes.make(8, 8)};
    SpriteBatch batch{256, true, "effects"};

    MotionTrail trail;
    drawMotionTrail(batch, trail, 1.0f, textures);
    EXPECT_EQ(batch.quadCount(), 0);

    TrailStyle style;
    style.enabled = true;
    style.texture = 1;
    style.colour = Vec3{1.0f, 0.5f, 0.25f};
    std::vector<TrailSample> samples;
    for (int i = 0; i < 10; ++i)
        samples.push_back(TrailSample{Vec3{static_cast<float>(i), 0, 0}, Vec3{static_cast<float>(i), 0, 10}});
    trail.update(0.04f, samples, style);
    trail.update(0.04f, samples, style);
    ASSERT_TRUE(trail.active());
    drawMotionTrail(batch, trail, 1.0f, textures);
    const auto segments = trail.points(1.0f);
    ASSERT_FALSE(segments.empty());
    // One quad per segment.
    ASSERT_EQ(batch.quadCount(), static_cast<std::int32_t>(segments.size()));
    const auto& v = batch.vertices();
    EXPECT_EQ(batch.runs()[0].texture, textures[1]);
    EXPECT_EQ(batch.runs()[0].blend, 2);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(v[0].z, segments[0].from.inner.z);
    EXPECT_FLOAT_EQ(v[1].z, segments[0].from.outer.z);
    EXPECT_FLOAT_EQ(v[2].u, segments[0].u1);
    // Red sits in the lowest byte, green in the next and alpha in the top one. The fade is
    // multiplied into the colour, so green at the far end is 0.5 * alpha1, while the alpha byte
    // stays at 255.
    EXPECT_EQ(v[0].colour & 0xFFu, colourByte(segments[0].alpha0));
    EXPECT_EQ((v[3].colour >> 8) & 0xFFu, colourByte(0.5f * segments[0].alpha1));
    EXPECT_EQ(v[0].colour >> 24, 255u);

    // Texture numbers above 2 draw untextured and darkening.
    style.texture = 3;
    // A new trail, so that nothing laid down with texture 1 is mixed in. Clearing the batch
    // likewise makes run 0 the dark one.
    MotionTrail dark;
    dark.update(0.04f, samples, style);
    dark.update(0.04f, samples, style);
    batch.clear();
    drawMotionTrail(batch, dark, 1.0f, textures);
    ASSERT_GT(batch.quadCount(), 0);
    EXPECT_EQ(batch.runs()[0].texture, nullptr);
    EXPECT_EQ(batch.runs()[0].blend, 3);
}

} // namespace
} // namespace zq

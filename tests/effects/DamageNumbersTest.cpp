// Damage numbers: the cap, the rise and shrink of a number, and the glyph quads it draws facing the camera.
#include "effects/DamageNumbers.hpp"

#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/FakeTextures.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace zq
{
namespace
{

struct NumberRig
{
    test::FakeTextures fakes;
    const Texture* digits = fakes.make(256, 256, true);
    SpriteBatch batch{1024, false, "overlay"};
    DamageNumbers numbers;
    // A camera turned about z so that its right axis is neither world x nor y.
    Matrix4x4 view = lookAt(Vec3{-800.0f, -600.0f, 500.0f}, Vec3{0.0f, 0.0f, 100.0f}, Vec3{0.0f, 0.0f, 1.0f});
    // Rows 0 and 1 of the view matrix are the camera's right and up axes in world space. They are
    // read from view, so view has to be declared before them.
    Vec3 right{view.at(0, 0), view.at(0, 1), view.at(0, 2)};
    Vec3 up{view.at(1, 0), view.at(1, 1), view.at(1, 2)};

    // Clearing first makes quad 0 the first glyph of this draw, so a test can draw twice with
    // different alphas and index from zero both times.
    void draw(float alpha)
    {
        batch.clear();
        numbers.draw(batch, digits, view, alpha);
    }
    // Each quad has four vertices in the order top left, top right, bottom right, bottom left, so
    // quad 2, corner 1 is vertex 9.
    Vec3 corner(int quad, int corner) const
    {
        const SpriteVertex& v = batch.vertices()[static_cast<std::size_t>(quad * 4 + corner)];
        return Vec3{v.x, v.y, v.z};
    }
    // Corners 0 and 2 are diagonal, so their midpoint is the centre whichever way the quad is
    // turned.
    Vec3 centre(int quad) const { return (corner(quad, 0) + corner(quad, 2)) * 0.5f; }
    float u0(int quad) const { return batch.vertices()[static_cast<std::size_t>(quad * 4)].u; }
};

// The tolerance leaves room for rounding: near 2000, where some tests place their hits,
// neighbouring floats already lie about 0.0001 apart.
void expectNear(Vec3 a, Vec3 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST(DamageNumbers, TheHundredAndFirstIsDropped)
{
    DamageNumbers numbers;
    for (int i = 0; i < 100; ++i)
        numbers.add(Vec3{}, i, Vec3{1, 1, 1}, 20.0f);
    // A full list turns the newcomer away instead of pushing out the oldest, so the last value
    // stays 99.
    numbers.add(Vec3{}, 777, Vec3{1, 1, 1}, 20.0f);
    ASSERT_EQ(numbers.numbers.size(), 100u);
    EXPECT_EQ(numbers.numbers.back().value, 99);
    const DamageNumber& first = numbers.numbers.front();
    // add() lifts the number 140 above the hit and sets both positions alike, so a draw before the
    // first tick shows no movement.
    EXPECT_FLOAT_EQ(first.position.z, 140.0f);
    EXPECT_FLOAT_EQ(first.previousPosition.z, 140.0f);
    EXPECT_FLOAT_EQ(first.speed, 10.0f);
}

TEST(DamageNumbers, SizesShrinkByFiveToAFloorOfFifteen)
{
    struct Case
    {
        float size;
        std::vector<float> after;
    };
    // A tick gives max(size - 5, 15): 21 becomes 16, then 11 is raised to 15. A size that starts
    // below the floor, such as 10, grows to 15 on its first tick.
    const Case cases[] = {
        {10.0f, {15.0f, 15.0f}},
        {20.0f, {15.0f}},
        {21.0f, {16.0f, 15.0f}},
        {50.0f, {45.0f, 40.0f, 35.0f, 30.0f, 25.0f, 20.0f, 15.0f, 15.0f}},
    };
    for (const Case& c : cases)
    {
        DamageNumbers numbers;
        numbers.add(Vec3{}, 1, Vec3{}, c.size);
        // The size given to add() is kept unclamped until the first tick, so previousSize first
        // reads 10 in the first case, not 15.
        float previous = c.size;
        for (float expected : c.after)
        {
            numbers.tick();
            EXPECT_FLOAT_EQ(numbers.numbers[0].size, expected) << c.size;
            EXPECT_FLOAT_EQ(numbers.numbers[0].previousSize, previous) << c.size;
            previous = expected;
        }
    }
}

// Speed starts at 10 and loses 0.3 a tick. After 33 ticks 0.1 is left and the number still lives;
// the 34th takes it below zero and removes it.
TEST(DamageNumbers, ANumberRisesSlowerEachStepAndIsGoneAtItsThirtyFourthTick)
{
    DamageNumbers numbers;
    numbers.add(Vec3{0.0f, 0.0f, 60.0f}, 5, Vec3{}, 15.0f);
    numbers.add(Vec3{}, 6, Vec3{}, 15.0f);
    float z = 200.0f;
    float rise = 10.0f;
    for (int tick = 1; tick <= 33; ++tick)
    {
        numbers.tick();
        ASSERT_EQ(numbers.numbers.size(), 2u) << tick;
        // The rise uses the speed from before this tick's loss, so the order of these two steps
        // matters: the first tick adds 10, the second 9.7.
        z += rise;
        rise -= 0.3f;
        EXPECT_NEAR(numbers.numbers[0].position.z, z, 1e-3f) << tick;
        EXPECT_EQ(numbers.numbers[1].value, 6) << "order kept";
    }
    // Value 7 joins just before the tick that ends 5 and 6. It must survive, as its own speed has
    // only fallen to 9.7.
    numbers.add(Vec3{}, 7, Vec3{}, 15.0f);
    numbers.tick();
    ASSERT_EQ(numbers.numbers.size(), 1u);
    EXPECT_EQ(numbers.numbers[0].value, 7);
}

TEST(DamageNumbers, GlyphsAreDigitCellsInARowAlongTheCameraRight)
{
    struct Case
    {
        std::int32_t value;
        std::vector<float> leftU;
    };
    // A digit's left edge is the digit times 0.0625, and the minus sign sits three cells left of
    // zero, at -0.1875. INT_MIN is the hard case: its magnitude, 2147483648, does not fit in 32
    // signed bits, yet all ten digits must appear.
    const Case cases[] = {
        {0, {0.0f}},
        {7, {7 * 0.0625f}},
        {1234, {0.0625f, 0.125f, 0.1875f, 0.25f}},
        {-45, {-0.1875f, 4 * 0.0625f, 5 * 0.0625f}},
        {2147483647, {0.125f, 0.0625f, 0.25f, 0.4375f, 0.25f, 0.5f, 0.1875f, 0.375f, 0.25f, 0.4375f}},
        {INT_MIN, {-0.1875f, 0.125f, 0.0625f, 0.25f, 0.4375f, 0.25f, 0.5f, 0.1875f, 0.375f, 0.25f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        NumberRig rig;
        const Vec3 hit{1000.0f, 2000.0f, 0.0f};
        rig.numbers.add(hit, c.value, Vec3{1, 1, 1}, 40.0f);
        rig.draw(1.0f);
        const auto n = static_cast<int>(c.leftU.size());
        ASSERT_EQ(rig.batch.quadCount(), n) << c.value;
        const float d = 40.0f;
        const Vec3 p = hit + Vec3{0.0f, 0.0f, 140.0f};
        const auto nf = static_cast<float>(n);
        // The row starts back from the anchor along world x and y, not along the camera's right.
        // For 1234 at size 40 that is 4 * 40 * 0.125 = 20 on each axis.
        const Vec3 first = p - Vec3{nf * d * 0.125f, nf * d * 0.125f, 0.0f};
        for (int i = 0; i < n; ++i)
        {
            // Centres are about 28.3 apart at size 40 while each quad is 40 wide, so neighbouring
            // glyphs overlap.
            expectNear(rig.centre(i), first + rig.right * (0.70710677f * d * static_cast<float>(i)), "centre");
            EXPECT_FLOAT_EQ(rig.u0(i), c.leftU[static_cast<std::size_t>(i)]) << c.value << " glyph " << i;
            const SpriteVertex& br = rig.batch.vertices()[static_cast<std::size_t>(i * 4 + 2)];
            EXPECT_FLOAT_EQ(br.u, c.leftU[static_cast<std::size_t>(i)] + 0.0625f);
            EXPECT_FLOAT_EQ(br.v, 0.5f);
            EXPECT_NEAR(length(rig.corner(i, 1) - rig.corner(i, 0)), d, 1e-3f);
            EXPECT_NEAR(length(rig.corner(i, 2) - rig.corner(i, 1)), d, 1e-3f);
        }
    }
}

// kMiss travels in the value argument but is not spelled out in digits. Its quad is 0.9 of the
// size wide and 0.4 high, here 45 by 20, and is centred on the lifted point without the shift that
// digits get.
TEST(DamageNumbers, AMissIsOneWideGlyphFromTheLowerLeftQuarter)
{
    NumberRig rig;
    rig.numbers.add(Vec3{10.0f, 20.0f, 30.0f}, DamageNumbers::kMiss, Vec3{1, 0, 0}, 50.0f);
    rig.draw(1.0f);
    ASSERT_EQ(rig.batch.quadCount(), 1);
    expectNear(rig.centre(0), Vec3{10.0f, 20.0f, 170.0f}, "miss centre");
    expectNear(rig.corner(0, 1) - rig.corner(0, 0), rig.right * 45.0f, "width along right");
    expectNear(rig.corner(0, 0) - rig.corner(0, 3), rig.up * 20.0f, "height along up");
    const auto& v = rig.batch.vertices();
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[0].v, 0.53125f);
    EXPECT_FLOAT_EQ(v[2].u, 0.125f);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f);
}

TEST(DamageNumbers, AlphaZeroDrawsThePreviousPlaceAndSize)
{
    NumberRig rig;
    rig.numbers.add(Vec3{}, 5, Vec3{1, 1, 1}, 50.0f);
    rig.numbers.tick(); // 140 -> 150 high, size 50 -> 45
    rig.draw(0.0f);
    ASSERT_EQ(rig.batch.quadCount(), 1);
    // The shift of the row follows the interpolated size as well: 50 * 0.125 = 6.25 at alpha 0,
    // and 45 * 0.125 = 5.625 at alpha 1.
    expectNear(rig.centre(0), Vec3{-6.25f, -6.25f, 140.0f}, "previous place");
    EXPECT_NEAR(length(rig.corner(0, 1) - rig.corner(0, 0)), 50.0f, 1e-3f);
    rig.draw(1.0f);
    expectNear(rig.centre(0), Vec3{-5.625f, -5.625f, 150.0f}, "current place");
    EXPECT_NEAR(length(rig.corner(0, 1) - rig.corner(0, 0)), 45.0f, 1e-3f);
}

TEST(DamageNumbers, ColourIsClampedAndFadesOnceSlowerThanTwoAndAHalf)
{
    NumberRig rig;
    rig.numbers.add(Vec3{}, 1, Vec3{2.0f, 0.5f, -1.0f}, 15.0f);
    rig.draw(1.0f);
    // Channels are clamped to 0..1 and then rounded: 2.0 gives 255, 0.5 gives 127.5 and so 128,
    // and -1.0 gives 0. At speed 10 the number is still opaque.
    EXPECT_EQ(rig.batch.vertices()[0].colour, packColour(255, 128, 0, 255));
    for (int i = 0; i < 30; ++i)
        rig.numbers.tick(); // speed 1.0
    rig.draw(1.0f);
    // Opacity is speed * 0.4 capped at 1, so it starts to fall at speed 2.5 without a jump. The
    // top byte of the packed colour holds it.
    EXPECT_EQ(rig.batch.vertices()[0].colour >> 24, 102u); // 0.4 x 255
    // Alpha 0 looks one tick back, so the fade uses the speed from before the last loss of 0.3.
    rig.draw(0.0f);
    EXPECT_EQ(rig.batch.vertices()[0].colour >> 24, 133u); // (1.0 + 0.3) x 0.4 x 255
}

TEST(DamageNumbers, AHundredTenDigitNumbersFillAThousandQuads)
{
    NumberRig rig;
    // INT_MAX has ten digits and no sign, so the full list of 100 numbers gives 100 * 10 quads.
    for (int i = 0; i < 100; ++i)
        rig.numbers.add(Vec3{}, INT_MAX, Vec3{1, 1, 1}, 15.0f);
    rig.draw(0.5f);
    EXPECT_EQ(rig.batch.quadCount(), 1000);
}

TEST(DamageNumbers, AFacingQuadSpansRightAndUpFromItsTopLeft)
{
    test::FakeTextures fakes;
    const Texture* texture = fakes.make(16, 16);
    // Width and height are full extents around the centre: 10 - 8 / 2 = 6 for the left edge and 30
    // + 4 / 2 = 32 for the top. The braces give left u, top v, right u, bottom v.
    const SpriteQuad quad = makeFacingQuad(texture, Vec3{10, 20, 30}, Vec3{1, 0, 0}, Vec3{0, 0, 1}, 8.0f, 4.0f,
                                           {0.1f, 0.2f, 0.3f, 0.4f}, 0x11223344u);
    EXPECT_EQ(quad.texture, texture);
    EXPECT_EQ(quad.samplerKind, 1);
    EXPECT_EQ(quad.blend, 1);
    EXPECT_TRUE(quad.alphaTest);
    EXPECT_FALSE(quad.depthWrite);
    const SpriteVertex expected[4] = {{6, 20, 32, 0.1f, 0.2f, 0x11223344u},
                                      {14, 20, 32, 0.3f, 0.2f, 0x11223344u},
                                      {14, 20, 28, 0.3f, 0.4f, 0x11223344u},
                                      {6, 20, 28, 0.1f, 0.4f, 0x11223344u}};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(quad.vertices[i], expected[i]) << i;
}

} // namespace
} // namespace zq

// Blend types and depth testing drawn through the graphics layer and read back from the window.
#include "graphics/BlendType.hpp"
#include "graphics/Texture.hpp"
#include "tests/graphics/QuadPainter.hpp"
#include "tests/support/FrameKit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

using zq::BlendType;
using zq::gpu::CompareFunc;
using zq::testing::QuadPainter;

constexpr int kSide = 16;

// Draws quads into a small window and reads the centre pixel back. The painter is created only
// once the kit has started and is released in TearDown, while the kit still exists.
class BlendDepthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here makes the framework skip the test body, so no test runs without
        // a started kit.
        ASSERT_TRUE(kit.start());
        kit.openData(8);
        painter = std::make_unique<QuadPainter>();
    }

    void TearDown() override { painter.reset(); }

    /// Draws the quads over a clear colour and returns the centre pixel.
    std::array<int, 3> centreAfter(const std::array<float, 4>& clear, const std::vector<QuadPainter::Quad>& quads)
    {
        const std::optional<zq::Image> capture = kit.capture(clear, [&] { painter->draw(quads, kit.samplers()); });
        if (!capture)
        {
            // A fatal assertion cannot be used in a function that returns a value. The failure is
            // recorded and black returned, so a black pixel after this message is not a
            // measurement.
            ADD_FAILURE() << "no capture";
            return {};
        }
        return zq::test::at(*capture, kSide / 2, kSide / 2);
    }

    zq::test::FrameKit kit{kSide, kSide};
    std::unique_ptr<QuadPainter> painter;
};

struct BlendCase
{
    BlendType type;
    std::array<float, 3> expected; ///< worked out by hand from the factors, 0..1
};

// Background (0.4, 0.6, 0.8); source texel (0.2, 0.4, 0.6) with alpha 0.4, from a texture.
TEST_F(BlendDepthTest, eachBlendTypeGivesItsColourOverAKnownBackground)
{
    zq::Image texel;
    texel.width = 1;
    texel.height = 1;
    // The bytes are the fractions times 255: 51 is 0.2, 102 is 0.4 and 153 is 0.6.
    texel.pixels = {51, 102, 153, 102};
    const zq::Texture source(texel, false, true, "blend source");
    // Sums above 1 saturate: InverseAdd in blue is 0.6 * 0.4 + 0.8 = 1.04, stored as 1.
    const std::array<BlendCase, 8> cases{{
        {BlendType::Opaque, {0.2f, 0.4f, 0.6f}},
        {BlendType::Alpha, {0.32f, 0.52f, 0.72f}},       // s * 0.4 + d * 0.6
        {BlendType::Additive, {0.6f, 1.0f, 1.0f}},       // s + d, saturated
        {BlendType::Darken, {0.32f, 0.36f, 0.32f}},      // d * (1 - s)
        {BlendType::InverseAdd, {0.56f, 0.84f, 1.0f}},   // s * (1 - s) + d
        {BlendType::Multiply, {0.08f, 0.24f, 0.48f}},    // d * s
        {BlendType::AlphaSecond, {0.32f, 0.52f, 0.72f}}, // as Alpha
        {BlendType::AlphaAdd, {0.48f, 0.76f, 1.0f}},     // s * 0.4 + d
    }};
    for (const BlendCase& c : cases)
    {
        // The quad covers the whole window and its white tint leaves the texel unchanged, so the
        // pixel depends on the blend type alone.
        const std::array<int, 3> pixel = centreAfter(
            {0.4f, 0.6f, 0.8f, 1.0f},
            {{-1.0f, -1.0f, 1.0f, 1.0f, 0.5f, &source, {1.0f, 1.0f, 1.0f, 1.0f}, c.type, CompareFunc::LessEqual}});
        for (int i = 0; i < 3; ++i)
        {
            // Rounds to the nearest byte: 0.32 * 255 + 0.5 = 82.1 gives 82. One step of difference
            // is allowed for rounding on the way through the GPU.
            const int want = static_cast<int>(c.expected[static_cast<std::size_t>(i)] * 255.0f + 0.5f);
            EXPECT_LE(std::abs(pixel[static_cast<std::size_t>(i)] - want), 1)
                << "blend type " << static_cast<int>(c.type) << " channel " << i << ": " << pixel[0] << "," << pixel[1]
                << "," << pixel[2];
        }
    }
}

TEST_F(BlendDepthTest, nearTriangleWinsWithLessEqualAndTiesGoToTheLaterDraw)
{
    const zq::Texture white = zq::solidTexture(255, 255, 255, 255);
    const auto quad = [&](float z, std::array<float, 4> tint)
    { return QuadPainter::Quad{-1.0f, -1.0f, 1.0f, 1.0f, z, &white, tint, BlendType::Opaque, CompareFunc::LessEqual}; };
    const std::array<float, 4> green{0.0f, 1.0f, 0.0f, 1.0f};
    const std::array<float, 4> red{1.0f, 0.0f, 0.0f, 1.0f};
    const std::array<float, 4> black{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(centreAfter(black, {quad(0.7f, red), quad(0.3f, green)}), (std::array<int, 3>{0, 255, 0}));
    // This order needs the depth test: by drawing order alone the later, farther red would cover
    // the green.
    EXPECT_EQ(centreAfter(black, {quad(0.3f, green), quad(0.7f, red)}), (std::array<int, 3>{0, 255, 0}));
    // At equal depth LessEqual lets the second quad pass, so red replaces green.
    EXPECT_EQ(centreAfter(black, {quad(0.5f, green), quad(0.5f, red)}), (std::array<int, 3>{255, 0, 0}));
}

TEST(BlendTypeTest, numbersOutsideTheTableDoNotBlend)
{
    // The valid numbers are 0 to 7, so -1 and 8 lie just outside either end.
    for (const int type : {-1, 8, 255})
    {
        EXPECT_FALSE(zq::blendState(type).enabled) << type;
    }
    // The last valid number does blend, which shows that 8 is off because of the range check and
    // not because its neighbour is off too.
    EXPECT_TRUE(zq::blendState(7).enabled);
}

} // namespace

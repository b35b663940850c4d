// One frame drawn for real under the offscreen driver: a billboard in the effects batch, then the interface
// canvas with an image, a rectangle and a line of text in each face; read back, checked, saved as PNG.
#include "core/Math.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/Texture.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/support/FrameKit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

using zq::test::Rgb;

/// Equal within one step per channel: blending and clear colours round either way.
::testing::AssertionResult near(const Rgb& actual, const Rgb& expected)
{
    return zq::test::near(actual, expected, 1);
}

zq::Texture checker()
{
    // 64 x 64 texels in 8 x 8 squares: red where the square's column and row add up to an even number, else yellow.
    zq::Image picture;
    picture.width = 64;
    picture.height = 64;
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            const bool red = (x / 8 + y / 8) % 2 == 0;
            picture.pixels.insert(picture.pixels.end(), {255, static_cast<std::uint8_t>(red ? 0 : 255), 0, 255});
        }
    }
    return zq::Texture(picture, false, false, "checker");
}

class CanvasFrameTest : public ::testing::Test
{
protected:
    Rgb at(int x, int y) const { return zq::test::at(frame, x, y); }

    /// Pixels of a box that differ from the background, and whether one of them is near white.
    std::pair<int, bool> inkIn(int left, int top, int right, int bottom) const
    {
        int ink = 0;
        bool white = false;
        for (int y = top; y < bottom; ++y)
        {
            for (int x = left; x < right; ++x)
            {
                const Rgb p = at(x, y);
                ink += near(p, kBackground) ? 0 : 1;
                white = white || (p[0] > 200 && p[1] > 200 && p[2] > 200);
            }
        }
        return {ink, white};
    }

    static constexpr Rgb kBackground{26, 26, 77};
    zq::test::FrameKit kit{kWidth, kHeight};
    zq::Image frame;
};

TEST_F(CanvasFrameTest, imageRectangleBillboardAndEveryFaceReachTheScreen)
{
    ASSERT_TRUE(kit.start());
    kit.openData(8);
    const zq::Texture plain = zq::solidTexture(255, 255, 255, 255);
    const zq::Texture image = checker();
    zq::SpriteBatch effects(16384, true, "effects");
    zq::UiCanvas canvas(zq::embeddedFont(1), 21.0f);
    canvas.setBoldFont(zq::embeddedFont(2));
    canvas.setBrandFont(zq::embeddedFont(0), 1.25f, 1.6f);

    const zq::RenderView view = kit.view({0, -10, 0}, {0, 0, 0}, 60.0f * 3.14159265f / 180.0f, 1.0f, 100.0f);
    zq::Sprite sprite;
    sprite.texture = &plain;
    sprite.position = {3, 0, -2};
    sprite.size = 4.0f;
    sprite.r = 1.0f;
    sprite.g = 0.5f;
    sprite.b = 0.0f;
    const zq::Sprite sprites[] = {sprite};
    effects.clear();
    zq::addSpriteBillboards(effects, sprites, view);

    canvas.beginFrame(kWidth, kHeight);
    zq::UiRect whole;
    canvas.drawImage(&image, 400, 40, 160, 160, 0xFFFFFFFFu, whole, 0);
    canvas.fillRect(20, 300, 200, 50, 0xFF00FF00u);
    canvas.drawText(20, 20, "Regular: Hello, w\xC3\xB6rld \xE2\x82\xAC", 0xFFFFFFFFu);
    canvas.drawBoldText(20, 60, "Bold: Hello, world", 0xFFFFFFFFu);
    canvas.drawLargeText(20, 100, "Large: Hello", 0xFFFFFFFFu);
    canvas.drawBrandText(20, 160, "BRAND: HELLO", 0xFFFFFFFFu);
    effects.upload();
    canvas.upload();

    const std::optional<zq::Image> capture = kit.capture(
        zq::test::kInterfaceClear,
        [&]
        {
            effects.render(zq::multiply(view.projection, view.view), 0, 0, kWidth, kHeight, kit.samplers(), plain, -1);
            canvas.render(kit.samplers(), plain, -1);
        },
        kit.folder / "frame.png");
    ASSERT_TRUE(capture.has_value());
    frame = *capture;
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    EXPECT_TRUE(near(at(5, 5), kBackground));
    // The image spans pixels 800..1120 by 60..300: the centres of the first two squares.
    EXPECT_TRUE(near(at(822, 76), Rgb{255, 0, 0}));
    EXPECT_TRUE(near(at(862, 76), Rgb{255, 255, 0}));
    EXPECT_TRUE(near(at(100, 480), Rgb{0, 255, 0}));
    // The billboard adds orange to the background at its centre, where the camera projects its position.
    const float ndcX = 3.0f / (10.0f * std::tan(30.0f * 3.14159265f / 180.0f) * float(kWidth) / kHeight);
    const float ndcY = -2.0f / (10.0f * std::tan(30.0f * 3.14159265f / 180.0f));
    const int bx = static_cast<int>((ndcX + 1.0f) * 0.5f * kWidth);
    const int by = static_cast<int>((1.0f - ndcY) * 0.5f * kHeight);
    EXPECT_TRUE(near(at(bx, by), Rgb{255, 153, 77})) << bx << "," << by;
    // Every line leaves white ink inside its own band.
    const std::array<std::pair<int, int>, 4> bands{{{30, 85}, {90, 145}, {150, 225}, {240, 320}}};
    for (const auto& [top, bottom] : bands)
    {
        const auto [ink, white] = inkIn(40, top, 700, bottom);
        EXPECT_GT(ink, 200) << "band " << top;
        EXPECT_TRUE(white) << "band " << top;
    }
}

} // namespace

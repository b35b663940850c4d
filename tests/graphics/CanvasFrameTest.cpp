// One frame drawn for real under the offscreen driver: a billboard in the effects batch, then the interface
// canvas with an image, a rectangle and a line of text in each face; read back, checked, saved as PNG.
#include "app/core/Math.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/Texture.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

using Rgb = std::array<int, 3>;

/// Equal within one step per channel: blending and clear colours round either way.
::testing::AssertionResult near(const Rgb& actual, const Rgb& expected)
{
    for (std::size_t i = 0; i < 3; ++i)
    {
        if (std::abs(actual[i] - expected[i]) > 1)
        {
            return ::testing::AssertionFailure() << actual[0] << "," << actual[1] << "," << actual[2] << " is not "
                                                 << expected[0] << "," << expected[1] << "," << expected[2];
        }
    }
    return ::testing::AssertionSuccess();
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
    Rgb at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
        return {frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2]};
    }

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
    zq::testing::GlWindow gl{kWidth, kHeight};
    zq::Image frame;
};

TEST_F(CanvasFrameTest, imageRectangleBillboardAndEveryFaceReachTheScreen)
{
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    {
        const zq::Samplers samplers(8);
        const zq::Texture white = zq::solidTexture(255, 255, 255, 255);
        const zq::Texture image = checker();
        zq::SpriteBatch effects(16384, true, "effects");
        zq::UiCanvas canvas(zq::embeddedFont(1), 21.0f);
        canvas.setBoldFont(zq::embeddedFont(2));
        canvas.setBrandFont(zq::embeddedFont(0), 1.25f, 1.6f);

        zq::RenderView view;
        view.view = zq::lookAt({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
        view.projection = zq::perspective(60.0f * 3.14159265f / 180.0f, float(kWidth) / kHeight, 1.0f, 100.0f);
        zq::Sprite sprite;
        sprite.texture = &white;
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

        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), {0.1f, 0.1f, 0.3f, 1.0f});
        const zq::Matrix4x4 viewProjection = zq::multiply(view.projection, view.view);
        effects.render(viewProjection, 0, 0, kWidth, kHeight, samplers, white, -1);
        canvas.render(samplers, white, -1);
        gl.context->endPass();
        gl.device->present();
        const std::optional<zq::Image> capture = gl.device->takeCapture();
        ASSERT_TRUE(capture.has_value());
        frame = *capture;
    }
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    EXPECT_TRUE(zq::test::writePng(zq::test::scratchFolder() / "frame.png", frame.width, frame.height, frame.pixels));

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

// A frame under the offscreen driver over a black clear colour: a marker's skulls and a firework burst as
// billboards in the effects batch, and the numbers 7 and 1234 in the overlay batch, with flat stand-in textures;
// checked at pixels and saved as a PNG.
#include "app/core/DataFolder.hpp"
#include "effects/DamageNumbers.hpp"
#include "effects/Fireworks.hpp"
#include "effects/StatusMarkers.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::array<float, 4> kClear{0.0f, 0.0f, 0.0f, 1.0f};

using zq::Vec3;
using zq::test::Rgb;

using zq::test::Pixel;

Pixel project(const zq::Matrix4x4& viewProjection, Vec3 p)
{
    return zq::test::projectToFrame(viewProjection, p, kWidth, kHeight);
}

Vec3 corner(const zq::SpriteBatch& batch, int quad, int index)
{
    const zq::SpriteVertex& v = batch.vertices()[static_cast<std::size_t>(quad * 4 + index)];
    return Vec3{v.x, v.y, v.z};
}

TEST(StateEffectsFrameTest, skullsBurstAndNumbersLightTheirPixelsAndLeaveTheCornersClear)
{
    zq::testing::GlWindow gl(kWidth, kHeight);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    std::filesystem::create_directories(folder / "Data");

    zq::RenderView view;
    view.view = zq::lookAt({0, -800, 200}, {0, 0, 200}, {0, 0, 1});
    view.projection = zq::perspective(0.9f, static_cast<float>(kWidth) / kHeight, 10.0f, 3000.0f);
    view.viewportWidth = kWidth;
    view.viewportHeight = kHeight;
    const zq::Matrix4x4 viewProjection = zq::multiply(view.projection, view.view);

    const Vec3 character{-300, 0, 0};
    const Vec3 burst{0, 0, 150};
    const Rgb digitColour{255, 200, 0};

    zq::Image image;
    std::vector<Vec3> skulls;
    std::vector<std::vector<Vec3>> glyphs; // the four corners of each glyph quad
    {
        const zq::DataFolder data(folder / "Data");
        zq::TextureCache cache(data);
        cache.addFlat("Skill/Skull.jpg", 64, 64, 1, 0xff2828c8);
        cache.addFlat("Effect/Flame01.jpg", 32, 32, 1, 0xff808080);
        cache.addFlat("Effect/Fire04.jpg", 256, 256, 1, 0xffffffff);
        const zq::Texture* digits = cache.addFlat("Interface/FontTest.tga", 256, 256, 1, 0xff00c8ff);
        const zq::Samplers samplers(8);
        std::mt19937 engine(5);

        zq::StatusMarkers markers(cache);
        markers.set(3, 0, 90.0f);
        const zq::MarkerAnchorLookup anchor = [&](std::uint16_t key) -> std::optional<zq::MarkerAnchor>
        {
            if (key != 3)
                return std::nullopt;
            return zq::MarkerAnchor{character, 1.0f};
        };
        markers.tick(anchor, 40.0f, engine);

        zq::Fireworks fireworks(cache);
        for (int i = 0; i < 80; ++i)
            fireworks.addSpark(burst, Vec3{1.0f, 0.7f, 0.1f}, 0, engine);
        std::vector<std::string_view> sounds;
        for (int i = 0; i < 3; ++i)
            fireworks.tick(engine, sounds, {});
        ASSERT_EQ(fireworks.sparks.size(), 80u);

        zq::DamageNumbers numbers;
        numbers.add(Vec3{250, 0, 0}, 7, Vec3{1, 1, 1}, 60.0f);
        numbers.add(Vec3{250, 0, 200}, 1234, Vec3{1, 1, 1}, 60.0f);

        std::vector<zq::Sprite> sprites;
        markers.draw(anchor, 40.0f, 1.0f, sprites);
        for (const zq::Sprite& sprite : sprites)
            if (sprite.texture == markers.skull)
                skulls.push_back(sprite.position);
        ASSERT_EQ(skulls.size(), 3u);
        fireworks.draw(1.0f, sprites);

        zq::SpriteBatch effects(8192, true, "effects");
        zq::addSpriteBillboards(effects, sprites, view);
        zq::SpriteBatch overlay(1024, false, "overlay");
        numbers.draw(overlay, digits, view.view, 1.0f);
        ASSERT_EQ(overlay.quadCount(), 5);
        for (int q = 0; q < overlay.quadCount(); ++q)
            glyphs.push_back(
                {corner(overlay, q, 0), corner(overlay, q, 1), corner(overlay, q, 2), corner(overlay, q, 3)});

        effects.upload();
        overlay.upload();
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), kClear);
        effects.render(viewProjection, 0, 0, kWidth, kHeight, samplers, cache.white(), -1);
        overlay.render(viewProjection, 0, 0, kWidth, kHeight, samplers, cache.white(), -1);
        gl.context->endPass();
        gl.device->present();
        std::optional<zq::Image> capture = gl.device->takeCapture();
        ASSERT_TRUE(capture.has_value());
        image = *capture;
    }
    ASSERT_EQ(image.width, kWidth);
    const std::filesystem::path png = folder / "state-effects.png";
    EXPECT_TRUE(zq::test::writePng(png, image.width, image.height, image.pixels));

    const auto at = [&](Pixel p)
    {
        const std::size_t i = (static_cast<std::size_t>(std::clamp(p.y, 0, kHeight - 1)) * kWidth +
                               static_cast<std::size_t>(std::clamp(p.x, 0, kWidth - 1))) *
                              3;
        return Rgb{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    };
    const Rgb black{0, 0, 0};

    for (const Vec3& skull : skulls)
    {
        const Rgb c = at(project(viewProjection, skull));
        EXPECT_GT(c[0], 150) << "skull (see " << png << ")";
    }
    EXPECT_NE(at(project(viewProjection, burst)), black) << "burst point (see " << png << ")";

    for (std::size_t q = 0; q < glyphs.size(); ++q)
    {
        const std::vector<Vec3>& g = glyphs[q];
        const Vec3 centre = (g[0] + g[2]) * 0.5f;
        // The centre and points a quarter of the way in from each corner.
        for (const Vec3& p : {centre, zq::lerp(centre, g[0], 0.5f), zq::lerp(centre, g[1], 0.5f),
                              zq::lerp(centre, g[2], 0.5f), zq::lerp(centre, g[3], 0.5f)})
        {
            const Rgb c = at(project(viewProjection, p));
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(c[k], digitColour[k], 2) << "glyph " << q << " (see " << png << ")";
        }
    }

    EXPECT_EQ(at({2, kHeight - 3}), black) << "(see " << png << ")";
    EXPECT_EQ(at({kWidth - 3, 2}), black) << "(see " << png << ")";
}

} // namespace

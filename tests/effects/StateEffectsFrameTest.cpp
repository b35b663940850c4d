// A frame under the offscreen driver over a black clear colour: a marker's skulls and a firework burst as
// billboards in the effects batch, and the numbers 7 and 1234 in the overlay batch, with flat stand-in textures;
// checked at pixels and saved as a PNG.
#include "effects/DamageNumbers.hpp"
#include "effects/Fireworks.hpp"
#include "effects/StatusMarkers.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::Vec3;
using zq::test::Rgb;

// Each quad owns four vertices in a row, so corner 3 of quad 2 is vertex 2 * 4 + 3 = 11. The quad
// must already be in the batch, as the index is not checked.
Vec3 corner(const zq::SpriteBatch& batch, int quad, int index)
{
    const zq::SpriteVertex& v = batch.vertices()[static_cast<std::size_t>(quad * 4 + index)];
    return Vec3{v.x, v.y, v.z};
}

TEST(StateEffectsFrameTest, skullsBurstAndNumbersLightTheirPixelsAndLeaveTheCornersClear)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    // Looks straight along y from 800 in front. The character, the burst and the numbers all have
    // y = 0, so they spread over the frame by x and z alone.
    const zq::test::FrameCamera camera = kit.camera({0, -800, 200}, {0, 0, 200}, 0.9f, 10.0f, 3000.0f);

    const Vec3 character{-300, 0, 0};
    const Vec3 burst{0, 0, 150};
    const Rgb digitColour{255, 200, 0};

    std::vector<Vec3> skulls;
    std::vector<std::vector<Vec3>> glyphs; // the four corners of each glyph quad
    kit.openData(8);
    zq::TextureCache& cache = kit.textures();
    // Red is 200 in this flat colour, which leaves room above the 150 that the skull check asks
    // for.
    cache.addFlat("Skill/Skull.jpg", 64, 64, 1, 0xff2828c8);
    cache.addFlat("Effect/Flame01.jpg", 32, 32, 1, 0xff808080);
    cache.addFlat("Effect/Fire04.jpg", 256, 256, 1, 0xffffffff);
    // The same colour as digitColour, with red in the lowest byte: ff is 255, c8 is 200 and 00 is
    // 0. Since the texture is flat, each digit fills its whole quad instead of showing a shape.
    const zq::Texture* digits = cache.addFlat("Interface/FontTest.tga", 256, 256, 1, 0xff00c8ff);
    std::mt19937 engine(5);

    zq::StatusMarkers markers(cache);
    markers.set(3, zq::StatusMarkerKind::Skull, 90.0f);
    // Answers for key 3 only, the key that the marker was set on. The same lookup serves both the
    // tick and the draw.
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
    // All 80 sparks must outlive the three ticks, so that the burst is still at full strength when
    // it is drawn.
    ASSERT_EQ(fireworks.sparks.size(), 80u);

    zq::DamageNumbers numbers;
    numbers.add(Vec3{250, 0, 0}, 7, Vec3{1, 1, 1}, 60.0f);
    numbers.add(Vec3{250, 0, 200}, 1234, Vec3{1, 1, 1}, 60.0f);

    std::vector<zq::Sprite> sprites;
    markers.draw(anchor, 40.0f, 1.0f, sprites);
    // Collected before the fireworks add their sprites to the same list. The texture test keeps
    // only the skulls among what the marker drew.
    for (const zq::Sprite& sprite : sprites)
        if (sprite.texture == markers.skull)
            skulls.push_back(sprite.position);
    ASSERT_EQ(skulls.size(), 3u);
    fireworks.draw(1.0f, sprites);

    zq::SpriteBatch effects(8192, true, "effects");
    zq::addSpriteBillboards(effects, sprites, camera.view);
    zq::SpriteBatch overlay(1024, false, "overlay");
    numbers.draw(overlay, digits, camera.view.view, 1.0f);
    // One quad per digit: 1 for the number 7 and 4 for 1234.
    ASSERT_EQ(overlay.quadCount(), 5);
    for (int q = 0; q < overlay.quadCount(); ++q)
        glyphs.push_back({corner(overlay, q, 0), corner(overlay, q, 1), corner(overlay, q, 2), corner(overlay, q, 3)});

    effects.upload();
    overlay.upload();
    const std::filesystem::path png = kit.folder / "state-effects.png";
    // No model renderer is passed, as this frame consists of the two batches alone.
    const std::optional<zq::Image> image = kit.worldFrame(zq::test::kBlack, camera, nullptr, {&effects, &overlay}, png);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, kWidth);

    const auto at = [&](zq::test::Pixel p) { return zq::test::pixelAt(*image, p); };
    const Rgb black{0, 0, 0};

    for (const Vec3& skull : skulls)
    {
        const Rgb c = at(camera.project(skull));
        EXPECT_GT(c[0], 150) << "skull (see " << png << ")";
    }
    // Every spark started at this point, so it should still be lit after only three ticks.
    EXPECT_NE(at(camera.project(burst)), black) << "burst point (see " << png << ")";

    for (std::size_t q = 0; q < glyphs.size(); ++q)
    {
        const std::vector<Vec3>& g = glyphs[q];
        // Corners 0 and 2 lie opposite each other, so their middle is the centre of the quad.
        const Vec3 centre = (g[0] + g[2]) * 0.5f;
        // The centre and points a quarter of the way in from each corner.
        for (const Vec3& p : {centre, zq::lerp(centre, g[0], 0.5f), zq::lerp(centre, g[1], 0.5f),
                              zq::lerp(centre, g[2], 0.5f), zq::lerp(centre, g[3], 0.5f)})
        {
            const Rgb c = at(camera.project(p));
            // A tolerance of 2 allows for rounding; a digit blended with something behind it would
            // miss by more.
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(c[k], digitColour[k], 2) << "glyph " << q << " (see " << png << ")";
        }
    }

    // Two opposite corners, away from the skulls, the burst and the numbers, must keep the clear
    // colour.
    EXPECT_EQ(at({2, kHeight - 3}), black) << "(see " << png << ")";
    EXPECT_EQ(at({kWidth - 3, 2}), black) << "(see " << png << ")";
}

} // namespace

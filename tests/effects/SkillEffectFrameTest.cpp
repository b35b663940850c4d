// A frame under the offscreen driver: the event ring's two bands and a fresh blood stain over the kit's flat map,
// drawn with the skill effects' draw over a black clear colour (no terrain), checked at pixels and saved as PNG.
#include "effects/SkillEffects.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitMapEffects.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::Vec3;
using zq::test::Pixel;
using zq::test::Rgb;

/// A white disc on a transparent square, as a stain picture is.
std::vector<std::uint8_t> discOzt(int size, float radius)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size) * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(size) * 0.5f;
            const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(size) * 0.5f;
            if (dx * dx + dy * dy <= radius * radius)
                std::fill_n(rgba.begin() + (y * size + x) * 4, 4, std::uint8_t{255});
        }
    return zq::testkit::oztFromRgba(size, size, 32, rgba);
}

TEST(SkillEffectFrameTest, eventRingBandsAndAStainShowOverTheClearColour)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& root = kit.root;
    zq::testkit::writeFile((root / "Effect" / "Magic_Circle1.OZJ").string(), zq::testkit::solidOzj(64, 255, 255, 255));
    zq::testkit::writeFile((root / "Effect" / "blood01.OZT").string(), discOzt(32, 12.0f));
    zq::testkit::writeMapEffectsMaps(root); // map 10: flat ground at height 0

    const Vec3 ringAt{12800.0f, 12800.0f, 0.0f};
    const Vec3 stainAt{12800.0f, 12500.0f, 0.0f};
    // Nearly from above, so that every part of the bands shows and none hides another.
    const zq::test::FrameCamera camera =
        kit.camera(ringAt + Vec3{0, -200, 1400}, ringAt + Vec3{0, -100, 0}, 0.9f, 10.0f, 5000.0f);

    kit.openData(1);
    zq::TextureCache& textures = kit.textures();
    zq::ModelLibrary library(kit.data(), textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    std::string failing;
    const std::optional<zq::World> world = zq::World::load(kit.data(), library, textures, 10, &failing);
    ASSERT_TRUE(world) << failing;

    zq::SkillEffects effects(library, textures);
    effects.spawnKind45(ringAt, 0.0f);
    zq::SkillEffectPieceRequest stain;
    stain.position = stainAt;
    stain.colour = Vec3{1.0f, 0.2f, 0.2f};
    stain.size = 1.5f;
    std::mt19937 engine(3);
    effects.addStain(stain, engine);

    renderer.beginFrame();
    zq::SpriteBatch batch(8192, true, "effects");
    std::vector<zq::Sprite> sprites;
    std::vector<zq::Matrix3x4> scratch;
    effects.draw(renderer, body, *world, 0.0f, 0.0f, true, scratch, batch, sprites);
    ASSERT_EQ(batch.quadCount(), 25 + 24); // the stain's 5 x 5 cells and two bands of 12
    zq::addSpriteBillboards(batch, sprites, camera.view);
    renderer.upload();
    batch.upload();

    const std::filesystem::path png = kit.folder / "ring-and-stain.png";
    const std::optional<zq::Image> frame = kit.worldFrame(zq::test::kBlack, camera, nullptr, {&batch}, png);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, kWidth);

    const auto at = [&](Pixel p) { return zq::test::pixelAt(*frame, p); };

    // A quarter of the way up the band, halfway along four of its twelve segments: white fading to black
    // upwards, so about three quarters bright.
    const auto around = [&](int j, Vec3 v) {
        return ringAt + zq::rotate(zq::rotationFromAngles(Vec3{0, 0, -30.0f * static_cast<float>(j)}), v);
    };
    for (const int segment : {0, 3, 6, 9})
    {
        const Vec3 bottom = (around(segment, {0, 90, 0}) + around(segment + 1, {0, 90, 0})) * 0.5f;
        const Vec3 top = (around(segment, {0, 130, 200}) + around(segment + 1, {0, 130, 200})) * 0.5f;
        const Pixel p = camera.project(zq::lerp(bottom, top, 0.25f));
        const Rgb c = at(p);
        for (const int channel : c)
            EXPECT_GT(channel, 120) << "segment " << segment << " at " << p.x << "," << p.y << " (see " << png << ")";
    }

    // Inside the inner rim the ground stays clear: the bands form an annulus.
    EXPECT_EQ(at(camera.project(ringAt)), (Rgb{0, 0, 0})) << "(see " << png << ")";

    const Pixel stainPixel = camera.project(stainAt);
    const Rgb red = at(stainPixel);
    EXPECT_GT(red[0], 150) << "(see " << png << ")";
    EXPECT_GT(red[0], red[1] + 100) << "(see " << png << ")";
    EXPECT_GT(red[0], red[2] + 100) << "(see " << png << ")";
    // Outside the stain's disc its cells stay see-through.
    EXPECT_EQ(at(camera.project(stainAt + Vec3{200, 0, 0})), (Rgb{0, 0, 0})) << "(see " << png << ")";
    // A far corner keeps the clear colour.
    EXPECT_EQ(at({2, 2}), (Rgb{0, 0, 0})) << "(see " << png << ")";
}

} // namespace

// A frame of particles drawn for real under the offscreen driver: a fire and a smoke column fed for 30 ticks,
// drawn as billboards over black, read back, checked at pixels and saved as a PNG for a look.
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "world/ParticleTextures.hpp"
#include "world/Particles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::ParticleType;
using zq::test::brightness;
using zq::test::Pixel;
using zq::test::Rgb;

// A soft disc per cell: bright in the middle, black at the rim. The fire strip has four orange cells side by
// side, the smoke one grey cell.
std::vector<std::uint8_t> discs(int cells, int side, Rgb colour)
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side * cells; ++x)
        {
            // The modulo restarts the disc in each cell, and the half moves the sample to the
            // pixel centre: with side 64, x = 0 and x = 64 both give -31.5.
            const float dx = static_cast<float>(x % side) + 0.5f - static_cast<float>(side) * 0.5f;
            const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(side) * 0.5f;
            // 1 at the centre of the cell, falling to 0 at the rim; the corners lie beyond the rim
            // and are clamped to 0.
            const float k =
                std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / (static_cast<float>(side) * 0.5f), 0.0f, 1.0f);
            for (int c : colour)
            {
                // Doubling k keeps the inner half of the radius at full colour and fades only the
                // outer half. At 24 of 32 pixels from the centre k is 0.25, so the colour is
                // halved.
                rgb.push_back(static_cast<std::uint8_t>(static_cast<float>(c) * std::min(1.0f, 2.0f * k)));
            }
        }
    }
    return rgb;
}

TEST(ParticleFrameTest, fireAndRisingSmokeReachTheScreenAsBillboards)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::vector<std::uint8_t> fire = discs(4, 64, {255, 140, 40});
    const std::vector<std::uint8_t> smoke = discs(1, 64, {200, 200, 200});
    // Both images have to be on disk before openData and the ParticleTextures below look for them.
    zq::testkit::writeFile((kit.root / "Effect/Fire01.OZJ").string(), zq::testkit::ozjFromRgb(256, 64, fire));
    zq::testkit::writeFile((kit.root / "Effect/smoke01.OZJ").string(), zq::testkit::ozjFromRgb(64, 64, smoke));

    const zq::Vec3 fireAt{-120, 0, 0};
    const zq::Vec3 smokeAt{120, 0, 0};
    const zq::test::FrameCamera camera = kit.camera({0, -450, 40}, {0, 0, 40}, 0.8f, 10.0f, 2000.0f);
    kit.openData(8);
    const zq::ParticleTextures textures(kit.textures());
    // The widths tell the two written images apart, so a slot that found another texture stops the
    // test here.
    ASSERT_EQ(textures.slot(0)->width, 256);
    ASSERT_EQ(textures.slot(1)->width, 64);

    // Two fixed seeds, one for the container and one for the engine handed to spawn, keep the
    // frame the same on each run.
    zq::Particles particles(2024);
    std::mt19937 engine(7);
    const auto heightAt = [](float, float) { return 0.0f; };
    const auto addLight = [](zq::Vec3, zq::Vec3, std::int32_t) {};
    // One fire and one smoke particle join per tick, on a clock of 40 ms steps. Spawning before
    // the tick means that even the newest particles have moved once when they are drawn, and the
    // older ones form the column.
    for (int t = 0; t < 30; ++t)
    {
        particles.spawn(ParticleType::Fire, fireAt, {}, {1, 1, 1}, 0, 1.0f, 40.0f * static_cast<float>(t), engine, {});
        particles.spawn(ParticleType::Smoke, smokeAt, {}, {1, 1, 1}, 0, 1.0f, 40.0f * static_cast<float>(t), engine,
                        {});
        particles.tick(heightAt, addLight, {});
    }
    std::vector<zq::Sprite> sprites;
    particles.draw(textures, 0.5f, sprites);
    ASSERT_FALSE(sprites.empty());

    zq::SpriteBatch batch(4096, true, "effects");
    // The billboards are built from the camera's view and uploaded before the frame is drawn, so
    // batch and frame have to use the same camera.
    zq::addSpriteBillboards(batch, sprites, camera.view);
    batch.upload();
    const std::filesystem::path png = kit.folder / "fire-and-smoke.png";
    const std::optional<zq::Image> frame = kit.worldFrame(zq::test::kBlack, camera, nullptr, {&batch}, png);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->width, kWidth);

    const auto at = [&](Pixel p) { return zq::test::pixelInside(*frame, p); };

    const Rgb fireCentre = at(camera.project(fireAt));
    EXPECT_GT(brightness(fireCentre), 150)
        << "fire " << fireCentre[0] << "," << fireCentre[1] << "," << fireCentre[2] << " (see " << png << ")";

    // Sampled 45 units above the source, where smoke only shows if the particles have risen.
    const Rgb aboveSmoke = at(camera.project(smokeAt + zq::Vec3{0, 0, 45}));
    EXPECT_GT(brightness(aboveSmoke), 30) << "smoke above its source " << aboveSmoke[0] << "," << aboveSmoke[1] << ","
                                          << aboveSmoke[2] << " (see " << png << ")";

    // Nothing reaches as far below the source: the column rose rather than spread.
    const Rgb belowSmoke = at(camera.project(smokeAt - zq::Vec3{0, 0, 45}));
    EXPECT_GT(brightness(aboveSmoke), brightness(belowSmoke) + 30) << "(see " << png << ")";

    // Two opposite corners, each a pixel or so from the edge, prove that the billboards did not
    // cover the whole frame.
    EXPECT_EQ(at({kWidth - 2, 1}), (Rgb{0, 0, 0})) << "the far corner keeps the clear colour";
    EXPECT_EQ(at({1, kHeight - 2}), (Rgb{0, 0, 0}));
}

} // namespace

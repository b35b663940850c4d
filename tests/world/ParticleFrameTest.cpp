// A frame of particles drawn for real under the offscreen driver: a fire and a smoke column fed for 30 ticks,
// drawn as billboards over black, read back, checked at pixels and saved as a PNG for a look.
#include "app/core/DataFolder.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "world/ParticleTextures.hpp"
#include "world/Particles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using Rgb = std::array<int, 3>;

// A soft disc per cell: bright in the middle, black at the rim. The fire strip has four orange cells side by
// side, the smoke one grey cell.
std::vector<std::uint8_t> discs(int cells, int side, Rgb colour)
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side * cells; ++x)
        {
            const float dx = static_cast<float>(x % side) + 0.5f - static_cast<float>(side) * 0.5f;
            const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(side) * 0.5f;
            const float k =
                std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / (static_cast<float>(side) * 0.5f), 0.0f, 1.0f);
            for (int c : colour)
            {
                rgb.push_back(static_cast<std::uint8_t>(static_cast<float>(c) * std::min(1.0f, 2.0f * k)));
            }
        }
    }
    return rgb;
}

struct Pixel
{
    int x = 0;
    int y = 0;
};

Pixel project(const zq::Matrix4x4& viewProjection, zq::Vec3 p)
{
    std::array<float, 4> clip{};
    for (int r = 0; r < 4; ++r)
    {
        clip[static_cast<std::size_t>(r)] = viewProjection.at(r, 0) * p.x + viewProjection.at(r, 1) * p.y +
                                            viewProjection.at(r, 2) * p.z + viewProjection.at(r, 3);
    }
    return {static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * kWidth),
            static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * kHeight)};
}

TEST(ParticleFrameTest, fireAndRisingSmokeReachTheScreenAsBillboards)
{
    zq::testing::GlWindow gl(kWidth, kHeight);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    const std::vector<std::uint8_t> fire = discs(4, 64, {255, 140, 40});
    const std::vector<std::uint8_t> smoke = discs(1, 64, {200, 200, 200});
    zq::testkit::writeFile((folder / "Data/Effect/Fire01.OZJ").string(), zq::testkit::ozjFromRgb(256, 64, fire));
    zq::testkit::writeFile((folder / "Data/Effect/smoke01.OZJ").string(), zq::testkit::ozjFromRgb(64, 64, smoke));

    zq::Image frame;
    const zq::Vec3 fireAt{-120, 0, 0};
    const zq::Vec3 smokeAt{120, 0, 0};
    zq::RenderView view;
    view.view = zq::lookAt({0, -450, 40}, {0, 0, 40}, {0, 0, 1});
    view.projection = zq::perspective(0.8f, static_cast<float>(kWidth) / kHeight, 10.0f, 2000.0f);
    const zq::Matrix4x4 viewProjection = zq::multiply(view.projection, view.view);
    {
        const zq::DataFolder data(folder / "Data");
        zq::TextureCache cache(data);
        const zq::ParticleTextures textures(cache);
        ASSERT_EQ(textures.slot(0)->width, 256);
        ASSERT_EQ(textures.slot(1)->width, 64);
        const zq::Samplers samplers(8);

        zq::Particles particles(2024);
        std::mt19937 engine(7);
        const auto heightAt = [](float, float) { return 0.0f; };
        const auto addLight = [](zq::Vec3, zq::Vec3, std::int32_t) {};
        for (int t = 0; t < 30; ++t)
        {
            particles.spawn(0, fireAt, {}, {1, 1, 1}, 0, 1.0f, 40.0f * static_cast<float>(t), engine, {});
            particles.spawn(1, smokeAt, {}, {1, 1, 1}, 0, 1.0f, 40.0f * static_cast<float>(t), engine, {});
            particles.tick(heightAt, addLight, {});
        }
        std::vector<zq::Sprite> sprites;
        particles.draw(textures, 0.5f, sprites);
        ASSERT_FALSE(sprites.empty());

        zq::SpriteBatch batch(4096, true, "effects");
        zq::addSpriteBillboards(batch, sprites, view);
        batch.upload();
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), {0, 0, 0, 1});
        batch.render(viewProjection, 0, 0, kWidth, kHeight, samplers, cache.white(), -1);
        gl.context->endPass();
        gl.device->present();
        const std::optional<zq::Image> capture = gl.device->takeCapture();
        ASSERT_TRUE(capture.has_value());
        frame = *capture;
    }
    ASSERT_EQ(frame.width, kWidth);
    const std::filesystem::path png = folder / "fire-and-smoke.png";
    EXPECT_TRUE(zq::test::writePng(png, frame.width, frame.height, frame.pixels));

    const auto at = [&](Pixel p)
    {
        EXPECT_TRUE(p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) << p.x << "," << p.y;
        const std::size_t i = (static_cast<std::size_t>(std::clamp(p.y, 0, kHeight - 1)) * kWidth +
                               static_cast<std::size_t>(std::clamp(p.x, 0, kWidth - 1))) *
                              3;
        return Rgb{frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2]};
    };
    const auto brightness = [](Rgb c) { return c[0] + c[1] + c[2]; };

    const Rgb fireCentre = at(project(viewProjection, fireAt));
    EXPECT_GT(brightness(fireCentre), 150)
        << "fire " << fireCentre[0] << "," << fireCentre[1] << "," << fireCentre[2] << " (see " << png << ")";

    const Rgb aboveSmoke = at(project(viewProjection, smokeAt + zq::Vec3{0, 0, 45}));
    EXPECT_GT(brightness(aboveSmoke), 30) << "smoke above its source " << aboveSmoke[0] << "," << aboveSmoke[1] << ","
                                          << aboveSmoke[2] << " (see " << png << ")";

    // Nothing reaches as far below the source: the column rose rather than spread.
    const Rgb belowSmoke = at(project(viewProjection, smokeAt - zq::Vec3{0, 0, 45}));
    EXPECT_GT(brightness(aboveSmoke), brightness(belowSmoke) + 30) << "(see " << png << ")";

    EXPECT_EQ(at({kWidth - 2, 1}), (Rgb{0, 0, 0})) << "the far corner keeps the clear colour";
    EXPECT_EQ(at({1, kHeight - 2}), (Rgb{0, 0, 0}));
}

} // namespace

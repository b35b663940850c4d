// Frames of the demo map's terrain under the offscreen driver: tile colours under the light, the hole showing
// the clear colour, distance fog, and a dynamic light that brightens the ground without a rebuild. Checked at
// pixels and saved as PNG files for a look.
#include "app/core/DataFolder.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/TerrainRenderer.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::array<float, 4> kClear{0.1f, 0.0f, 0.3f, 1.0f};

using Rgb = std::array<float, 3>; // 0..255
using Layout = zq::demodata::DemoMapLayout;

struct Pixel
{
    int x = 0;
    int y = 0;
    float depth = 0.0f;
};

std::array<float, 4> transform(const zq::Matrix4x4& m, zq::Vec3 p)
{
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r)
    {
        out[static_cast<std::size_t>(r)] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
    }
    return out;
}

Pixel project(const zq::RenderView& view, zq::Vec3 p)
{
    const std::array<float, 4> clip = transform(zq::multiply(view.projection, view.view), p);
    Pixel pixel;
    pixel.x = static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * kWidth);
    pixel.y = static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * kHeight);
    pixel.depth = -transform(view.view, p)[2];
    return pixel;
}

class TerrainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(gl.window, nullptr);
        gl.start();
        mFolder = zq::test::scratchFolder();
        zq::demodata::writeDemoMap(mFolder / "Data");
        mData.emplace(mFolder / "Data");
        mSamplers.emplace(8);
        mTextures.emplace(*mData);
        mModels.emplace(*mData, *mTextures);
        mWorld = zq::World::load(*mData, *mModels, *mTextures, 0);
        ASSERT_TRUE(mWorld);
        mTerrain.emplace();
        mTerrain->build(mWorld->terrainSource());
        ASSERT_FALSE(mTerrain->batches().empty());
    }

    void TearDown() override
    {
        mTerrain.reset();
        mModels.reset();
        mTextures.reset();
        mSamplers.reset();
    }

    // A point of the ground at cell coordinates (fractions allowed).
    zq::Vec3 ground(float cx, float cy) const
    {
        return {cx * 100.0f, cy * 100.0f, mWorld->heightAt(cx * 100.0f, cy * 100.0f)};
    }

    // One frame: the light of the last tick blended, uploaded, the terrain drawn; the capture saved as PNG.
    zq::Image frame(const zq::RenderView& view, const std::string& name)
    {
        mWorld->blendLights(1.0f);
        mTerrain->setLight(mWorld->blendedLight);
        mTerrain->uploadLight();
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), kClear);
        mTerrain->draw(view, zq::terrainAnimation(0, 0, false), *mSamplers);
        gl.context->endPass();
        gl.device->present();
        std::optional<zq::Image> capture = gl.device->takeCapture();
        EXPECT_TRUE(capture.has_value());
        if (!capture)
        {
            return {};
        }
        mLastPng = mFolder / (name + ".png");
        zq::test::writePng(mLastPng, capture->width, capture->height, capture->pixels);
        return std::move(*capture);
    }

    Rgb at(const zq::Image& image, Pixel p) const
    {
        EXPECT_TRUE(p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) << p.x << "," << p.y;
        const int x = std::clamp(p.x, 0, kWidth - 1);
        const int y = std::clamp(p.y, 0, kHeight - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
        return {static_cast<float>(image.pixels[i]), static_cast<float>(image.pixels[i + 1]),
                static_cast<float>(image.pixels[i + 2])};
    }

    void expectNear(const char* what, Rgb got, Rgb expected, float tolerance) const
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(got[c], expected[c], tolerance) << what << " channel " << c << " (see " << mLastPng << ")";
        }
    }

    // Looking down from high above the south-east of the town: the hole to the left, the yard to the right.
    zq::RenderView view() const
    {
        zq::RenderView v;
        const zq::Vec3 target = ground(121.0f, 118.0f);
        v.view = zq::lookAt(target + zq::Vec3{300, -300, 7000}, target, {0, 0, 1});
        v.projection = zq::perspective(1.0f, static_cast<float>(kWidth) / kHeight, 20.0f, 20000.0f);
        v.viewportWidth = kWidth;
        v.viewportHeight = kHeight;
        return v;
    }

    // The demo's ground tile under the light file's colour, a little darker for the yard.
    static Rgb lit(float shade)
    {
        return {140 * 235 / 255.0f * shade, 115 * 228 / 255.0f * shade, 80 * 210 / 255.0f * shade};
    }

    zq::testing::GlWindow gl{kWidth, kHeight};
    std::filesystem::path mFolder;
    std::filesystem::path mLastPng;
    std::optional<zq::DataFolder> mData;
    std::optional<zq::Samplers> mSamplers;
    std::optional<zq::TextureCache> mTextures;
    std::optional<zq::ModelLibrary> mModels;
    std::optional<zq::World> mWorld;
    std::optional<zq::TerrainRenderer> mTerrain;
};

TEST_F(TerrainFrameTest, tilesHoleFogAndADynamicLight)
{
    const zq::RenderView plain = view();
    const Pixel town = project(plain, ground(125.5f, 125.5f));
    const Pixel yard = project(plain, ground(150.5f, 145.5f));
    const Pixel hole = project(plain, ground(91.8f, 91.8f));
    const zq::Image first = frame(plain, "terrain-plain");
    ASSERT_EQ(first.width, kWidth);
    expectNear("town ground", at(first, town), lit(1.0f), 14.0f);
    expectNear("yard ground", at(first, yard), lit(0.8f), 14.0f);
    expectNear("hole", at(first, hole), {kClear[0] * 255, kClear[1] * 255, kClear[2] * 255}, 2.0f);

    // Looking across from the south of the town towards the yard, with fog from just beyond the town to a
    // little past it: the yard further away is wholly fog-coloured, the town not at all.
    zq::RenderView fogged = plain;
    fogged.view = zq::lookAt(ground(125.0f, 100.0f) + zq::Vec3{0, 0, 600}, ground(150.0f, 150.0f), {0, 0, 1});
    const Pixel nearTown = project(fogged, ground(125.5f, 125.5f));
    const Pixel farYard = project(fogged, ground(150.5f, 145.5f));
    fogged.fogColour = {0.9f, 0.8f, 0.2f, 0.0f};
    fogged.fogStart = nearTown.depth + 50.0f;
    fogged.fogEnd = nearTown.depth + 100.0f;
    ASSERT_GT(farYard.depth, fogged.fogEnd);
    const zq::Image fog = frame(fogged, "terrain-fog");
    expectNear("fogged yard", at(fog, farYard), {0.9f * 255, 0.8f * 255, 0.2f * 255}, 3.0f);
    expectNear("town before the fog", at(fog, nearTown), lit(1.0f), 14.0f);

    // A light added in a tick shows on the next frame; the mesh is not built again.
    const std::vector<zq::TerrainBatch> batches = mTerrain->batches();
    std::mt19937 engine(1);
    mWorld->tick({}, engine);
    mWorld->addLight(ground(125.5f, 125.5f), {0.5f, 0.5f, 0.5f}, 4);
    mWorld->tick({}, engine); // the lit tick becomes the previous light, which blending at 0 shows
    mWorld->blendLights(0.0f);
    mTerrain->setLight(mWorld->blendedLight);
    mTerrain->uploadLight();
    gl.device->requestCapture();
    gl.context->beginPass(gl.device->swapchain(), kClear);
    mTerrain->draw(plain, zq::terrainAnimation(0, 0, false), *mSamplers);
    gl.context->endPass();
    gl.device->present();
    const std::optional<zq::Image> brighter = gl.device->takeCapture();
    ASSERT_TRUE(brighter);
    mLastPng = mFolder / "terrain-light.png";
    zq::test::writePng(mLastPng, brighter->width, brighter->height, brighter->pixels);
    // The light file's 0.92 rises past 1 and is clamped there: the tile's own colour.
    const Rgb before = at(first, town);
    const Rgb after = at(*brighter, town);
    expectNear("lit town", after, {140, 115, 80}, 6.0f);
    for (std::size_t c = 0; c < 3; ++c)
    {
        EXPECT_GT(after[c], before[c] + 5.0f) << "channel " << c << " (see " << mLastPng << ")";
    }
    expectNear("yard outside the light", at(*brighter, yard), at(first, yard), 2.0f);
    EXPECT_EQ(mTerrain->batches().size(), batches.size());
}

} // namespace

// Frames of the demo map's terrain under the offscreen driver: tile colours under the light, the hole showing
// the clear colour, distance fog, and a dynamic light that brightens the ground without a rebuild. Checked at
// pixels and saved as PNG files for a look.
#include "graphics/ModelLibrary.hpp"
#include "graphics/RenderView.hpp"
#include "tests/support/FrameKit.hpp"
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

Pixel project(const zq::test::FrameCamera& camera, zq::Vec3 p)
{
    const zq::test::Pixel pixel = camera.project(p);
    return {pixel.x, pixel.y, camera.depth(p)};
}

class TerrainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kit.start());
        zq::demodata::writeDemoMap(kit.root);
        kit.openData(8);
        mModels.emplace(kit.data(), kit.textures());
        mWorld = zq::World::load(kit.data(), *mModels, kit.textures(), 0);
        ASSERT_TRUE(mWorld);
        mTerrain.emplace();
        mTerrain->build(mWorld->terrainSource());
        ASSERT_FALSE(mTerrain->batches().empty());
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
        std::optional<zq::Image> capture = draw(view, name);
        EXPECT_TRUE(capture.has_value());
        return capture ? std::move(*capture) : zq::Image{};
    }

    // The terrain under its light as it stands, saved as PNG.
    std::optional<zq::Image> draw(const zq::RenderView& view, const std::string& name)
    {
        mTerrain->setLight(mWorld->blendedLight);
        mTerrain->uploadLight();
        mLastPng = kit.folder / (name + ".png");
        return kit.capture(
            kClear, [&] { mTerrain->draw(view, zq::terrainAnimation(0, 0, false), kit.samplers()); }, mLastPng);
    }

    Rgb at(const zq::Image& image, Pixel p) const
    {
        const zq::test::Rgb c = zq::test::pixelInside(image, {p.x, p.y});
        return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
    }

    void expectNear(const char* what, Rgb got, Rgb expected, float tolerance) const
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(got[c], expected[c], tolerance) << what << " channel " << c << " (see " << mLastPng << ")";
        }
    }

    // Looking down from high above the south-east of the town: the hole to the left, the yard to the right.
    zq::test::FrameCamera view() const
    {
        const zq::Vec3 target = ground(121.0f, 118.0f);
        return kit.camera(target + zq::Vec3{300, -300, 7000}, target, 1.0f, 20.0f, 20000.0f);
    }

    // The demo's ground tile under the light file's colour, a little darker for the yard.
    static Rgb lit(float shade)
    {
        return {140 * 235 / 255.0f * shade, 115 * 228 / 255.0f * shade, 80 * 210 / 255.0f * shade};
    }

    zq::test::FrameKit kit{kWidth, kHeight};
    std::filesystem::path mLastPng;
    std::optional<zq::ModelLibrary> mModels;
    std::optional<zq::World> mWorld;
    std::optional<zq::TerrainRenderer> mTerrain;
};

TEST_F(TerrainFrameTest, tilesHoleFogAndADynamicLight)
{
    const zq::test::FrameCamera camera = view();
    const zq::RenderView plain = camera.view;
    const Pixel town = project(camera, ground(125.5f, 125.5f));
    const Pixel yard = project(camera, ground(150.5f, 145.5f));
    const Pixel hole = project(camera, ground(91.8f, 91.8f));
    const zq::Image first = frame(plain, "terrain-plain");
    ASSERT_EQ(first.width, kWidth);
    expectNear("town ground", at(first, town), lit(1.0f), 14.0f);
    expectNear("yard ground", at(first, yard), lit(0.8f), 14.0f);
    expectNear("hole", at(first, hole), {kClear[0] * 255, kClear[1] * 255, kClear[2] * 255}, 2.0f);

    // Looking across from the south of the town towards the yard, with fog from just beyond the town to a
    // little past it: the yard further away is wholly fog-coloured, the town not at all.
    const zq::test::FrameCamera across =
        kit.camera(ground(125.0f, 100.0f) + zq::Vec3{0, 0, 600}, ground(150.0f, 150.0f), 1.0f, 20.0f, 20000.0f);
    zq::RenderView fogged = across.view;
    const Pixel nearTown = project(across, ground(125.5f, 125.5f));
    const Pixel farYard = project(across, ground(150.5f, 145.5f));
    fogged.fogColour = {0.9f, 0.8f, 0.2f, 0.0f};
    fogged.fogStart = nearTown.depth + 50.0f;
    fogged.fogEnd = nearTown.depth + 100.0f;
    ASSERT_GT(farYard.depth, fogged.fogEnd);
    const zq::Image fog = frame(fogged, "terrain-fog");
    expectNear("fogged yard", at(fog, farYard), {0.9f * 255, 0.8f * 255, 0.2f * 255}, 3.0f);
    expectNear("town before the fog", at(fog, nearTown), lit(1.0f), 14.0f);
    // Exponential fog, without a range: a density of ln 2 over the town's depth leaves half its colour there.
    zq::RenderView thick = across.view;
    thick.fogColour = {0.9f, 0.8f, 0.2f, std::log(2.0f) / nearTown.depth};
    const zq::Image half = frame(thick, "terrain-fog-exponential");
    const Rgb townColour = lit(1.0f);
    expectNear("town in half the fog", at(half, nearTown),
               {(0.9f * 255 + townColour[0]) / 2, (0.8f * 255 + townColour[1]) / 2, (0.2f * 255 + townColour[2]) / 2},
               8.0f);

    // A light added in a tick shows on the next frame; the mesh is not built again.
    const std::vector<zq::TerrainBatch> batches = mTerrain->batches();
    std::mt19937 engine(1);
    mWorld->tick({}, engine);
    mWorld->addLight(ground(125.5f, 125.5f), {0.5f, 0.5f, 0.5f}, 4);
    mWorld->tick({}, engine); // the lit tick becomes the previous light, which blending at 0 shows
    mWorld->blendLights(0.0f);
    const std::optional<zq::Image> brighter = draw(plain, "terrain-light");
    ASSERT_TRUE(brighter);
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

// The terrain of the demo map drawn with and without its block test, from the world scene's camera at the hero
// in town, at the map's corners and edges, and along the launcher's camera path with its turns between places:
// leaving out the blocks the view cannot see must not change a single pixel. Nor must leaving out the blended
// triangles that lie below the cut-off at every corner, nor drawing a blended cell's two layers as one quad.
#include "launcher/LauncherPlaces.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace zq::test
{
namespace
{

constexpr int kViewWidth = 640;
constexpr int kViewHeight = 480;
constexpr ClearColor kClear{0.1f, 0.0f, 0.3f, 1.0f};

class TerrainViewFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(kit.device, nullptr);
        scene = makeScene(kit);
        scene->adoptWorld(kit.demoWorld());
        ASSERT_FALSE(scene->testState().terrain.batches().empty());
        scene->testState().world->blendLights(0.0f);
        scene->testState().terrain.setLight(scene->testState().world->blendedLight);
        scene->testState().terrain.uploadLight();
    }

    std::optional<Image> terrainFrame(TerrainRenderer& terrain, const RenderView& view)
    {
        kit.device->requestCapture();
        kit.context.beginPass(kit.device->swapchain(), kClear);
        // A wind phase away from zero, so that the grass leans out of its cells.
        terrain.draw(view, terrainAnimation(0, 4321, false), kit.samplers);
        kit.context.endPass();
        kit.device->present();
        return kit.device->takeCapture();
    }

    // The frames of a view drawn as the game draws it (the scene's terrain with its block test) and as the
    // reference draws it (`reference`, or without the block test) are equal to the byte, and show ground over at
    // least a tenth of the frame.
    void expectSameFrame(const RenderView& view, const std::string& name, TerrainRenderer* reference = nullptr)
    {
        SCOPED_TRACE(name);
        scene->testState().terrain.setBlockTest(true);
        const std::optional<Image> culled = terrainFrame(scene->testState().terrain, view);
        scene->testState().terrain.setBlockTest(reference != nullptr);
        const std::optional<Image> whole =
            terrainFrame(reference != nullptr ? *reference : scene->testState().terrain, view);
        ASSERT_TRUE(culled && whole);
        ASSERT_EQ(culled->pixels.size(), whole->pixels.size());
        // Raw bytes: the tests compile unoptimised, where a call per pixel took most of this suite's time.
        std::size_t differing = 0;
        std::size_t ground = 0;
        const int clear[3] = {static_cast<int>(kClear[0] * 255.0f + 0.5f), 0,
                              static_cast<int>(kClear[2] * 255.0f + 0.5f)};
        const std::uint8_t* a = culled->pixels.data();
        const std::uint8_t* b = whole->pixels.data();
        for (std::size_t i = 0; i + 2 < culled->pixels.size(); i += 3)
        {
            bool same = true;
            int distance = 0;
            for (std::size_t c = 0; c < 3; ++c)
            {
                same = same && a[i + c] == b[i + c];
                distance += std::abs(a[i + c] - clear[c]);
            }
            differing += same ? 0 : 1;
            ground += distance > 3 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(ground, static_cast<std::size_t>(kViewWidth * kViewHeight / 10));
        if (differing != 0 || HasFailure())
        {
            const std::filesystem::path folder = demoDataFolder().parent_path();
            writePng(folder / (name + "-culled.png"), kViewWidth, kViewHeight, culled->pixels);
            writePng(folder / (name + "-whole.png"), kViewWidth, kViewHeight, whole->pixels);
        }
    }

    SceneKit kit{true, kViewWidth, kViewHeight};
    std::unique_ptr<WorldScene> scene;
};

TEST_F(TerrainViewFrameTest, theWorldCameraSeesTheSameGroundInTownAtTheCornersAndAlongTheEdges)
{
    struct Place
    {
        const char* name;
        int x;
        int y;
    };
    const Place places[] = {
        {"town", 125, 127},       {"south-west", 1, 1}, {"south-east", 254, 1}, {"north-west", 1, 254},
        {"north-east", 254, 254}, {"south", 128, 1},    {"west", 1, 128},       {"east", 254, 128},
        {"north", 128, 254},      {"hill", 64, 190},    {"grass", 40, 60},
    };
    const FrameInfo frame = kit.frame(0.5f);
    for (const Place& place : places)
    {
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), place.x, place.y,
                                              0.0f);
        expectSameFrame(scene->camera(frame), std::string("world-") + place.name);
    }
}

TEST_F(TerrainViewFrameTest, theGroundIsTheSameWithoutTheBlendedTrianglesBelowTheCutOff)
{
    TerrainRenderer everyTriangle;
    everyTriangle.build(scene->testState().world->terrainSource(), true);
    everyTriangle.setLight(scene->testState().world->blendedLight);
    everyTriangle.uploadLight();
    const auto blendIndices = [](const TerrainRenderer& terrain)
    {
        std::int64_t count = 0;
        for (const TerrainBatch& batch : terrain.batches())
        {
            const bool blended = batch.pass == TerrainPass::Blend || batch.pass == TerrainPass::Mixed;
            count += blended ? batch.indexCount : 0;
        }
        return count;
    };
    // The demo map's blend alpha runs in waves: a good part of its blended triangles is clear.
    EXPECT_LT(blendIndices(scene->testState().terrain), blendIndices(everyTriangle) * 9 / 10);

    const FrameInfo frame = kit.frame(0.5f);
    for (const auto& [name, x, y] : {std::tuple{"town", 125, 127},
                                     {"hill", 64, 190},
                                     {"grass", 40, 60},
                                     {"south-west", 1, 1},
                                     {"north-east", 254, 254}})
    {
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), x, y, 0.0f);
        expectSameFrame(scene->camera(frame), std::string("clear-") + name, &everyTriangle);
    }
}

// Each blended cell drawn once, both layers mixed in its shader, against the ground tile and the blended layer
// drawn one over the other: the world camera at the hero, the edges, a corner, the hill and the grass, under the
// world's linear fog, a coloured exponential fog and none; from under the ground, where only the blended layer's
// back faces show; and along the launcher's path, whose linear fog is coloured.
TEST_F(TerrainViewFrameTest, theMixedGroundIsTheGroundOfTheTwoPassesToTheByte)
{
    TerrainRenderer twoPasses;
    twoPasses.build(scene->testState().world->terrainSource(), false, true);
    twoPasses.setLight(scene->testState().world->blendedLight);
    twoPasses.uploadLight();
    const auto passes = [](const TerrainRenderer& terrain, TerrainPass pass)
    {
        return std::count_if(terrain.batches().begin(), terrain.batches().end(),
                             [pass](const TerrainBatch& batch) { return batch.pass == pass; });
    };
    ASSERT_GT(passes(scene->testState().terrain, TerrainPass::Mixed), 0);
    ASSERT_EQ(passes(scene->testState().terrain, TerrainPass::Blend), 0);
    ASSERT_EQ(passes(twoPasses, TerrainPass::Mixed), 0);

    const FrameInfo frame = kit.frame(0.5f);
    for (const auto& [name, x, y] : {std::tuple{"town", 125, 127},
                                     {"south", 128, 3},
                                     {"west", 1, 128},
                                     {"north-east", 252, 252},
                                     {"hill", 64, 190},
                                     {"grass", 40, 60}})
    {
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), x, y, 0.0f);
        const RenderView view = scene->camera(frame);
        ASSERT_GT(view.fogEnd, 0.0f);
        expectSameFrame(view, std::string("mixed-") + name, &twoPasses);
        RenderView exponential = view;
        exponential.fogEnd = 0.0f;
        exponential.fogColour = {0.7f, 0.5f, 0.3f, 1.0f / 3000.0f};
        expectSameFrame(exponential, std::string("mixed-exponential-") + name, &twoPasses);
        RenderView clear = exponential;
        clear.fogColour[3] = 0.0f;
        expectSameFrame(clear, std::string("mixed-no-fog-") + name, &twoPasses);
    }

    // Under the blended south edge, looking up and along it.
    const auto ground = [this](float cx, float cy) {
        return Vec3{cx * 100.0f, cy * 100.0f, scene->testState().world->heightAt(cx * 100.0f, cy * 100.0f)};
    };
    RenderView below = scene->camera(frame);
    below.view = lookAt(ground(128.0f, 2.0f) - Vec3{0.0f, 0.0f, 400.0f}, ground(128.0f, 12.0f), {0.0f, 0.0f, 1.0f});
    expectSameFrame(below, "mixed-below", &twoPasses);

    const std::vector<CameraKey> keys = buildCameraKeys(launcherPlaces[0].keys, 0, *scene->testState().world);
    for (double time = 0.0; time < placeCycleSeconds(); time += 10.0)
    {
        const CameraPose pose = groundedPose(cameraPoseAt(keys, 0, time), &*scene->testState().world);
        expectSameFrame(launcherView(pose, kViewWidth, kViewHeight, {0.5f, 0.6f, 0.8f}),
                        "mixed-launcher-" + std::to_string(static_cast<int>(time * 100.0)), &twoPasses);
    }
}

// The whole world frame with monsters standing about the hero: drawing their opaque bodies before the ground gives
// the frame of drawing them after it, to the byte, and so does the ground of two passes (a blended cell's ground
// tile and then its layer 2) over the bodies drawn first. Where no grass is in view all of them go first; out on
// the grass, those with a blade in front of them (whose half-transparent blade shows the ground, not the body,
// through it) stay after the ground, and so do those that could meet one of them at equal depth.
TEST_F(TerrainViewFrameTest, bodiesDrawnBeforeTheGroundLeaveTheFrameAsItWas)
{
    // Monsters from the red kit model.
    scene->testState().characters.catalog = kitMonsterCatalog(1.0f);
    const FrameInfo frame = kit.frame(0.5f);
    std::uint16_t id = 1000;
    struct Place
    {
        const char* name;
        int x;
        int y;
        bool grass;     ///< in view
        bool someAfter; ///< bodies with a blade in front
    };
    // On the hill the blades in view stand far behind every body.
    for (const Place& place : {Place{"town", 125, 127, false, false},
                               {"south", 128, 3, false, false},
                               {"north-east", 252, 252, false, false},
                               {"grass", 104, 58, true, true},
                               {"grass-town", 118, 112, true, true},
                               {"hill", 64, 190, true, false}})
    {
        SCOPED_TRACE(place.name);
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), place.x, place.y,
                                              0.0f);
        for (int i = 0; i < 36; ++i)
        {
            ViewportEntry entry;
            entry.kind = kViewportMonster;
            entry.id = id++;
            entry.x = entry.targetX = static_cast<std::uint8_t>(std::clamp(place.x + (i % 6 - 3) * 2, 0, 255));
            entry.y = entry.targetY = static_cast<std::uint8_t>(std::clamp(place.y + (i / 6 - 3) * 2, 0, 255));
            entry.type = 1;
            scene->testState().characters.add(*scene->testState().world, entry, scene->testState().pathFinder,
                                              scene->testState().attributeCopy);
            ASSERT_NE(scene->testState().characters.find(entry.id), nullptr);
        }
        for (int i = 0; i < 5; ++i)
        {
            scene->simulate(WorldScene::kTickSeconds);
        }
        // Bodies first, bodies after, and bodies first over the ground of two passes.
        std::array<std::optional<Image>, 3> frames;
        for (std::size_t f = 0; f < frames.size(); ++f)
        {
            scene->testState().bodiesBeforeGround = f != 1;
            if (f == 2)
            {
                scene->testState().terrain.build(scene->testState().world->terrainSource(), false, true);
            }
            scene->prepare(frame);
            ASSERT_EQ(scene->testState().terrain.drawsGrass(scene->camera(frame)), place.grass);
            if (f == 0)
            {
                // Bodies went first, and on the grass some stayed after the ground.
                const auto& ranges = kit.renderer.layerRanges();
                const auto world =
                    std::find_if(ranges.begin(), ranges.end(), [](const auto& range) { return range.layer == 0; });
                ASSERT_NE(world, ranges.end());
                EXPECT_GT(world->depthFirstEnd - world->depthFirst, 30);
                EXPECT_GT(world->depthFirstSplit - world->depthFirst, 10);
                EXPECT_EQ(world->depthFirstEnd - world->depthFirstSplit > 0, place.someAfter);
                // Their opaque shadows sorted before them, which must stay off the bodies standing in front.
                EXPECT_GT(world->depthFirst - world->first, 30);
            }
            kit.device->requestCapture();
            kit.context.beginPass(kit.device->swapchain(), scene->clearColor());
            scene->render(frame);
            kit.context.endPass();
            kit.device->present();
            frames[f] = kit.device->takeCapture();
            ASSERT_TRUE(frames[f].has_value());
        }
        scene->testState().terrain.build(scene->testState().world->terrainSource());
        for (const std::size_t f : {1, 2})
        {
            std::size_t differing = 0;
            for (std::size_t i = 0; i < frames[0]->pixels.size(); ++i)
            {
                differing += frames[0]->pixels[i] != frames[f]->pixels[i] ? 1 : 0;
            }
            EXPECT_EQ(differing, 0u) << (f == 1 ? "bodies after the ground" : "the ground of two passes");
            if (differing != 0)
            {
                const std::filesystem::path folder = demoDataFolder().parent_path();
                writePng(folder / (std::string("bodies-first-") + place.name + ".png"), kViewWidth, kViewHeight,
                         frames[0]->pixels);
                writePng(folder / (std::string(f == 1 ? "bodies-after-" : "bodies-two-passes-") + place.name + ".png"),
                         kViewWidth, kViewHeight, frames[f]->pixels);
            }
        }
    }
}

TEST_F(TerrainViewFrameTest, theLauncherPathSeesTheSameGroundAlongItsKeysAndTurns)
{
    const std::vector<CameraKey> keys = buildCameraKeys(launcherPlaces[0].keys, 0, *scene->testState().world);
    ASSERT_FALSE(keys.empty());
    // The first place's path, the turn away from it and the turn back into it at the end of the cycle.
    int views = 0;
    for (double time = 0.0; time < placeCycleSeconds(); time += 1.25)
    {
        const PlacePhase phase = placePhase(time);
        if (phase.place != 0 && wantedPlace(phase) != 0)
        {
            continue;
        }
        const CameraPose pose = groundedPose(cameraPoseAt(keys, 0, time), &*scene->testState().world);
        expectSameFrame(launcherView(pose, kViewWidth, kViewHeight, {0.5f, 0.6f, 0.8f}),
                        "launcher-" + std::to_string(static_cast<int>(time * 100.0)));
        ++views;
    }
    EXPECT_GT(views, 10);
}

} // namespace
} // namespace zq::test

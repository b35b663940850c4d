// The terrain light as the world scene keeps it from frame to frame (only the rows that lights touched blended,
// their bytes compared, the run of changed rows uploaded) gives the ground that a light blended, converted and
// uploaded whole gives, to the byte: before a light is added at the hero, while it shines and fades over the next
// ticks, and after it is gone. And the added light shows on the ground, and is gone from it two ticks later.
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

constexpr int kLightWidth = 640;
constexpr int kLightHeight = 480;

std::optional<Image> terrainFrame(SceneKit& kit, TerrainRenderer& terrain, const RenderView& view)
{
    kit.device->requestCapture();
    kit.context.beginPass(kit.device->swapchain(), ClearColor{0.1f, 0.0f, 0.3f, 1.0f});
    terrain.draw(view, terrainAnimation(0, 4321, false), kit.samplers);
    kit.context.endPass();
    kit.device->present();
    return kit.device->takeCapture();
}

std::size_t differingBytes(const Image& a, const Image& b)
{
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    {
        differing += a.pixels[i] != b.pixels[i] ? 1 : 0;
    }
    return differing;
}

TEST(WorldLightFrameTest, theGroundUnderAChangingLightIsTheGroundOfALightUploadedWhole)
{
    SceneKit kit{true, kLightWidth, kLightHeight};
    ASSERT_NE(kit.device, nullptr);
    std::unique_ptr<WorldScene> scene = makeScene(kit);
    scene->adoptWorld(kit.demoWorld());
    ASSERT_FALSE(scene->testState().terrain.batches().empty());
    // Out on the grass, away from the town's fires: only the added light changes the ground here.
    scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), 40, 60, 0.0f);
    const FrameInfo frame = kit.frame(0.5f);
    constexpr int kLitStep = 2;
    std::optional<Image> unlit;
    for (int step = 0; step < 7; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        scene->simulate(WorldScene::kTickSeconds);
        if (step == kLitStep)
        {
            scene->testState().world->addLight({4050.0f, 6050.0f, 0.0f}, {0.8f, 0.5f, 0.1f}, 6);
        }
        scene->prepare(frame);

        const float t = scene->interpolationFactor(frame);
        const World& world = *scene->testState().world;
        std::vector<Vec3> blended(kMapCells);
        for (std::size_t i = 0; i < kMapCells; ++i)
        {
            blended[i] = world.previousLight[i] + (world.currentLight[i] - world.previousLight[i]) * t;
        }
        TerrainRenderer whole;
        whole.build(world.terrainSource());
        whole.setLight(blended);
        whole.uploadLight();

        const RenderView view = scene->camera(frame);
        const std::optional<Image> kept = terrainFrame(kit, scene->testState().terrain, view);
        const std::optional<Image> reference = terrainFrame(kit, whole, view);
        ASSERT_TRUE(kept && reference);
        const std::size_t differing = differingBytes(*kept, *reference);
        EXPECT_EQ(differing, 0u);
        if (step == 0)
        {
            unlit = kept;
        }
        if (step == kLitStep)
        {
            EXPECT_GT(differingBytes(*kept, *unlit), 3000u) << "the light added at the hero shows";
        }
        if (step >= kLitStep + 2)
        {
            EXPECT_EQ(differingBytes(*kept, *unlit), 0u) << "two ticks on, the light is gone";
        }
        if (differing != 0)
        {
            const std::filesystem::path folder = demoDataFolder().parent_path();
            writePng(folder / ("light-kept-" + std::to_string(step) + ".png"), kLightWidth, kLightHeight, kept->pixels);
            writePng(folder / ("light-whole-" + std::to_string(step) + ".png"), kLightWidth, kLightHeight,
                     reference->pixels);
        }
    }
}

} // namespace
} // namespace zq::test

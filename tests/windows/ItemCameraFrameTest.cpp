// A window item over the world under the offscreen driver: the world's model drawn first with the scene
// camera, then the inventory's item with the item camera in the same pass and depth buffer. Where the two
// overlap the item shows; beside it the world model does. Saved as a PNG for a look.
#include "graphics/UiCanvas.hpp"
#include "tests/support/ItemWindowStage.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "windows/ItemModels.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using zq::test::at;
using zq::test::near;
using zq::test::Rgb;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

TEST(ItemCameraFrameTest, aWindowItemLiesInFrontOfTheWorld)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& folder = kit.folder;
    zq::test::writeKitSword(kit.root, {128, 128, 128});
    kit.openData(1);
    zq::TextureCache& textures = kit.textures();
    zq::test::ItemWindowStage stage(kit);
    zq::ModelRenderer& renderer = stage.renderer;
    zq::InventoryWindow& window = stage.inventory;
    window.isOpen = true;
    window.setSlot(12, zq::testkit::packItem({0}));
    const zq::Model* sword = stage.players.itemModel(0);
    ASSERT_NE(sword, nullptr);

    // The world: the same sword seen from its flat side, close enough that its blade is a band across the
    // middle of the screen, tinted blue.
    const zq::RenderView world = kit.view({-60, -60, 0}, {0, -60, 0}, 1.0f, 10.0f, 1000.0f);
    std::vector<zq::Matrix3x4> pose(sword->skeleton.boneCount());
    sword->skeleton.evaluate(zq::ActionFrame{}, zq::PoseOptions{}, pose);

    zq::UiCanvas canvas({}, 12.0f); // one pixel per interface unit at 640 x 480
    const zq::RenderView itemCamera = zq::itemPreviewProjection(canvas, kHeight, false);

    const auto frame = [&](bool withItem, const std::filesystem::path& png)
    {
        renderer.beginFrame();
        zq::ModelDraw instance;
        instance.model = sword;
        instance.paletteBase = renderer.addBonePalette(pose);
        instance.colour = {0.2f, 0.2f, 1.0f};
        stage.body.draw(instance, zq::ModelDrawOptions{}, 0.0f);
        if (withItem)
        {
            window.prepareItems(renderer, stage.body, {0.0f, 0.0f}, 0.0f);
        }
        renderer.upload();
        return kit.capture(
            zq::test::kInterfaceClear,
            [&]
            {
                renderer.render(world, kit.samplers(), textures.white(), 0);
                renderer.render(itemCamera, kit.samplers(), textures.white(), 2);
            },
            png);
    };

    const std::filesystem::path png = folder / "window-item-over-world.png";
    const std::optional<zq::Image> alone = frame(false, folder / "world-alone.png");
    const std::optional<zq::Image> both = frame(true, png);
    ASSERT_TRUE(alone && both);
    ASSERT_EQ(both->width, kWidth);
    ASSERT_EQ(both->height, kHeight);

    const Rgb worldColour{26, 26, 128};
    const Rgb itemColour{128, 128, 128};
    // Beside the item the world model shows, the same with and without it.
    EXPECT_TRUE(near(at(*alone, 100, kHeight / 2), worldColour, 4)) << "see " << png;
    EXPECT_EQ(at(*both, 100, kHeight / 2), at(*alone, 100, kHeight / 2));

    // The item sits in its bag cell (465..485 x 200..260); wherever it changed the picture over the world
    // band, it shows its own colour.
    int overWorld = 0;
    int outsideCell = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            if (at(*both, x, y) == at(*alone, x, y))
            {
                continue;
            }
            if (x < 455 || x > 495 || y < 185 || y > 275)
            {
                ++outsideCell;
                continue;
            }
            if (near(at(*alone, x, y), worldColour, 4))
            {
                ++overWorld;
                EXPECT_TRUE(near(at(*both, x, y), itemColour, 40)) << x << "," << y << " see " << png;
            }
        }
    }
    EXPECT_GT(overWorld, 20) << "the item covers part of the world band (see " << png << ")";
    EXPECT_EQ(outsideCell, 0) << "see " << png;
}

} // namespace

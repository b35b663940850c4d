// Item drawing in a rendered frame under the offscreen driver: the kit sword at levels 0, 7 and 11 and with
// the excellent layer, one above the other, checked at blade pixels and saved as a PNG for a look.
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "tests/support/FrameKit.hpp"
#include "world/ItemModelDrawing.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::test::Pixel;
using zq::test::Rgb;

class ItemModelFrameTest : public ::testing::Test
{
protected:
    zq::test::FrameKit kit{kWidth, kHeight};
};

TEST_F(ItemModelFrameTest, levelLayersBrightenTheBladeAndTheExcellentLayerPulses)
{
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& root = kit.root;
    // The sword parts and the layer pictures are on disk before openData runs, because the library
    // and the texture cache made below read from the data it opens.
    zq::test::writeKitSwordParts(root,
                                 {{{128, 128, 128}, {120, 90, 40}, {70, 40, 20}, {120, 90, 40}}}); // the blade first
    // Each picture is one flat colour, so a layer adds the same amount wherever it is sampled. The
    // blade checks then don't depend on how texture coordinates move with time.
    zq::test::writeSolidPictures(root / "Effect", {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ", "bab2.OZJ"}, 8,
                                 {100, 100, 100});
    kit.openData(1);
    zq::TextureCache& textures = kit.textures();
    zq::ModelLibrary library(kit.data(), textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    zq::PlayerModels models(&library, textures, nullptr);
    const zq::Model* sword = models.itemModel(0);
    ASSERT_NE(sword, nullptr);

    // The camera looks along +x at the blades' flat side; they run to the right (towards -y).
    const zq::test::FrameCamera camera = kit.camera({-250, -60, 0}, {0, -60, 0}, 1.0f, 10.0f, 1000.0f);

    // Entry i is drawn at height rows[i], so the plain sword is at the top and the excellent one
    // at the bottom. The blade lambda below uses the same index.
    const zq::ItemRef items[] = {{0, 0, 0}, {0, 7, 0}, {0, 11, 0}, {0, 0, 1}};
    const float rows[] = {75.0f, 25.0f, -25.0f, -75.0f};
    // The pose is evaluated once and shared; each instance adds its own palette from it, so the
    // four swords differ only in height and item.
    std::vector<zq::Matrix3x4> pose(sword->skeleton.boneCount());
    sword->skeleton.evaluate(zq::ActionFrame{}, zq::PoseOptions{}, pose);

    // Draws all four swords at one clock time. timeMs feeds both the glow colour and the item
    // layers and nothing else changes between calls, so a difference between two captures comes
    // from the clock.
    const auto frame = [&](float timeMs, const std::filesystem::path& png)
    {
        renderer.beginFrame();
        for (std::size_t i = 0; i < 4; ++i)
        {
            zq::ModelDraw instance;
            instance.model = sword;
            instance.paletteBase = renderer.addBonePalette(pose);
            instance.position = {0, 0, rows[i]};
            zq::ModelDrawOptions pass;
            zq::applyItemGlow(pass, zq::itemGlowColour(items[i].type, timeMs));
            zq::drawItemModel(body, instance, pass, items[i], {1, 1, 1}, timeMs, nullptr,
                              models.effectTexture(zq::EffectItemLayer));
        }
        // The upload waits until the loop has added every palette and draw, and must come before
        // worldFrame is given the renderer.
        renderer.upload();
        std::optional<zq::Image> capture = kit.worldFrame(zq::test::kInterfaceClear, camera, &renderer, {}, png);
        EXPECT_TRUE(capture.has_value());
        return capture;
    };

    const std::filesystem::path png = kit.folder / "item-levels.png";
    const std::optional<zq::Image> first = frame(1000.0f, png);
    const std::optional<zq::Image> later = frame(1500.0f, kit.folder / "item-levels-later.png");
    ASSERT_TRUE(first && later);
    ASSERT_EQ(first->width, kWidth);
    const auto at = [](const zq::Image& image, Pixel p) { return zq::test::pixelAt(image, p); };
    // Projects a point on the blade of one row to its pixel. The bounds check reports a camera or
    // row change that moves the point out of the picture, where pixelAt has nothing to read.
    const auto blade = [&](std::size_t row)
    {
        const Pixel p = camera.project({0, -60, rows[row]});
        EXPECT_TRUE(p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) << row;
        return p;
    };

    const Rgb plain = at(*first, blade(0));
    EXPECT_NEAR(plain[0], 128, 4) << "the level-0 blade shows its grey texture (see " << png << ")";
    EXPECT_NEAR(plain[1], 128, 4);
    EXPECT_NEAR(plain[2], 128, 4);
    const Rgb seven = at(*first, blade(1));
    const Rgb eleven = at(*first, blade(2));
    // The margin of 40 is well above the tolerance of 4 on the plain blade: with plain red at 128,
    // this needs more than 168.
    EXPECT_GT(seven[0], plain[0] + 40) << "the level-7 chrome layer adds red (see " << png << ")";
    EXPECT_GT(eleven[0], plain[0] + 40) << "so do the level-11 layers";
    EXPECT_GT(seven[0], seven[2]) << "in the orange level colour";

    const Rgb excellentNow = at(*first, blade(3));
    const Rgb excellentLater = at(*later, blade(3));
    EXPECT_NE(excellentNow, excellentLater) << "the excellent layer pulses";
    // This is the control for the check above: the same clock step must leave an item without
    // layers exactly equal.
    EXPECT_EQ(at(*first, blade(0)), at(*later, blade(0))) << "the plain blade does not";

    const Rgb clear = zq::test::rgbOf(zq::test::kInterfaceClear);
    // Two opposite corners, the middle of the left edge and the gap halfway between the first two
    // blades must keep the clear colour, so a layer that spills beyond its sword is noticed.
    for (const Pixel p : {Pixel{2, 2}, Pixel{kWidth - 3, kHeight - 3}, Pixel{2, kHeight / 2},
                          Pixel{blade(0).x, (blade(0).y + blade(1).y) / 2}})
    {
        const Rgb got = at(*first, p);
        for (std::size_t c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(got[c], clear[c], 1) << "background at " << p.x << "," << p.y;
        }
    }
}

} // namespace

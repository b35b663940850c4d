// The chaos mix box with sparkles and the item question drawn for real under the offscreen driver, checked at
// pixels and saved as PNG files for a look.
#include "graphics/FontFiles.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/support/ItemWindowStage.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"
#include "windows/ChaosMixWindow.hpp"
#include "windows/ItemMessageBox.hpp"
#include "windows/ItemModels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace
{

using zq::test::at;
using zq::test::brightness;
using zq::test::near;
using zq::test::Rgb;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

TEST(ChaosMixFrameTest, theMixBoxWithSparklesAndTheItemQuestion)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& folder = kit.folder;
    zq::test::writeKitSword(kit.root, {200, 200, 60});
    kit.openData(1);
    kit.addWindowArt();
    kit.addFlatArt({{"Interface/Item_box.jpg", 32, 0xffa0a0a0u},
                    {"Interface/InventoryBox2.jpg", 32, 0xffa0a0a0u},
                    {"Interface/mix_button1.jpg", 64, 0xff0080c0u},
                    {"Interface/Message_box1.jpg", 256, 0xff303030u},
                    {"Interface/Message_box2.jpg", 256, 0xff505050u},
                    {"Interface/ok.jpg", 128, 0xff00c000u},
                    {"Interface/cancel.jpg", 128, 0xff0000c0u},
                    {"Effect/Shiny01.jpg", 32, 0xff404040u},
                    {"Effect/Shiny02.jpg", 32, 0xff404040u},
                    {"Effect/flare01.jpg", 32, 0xff404040u}});
    zq::TextureCache& textures = kit.textures();

    zq::test::ItemWindowStage stage(kit,
                                    [](zq::testkit::GameTablesBuilder& tables)
                                    {
                                        tables.item(399, zq::testkit::itemDefinition("Chaos", 1, 1));
                                        for (int id = 160; id < 900; ++id)
                                        {
                                            tables.text(id, "T" + std::to_string(id));
                                        }
                                    });
    const zq::ItemPrices prices;

    zq::ChaosMixWindow mix(textures, stage.gameData(), prices);
    mix.open();
    mix.dialog = 0;
    ASSERT_TRUE(mix.box.put(0, zq::testkit::packItem({0})));   // column 0, rows 0..2
    ASSERT_TRUE(mix.box.put(3, zq::testkit::packItem({399}))); // column 3, row 0
    mix.state = 1;
    // Small sparkles in the middle of their cells, so that a cell's corner keeps its own tint.
    for (zq::Sparkle& s : mix.sparkles)
    {
        s = zq::Sparkle{1.0f, 0.5f, 2.0f, 10.0f, 10.0f};
    }

    zq::ItemMessageBox question(textures, stage.gameData());
    question.askForItem(20, zq::testkit::packItem({0, 2}));

    zq::UiCanvas canvas(zq::embeddedFont(1), 12.0f);
    const zq::UiMouse mouse;
    zq::test::ItemLayer itemLayer{stage.renderer, zq::itemPreviewProjection(canvas, kHeight, false)};
    const auto frame = [&](const std::function<void()>& draw, bool withModel, const std::filesystem::path& png)
    {
        return kit.interfaceFrame(
            canvas,
            [&]
            {
                draw();
                if (withModel)
                {
                    // A quarter turn shows the blade's flat side.
                    question.prepareItem(stage.renderer, stage.body, stage.inventory, 1000.0f);
                }
            },
            png, &itemLayer);
    };

    const std::filesystem::path mixPng = folder / "chaos-mix-sparkles.png";
    const std::optional<zq::Image> mixFrame = frame(
        [&]
        {
            mix.prepare(canvas, mouse, stage.inventory);
            mix.prepareOverlay(canvas, mouse, stage.inventory, 0.0);
        },
        false, mixPng);
    const std::filesystem::path questionPng = folder / "item-question.png";
    const auto drawQuestion = [&]
    {
        question.prepareFrame(canvas);
        question.prepareTexts(canvas, mouse);
    };
    const std::optional<zq::Image> questionFrame = frame(drawQuestion, true, questionPng);
    const std::optional<zq::Image> questionAlone = frame(drawQuestion, false, folder / "item-question-alone.png");
    ASSERT_TRUE(mixFrame && questionFrame && questionAlone);
    ASSERT_EQ(mixFrame->width, kWidth);

    const Rgb clear{26, 26, 77};
    // Covered cells are tinted darker than free ones; the corner of a covered cell is clear of its sparkle.
    const Rgb covered = at(*mixFrame, 276, 131);
    const Rgb free = at(*mixFrame, 376, 171);
    EXPECT_TRUE(near(free, {160, 160, 160}, 4)) << "see " << mixPng;
    EXPECT_TRUE(near(covered, {128, 128, 128}, 4)) << "see " << mixPng;
    EXPECT_EQ(at(*mixFrame, 336, 111), covered) << "see " << mixPng;
    // The sparkle in the middle of a covered cell adds light to it.
    const Rgb sparkle = at(*mixFrame, 285, 140);
    EXPECT_GT(brightness(sparkle), brightness(covered) + 60) << "see " << mixPng;
    EXPECT_GT(sparkle[0], sparkle[2]) << "see " << mixPng; // warm: red above blue
    // No sparkle over a free cell.
    EXPECT_EQ(at(*mixFrame, 345, 130), free) << "see " << mixPng;
    EXPECT_TRUE(near(at(*mixFrame, 100, 300), clear, 2)) << "see " << mixPng;
    EXPECT_TRUE(near(at(*mixFrame, 550, 300), clear, 2)) << "see " << mixPng;

    // The item question: the OK art at (234, 190), the model inside its rectangle and nowhere else.
    EXPECT_TRUE(near(at(*questionFrame, 236, 192), {0, 192, 0}, 4)) << "see " << questionPng;
    EXPECT_TRUE(near(at(*questionFrame, 302, 209), {0, 192, 0}, 4)) << "see " << questionPng;
    EXPECT_TRUE(near(at(*questionFrame, 335, 192), {192, 0, 0}, 4)) << "see " << questionPng;
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            if (at(*questionFrame, x, y) == at(*questionAlone, x, y))
            {
                continue;
            }
            const bool inRect = x >= 235 && x < 295 && y >= 105 && y < 185;
            ++(inRect ? inside : outside);
        }
    }
    EXPECT_GT(inside, 20) << "the model shows in its place (see " << questionPng << ")";
    EXPECT_EQ(outside, 0) << "see " << questionPng;
    EXPECT_TRUE(near(at(*questionFrame, 100, 300), clear, 2)) << "see " << questionPng;
    EXPECT_TRUE(near(at(*questionFrame, 320, 300), clear, 2)) << "see " << questionPng;
}

} // namespace

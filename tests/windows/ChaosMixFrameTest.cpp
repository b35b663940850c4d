// The chaos mix box with sparkles and the item question drawn for real under the offscreen driver, checked at
// pixels and saved as PNG files for a look.
#include "app/core/DataFolder.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"
#include "windows/ChaosMixWindow.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemMessageBox.hpp"
#include "windows/ItemModels.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::array<float, 4> kClear{0.1f, 0.1f, 0.3f, 1.0f};

using Rgb = std::array<int, 3>;

Rgb at(const zq::Image& image, int x, int y)
{
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
    return Rgb{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (std::size_t c = 0; c < 3; ++c)
    {
        if (std::abs(a[c] - b[c]) > tolerance)
        {
            return false;
        }
    }
    return true;
}

int brightness(const Rgb& c)
{
    return c[0] + c[1] + c[2];
}

TEST(ChaosMixFrameTest, theMixBoxWithSparklesAndTheItemQuestion)
{
    zq::testing::GlWindow gl{kWidth, kHeight};
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    const std::filesystem::path root = folder / "Data";
    zq::test::writeFile(root / "Item/Sword01.bmd",
                        zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitSword()), 10));
    for (const char* name : {"KitSword0.OZJ", "KitSword1.OZJ", "KitSword2.OZJ", "KitSword3.OZJ"})
    {
        zq::test::writeFile(root / "Item" / name, zq::testkit::solidOzj(8, 200, 200, 60));
    }
    const zq::DataFolder data(root);
    const zq::Samplers samplers(1);
    zq::TextureCache textures(data);
    struct Art
    {
        const char* path;
        int size;
        std::uint32_t colour;
    };
    for (const Art& art :
         {Art{"Interface/Item_Back01.jpg", 256, 0xff203040u}, Art{"Interface/Item_Back02.jpg", 256, 0xff203040u},
          Art{"Interface/exit_01.jpg", 32, 0xff2020a0u}, Art{"Interface/Item_box.jpg", 32, 0xffa0a0a0u},
          Art{"Interface/InventoryBox2.jpg", 32, 0xffa0a0a0u}, Art{"Interface/mix_button1.jpg", 64, 0xff0080c0u},
          Art{"Interface/Message_box1.jpg", 256, 0xff303030u}, Art{"Interface/Message_box2.jpg", 256, 0xff505050u},
          Art{"Interface/ok.jpg", 128, 0xff00c000u}, Art{"Interface/cancel.jpg", 128, 0xff0000c0u},
          Art{"Effect/Shiny01.jpg", 32, 0xff404040u}, Art{"Effect/Shiny02.jpg", 32, 0xff404040u},
          Art{"Effect/flare01.jpg", 32, 0xff404040u}})
    {
        textures.addFlat(art.path, art.size, art.size, 1, art.colour);
    }

    zq::ModelLibrary library(data, textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    zq::testkit::GameTablesBuilder tables;
    tables.item(0, zq::testkit::itemDefinition("Kris", 1, 3));
    tables.item(399, zq::testkit::itemDefinition("Chaos", 1, 1));
    for (int id = 160; id < 900; ++id)
    {
        tables.text(id, "T" + std::to_string(id));
    }
    zq::PlayerModels players(&library, textures, &tables.gameData());
    zq::InventoryWindow inventory(textures, tables.gameData(), players, library);
    const zq::ItemPrices prices;

    zq::ChaosMixWindow mix(textures, tables.gameData(), prices);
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

    zq::ItemMessageBox question(textures, tables.gameData());
    question.askForItem(20, zq::testkit::packItem({0, 2}));

    zq::UiCanvas canvas(zq::embeddedFont(1), 12.0f);
    const zq::RenderView itemCamera = zq::itemPreviewProjection(canvas, kHeight, false);
    const zq::UiMouse mouse;
    const auto frame = [&](const std::function<void()>& draw, bool withModel, const std::filesystem::path& png)
    {
        canvas.beginFrame(kWidth, kHeight);
        renderer.beginFrame();
        draw();
        if (withModel)
        {
            // A quarter turn shows the blade's flat side.
            question.prepareItem(renderer, body, inventory, 1000.0f);
        }
        canvas.upload();
        renderer.upload();
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), kClear);
        canvas.render(samplers, textures.white(), -1);
        renderer.render(itemCamera, samplers, textures.white(), 2);
        gl.context->endPass();
        gl.device->present();
        std::optional<zq::Image> capture = gl.device->takeCapture();
        if (capture)
        {
            EXPECT_TRUE(zq::test::writePng(png, capture->width, capture->height, capture->pixels));
        }
        return capture;
    };

    const std::filesystem::path mixPng = folder / "chaos-mix-sparkles.png";
    const std::optional<zq::Image> mixFrame = frame(
        [&]
        {
            mix.prepare(canvas, mouse, inventory);
            mix.prepareOverlay(canvas, mouse, inventory, 0.0);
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

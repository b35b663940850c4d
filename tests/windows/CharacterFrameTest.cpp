// The character window, the item level table and the accept box drawn for real under the offscreen driver,
// checked at pixels and saved as PNG files for a look.
#include "app/core/DataFolder.hpp"
#include "data/DataTables.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"
#include "windows/AcceptBox.hpp"
#include "windows/CharacterWindow.hpp"
#include "windows/InfoPanel.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>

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

struct Counts
{
    int red = 0;
    int white = 0;
};

/// Text pixels in a band: the level table's red (0xff1933ff) and white.
Counts textPixels(const zq::Image& image, int left, int right, int top, int bottom)
{
    Counts counts;
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            const Rgb c = at(image, x, y);
            counts.red += near(c, {255, 51, 25}, 40) ? 1 : 0;
            counts.white += c[0] > 200 && c[1] > 200 && c[2] > 200 ? 1 : 0;
        }
    }
    return counts;
}

TEST(CharacterFrameTest, sheetLevelTableAndAcceptBoxShowTheirArtAndColours)
{
    zq::testing::GlWindow gl{kWidth, kHeight};
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    const zq::DataFolder data(folder / "Data");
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
          Art{"Interface/Level_box.jpg", 128, 0xff505050u}, Art{"Interface/level_01.jpg", 32, 0xff00c000u},
          Art{"Interface/level_02.jpg", 32, 0xff00ff00u}, Art{"Interface/exit_01.jpg", 32, 0xff2020a0u},
          Art{"Interface/accept_box01.jpg", 32, 0xffffffffu}, Art{"Interface/accept_box02.jpg", 32, 0xff00ff00u},
          Art{"Interface/Message_box.jpg", 256, 0xffc0c0c0u}})
    {
        textures.addFlat(art.path, art.size, art.size, 1, art.colour);
    }

    zq::testkit::GameTablesBuilder tables;
    tables.text(160, "Item levels").text(161, "Lv").text(162, "Dmg").text(166, "Str").text(167, "Dex");
    tables.text(228, "Confirm").text(229, "Cancel").text(447, "I accept");
    zq::ItemDefinition sword = zq::testkit::itemDefinition("Sword", 1, 3);
    sword.stats[0] = 10;
    sword.stats[1] = 15;
    sword.dropLevel = 20;
    sword.strengthRequirement = 60;
    tables.item(0, sword);

    zq::CharacterWindow window(textures, tables.gameData());
    window.open = true;
    zq::CharacterSheet sheet;
    sheet.name = "Hero";
    sheet.classText = "Knight";
    sheet.levelText = "Level 40";
    sheet.pointsText = "Points 5";
    for (std::size_t i = 0; i < 4; ++i)
    {
        sheet.stats[i].label = "Stat";
    }

    zq::InfoPanel panel;
    panel.state = 3;
    panel.itemType = 0;
    zq::HeroProfile hero;
    hero.strength = zq::levelRow(0, sword, 5).strengthRequired;

    zq::AcceptBox box(textures, tables.gameData());
    box.open();

    zq::UiCanvas canvas(zq::embeddedFont(1), 12.0f);
    const zq::UiMouse mouse;
    const auto frame = [&](const std::function<void()>& draw, const std::filesystem::path& png)
    {
        canvas.beginFrame(kWidth, kHeight);
        draw();
        canvas.upload();
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), kClear);
        canvas.render(samplers, textures.white(), -1);
        gl.context->endPass();
        gl.device->present();
        std::optional<zq::Image> capture = gl.device->takeCapture();
        if (capture)
        {
            EXPECT_TRUE(zq::test::writePng(png, capture->width, capture->height, capture->pixels));
        }
        return capture;
    };

    const std::filesystem::path sheetPng = folder / "character-sheet.png";
    const auto sheetFrame = frame([&] { window.prepare(canvas, mouse, sheet, 3, 0.0); }, sheetPng);
    const std::filesystem::path tablePng = folder / "item-level-table.png";
    const auto tableFrame = frame([&] { panel.prepare(canvas, tables.gameData(), hero); }, tablePng);
    const std::filesystem::path boxPng = folder / "accept-box.png";
    const auto boxFrame = frame([&] { box.prepare(canvas); }, boxPng);
    ASSERT_TRUE(sheetFrame && tableFrame && boxFrame);
    ASSERT_EQ(sheetFrame->width, kWidth);
    const Rgb clear{26, 26, 77};

    // The "+" art of every section from (587, 116), 21 units square.
    EXPECT_TRUE(near(at(*sheetFrame, 588, 117), {0, 192, 0}, 4)) << "see " << sheetPng;
    EXPECT_TRUE(near(at(*sheetFrame, 606, 296 + 19), {0, 192, 0}, 4)) << "see " << sheetPng;
    EXPECT_FALSE(near(at(*sheetFrame, 588, 115), {0, 192, 0}, 4)) << "see " << sheetPng;
    EXPECT_TRUE(near(at(*sheetFrame, 455, 420), {64, 48, 32}, 4)) << "see " << sheetPng;
    EXPECT_TRUE(near(at(*sheetFrame, 300, 300), clear, 2)) << "see " << sheetPng;

    // The level table: the first six rows white, the rows above red, in the level column.
    const float lh = canvas.lineHeight();
    auto rowBand = [&](int first, int last)
    {
        return textPixels(*tableFrame, 0, 60, static_cast<int>(40.0f + 1.1f * lh * static_cast<float>(first)),
                          static_cast<int>(40.0f + 1.1f * lh * static_cast<float>(last + 1)));
    };
    const Counts met = rowBand(0, 5);
    const Counts unmet = rowBand(6, 11);
    EXPECT_GT(met.white, 20) << "see " << tablePng;
    EXPECT_EQ(met.red, 0) << "see " << tablePng;
    EXPECT_GT(unmet.red, 20) << "see " << tablePng;
    EXPECT_EQ(unmet.white, 0) << "see " << tablePng;
    EXPECT_TRUE(near(at(*tableFrame, 600, 400), clear, 2)) << "see " << tablePng;

    // The accept box unticked: the confirm button's art greyed, the cancel button's not.
    EXPECT_TRUE(near(at(*boxFrame, 488, 322), {96, 96, 96}, 4)) << "see " << boxPng;
    EXPECT_TRUE(near(at(*boxFrame, 488, 352), {192, 192, 192}, 4)) << "see " << boxPng;
    EXPECT_TRUE(near(at(*boxFrame, 477, 242), {255, 255, 255}, 4)) << "see " << boxPng;
    EXPECT_TRUE(near(at(*boxFrame, 300, 300), clear, 2)) << "see " << boxPng;
}

} // namespace

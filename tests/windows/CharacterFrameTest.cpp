// The character window, the item level table and the accept box drawn for real under the offscreen driver,
// checked at pixels and saved as PNG files for a look.
#include "data/DataTables.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"
#include "windows/AcceptBox.hpp"
#include "windows/CharacterWindow.hpp"
#include "windows/InfoPanel.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{

using zq::test::at;
using zq::test::near;
using zq::test::Rgb;

// At this size one interface unit covers one pixel, so the sample points below can be read
// directly as interface coordinates. The art placed at x 587, for instance, is looked for at pixel
// 588.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Pixels that match neither colour, such as the background or the blended edges of letters, are
// counted nowhere, so the two numbers need not add up to the band's area.
struct Counts
{
    int red = 0;
    int white = 0;
};

/// Text pixels in a band: the level table's red (0xff1933ff) and white.
Counts textPixels(const zq::Image& image, int left, int right, int top, int bottom)
{
    // The right and bottom bounds are excluded, so bands that share a border never count the same
    // pixel twice. The red match has a tolerance of 40 and the white one a floor of 200 per
    // channel, because smoothed glyph edges seldom hit the exact colour.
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
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& folder = kit.folder;
    kit.openData(1);
    kit.addWindowArt();
    // Each picture is one flat colour, so a single pixel tells which one was drawn. The values
    // hold alpha, blue, green, red from the top byte down: 0xff00c000 reads back as {0, 192, 0}.
    // The plain and pressed "+" pictures, and the two tick pictures, differ so that a mix-up
    // shows.
    kit.addFlatArt({{"Interface/Level_box.jpg", 128, 0xff505050u},
                    {"Interface/level_01.jpg", 32, 0xff00c000u},
                    {"Interface/level_02.jpg", 32, 0xff00ff00u},
                    {"Interface/accept_box01.jpg", 32, 0xffffffffu},
                    {"Interface/accept_box02.jpg", 32, 0xff00ff00u},
                    {"Interface/Message_box.jpg", 256, 0xffc0c0c0u}});
    zq::TextureCache& textures = kit.textures();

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
    // A closed window draws nothing, so without this the sheet's frame would hold just the
    // background.
    window.open = true;
    zq::CharacterSheet sheet;
    sheet.name = "Hero";
    sheet.classText = "Knight";
    sheet.levelText = "Level 40";
    // The "+" buttons appear only when the sheet has a points text, and the green checks below
    // rely on them.
    sheet.pointsText = "Points 5";
    for (std::size_t i = 0; i < 4; ++i)
    {
        sheet.stats[i].label = "Stat";
    }

    zq::InfoPanel panel;
    panel.state = 3;
    // Must match the index under which the sword was added to the tables.
    panel.itemType = 0;
    zq::HeroProfile hero;
    // The hero gets exactly the strength that the sword needs at level 5. Rows 0 to 5 are then
    // met, with equality counting as met, and row 6 is the first to ask for more.
    hero.strength = zq::levelRow(0, sword, 5).strengthRequired;

    zq::AcceptBox box(textures, tables.gameData());
    box.open();

    zq::UiCanvas canvas(zq::embeddedFont(1), 12.0f);
    const zq::UiMouse mouse;
    const auto frame = [&](const std::function<void()>& draw, const std::filesystem::path& png)
    { return kit.interfaceFrame(canvas, draw, png); };

    const std::filesystem::path sheetPng = folder / "character-sheet.png";
    // At time 0.0 neither header line is faded, so the saved picture shows both in full.
    const auto sheetFrame = frame([&] { window.prepare(canvas, mouse, sheet, 3, 0.0); }, sheetPng);
    const std::filesystem::path tablePng = folder / "item-level-table.png";
    const auto tableFrame = frame([&] { panel.prepare(canvas, tables.gameData(), hero); }, tablePng);
    const std::filesystem::path boxPng = folder / "accept-box.png";
    const auto boxFrame = frame([&] { box.prepare(canvas); }, boxPng);
    // Stops here if a frame failed, since each result is dereferenced below.
    ASSERT_TRUE(sheetFrame && tableFrame && boxFrame);
    ASSERT_EQ(sheetFrame->width, kWidth);
    const Rgb clear{26, 26, 77};

    // The "+" art of every section from (587, 116), 21 units square.
    EXPECT_TRUE(near(at(*sheetFrame, 588, 117), {0, 192, 0}, 4)) << "see " << sheetPng;
    // The sections are 60 units apart, so the fourth button starts at 116 + 3 * 60 = 296. This
    // pixel is near its lower right corner, which checks the size as well as the place.
    EXPECT_TRUE(near(at(*sheetFrame, 606, 296 + 19), {0, 192, 0}, 4)) << "see " << sheetPng;
    // One pixel above the art. The clickable range already starts at 115, but the picture does
    // not.
    EXPECT_FALSE(near(at(*sheetFrame, 588, 115), {0, 192, 0}, 4)) << "see " << sheetPng;
    EXPECT_TRUE(near(at(*sheetFrame, 455, 420), {64, 48, 32}, 4)) << "see " << sheetPng;
    EXPECT_TRUE(near(at(*sheetFrame, 300, 300), clear, 2)) << "see " << sheetPng;

    // The level table: the first six rows white, the rows above red, in the level column.
    const float lh = canvas.lineHeight();
    // Rows start at y 40 and are 1.1 line heights apart. With a line height of 12, rows 0 to 5
    // would cover y 40 to 119 and rows 6 to 11 y 119 to 198. The x range 0 to 60 keeps to the
    // level column.
    auto rowBand = [&](int first, int last)
    {
        return textPixels(*tableFrame, 0, 60, static_cast<int>(40.0f + 1.1f * lh * static_cast<float>(first)),
                          static_cast<int>(40.0f + 1.1f * lh * static_cast<float>(last + 1)));
    };
    const Counts met = rowBand(0, 5);
    const Counts unmet = rowBand(6, 11);
    // The floor of 20 proves that text was drawn at all; the zero for the other colour makes a
    // single wrongly coloured row fail.
    EXPECT_GT(met.white, 20) << "see " << tablePng;
    EXPECT_EQ(met.red, 0) << "see " << tablePng;
    EXPECT_GT(unmet.red, 20) << "see " << tablePng;
    EXPECT_EQ(unmet.white, 0) << "see " << tablePng;
    // This point lies inside the character window's area, so it also shows that nothing of the
    // sheet's frame was carried over.
    EXPECT_TRUE(near(at(*tableFrame, 600, 400), clear, 2)) << "see " << tablePng;

    // The accept box unticked: the confirm button's art greyed, the cancel button's not.
    EXPECT_TRUE(near(at(*boxFrame, 488, 322), {96, 96, 96}, 4)) << "see " << boxPng;
    // The button art is 192 in each channel; greying halves it to 96, while the cancel button 30
    // pixels lower keeps the full value.
    EXPECT_TRUE(near(at(*boxFrame, 488, 352), {192, 192, 192}, 4)) << "see " << boxPng;
    // White is the first tick picture; the second, green one would mean that the box counts as
    // ticked.
    EXPECT_TRUE(near(at(*boxFrame, 477, 242), {255, 255, 255}, 4)) << "see " << boxPng;
    EXPECT_TRUE(near(at(*boxFrame, 300, 300), clear, 2)) << "see " << boxPng;
}

} // namespace

// The party panel, the guild list and the guild creation dialog drawn for real under the offscreen driver,
// checked at pixels and saved as PNG files for a look.
#include "data/GuildRegistry.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/GuildMarkCache.hpp"
#include "ui/UiMouse.hpp"
#include "windows/GuildWindow.hpp"
#include "windows/PartyWindow.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace
{

using zq::test::at;
using zq::test::near;
using zq::test::Rgb;

// The pixel positions checked below belong to a frame of this size.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Draws three separate frames first and then samples single pixels, choosing points a little
// inside or outside an edge so that a shifted or wrongly sized part is noticed.
TEST(SocialFrameTest, partyBarGuildThumbAndPaintedMarkCellsShowTheirColours)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& folder = kit.folder;
    kit.openData(1);
    kit.addWindowArt();
    // Flat colours make each part recognisable by one pixel. The values hold red in the lowest
    // byte: 0xffc00000 for the track is read back as {0, 0, 0xc0}, which is blue.
    kit.addFlatArt({{"Interface/exit_02.jpg", 32, 0xff4040ffu},
                    {"Interface/InventoryBox2.jpg", 32, 0xffa0a0a0u},
                    {"Interface/Item_Money.jpg", 128, 0xff306060u},
                    {"Interface/ok.jpg", 128, 0xff00c000u},
                    {"Interface/cancel.jpg", 128, 0xff0000c0u},
                    {"Interface/nis_btnarrow.jpg", 16, 0xff808000u},
                    {"Interface/nis_back.jpg", 16, 0xffc00000u},
                    {"Interface/nis_bar.jpg", 16, 0xff00c0c0u},
                    {"Interface/Message_box2.jpg", 64, 0xff303030u}});
    zq::TextureCache& textures = kit.textures();
    zq::testkit::GameTablesBuilder tables;
    tables.text(180, "Guild");
    tables.text(190, "Party");

    zq::PartyWindow party(textures);
    zq::PartyMember half;
    half.name = "Hero";
    // Half of the full life puts the end of the bright part in the middle of the bar, where both
    // sides can be sampled.
    half.life = 50;
    half.maxLife = 100;
    party.setMembers(std::vector<zq::PartyMember>{half});
    party.open = true;

    zq::GuildWindow guild(textures);
    std::vector<zq::GuildMember> members;
    for (int i = 0; i < 30; ++i)
    {
        members.push_back(zq::GuildMember{"M" + std::to_string(i), 0, 0xff});
    }
    guild.setMembers(members, 100, "M0");
    guild.open = true;
    // A second window holds the creation dialog, so the open member list and its scroll bar stay
    // out of that frame.
    zq::GuildWindow creation(textures);
    creation.openDialog(1);
    // The mark is stored row by row with eight cells to a row. Index 9 is therefore the second
    // cell of the second row and index 10 the one to its right, which decides the pixels checked
    // at the end.
    creation.mark[0] = 4;   // red
    creation.mark[9] = 8;   // green
    creation.mark[10] = 12; // blue
    // Chooses the palette's yellow, so the same colour is expected at two places in the dialog.
    creation.selectedColour = 6;

    zq::GuildRegistry registry;
    zq::GuildMarkCache marks;
    zq::UiCanvas canvas(zq::embeddedFont(1), 12.0f);
    const zq::UiMouse mouse;
    // Draws through the kit, which gives back the image for the checks and takes the path for the
    // saved file. The failure messages name that file.
    const auto frame = [&](const std::function<void()>& draw, const std::filesystem::path& png)
    { return kit.interfaceFrame(canvas, draw, png); };

    const std::filesystem::path partyPng = folder / "party-window.png";
    const std::optional<zq::Image> partyFrame = frame(
        [&]
        { party.prepare(canvas, tables.gameData(), mouse, "Hero", 450, [](std::int32_t) { return std::string(); }); },
        partyPng);
    const std::filesystem::path guildPng = folder / "guild-window.png";
    const std::optional<zq::Image> guildFrame =
        frame([&] { guild.prepare(canvas, tables.gameData(), mouse, registry, marks, -1, "M0", 0.0); }, guildPng);
    const std::filesystem::path dialogPng = folder / "guild-creation.png";
    const std::optional<zq::Image> dialogFrame =
        frame([&] { creation.prepare(canvas, tables.gameData(), mouse, registry, marks, -1, "M0", 0.0); }, dialogPng);
    // The three results are optional and are dereferenced from here on, so a frame that failed has
    // to end the test.
    ASSERT_TRUE(partyFrame && guildFrame && dialogFrame);
    ASSERT_EQ(partyFrame->width, kWidth);
    // The background colour. Each frame is sampled at 100, 300, away from the windows, to see that
    // nothing is painted over the rest of the view.
    const Rgb clear{26, 26, 77};

    // Half life: the bright part covers x 490..534, the dark bar the rest up to 580.
    const Rgb red{0xe1, 0x0f, 0};
    const Rgb dark{0x33, 0, 0};
    // The bar is 90 wide from x 490, so half life covers 45 pixels and ends with 534. Pixel 535 is
    // left out as the one at the edge, and the dark part is sampled from 536.
    for (const int x : {490, 512, 534})
    {
        EXPECT_TRUE(near(at(*partyFrame, x, 71), red, 3)) << x << " see " << partyPng;
    }
    for (const int x : {536, 560, 579})
    {
        EXPECT_TRUE(near(at(*partyFrame, x, 71), dark, 3)) << x << " see " << partyPng;
    }
    EXPECT_TRUE(near(at(*partyFrame, 100, 300), clear, 2)) << "see " << partyPng;

    // Thirty members on the first page: the thumb (olive) fills y 78..311 of the track (blue) from the top.
    for (const int y : {79, 200, 310})
    {
        EXPECT_TRUE(near(at(*guildFrame, 617, y), {0xc0, 0xc0, 0}, 3)) << y << " see " << guildPng;
    }
    // Below the thumb the bare track must show, which proves that the thumb does not fill its
    // whole height.
    EXPECT_TRUE(near(at(*guildFrame, 617, 340), {0, 0, 0xc0}, 3)) << "see " << guildPng;
    // This point is level with the thumb but to its left: the thumb is narrower than the track.
    EXPECT_TRUE(near(at(*guildFrame, 611, 200), {0, 0, 0xc0}, 3)) << "see " << guildPng;
    EXPECT_TRUE(near(at(*guildFrame, 100, 300), clear, 2)) << "see " << guildPng;

    // The painted cells in their palette colours, the palette's yellow and the selected colour.
    EXPECT_TRUE(near(at(*dialogFrame, 507, 107), {255, 0, 0}, 3)) << "see " << dialogPng;
    // Cells are 15 pixels apart. Cell 0 is sampled at 507, 107, so cell 9 is one step right and
    // one down at 522, 122, and cell 10 follows at 537, 122.
    EXPECT_TRUE(near(at(*dialogFrame, 522, 122), {0, 255, 0}, 3)) << "see " << dialogPng;
    EXPECT_TRUE(near(at(*dialogFrame, 537, 122), {0, 0, 255}, 3)) << "see " << dialogPng;
    EXPECT_TRUE(near(at(*dialogFrame, 595, 270), {255, 255, 0}, 3)) << "see " << dialogPng;
    EXPECT_TRUE(near(at(*dialogFrame, 477, 242), {255, 255, 0}, 3)) << "see " << dialogPng;
    // The green of the OK picture shows that the dialog's button is drawn here.
    EXPECT_TRUE(near(at(*dialogFrame, 480, 360), {0, 0xc0, 0}, 3)) << "see " << dialogPng;
    EXPECT_TRUE(near(at(*dialogFrame, 100, 300), clear, 2)) << "see " << dialogPng;
}

} // namespace

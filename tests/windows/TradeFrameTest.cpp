// The trade window and a trade request box drawn for real under the offscreen driver, checked at pixels and
// saved as PNG files for a look.
#include "data/GuildRegistry.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/SocialRequests.hpp"
#include "tests/support/ItemWindowStage.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/GuildMarkCache.hpp"
#include "ui/UiMouse.hpp"
#include "windows/SocialBoxes.hpp"
#include "windows/TradeWindow.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{

using zq::test::at;
using zq::test::brightness;
using zq::test::near;
using zq::test::Rgb;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

TEST(TradeFrameTest, tradeWindowAndRequestBoxShowTheirArtAndTints)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    kit.openData(1);
    kit.addWindowArt();
    kit.addFlatArt({{"Interface/Trading_line.jpg", 256, 0xff404040u},
                    {"Interface/Item_box.jpg", 32, 0xffa0a0a0u},
                    {"Interface/InventoryBox2.jpg", 32, 0xffa0a0a0u},
                    {"Interface/Item_Money.jpg", 128, 0xff306060u},
                    {"Interface/Money_01.jpg", 32, 0xff00a0a0u},
                    {"Interface/accept_box01.jpg", 32, 0xffffffffu},
                    {"Interface/accept_box02.jpg", 32, 0xff00ff00u},
                    {"Interface/Message_box.jpg", 256, 0xff303030u},
                    {"Interface/ok.jpg", 128, 0xff00c000u},
                    {"Interface/cancel.jpg", 128, 0xff0000c0u}});
    zq::TextureCache& textures = kit.textures();
    const std::filesystem::path& folder = kit.folder;

    zq::test::ItemWindowStage stage(kit,
                                    [](zq::testkit::GameTablesBuilder& tables)
                                    {
                                        tables.item(200, zq::testkit::itemDefinition("Buckler", 2, 2));
                                        tables.text(226, "Trade");
                                        tables.text(418, "%s asks to trade");
                                        tables.text(419, "Accept?");
                                    });

    zq::GuildRegistry registry;
    std::array<std::uint8_t, 64> red{};
    red.fill(4);
    registry.putGuild(12, "Reds", zq::packGuildMark(red));
    zq::GuildMarkCache marks;

    zq::TradeWindow trade(textures, stage.gameData());
    trade.open("Partner", 120, 12);
    trade.putPartnerItem(0, zq::testkit::packItem({0}));
    trade.ownBox.put(0, zq::testkit::packItem({200}));
    trade.onPartnerAccept(2); // the partner changed the offer: the accept is locked

    zq::SocialBoxes boxes(textures);
    boxes.push(zq::SocialBox{3, {"Partner asks to trade", "Accept?"}, 0xffffffff});

    zq::UiCanvas canvas(zq::embeddedFont(1), 12.0f);
    const zq::UiMouse mouse;
    const std::filesystem::path tradePng = folder / "trade-window.png";
    const std::optional<zq::Image> tradeFrame = kit.interfaceFrame(
        canvas, [&] { trade.prepare(canvas, mouse, registry, marks, "Hero", 5000, stage.inventory, 0.0f); }, tradePng);
    const std::filesystem::path boxPng = folder / "trade-request-box.png";
    const std::optional<zq::Image> boxFrame = kit.interfaceFrame(
        canvas, [&] { boxes.prepare(canvas, mouse, 0.0); }, boxPng);
    ASSERT_TRUE(tradeFrame && boxFrame);
    ASSERT_EQ(tradeFrame->width, kWidth);

    const Rgb clear{26, 26, 77};
    // A covered own cell is darker than a free one of the same art.
    const Rgb covered = at(*tradeFrame, 285, 280);
    const Rgb free = at(*tradeFrame, 365, 340);
    EXPECT_TRUE(near(free, {160, 160, 160}, 4)) << "see " << tradePng;
    EXPECT_LT(brightness(covered) + 60, brightness(free)) << "see " << tradePng;
    // The partner's sword covers three cells of the partner box.
    EXPECT_EQ(at(*tradeFrame, 285, 120), covered);
    // The locked accept button is red.
    const Rgb accept = at(*tradeFrame, 369, 402);
    EXPECT_GT(accept[0], 200) << "see " << tradePng;
    EXPECT_LT(accept[1] + accept[2], 60) << "see " << tradePng;
    // The partner's guild mark inside the panel, left of the partner's name; nothing of the window (the mark, the
    // guild's name) strays over its left edge, where the party list stands.
    EXPECT_TRUE(near(at(*tradeFrame, 270, 54), {255, 0, 0}, 4)) << "see " << tradePng;
    for (int y = 0; y < 433; ++y)
    {
        for (int x = 200; x < 260; ++x)
        {
            ASSERT_TRUE(near(at(*tradeFrame, x, y), clear, 2)) << x << ", " << y << ": see " << tradePng;
        }
    }
    // Outside the window the clear colour.
    EXPECT_TRUE(near(at(*tradeFrame, 100, 300), clear, 2)) << "see " << tradePng;
    EXPECT_TRUE(near(at(*tradeFrame, 500, 300), clear, 2)) << "see " << tradePng;

    // The request box: its OK art at (234, 98), the cancel art beside it, the clear colour around.
    EXPECT_TRUE(near(at(*boxFrame, 236, 100), {0, 192, 0}, 4)) << "see " << boxPng;
    EXPECT_TRUE(near(at(*boxFrame, 302, 117), {0, 192, 0}, 4)) << "see " << boxPng;
    EXPECT_TRUE(near(at(*boxFrame, 340, 100), {192, 0, 0}, 4)) << "see " << boxPng;
    EXPECT_TRUE(near(at(*boxFrame, 216, 63), {48, 48, 48}, 4)) << "see " << boxPng;
    EXPECT_TRUE(near(at(*boxFrame, 100, 300), clear, 2)) << "see " << boxPng;
    EXPECT_TRUE(near(at(*boxFrame, 320, 200), clear, 2)) << "see " << boxPng;
}

} // namespace

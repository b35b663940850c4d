// The trade window and a trade request box drawn for real under the offscreen driver, checked at pixels and
// saved as PNG files for a look.
#include "app/core/DataFolder.hpp"
#include "data/GuildRegistry.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/SocialRequests.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/GuildMarkCache.hpp"
#include "ui/UiMouse.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/SocialBoxes.hpp"
#include "windows/TradeWindow.hpp"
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

TEST(TradeFrameTest, tradeWindowAndRequestBoxShowTheirArtAndTints)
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
          Art{"Interface/Trading_line.jpg", 256, 0xff404040u}, Art{"Interface/exit_01.jpg", 32, 0xff2020a0u},
          Art{"Interface/Item_box.jpg", 32, 0xffa0a0a0u}, Art{"Interface/InventoryBox2.jpg", 32, 0xffa0a0a0u},
          Art{"Interface/Item_Money.jpg", 128, 0xff306060u}, Art{"Interface/Money_01.jpg", 32, 0xff00a0a0u},
          Art{"Interface/accept_box01.jpg", 32, 0xffffffffu}, Art{"Interface/accept_box02.jpg", 32, 0xff00ff00u},
          Art{"Interface/Message_box.jpg", 256, 0xff303030u}, Art{"Interface/ok.jpg", 128, 0xff00c000u},
          Art{"Interface/cancel.jpg", 128, 0xff0000c0u}})
    {
        textures.addFlat(art.path, art.size, art.size, 1, art.colour);
    }

    zq::ModelLibrary library(data, textures);
    zq::testkit::GameTablesBuilder tables;
    tables.item(0, zq::testkit::itemDefinition("Kris", 1, 3));
    tables.item(200, zq::testkit::itemDefinition("Buckler", 2, 2));
    tables.text(226, "Trade");
    tables.text(418, "%s asks to trade");
    tables.text(419, "Accept?");
    zq::PlayerModels players(&library, textures, &tables.gameData());
    zq::InventoryWindow inventory(textures, tables.gameData(), players, library);

    zq::GuildRegistry registry;
    std::array<std::uint8_t, 64> red{};
    red.fill(4);
    registry.putGuild(12, "Reds", zq::packGuildMark(red));
    zq::GuildMarkCache marks;

    zq::TradeWindow trade(textures, tables.gameData());
    trade.open("Partner", 120, 12);
    trade.putPartnerItem(0, zq::testkit::packItem({0}));
    trade.ownBox.put(0, zq::testkit::packItem({200}));
    trade.onPartnerAccept(2); // the partner changed the offer: the accept is locked

    zq::SocialBoxes boxes(textures);
    boxes.push(zq::SocialBox{3, {"Partner asks to trade", "Accept?"}, 0xffffffff});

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

    const std::filesystem::path tradePng = folder / "trade-window.png";
    const std::optional<zq::Image> tradeFrame =
        frame([&] { trade.prepare(canvas, mouse, registry, marks, "Hero", 5000, inventory, 0.0f); }, tradePng);
    const std::filesystem::path boxPng = folder / "trade-request-box.png";
    const std::optional<zq::Image> boxFrame = frame([&] { boxes.prepare(canvas, mouse, 0.0); }, boxPng);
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
    // The partner's guild mark left of the panel.
    EXPECT_TRUE(near(at(*tradeFrame, 244, 62), {255, 0, 0}, 4)) << "see " << tradePng;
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

// Every item of the demo's item table in the inventory's first bag cell under the offscreen driver: each shows a
// model of its own in its cells and nowhere else, and one that its view places by its middle is drawn about the
// cells' middle. A sheet of all of them is saved as a PNG for a look.
#include "data/GameData.hpp"
#include "data/ItemView.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemModels.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace
{

constexpr int kItemsWidth = 640;
constexpr int kItemsHeight = 480;
// The first bag cell's corner and a cell's size in pixels at 640 x 480.
constexpr int kBagX = 465;
constexpr int kBagY = 200;
constexpr int kCell = 20;
constexpr int kReach = 4;

TEST(DemoItemsFrameTest, everyItemOfTheTableShowsAModelInItsBagCellsAndNowhereElse)
{
    zq::test::FrameKit kit(kItemsWidth, kItemsHeight);
    ASSERT_TRUE(kit.start());
    zq::test::copyDemoData(kit.root);
    kit.openData(1);
    const zq::GameData gameData(kit.data(), "Eng");
    zq::TextureCache& textures = kit.textures();
    zq::ModelLibrary library(kit.data(), textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    zq::PlayerModels players(&library, textures, &gameData);
    zq::InventoryWindow window(textures, gameData, players, library);
    window.isOpen = true;
    zq::UiCanvas canvas({}, 12.0f); // one pixel per interface unit at 640 x 480
    const zq::RenderView itemCamera = zq::itemPreviewProjection(canvas, kItemsHeight, false);

    const auto frame = [&]
    {
        renderer.beginFrame();
        window.prepareItems(renderer, body, {0.0f, 0.0f}, 0.0f);
        renderer.upload();
        return kit.capture(zq::test::kInterfaceClear,
                           [&] { renderer.render(itemCamera, kit.samplers(), textures.white(), 2); });
    };
    const std::optional<zq::Image> empty = frame();
    ASSERT_TRUE(empty.has_value());

    // The sheet: each item's cells side by side, two pixels apart.
    constexpr int kSheetHeight = 4 * kCell;
    std::vector<std::uint8_t> sheet;
    int sheetWidth = 0;
    std::vector<std::vector<std::uint8_t>> columns(kSheetHeight);
    for (int type = 0; type < static_cast<int>(gameData.items.size()); ++type)
    {
        const zq::ItemDefinition& item = gameData.items[static_cast<std::size_t>(type)];
        if (item.name.empty())
        {
            continue;
        }
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(window.setSlot(zq::Inventory::kFirstBagSlot, zq::testkit::packItem({type, 0, 1})));
        const std::optional<zq::Image> shot = frame();
        window.onItemDeleted(zq::Inventory::kFirstBagSlot, false);
        ASSERT_TRUE(shot.has_value());
        const int right = kBagX + kCell * item.width;
        const int bottom = kBagY + kCell * item.height;
        int inside = 0;
        int outside = 0;
        int left = kItemsWidth;
        int top = kItemsHeight;
        int farRight = -1;
        int farBottom = -1;
        for (int y = 0; y < kItemsHeight; ++y)
        {
            for (int x = 0; x < kItemsWidth; ++x)
            {
                if (zq::test::at(*shot, x, y) == zq::test::at(*empty, x, y))
                {
                    continue;
                }
                inside += x >= kBagX && x < right && y >= kBagY && y < bottom ? 1 : 0;
                left = std::min(left, x);
                top = std::min(top, y);
                farRight = std::max(farRight, x);
                farBottom = std::max(farBottom, y);
                // A tip or a pommel may reach a few pixels past the cells, as the swords' do.
                outside += x < kBagX - kReach || x >= right + kReach || y < kBagY - kReach || y >= bottom + kReach;
            }
        }
        // A model, not a speck (the thinnest, the spear, covers about 75 pixels).
        EXPECT_GE(inside, 40) << "type " << type;
        EXPECT_EQ(outside, 0) << "type " << type;
        const std::optional<zq::Vec2> anchor = zq::itemViewAnchor(type, 0, &gameData.clientInfo);
        if (anchor && anchor->x == 0.5f && anchor->y == 0.5f)
        {
            // The ticket and the token stood on their anchor: drawn in the cell's upper half, over its top edge.
            EXPECT_NEAR((left + farRight + 1) / 2.0, (kBagX + right) / 2.0, 1.5) << "type " << type;
            EXPECT_NEAR((top + farBottom + 1) / 2.0, (kBagY + bottom) / 2.0, 1.5) << "type " << type;
        }
        for (int y = 0; y < kSheetHeight; ++y)
        {
            for (int x = kBagX; x < kBagX + 2 * kCell + 2; ++x)
            {
                const bool in = x < right && kBagY + y < bottom;
                for (const int channel : in ? zq::test::at(*shot, x, kBagY + y) : zq::test::Rgb{})
                {
                    columns[static_cast<std::size_t>(y)].push_back(static_cast<std::uint8_t>(channel));
                }
            }
        }
        sheetWidth += 2 * kCell + 2;
    }
    for (const std::vector<std::uint8_t>& row : columns)
    {
        sheet.insert(sheet.end(), row.begin(), row.end());
    }
    EXPECT_TRUE(zq::test::writePng(kit.folder / "demo-items.png", sheetWidth, kSheetHeight, sheet));
}

} // namespace

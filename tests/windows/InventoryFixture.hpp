// The inventory window over in-memory tables, with the recording canvas, audio and session.
#pragma once

#include "data/ClientInfo.hpp"
#include "graphics/ModelLibrary.hpp"
#include "net/ServerSession.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "windows/InventoryWindow.hpp"
#include "world/PlayerModels.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zq::test
{

// Item types of the kit tables.
inline constexpr int kSword = 0;    // 1 x 3
inline constexpr int kShield = 200; // 2 x 2
inline constexpr int kArrows = 135; // 1 x 1
inline constexpr int kWings = 417;  // 1 x 1, never shows wear
inline constexpr int kApple = 448;  // 1 x 1 potions from here to 456
inline constexpr int kJewel = 461;  // 1 x 1

inline testkit::GameTablesBuilder inventoryTables()
{
    testkit::GameTablesBuilder builder;
    builder.item(kSword, testkit::itemDefinition("Kris", 1, 3));
    builder.item(kShield, testkit::itemDefinition("Buckler", 2, 2));
    builder.item(kArrows, testkit::itemDefinition("Arrows", 1, 1));
    for (const int type : {143, 416, kWings, 418, 419})
    {
        builder.item(type, testkit::itemDefinition("Unworn " + std::to_string(type), 1, 1));
    }
    for (int type = kApple; type <= 456; ++type)
    {
        builder.item(type, testkit::itemDefinition("Potion " + std::to_string(type), 1, 1));
    }
    builder.item(kJewel, testkit::itemDefinition("Jewel", 1, 1));
    for (const int id : {223, 224, 225, 233})
    {
        builder.text(id, "T" + std::to_string(id));
    }
    return builder;
}

class InventoryTest : public UiTest
{
protected:
    InventoryTest() { session.setRequestRecording(true); }

    static ItemBytes item(int type, int level = 0, int durability = 0, int excellent = 0)
    {
        return testkit::packItem({type, level, durability, excellent});
    }

    /// The request frames sent since the last call.
    std::vector<std::vector<std::uint8_t>> sent()
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (ServerSession::RecordedRequest& request : session.takeRecordedRequests())
        {
            frames.push_back(std::move(request.bytes));
        }
        return frames;
    }

    /// The bag slot of a cell.
    static int bag(int column, int row) { return Inventory::kFirstBagSlot + row * 8 + column; }

    /// Each picture of the panel a texture of its own, so that the recorded calls tell them apart.
    static bool addPanelPictures(TextureCache& cache)
    {
        for (const char* path : {"Interface/Item_Back01.jpg", "Interface/Item_Back02.jpg", "Interface/Item_Fairy.jpg",
                                 "Interface/Item_Wing.jpg", "Interface/Item_Cap.jpg", "Interface/Item_Upper.jpg",
                                 "Interface/Item_Lower.jpg", "Interface/Item_Weapon01.jpg",
                                 "Interface/Item_Weapon02.jpg", "Interface/Item_Gloves.jpg", "Interface/Item_Boots.jpg",
                                 "Interface/Item_NeckLace.jpg", "Interface/Item_Ring.jpg", "Interface/Item_box.jpg",
                                 "Interface/InventoryBox2.jpg", "Interface/Item_Money.jpg", "Interface/exit_01.jpg",
                                 "Interface/repair_01.jpg", "Interface/repair_02.jpg"})
        {
            cache.addFlat(path, 64, 64, 1, 0xffffffff);
        }
        cache.addFlat("Interface/FontTest.tga", 256, 32, 1, 0xffffffff); // 16 digit cells of 16 x 16
        return true;
    }

    bool pictures = addPanelPictures(textures);
    testkit::GameTablesBuilder tables = inventoryTables();
    ModelLibrary library{data, textures};
    PlayerModels players{&library, textures, &tables.gameData()};
    InventoryWindow window{textures, tables.gameData(), players, library};
    ClientInfo info = testClientInfo();
    ServerSession session{info, testKeys(0), testKeys(0), 0, "machine", noPing};
};

} // namespace zq::test

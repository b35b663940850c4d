// Inventory model: storing over covered cells, taking by any covered cell, the placement test, lookups,
// and the game-table views.
#include "data/Inventory.hpp"

#include "data/GameData.hpp"
#include "data/GameTables.hpp"
#include "tests/data/ItemBoxTables.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using zq::Inventory;
using zq::ItemBytes;

using zq::test::boxItem;
using zq::test::boxItemDefinitions;

// Bag slots are numbered 12 + 8 * row + column, so 21 is row 1, column 1 and 75 the last cell. An
// item is stored under the slot of its top left cell, and the other cells it covers name that slot
// as their owner.
class InventoryTest : public ::testing::Test
{
protected:
    std::vector<zq::ItemDefinition> table = boxItemDefinitions();
    // Must stay below the table: members are built in declaration order, and this one is
    // constructed from it.
    Inventory inventory{zq::ItemDefinitions(table), nullptr};
};

TEST_F(InventoryTest, puttingOverAnItemDropsIt)
{
    ASSERT_TRUE(inventory.put(21, boxItem(1))); // row 1, column 1
    // The 2x2 item covers rows 0 and 1 of columns 0 and 1, which includes the cell of slot 21.
    ASSERT_TRUE(inventory.put(12, boxItem(2)));
    EXPECT_EQ(inventory.item(21), nullptr);
    EXPECT_EQ(inventory.slotBytes(21), nullptr);
    EXPECT_EQ(inventory.ownerAt(1, 1), 12);
    EXPECT_EQ(inventory.ownerAt(0, 1), 12);
    EXPECT_EQ(inventory.ownerAt(2, 0), std::nullopt);
    ASSERT_NE(inventory.item(12), nullptr);
    EXPECT_EQ(inventory.item(12)->type, 2);
    EXPECT_EQ(*inventory.slotBytes(12), boxItem(2));

    // Taking any covered cell takes the item.
    EXPECT_EQ(inventory.take(21), 12);
    EXPECT_EQ(inventory.item(12), nullptr);
    EXPECT_EQ(inventory.ownerAt(1, 1), std::nullopt);
    EXPECT_EQ(inventory.take(21), std::nullopt);
}

TEST_F(InventoryTest, itemsAreClippedAtTheBagEdge)
{
    // Only one cell of this 2x3 item lies inside the bag. put accepts that, while fits refuses
    // such positions below.
    ASSERT_TRUE(inventory.put(75, boxItem(3)));
    EXPECT_EQ(inventory.ownerAt(7, 7), 75);
    int owned = 0;
    for (int cell : inventory.cellOwner)
    {
        owned += cell == 75 ? 1 : 0;
    }
    EXPECT_EQ(owned, 1);
    // Column comes before row here: width 2 from column 7 would need column 8, from column 6 it
    // ends at 7, and height 3 from row 6 would need row 8.
    EXPECT_FALSE(inventory.fits(3, 7, 0, std::nullopt));
    EXPECT_TRUE(inventory.fits(3, 6, 0, std::nullopt));
    EXPECT_FALSE(inventory.fits(3, 6, 6, std::nullopt));
}

TEST_F(InventoryTest, placementTest)
{
    ASSERT_TRUE(inventory.put(12, boxItem(2)));
    // The last argument is an owner whose cells count as free, so an item can be tested over its
    // own place. Ignoring 13 does not help below, because cell (1, 1) belongs to 12.
    EXPECT_TRUE(inventory.fits(2, 0, 0, 12));
    EXPECT_FALSE(inventory.fits(2, 0, 0, std::nullopt));
    EXPECT_FALSE(inventory.fits(2, 1, 1, 13));
    EXPECT_TRUE(inventory.fits(2, 2, 0, std::nullopt));
    EXPECT_TRUE(inventory.fits(400, 7, 7, std::nullopt)); // no width: 1 x 1
    EXPECT_TRUE(inventory.fits(-5, 7, 7, std::nullopt));  // no definition: 1 x 1
    EXPECT_FALSE(inventory.fits(1, -1, 0, std::nullopt));
    EXPECT_FALSE(inventory.fits(1, 0, 8, std::nullopt));
}

TEST_F(InventoryTest, refusedBytesChangeNothing)
{
    // Bit 7 of the last byte adds 256 to the type in the first, so this is type 255 and is
    // refused, while the next is 255 + 256 = 511.
    EXPECT_FALSE(inventory.put(12, {0xFF, 0, 0, 0x00}));
    EXPECT_TRUE(inventory.put(13, {0xFF, 0, 0, 0x80})); // type 511
    EXPECT_EQ(inventory.item(13)->type, 511);
    EXPECT_FALSE(inventory.put(76, boxItem(1)));
    EXPECT_FALSE(inventory.put(-1, boxItem(1)));

    std::vector<zq::ItemDefinition> shortTable(10);
    Inventory small(zq::ItemDefinitions(shortTable), nullptr);
    // Type 10 is the first index past a table of ten, and the refusal leaves the cell without an
    // owner.
    EXPECT_FALSE(small.put(12, boxItem(10)));
    EXPECT_EQ(small.ownerAt(0, 0), std::nullopt);

    // Equipment slots cover no cells and are overwritten.
    EXPECT_TRUE(inventory.put(0, boxItem(2)));
    EXPECT_TRUE(inventory.put(0, boxItem(1)));
    EXPECT_EQ(inventory.item(0)->type, 1);
    EXPECT_EQ(inventory.ownerAt(0, 0), std::nullopt);
    EXPECT_EQ(inventory.item(76), nullptr);
    EXPECT_EQ(inventory.ownerAt(8, 0), std::nullopt);
    EXPECT_EQ(inventory.take(99), std::nullopt);

    inventory.clear();
    EXPECT_EQ(inventory.item(0), nullptr);
    EXPECT_EQ(inventory.item(13), nullptr);
}

TEST_F(InventoryTest, storedItemsAreDecodedWithTheClientInformation)
{
    zq::GameData data;
    data.items = table;
    data.clientInfo.optionRules = {{3, 17, 4, -1, -1, -1, -1, -1, -1}};
    Inventory withInfo(zq::ItemDefinitions(data.items), &data);
    ASSERT_TRUE(withInfo.put(12, boxItem(1)));
    ASSERT_EQ(withInfo.item(12)->options.size(), 1u);
    // The same address, not a copy: the game data has to outlive the inventory.
    EXPECT_EQ(withInfo.clientInfo(), &data.clientInfo);
    EXPECT_EQ(inventory.clientInfo(), nullptr);
}

TEST(GameTablesTest, lookupsStayInsideTheTables)
{
    zq::GameData data;
    data.texts = {"zero", "one"};
    data.skills.resize(3);
    data.items.resize(4);
    data.npcNames[7] = "Guard";
    // The tables point into data, as the address checks below show, so data must stay alive and
    // its vectors must not be resized while they are used.
    const zq::GameTables tables = zq::makeGameTables(data);
    EXPECT_EQ(tables.text(1), "one");
    EXPECT_EQ(tables.text(-1), "");
    EXPECT_EQ(tables.text(2), "");
    EXPECT_EQ(tables.skill(2), &data.skills[2]);
    EXPECT_EQ(tables.skill(3), nullptr);
    EXPECT_EQ(tables.skill(-1), nullptr);
    EXPECT_EQ(tables.items.find(3), &data.items[3]);
    EXPECT_EQ(tables.npcName(7), "Guard");
    EXPECT_EQ(tables.npcName(8), "");
}

} // namespace

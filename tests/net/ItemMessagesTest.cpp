// Inventory, item and ground-item messages: ground-item ids with their dropped bit and range, the vanish list
// that keeps the top bit, the pick-up money in big-endian, list bounds against the frame, the single
// records' fields, and heads, sub-codes and minimum sizes.
#include "net/ItemMessages.hpp"

#include "tests/net/TestFrames.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace zq
{
namespace
{

using namespace testframes;

// A record is 9 bytes: a big-endian id, two position bytes and five item bytes. 0x83E7 splits into
// the dropped bit and 999. 0x83E8 leaves 1000, which is out of range and becomes 0, but its entry
// stays in the list.
TEST(ItemMessagesTest, groundItemsAppearWithIdsDroppedBitAndBounds)
{
    // Three announced, two whole records and a cut third.
    const Bytes frame = c2({0x20, 3,    0x83, 0xE7, 10, 20, 1, 2, 3,  4, 5, // 999 with the top bit: kept, dropped
                            0x83, 0xE8, 11,   21,   6,  7,  8, 9, 10,       // 1000 after masking: 0, dropped
                            0x00, 0x05, 12,   22,   0,  0,  0});
    const auto items = parseGroundItems(frame);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0], (GroundItemEntry{999, 1, 10, 20, {1, 2, 3, 4, 5}}));
    EXPECT_EQ((*items)[1], (GroundItemEntry{0, 1, 11, 21, {6, 7, 8, 9, 10}}));
    // Records start at 5, so 14 is the end of the first and 14 + 18 = 32 the end of the third.
    // Growing the frame to 32 completes the cut record with zeros; 22 bytes are one short of the
    // second.
    EXPECT_EQ(parseGroundItems(sized(frame, 14 + 9 * 2))->size(), 3u);
    EXPECT_EQ(parseGroundItems(sized(frame, 14 + 9 - 1))->size(), 1u);
    EXPECT_EQ((*parseGroundItems(sized(frame, 14 + 9 * 2)))[2], (GroundItemEntry{5, 0, 12, 22, {}}));
    EXPECT_TRUE(parseGroundItems(c2({0x20, 0}))->empty());
    EXPECT_FALSE(parseGroundItems(c2({0x20})));

    // The vanish list does not mask the top bit.
    const auto gone = parseGroundItemsVanish(c2({0x21, 4, 0x80, 0x01, 0x03, 0xE7, 0x03, 0xE8, 0x00}));
    ASSERT_TRUE(gone);
    // 0x8001 keeps its top bit here, so it is out of range and gives 0; with the bit masked it
    // would have been 1.
    EXPECT_EQ(*gone, (std::vector<std::uint16_t>{0, 999, 0})); // the fourth id is cut
    EXPECT_TRUE(parseGroundItemsVanish(c2({0x21, 0}))->empty());
    EXPECT_FALSE(parseGroundItemsVanish(c2({0x21})));
}

TEST(ItemMessagesTest, pickUpAnswerPositionsAndMoney)
{
    // With kMoney in the position byte, the four item bytes are an amount with the high byte
    // first: 0x000186A0 is 100000. With slot 12, as below, the same four bytes describe an item.
    const auto money = parsePickUp(c1({0x22, PickUpAnswer::kMoney, 0x00, 0x01, 0x86, 0xA0}));
    ASSERT_TRUE(money);
    EXPECT_EQ(money->position, PickUpAnswer::kMoney);
    EXPECT_EQ(money->money(), 100000u);

    const auto item = parsePickUp(c1({0x22, 12, 0x10, 0x20, 0x30, 0x40}));
    ASSERT_TRUE(item);
    EXPECT_EQ(*item, (PickUpAnswer{12, {0x10, 0x20, 0x30, 0x40}}));
    EXPECT_FALSE(parsePickUp(c1({0x22, 12, 0x10, 0x20, 0x30})));
    EXPECT_EQ(PickUpAnswer{}.position, PickUpAnswer::kNothing);
}

TEST(ItemMessagesTest, singleRecordsReadTheirFields)
{
    EXPECT_EQ(parseItemMoved(c1({0x24, 2, 17, 1, 2, 3, 4})), (ItemMoveAnswer{2, 17, {1, 2, 3, 4}}));
    // A refusal is still a record, told apart by its destination, and not an empty optional.
    EXPECT_EQ(parseItemMoved(c1({0x24, 255, 0, 0, 0, 0, 0}))->destination, ItemMoveAnswer::kRefused);
    // Flag bytes come out as 0 or 1: here 7 becomes 1, as do the 9 and the 2 in the deletion and
    // durability checks.
    EXPECT_EQ(parseDropAnswer(c1({0x23, 7, 12})), (DropAnswer{1, 12}));
    EXPECT_EQ(parseDropAnswer(c1({0x23, 0, 12})), (DropAnswer{0, 12}));
    EXPECT_EQ(parseItemDeleted(c1({0x28, 5, 9})), (ItemDeletedRecord{5, 1}));
    EXPECT_EQ(parseItemDeleted(c1({0x28, 5, 0})), (ItemDeletedRecord{5, 0}));
    EXPECT_EQ(parseDurability(c1({0x2A, 5, 33, 2})), (DurabilityRecord{5, 33, 1}));
    EXPECT_EQ(parseDurability(c1({0x2A, 5, 33, 0})), (DurabilityRecord{5, 33, 0}));
    EXPECT_EQ(parseItemPlaced(c1({0xF3, 0x14, 40, 9, 8, 7, 6})), (ItemPlacedRecord{40, {9, 8, 7, 6}}));
    // Opcode 0x26 is shared, and the byte after it decides: 0xFD means the item use is done, while
    // 0xFE belongs to the life update.
    EXPECT_TRUE(isItemUseDone(Bytes{0xC1, 4, 0x26, 0xFD}));
    EXPECT_FALSE(isItemUseDone(c1({0x26, 0xFE}, 12))); // a life update
    EXPECT_FALSE(isItemUseDone(c2({0x26, 0xFD})));
    // Slot 0 is a real slot in the inventory list, so an unfilled record starts at 0xFF instead.
    // For a move this equals kRefused.
    EXPECT_EQ(ItemDeletedRecord{}.slot, 0xFF);
    EXPECT_EQ(ItemMoveAnswer{}.destination, 0xFF);
}

TEST(ItemMessagesTest, inventoryAndStackPriceLists)
{
    // Entries of one slot byte and four item bytes start at 6. The third has 2 of its 5 bytes and
    // is left out.
    const Bytes inventory = c2({0xF3, 0x10, 3, 0, 1, 2, 3, 4, 12, 5, 6, 7, 8, 13, 9});
    const auto slots = parseInventory(inventory);
    ASSERT_TRUE(slots);
    EXPECT_EQ(*slots, (std::vector<InventorySlot>{{0, {1, 2, 3, 4}}, {12, {5, 6, 7, 8}}}));
    EXPECT_EQ(parseInventory(sized(inventory, 11 + 5 - 1))->size(), 1u);
    EXPECT_TRUE(parseInventory(c2({0xF3, 0x10, 0}))->empty());
    EXPECT_FALSE(parseInventory(c2({0xF3, 0x10})));

    // Entries are three 32-bit numbers, 12 bytes in all, and the third is one byte short. The
    // second number is signed, so 0xFFFFFFFF comes back as -1.
    Bytes prices = c2({0xF3, 0xE3, 3}, 6 + 2 * 12 + 11);
    put32(prices, 6, 14 * 32 + 13);
    put32(prices, 10, 0xFFFFFFFF);
    put32(prices, 14, 3);
    put32(prices, 18, 7);
    put32(prices, 22, 2);
    put32(prices, 26, 0);
    const auto stacks = parseStackPrices(prices);
    ASSERT_TRUE(stacks);
    EXPECT_EQ(*stacks, (std::vector<StackPriceEntry>{{14 * 32 + 13, -1, 3}, {7, 2, 0}}));
    EXPECT_TRUE(parseStackPrices(c2({0xF3, 0xE3, 0}))->empty());
    EXPECT_FALSE(parseStackPrices(c2({0xF3, 0xE3})));
}

TEST(ItemMessagesTest, headsSubCodesAndMinimumSizes)
{
    using Check = std::function<bool(std::span<const std::uint8_t>)>;
    // Each row pairs a parser with its smallest accepted frame, zero-filled after the opcode and
    // sub-code. The loop derives the frames to refuse from it.
    const struct
    {
        Bytes smallest;
        Check accepts;
    } cases[] = {
        {c2({0x20}, 5), [](auto f) { return parseGroundItems(f).has_value(); }},
        {c2({0x21}, 5), [](auto f) { return parseGroundItemsVanish(f).has_value(); }},
        {c1({0x22}, 8), [](auto f) { return parsePickUp(f).has_value(); }},
        {c1({0x23}, 5), [](auto f) { return parseDropAnswer(f).has_value(); }},
        {c1({0x24}, 9), [](auto f) { return parseItemMoved(f).has_value(); }},
        {c1({0x26, 0xFD}), [](auto f) { return isItemUseDone(f); }},
        {c1({0x28}, 5), [](auto f) { return parseItemDeleted(f).has_value(); }},
        {c1({0x2A}, 6), [](auto f) { return parseDurability(f).has_value(); }},
        {c1({0xF3, 0x14}, 9), [](auto f) { return parseItemPlaced(f).has_value(); }},
        {c2({0xF3, 0x10}, 6), [](auto f) { return parseInventory(f).has_value(); }},
        {c2({0xF3, 0xE3}, 6), [](auto f) { return parseStackPrices(f).has_value(); }},
    };
    for (const auto& c : cases)
    {
        // The opcode follows a one-byte length under 0xC1 and a two-byte length under 0xC2.
        const auto at = c.smallest[0] == 0xC1 ? 2 : 3;
        EXPECT_TRUE(c.accepts(c.smallest)) << int(c.smallest[at]);
        EXPECT_FALSE(c.accepts(sized(c.smallest, c.smallest.size() - 1))) << int(c.smallest[at]);
        // Resizing to 40 bytes makes the frame long enough, so the changed head is what refuses
        // it.
        EXPECT_FALSE(c.accepts(sized(otherForm(c.smallest), 40))) << int(c.smallest[at]);
        Bytes otherSub = sized(c.smallest, 40);
        otherSub[at] ^= 0x01; // a neighbouring opcode
        EXPECT_FALSE(c.accepts(otherSub)) << int(c.smallest[at]);
        // Just these two opcodes have a sub-code. In the other rows the next byte is data, and
        // 0x99 there would not make the frame invalid.
        if (c.smallest[at] == 0xF3 || c.smallest[at] == 0x26)
        {
            Bytes wrongSub = sized(c.smallest, 40);
            wrongSub[at + 1] = 0x99;
            EXPECT_FALSE(c.accepts(wrongSub)) << int(c.smallest[at]);
        }
    }
}

} // namespace
} // namespace zq

// NPC shop, vault and mixing messages: each record kind's fields, the item and price lists against the frame,
// the item bytes' order, and the frames that give no record (short, wrong head, messages of the item step).
#include "net/NpcMessages.hpp"

#include "tests/net/TestFrames.hpp"

#include <gtest/gtest.h>

namespace zq
{
namespace
{

using namespace testframes;

NpcEvent parsed(const Bytes& frame)
{
    const auto event = parseNpcEvent(frame);
    EXPECT_TRUE(event) << int(frame[0]) << ' ' << frame.size();
    return event.value_or(NpcEvent{});
}

TEST(NpcMessagesTest, singleRecordsReadTheirFields)
{
    Bytes sell = c1({0x33, 1}, 8);
    put32(sell, 4, 250000);
    Bytes repair = c1({0x34, 9}, 8);
    put32(repair, 4, 12345);
    Bytes vault = c1({0x81, 1}, 12);
    put32(vault, 4, 700);
    put32(vault, 8, 800);
    Bytes mixValues = c1({0x88, 9}, 12);
    put32(mixValues, 4, 0xFFFFFFFF);
    put32(mixValues, 8, 5);

    const struct
    {
        Bytes frame;
        NpcEventKind kind;
        int value;
        int value2;
        int amount;
        int amount2;
        std::uint32_t itemBytes;
    } cases[] = {
        {c1({0x30, 2}), NpcEventKind::WindowOpened, 2, 0, 0, 0, 0},
        {c1({0x32, 255, 0, 0, 0, 0}), NpcEventKind::BuyAnswer, 255, 0, 0, 0, 0}, // a refused purchase
        {c1({0x32, 20, 0x01, 0x02, 0x03, 0x04}), NpcEventKind::BuyAnswer, 20, 0, 0, 0, 0x04030201},
        {sell, NpcEventKind::SellAnswer, 1, 0, 250000, 0, 0},
        {repair, NpcEventKind::RepairAnswer, 0, 0, 12345, 0, 0},
        {vault, NpcEventKind::VaultMoney, 1, 0, 800, 700, 0},
        {Bytes{0xC1, 3, 0x82}, NpcEventKind::VaultClosed, 0, 0, 0, 0, 0},
        {c1({0x83, 4}), NpcEventKind::VaultState, 4, 0, 0, 0, 0},
        {c1({0x86, 1, 0xAA, 0xBB, 0xCC, 0xDD}), NpcEventKind::MixResult, 1, 0, 0, 0, 0xDDCCBBAA},
        {Bytes{0xC1, 3, 0x87}, NpcEventKind::MixClosed, 0, 0, 0, 0, 0},
        {mixValues, NpcEventKind::MixValues, 0, -1, 5, 0, 0},
    };
    for (const auto& c : cases)
    {
        const NpcEvent event = parsed(c.frame);
        EXPECT_EQ(event.kind, c.kind) << int(c.frame[2]);
        EXPECT_EQ(event.value, c.value) << int(c.frame[2]);
        EXPECT_EQ(event.value2, c.value2) << int(c.frame[2]);
        EXPECT_EQ(event.amount, c.amount) << int(c.frame[2]);
        EXPECT_EQ(event.amount2, c.amount2) << int(c.frame[2]);
        EXPECT_EQ(event.itemBytes, c.itemBytes) << int(c.frame[2]);
        if (c.frame.size() > 3)
        {
            EXPECT_FALSE(parseNpcEvent(sized(c.frame, c.frame.size() - 1))) << int(c.frame[2]);
        }
    }
    EXPECT_EQ(parsed(c1({0x86, 1, 0xAA, 0xBB, 0xCC, 0xDD})).itemByteArray(), (ItemBytes{0xAA, 0xBB, 0xCC, 0xDD}));
}

TEST(NpcMessagesTest, itemAndPriceListsStopAtTheFrame)
{
    // Count 2 in 16 bytes: record i needs 11 + 5 x i bytes, so the second one (16 bytes) is whole.
    const Bytes list = c2({0x31, 3, 2, 0, 1, 2, 3, 4, 8, 5, 6, 7, 8});
    ASSERT_EQ(list.size(), 16u);
    const NpcEvent items = parsed(list);
    EXPECT_EQ(items.kind, NpcEventKind::ItemList);
    EXPECT_EQ(items.value, 3);
    EXPECT_EQ(items.items, (std::vector<InventorySlot>{{0, {1, 2, 3, 4}}, {8, {5, 6, 7, 8}}}));
    EXPECT_EQ(parsed(sized(list, 15)).items.size(), 1u);
    EXPECT_TRUE(parsed(c2({0x31, 3, 0})).items.empty());
    EXPECT_FALSE(parseNpcEvent(c2({0x31, 3})));

    Bytes prices = c2({0xF3, 0xE4, 3}, 6 + 2 * 16 + 15);
    put32(prices, 6, 14 * 32 + 3);
    put32(prices, 10, 0xFFFFFFFF);
    put32(prices, 14, 900);
    put32(prices, 18, 0xFFFFFFFF);
    put32(prices, 22, 7);
    put32(prices, 26, 4);
    put32(prices, 30, 2000000000);
    put32(prices, 34, 1);
    const NpcEvent priceList = parsed(prices);
    EXPECT_EQ(priceList.kind, NpcEventKind::PriceList);
    ASSERT_EQ(priceList.prices.size(), 2u);
    EXPECT_EQ(priceList.prices[0], (PriceEntry{14 * 32 + 3, -1, 900, -1}));
    EXPECT_EQ(priceList.prices[1], (PriceEntry{7, 4, 2000000000, 1}));
    EXPECT_TRUE(parsed(c2({0xF3, 0xE4, 0})).prices.empty());
    EXPECT_FALSE(parseNpcEvent(c2({0xF3, 0xE4})));
}

TEST(NpcMessagesTest, framesThatGiveNoRecord)
{
    const Bytes cases[] = {
        c1({0x81, 1}, 11),  // the vault-money answer needs 12 bytes
        c1({0x22, 254}, 8), // pick-up, durability, placed and stack prices belong to the item step
        c1({0x2A, 1, 2, 3}), c1({0xF3, 0x14}, 9), c2({0xF3, 0xE3, 0}),        c2({0x30, 1}), // C2 of a C1 message
        c2({0x81, 1}, 13),   c1({0x31, 3, 0}),                                               // and the other way round
        c1({0xF3, 0xE4, 0}), c2({0xF3, 0xE5, 0}),                                            // another sub-code
        c1({0x84, 1}),                                                                       // no row
        Bytes{0xC2, 0, 3},   Bytes{0xC1, 2},      Bytes{0xC4, 0, 5, 0x31, 0},
    };
    for (const auto& frame : cases)
    {
        EXPECT_FALSE(parseNpcEvent(frame)) << frame.size();
    }
}

} // namespace
} // namespace zq

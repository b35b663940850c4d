// Characters-in-view and movement messages: each record layout field by field, list bounds against the frame,
// id widths and flags, and the minimum size, head and sub-code of every message.
#include "net/ViewMessages.hpp"

#include "tests/net/TestFrames.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace zq
{
namespace
{

using namespace testframes;

// Compares whole entries, so a field a layout does not carry must keep its default. The expected
// entry is reused from one layout to the next with only the differing fields changed, which makes
// the order of the blocks matter.
TEST(ViewMessagesTest, viewportRecordsOfEachLayout)
{
    // C2 12: a player; bytes 4-14 look, 16-17 flags, 18-27 name of exactly ten bytes, 28-29 target, 30 direction.
    Bytes player = c2({0x12, 1, 0x80, 0x05, 120, 130}, 5 + 32);
    // Frame bytes 9-19 are record bytes 4-14, because the records start at 5. They receive 1 to
    // 11.
    std::iota(player.begin() + 9, player.begin() + 20, std::uint8_t{1});
    put16(player, 5 + 16, 0x1234);
    for (std::size_t i = 0; i < 10; ++i)
    {
        player[5 + 18 + i] = static_cast<std::uint8_t>('A' + i);
    }
    player[5 + 28] = 121;
    player[5 + 29] = 131;
    // One byte holds two fields: the high nibble 7 is the direction, the low nibble 0x0B the
    // state.
    player[5 + 30] = 0x7B;
    const auto players = parseViewport(player);
    ASSERT_TRUE(players);
    ASSERT_EQ(players->size(), 1u);
    ViewportEntry expected;
    expected.kind = kViewportPlayer;
    // The id bytes 0x80 0x05 carry the created flag in the top bit, and the rest is id 5.
    expected.id = 5;
    expected.created = 1;
    expected.x = 120;
    expected.y = 130;
    expected.targetX = 121;
    expected.targetY = 131;
    expected.direction = 7;
    expected.stateNibble = 0x0B;
    expected.look = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    expected.flags = 0x1234;
    expected.name = "ABCDEFGHIJ";
    EXPECT_EQ(players->front(), expected);

    // C2 45: the same character in the second layout.
    Bytes shaped = c2({0x45, 1, 0x00, 0x05, 120, 130, 77}, 5 + 32);
    // In this layout the type is at record byte 4, the flags at 6, the name at 8-17, the target at
    // 18-19 and the direction byte at 20. The eleven look bytes come last, at 21-31.
    put16(shaped, 5 + 6, 0x1234);
    for (std::size_t i = 0; i < 10; ++i)
    {
        shaped[5 + 8 + i] = static_cast<std::uint8_t>('A' + i);
    }
    shaped[5 + 18] = 121;
    shaped[5 + 19] = 131;
    shaped[5 + 20] = 0x7B;
    std::iota(shaped.begin() + 5 + 21, shaped.end(), std::uint8_t{1});
    const auto shapedList = parseViewport(shaped);
    ASSERT_TRUE(shapedList);
    ASSERT_EQ(shapedList->size(), 1u);
    // The id bytes are now 0x00 0x05, so created drops to 0. Type is new in this layout, and
    // everything else must match the first one.
    expected.kind = kViewportPlayerShaped;
    expected.created = 0;
    expected.type = 77;
    EXPECT_EQ(shapedList->front(), expected);

    // C2 13: a monster with the 14-bit id and both flags; C2 1F the same with an owner name.
    const Bytes monster = c2({0x13, 1, 0xC0, 0x05, 44, 0xEE, 0x34, 0x12, 10, 11, 12, 13, 0x21, 0xEE});
    // 0xC0 0x05 splits into bit 15 (created), bit 14 (secondFlag) and id 5. The 0xEE bytes at
    // record offsets 5 and 11 are filler that no expected field holds.
    ViewportEntry monsterEntry;
    monsterEntry.kind = kViewportMonster;
    monsterEntry.id = 5;
    monsterEntry.created = 1;
    monsterEntry.secondFlag = 1;
    monsterEntry.type = 44;
    monsterEntry.flags = 0x1234;
    monsterEntry.x = 10;
    monsterEntry.y = 11;
    monsterEntry.targetX = 12;
    monsterEntry.targetY = 13;
    monsterEntry.direction = 2;
    monsterEntry.stateNibble = 1;
    const auto monsters = parseViewport(monster);
    ASSERT_TRUE(monsters);
    ASSERT_EQ(monsters->size(), 1u);
    EXPECT_EQ(monsters->front(), monsterEntry);

    // 0x40 sets only the second flag. The ten-byte name starts at record byte 11 and ends at its
    // zero byte, so the x characters behind it must not appear.
    const Bytes summon = c2({0x1F, 1,   0x40, 0x05, 44,  0xEE, 0x34, 0x12, 10,  11,  12,  13,
                             0x21, 'o', 'w',  'n',  'e', 'r',  0,    'x',  'x', 'x', 'x', 0xEE});
    monsterEntry.kind = kViewportSummon;
    monsterEntry.created = 0;
    monsterEntry.name = "owner";
    const auto summons = parseViewport(summon);
    ASSERT_TRUE(summons);
    ASSERT_EQ(summons->size(), 1u);
    EXPECT_EQ(summons->front(), monsterEntry);
}

TEST(ViewMessagesTest, viewportListsStopAtTheFrameAndAtTheCount)
{
    // The expected number is the smaller of the announced count and the whole records that fit
    // after the five leading bytes. Records take 12 bytes for 0x13, 22 for 0x1F and 32 for 0x12
    // and 0x45, so 5 + 22 + 21 bytes hold one summon and an incomplete second.
    const struct
    {
        Bytes frame;
        std::size_t entries;
    } cases[] = {
        {c2({0x13, 3}, 5 + 2 * 12), 2},      // count 3, room for two
        {c2({0x13, 3}, 5 + 2 * 12 + 11), 2}, // a third record one byte short
        {c2({0x13, 1}, 5 + 3 * 12), 1},      // more room than the count
        {c2({0x12, 0}), 0},                  // count 0: still a list
        {c2({0x1F, 2}, 5 + 22 + 21), 1},
        {c2({0x45, 255}, 5 + 32 * 3), 3},
    };
    for (const auto& c : cases)
    {
        const auto list = parseViewport(c.frame);
        // An empty list is still a result, so this must hold for the count of 0 too. Only a
        // refused frame gives no list.
        ASSERT_TRUE(list) << c.frame.size();
        EXPECT_EQ(list->size(), c.entries) << c.frame.size();
    }
    EXPECT_FALSE(parseViewport(c2({0x14, 1}, 40)));             // not a viewport opcode
    EXPECT_FALSE(parseViewport(c1({0x12, 1}, 40)));             // wrong head
    EXPECT_FALSE(parseViewport(Bytes{0xC2, 0x00, 0x04, 0x12})); // no count byte
}

TEST(ViewMessagesTest, outOfViewIdsAreBoundedByTheFrame)
{
    // The ids start at byte 4, big-endian and with the top bit masked off: 0x80 0x05 is 5, and
    // 0x01 0x02 is 0x0102.
    const auto two = parseOutOfView(c1({0x14, 2, 0x80, 0x05, 0x01, 0x02}));
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (std::vector<std::uint16_t>{5, 0x0102}));
    // Count 2 in 7 bytes: the second id's low byte would lie past the frame.
    const auto one = parseOutOfView(c1({0x14, 2, 0x00, 0x05, 0x01}));
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, (std::vector<std::uint16_t>{5}));
    const auto none = parseOutOfView(c1({0x14, 0}));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(ViewMessagesTest, singleRecordMessagesReadTheirFields)
{
    // The last byte, 0xC5, contributes its high nibble, 12. The id 0x8102 loses its top bit and
    // becomes 0x0102.
    EXPECT_EQ(parseWalk(c1({0x10, 0x81, 0x02, 7, 8, 0xC5})), (WalkRecord{0x0102, 7, 8, 12}));
    EXPECT_EQ(parsePosition(c1({0x11, 0x00, 0x09, 7, 8})), (PositionRecord{9, 7, 8}));
    EXPECT_EQ(parseAction(c1({0x18, 0x00, 0x09, 3, 120})), (ActionRecord{9, 3, 120}));
    // Byte 3 of 0: a warp within the current map.
    EXPECT_EQ(parseTeleport(c1({0x1C, 0, 4, 100, 101, 2})), (TeleportRecord{0, 4, 100, 101, 2}));
    // Two byte orders meet in one message: the value 0x34 0x12 is little-endian (0x1234), while
    // the id 0x80 0x09 is big-endian with the top bit masked off (9).
    EXPECT_EQ(parseBuffChange(c1({0x07, 5, 0x34, 0x12, 0x80, 0x09})), (BuffRecord{9, 1, 0x1234}));
    EXPECT_EQ(parseBuffChange(c1({0x07, 0, 0x01, 0x00, 0x00, 0x09})), (BuffRecord{9, 0, 1}));
    EXPECT_EQ(parseEquipmentChange(c1({0x25, 0x00, 0x09, 1, 2, 3, 4})), (EquipmentChangeRecord{9, {1, 2, 3, 4}}));
    // The sub-code moves the id to bytes 4-5. Byte 6 (0xEE) is skipped, and the ten look bytes
    // start at 7.
    EXPECT_EQ(parseAppearanceChange(c1({0xF3, 0x13, 0x00, 0x09, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})),
              (AppearanceRecord{9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}));
}

TEST(ViewMessagesTest, everyMessageNeedsItsHeadSubCodeAndSize)
{
    using Check = std::function<bool(std::span<const std::uint8_t>)>;
    // The bodies are zero-padded, so the list messages in this table announce no records and are
    // accepted at their fixed part alone.
    const struct
    {
        const char* name;
        Bytes smallest; // the smallest frame that is accepted
        Check accepts;
    } cases[] = {
        {"walk", c1({0x10}, 8), [](auto f) { return parseWalk(f).has_value(); }},
        {"position", c1({0x11}, 7), [](auto f) { return parsePosition(f).has_value(); }},
        {"action", c1({0x18}, 7), [](auto f) { return parseAction(f).has_value(); }},
        {"warp", c1({0x1C}, 8), [](auto f) { return parseTeleport(f).has_value(); }},
        {"buff", c1({0x07}, 8), [](auto f) { return parseBuffChange(f).has_value(); }},
        {"equipment", c1({0x25}, 9), [](auto f) { return parseEquipmentChange(f).has_value(); }},
        {"appearance", c1({0xF3, 0x13}, 17), [](auto f) { return parseAppearanceChange(f).has_value(); }},
        {"out of view", c1({0x14}, 4), [](auto f) { return parseOutOfView(f).has_value(); }},
        {"move list", c2({0xF3, 0xE5}, 7), [](auto f) { return parseMoveList(f).has_value(); }},
        {"labels", c2({0xF3, 0xE2}, 6), [](auto f) { return parseMonsterLabels(f).has_value(); }},
        {"viewport", c2({0x12}, 5), [](auto f) { return parseViewport(f).has_value(); }},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(c.accepts(c.smallest)) << c.name;
        EXPECT_FALSE(c.accepts(sized(c.smallest, c.smallest.size() - 1))) << c.name;
        // Changing the head form shifts the fields by one byte. C2 to C1 loses a byte, so the
        // frame is grown to one above the minimum: the refusal must then come from the head, not
        // from the length.
        EXPECT_FALSE(c.accepts(sized(otherForm(c.smallest), c.smallest.size() + 1))) << c.name;
        Bytes wrongOpcode = c.smallest;
        // The opcode is at 2 after a C1 head and at 3 after C2, whose length takes two bytes.
        wrongOpcode[c.smallest[0] == 0xC1 ? 2 : 3] ^= 0x40;
        EXPECT_FALSE(c.accepts(wrongOpcode)) << c.name;
        // Only the 0xF3 messages have a sub-code, in the byte after the opcode. Flipping its low
        // bit turns 0x13 into 0x12, for example, at an unchanged size.
        if (c.smallest[c.smallest[0] == 0xC1 ? 2 : 3] == 0xF3)
        {
            Bytes wrongSub = c.smallest;
            wrongSub[c.smallest[0] == 0xC1 ? 3 : 4] ^= 0x01;
            EXPECT_FALSE(c.accepts(wrongSub)) << c.name;
        }
    }
}

TEST(ViewMessagesTest, moveListRecordsWithSignedValues)
{
    // The flag (7) is at byte 5 and the count at 6, then come records of 48 bytes. The last 47
    // bytes are one short of a third record.
    Bytes frame = c2({0xF3, 0xE5, 7, 3}, 7 + 48 * 2 + 47); // three announced, two whole records
    for (std::size_t r = 0; r < 2; ++r)
    {
        const std::size_t at = 7 + 48 * r;
        frame[at] = static_cast<std::uint8_t>(10 + r);
        for (std::size_t i = 0; i < 33; ++i)
        {
            frame[at + 1 + i] = 'm'; // 33 bytes without a zero: the name stops at 32
        }
        // The name area ends at record byte 33. Five signed 16-bit values follow at 34-43 and the
        // 32-bit amount at 44, all little-endian.
        put16(frame, at + 34, 0xFFFF);
        put16(frame, at + 36, 300);
        put16(frame, at + 38, 0x8000);
        put16(frame, at + 40, 0x7FFF);
        put16(frame, at + 42, 0);
        put32(frame, at + 44, 0x80000001u);
    }
    const auto list = parseMoveList(frame);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->flag);
    ASSERT_EQ(list->entries.size(), 2u);
    const MoveListEntry& second = list->entries[1];
    EXPECT_EQ(second.index, 11);
    EXPECT_EQ(second.name, std::string(32, 'm'));
    // 0xFFFF must read as -1 and 0x8000 as -32768, while 0x7FFF stays 32767.
    EXPECT_EQ(second.values, (std::array<int, 5>{-1, 300, -32768, 32767, 0}));
    EXPECT_EQ(second.amount, static_cast<int>(0x80000001u));
    EXPECT_TRUE(second.flag);

    // Five records are announced and 47 bytes are present, less than one record: the list is
    // accepted but empty.
    const auto empty = parseMoveList(c2({0xF3, 0xE5, 0, 5}, 7 + 47));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->flag);
    EXPECT_TRUE(empty->entries.empty());
}

TEST(ViewMessagesTest, monsterLabelIdsAreLittleEndian)
{
    // Count 3, room for two whole records and half of a third.
    const auto labels = parseMonsterLabels(c2({0xF3, 0xE2, 3, 0x05, 0x80, 9, 2, 0x34, 0x12, 1, 0, 0xAA, 0xBB}));
    ASSERT_TRUE(labels);
    // 0x05 0x80 gives 0x8005: unlike the view ids, the low byte comes first and the top bit is
    // kept.
    EXPECT_EQ(*labels, (std::vector<MonsterLabel>{{0x8005, 9, 2}, {0x1234, 1, 0}}));
}

} // namespace
} // namespace zq

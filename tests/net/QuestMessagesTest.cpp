// Readers of the quest and hero-value messages: fields at their offsets, minimum sizes, other messages
// refused, and the progress list with its all-or-nothing rule.
#include "net/QuestMessages.hpp"

#include "tests/net/QuestTestFrames.hpp"

#include <gtest/gtest.h>

namespace
{

using namespace zq::questframes;

// Multi-byte fields are little-endian. Most frames are filled only at the offsets a reader should
// use, so a reader that looks elsewhere returns other values.
TEST(QuestMessagesTest, heroValueMessagesReadTheirFields)
{
    ByteWriter e1;
    e1.u8(0xC1).u8(72).u8(0xF3).u8(0xE1);
    // 17 values of 4 bytes after the 4 leading ones make the 72 bytes. Each value repeats one
    // byte, 0x01 up to 0x11, so a wrong offset mixes two neighbours.
    for (std::uint32_t i = 0; i < 17; ++i)
    {
        e1.u32(0x01010101u * (i + 1));
    }
    const auto values = zq::parseHeroValuesE1(e1.data());
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)[0], 0x01010101u);
    EXPECT_EQ((*values)[16], 0x11111111u);

    // The two values are the last 8 bytes, at 68 and 72. Byte 75 is the top byte of the second,
    // which gives 0x99000000.
    Bytes e0 = c1(76, 0xF3, {0xE0});
    e0[68] = 0x44;
    e0[75] = 0x99;
    EXPECT_EQ(zq::parseHeroValuesE0(e0), (std::array<std::uint32_t, 2>{0x44, 0x99000000u}));

    // One reader serves two messages with different layouts: the counters lie at 46 and 48 under
    // 0x03, and at 14 and 16 under 0x05. The value 0x8000 shows that they are unsigned.
    Bytes data = c1(50, 0xF3, {0x03});
    data[46] = 0x34;
    data[47] = 0x12;
    data[49] = 0x80;
    EXPECT_EQ(zq::parseStatChangeCounters(data), (std::array<std::uint16_t, 2>{0x1234, 0x8000}));
    Bytes level = c1(18, 0xF3, {0x05});
    level[14] = 7;
    level[16] = 9;
    EXPECT_EQ(zq::parseStatChangeCounters(level), (std::array<std::uint16_t, 2>{7, 9}));

    EXPECT_EQ(zq::parseHudProgress(Bytes{0xC1, 0x05, 0xF3, 0x20, 0x32}), 50);

    // Each one byte short, or another message, is not the message.
    struct Refused
    {
        const char* what;
        bool parsed;
    };
    // The readers return different types, so each is called here and only whether it gave a value
    // is kept. The shortened E1 frame still says 72 in its length byte.
    const Refused refused[] = {
        {"E1 of 71 bytes", zq::parseHeroValuesE1(Bytes(e1.data().begin(), e1.data().end() - 1)).has_value()},
        {"E0 of 75 bytes", zq::parseHeroValuesE0(c1(75, 0xF3, {0xE0})).has_value()},
        {"03 of 49 bytes", zq::parseStatChangeCounters(c1(49, 0xF3, {0x03})).has_value()},
        {"05 of 17 bytes", zq::parseStatChangeCounters(c1(17, 0xF3, {0x05})).has_value()},
        {"04 is no counter message", zq::parseStatChangeCounters(c1(60, 0xF3, {0x04})).has_value()},
        {"20 of 4 bytes", zq::parseHudProgress(c1(4, 0xF3, {0x20})).has_value()},
        {"20 in a C2 frame", zq::parseHudProgress(Bytes{0xC2, 0, 6, 0xF3, 0x20, 1}).has_value()},
        {"E1 under another opcode", zq::parseHeroValuesE1(c1(72, 0xF4, {0xE1})).has_value()},
        {"empty frame", zq::parseHeroValuesE0({}).has_value()},
    };
    for (const Refused& r : refused)
    {
        EXPECT_FALSE(r.parsed) << r.what;
    }
}

// The size decides whether the optional part is there: the short forms leave it empty, the long
// ones fill it. Anything below the short form is refused.
TEST(QuestMessagesTest, statPointMessages)
{
    // 0x9A packs three fields, 10 01 1010 in bits: type 2, stat 1, value 10.
    const auto shortChange = zq::parseStatChangeResult(Bytes{0xC1, 0x04, 0x2C, 0x9A});
    ASSERT_TRUE(shortChange);
    EXPECT_EQ(shortChange->type, 2);
    EXPECT_EQ(shortChange->stat, 1);
    EXPECT_EQ(shortChange->value, 10);
    EXPECT_EQ(shortChange->resultByte, 0x9A);
    EXPECT_FALSE(shortChange->points);

    ByteWriter longChange;
    // Four zero bytes separate the result byte from the five values, which start at offset 8 and
    // end at 28.
    longChange.u8(0xC1).u8(28).u8(0x2C).u8(0x1A).zeros(4).u32(5).u32(10).u32(11).u32(12).u32(13);
    const auto withPoints = zq::parseStatChangeResult(longChange.data());
    ASSERT_TRUE(withPoints && withPoints->points);
    EXPECT_EQ(*withPoints->points, (std::array<std::uint32_t, 5>{5, 10, 11, 12, 13}));
    EXPECT_FALSE(zq::parseStatChangeResult(Bytes{0xC1, 0x03, 0x2C}));

    // In 0x12 the high digit means done and the low one is the stat. The 0xFF after it appears in
    // no field, and 0x2C, 0x01 reads as 0x012C, or 300.
    const auto plain = zq::parseAddPointAnswer(Bytes{0xC1, 10, 0xF3, 0x06, 0x12, 0xFF, 0x2C, 0x01, 0x05, 0x00});
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, (zq::AddPointAnswer{true, 2, 300, 5, std::nullopt}));

    ByteWriter full;
    // The first 12 bytes hold the plain answer and two bytes of padding; eight values of 4 bytes
    // bring it to 44.
    full.u8(0xC1).u8(44).u8(0xF3).u8(0x06).u8(0x13).u8(0).u16(1).u16(2).zeros(2);
    for (std::uint32_t v = 1; v <= 8; ++v)
    {
        full.u32(v * 100);
    }
    const auto withValues = zq::parseAddPointAnswer(full.data());
    ASSERT_TRUE(withValues && withValues->values);
    EXPECT_EQ(*withValues->values, (std::array<std::uint32_t, 8>{100, 200, 300, 400, 500, 600, 700, 800}));
    // A refused answer never carries the values, whatever its size.
    full.data()[4] = 0x03;
    // Only the result byte was changed, from 0x13 to 0x03, so the eight values are still in the
    // frame when the reader leaves them out.
    const auto refused = zq::parseAddPointAnswer(full.data());
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->done);
    EXPECT_FALSE(refused->values);
    EXPECT_FALSE(zq::parseAddPointAnswer(c1(9, 0xF3, {0x06, 0x12})));
}

// The state list is read leniently, up to what is there, while the messages of fixed size are
// refused when one byte is missing.
TEST(QuestMessagesTest, questStateMessages)
{
    struct Case
    {
        const char* what;
        Bytes frame;
        std::optional<std::size_t> states;
    };
    // Announces 60 states and has room for 70, so neither of these limits the result to 50.
    Bytes sixty = c1(74, 0xA0, {60});
    for (std::size_t i = 4; i < sixty.size(); ++i)
    {
        // Each state equals its own offset, which lets the checks below tell which bytes were
        // taken.
        sixty[i] = static_cast<std::uint8_t>(i);
    }
    // The number of states is the smallest of the count, the bytes present and 50. A count of 0
    // gives an empty list, which differs from no list at all for a frame without a count.
    const Case cases[] = {
        {"count 60 with 70 bytes", sixty, 50},         {"count 10 with 4 bytes", c1(8, 0xA0, {10, 1, 2, 3, 4}), 4},
        {"count 2 with 4 bytes", c1(8, 0xA0, {2}), 2}, {"count 0", c1(4, 0xA0, {0}), 0},
        {"too short", c1(3, 0xA0), std::nullopt},
    };
    for (const Case& c : cases)
    {
        const auto states = zq::parseQuestStates(c.frame);
        EXPECT_EQ(states ? std::optional(states->size()) : std::nullopt, c.states) << c.what;
    }
    const auto fifty = zq::parseQuestStates(sixty);
    // States begin right after the count at offset 3, so the fifty run from offset 4 to 53.
    EXPECT_EQ(fifty->front(), 4);
    EXPECT_EQ(fifty->back(), 53);

    EXPECT_EQ(zq::parseQuestStateChange(Bytes{0xC1, 5, 0xA1, 7, 2}), (std::array<std::uint8_t, 2>{7, 2}));
    EXPECT_FALSE(zq::parseQuestStateChange(Bytes{0xC1, 4, 0xA1, 7}));
    EXPECT_EQ(zq::parseQuestAnswer(Bytes{0xC1, 6, 0xA2, 7, 0, 3}), (zq::QuestAnswerMessage{7, 0, 3}));
    EXPECT_FALSE(zq::parseQuestAnswer(Bytes{0xC1, 5, 0xA2, 7, 0}));

    // After the subcode come two single bytes, a 16-bit value at offset 6 and 32-bit values at 8
    // and 12, which fills the 16 bytes exactly.
    Bytes kill = c1(16, 0xF3, {0xE7, 9, 1, 0x34, 0x12, 5, 0, 0, 0, 0x10, 0, 0, 0});
    EXPECT_EQ(zq::parseQuestKillCount(kill), (zq::QuestKillCount{9, 1, 0x1234, 5, 16}));
    kill.pop_back();
    EXPECT_FALSE(zq::parseQuestKillCount(kill));
}

// An entry is a 5-byte head followed by its conditions and then its extras, each 16 bytes long.
// The next entry starts where the records end, so the counts in the head steer all that follows.
TEST(QuestMessagesTest, progressListReadsEntriesOrNothing)
{
    ByteWriter two;
    two.u8(4).u8(2).u8(7).u8(2).u8(1); // quest 4, state 2, active (any non-zero), 2 conditions, 1 extra
    condition(two, 3, 1, 0x0203, 10, 4, 1);
    // The largest 32-bit value must come through unchanged.
    condition(two, 2, 0, 0, 0xFFFFFFFFu, 0, 0);
    // Three bytes of padding fill the extra up to 16 bytes; they show up in no field.
    two.u8(1).u8(2).u16(0x0304).u32(0x05060708).u8(9).u8(10).u8(11).u8(12).u8(13).zeros(3);
    two.u8(5).u8(0).u8(0).u8(0).u8(0); // quest 5 without records
    const auto list = zq::parseQuestProgressList(progressList(2, two.data()));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    const zq::QuestProgressEntry& first = (*list)[0];
    EXPECT_EQ(first.quest, 4);
    EXPECT_EQ(first.state, 2);
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.conditions,
              (std::vector<zq::QuestCondition>{{3, 1, 0x0203, 10, 4, 1}, {2, 0, 0, 0xFFFFFFFFu, 0, 0}}));
    EXPECT_EQ(first.extras, (std::vector<zq::QuestProgressExtra>{{1, 2, 0x0304, 0x05060708, {9, 10, 11, 12, 13}}}));
    EXPECT_EQ((*list)[1], (zq::QuestProgressEntry{5, 0, false, {}, {}}));

    // A count of 0 is a valid message and gives an empty list, not a refusal.
    EXPECT_EQ(zq::parseQuestProgressList(progressList(0, {})), std::vector<zq::QuestProgressEntry>{});

    struct Case
    {
        const char* what;
        Bytes frame;
    };
    // The data is 58 bytes: the first entry takes 5 + 3 * 16 = 53, and the second is a bare head.
    // Cut to 20, it ends one byte before the first condition does; without its last byte, the
    // second head has 4 of its 5 bytes. Where the first entry is intact, it must still not be
    // returned alone.
    Bytes badState = two.data();
    badState[16 * 3 + 5 + 1] = 4; // the second entry's state
    const Case broken[] = {
        {"second entry in state 4", progressList(2, badState)},
        {"count beyond the entries", progressList(3, two.data())},
        {"records cut short", progressList(2, Bytes(two.data().begin(), two.data().begin() + 20))},
        {"entry head cut short", progressList(2, Bytes(two.data().begin(), two.data().end() - 1))},
        {"too short for the count", Bytes{0xC2, 0, 5, 0xF3, 0xE8}},
        {"a C1 frame", Bytes{0xC1, 6, 0xF3, 0xE8, 0, 0}},
    };
    for (const Case& c : broken)
    {
        EXPECT_FALSE(zq::parseQuestProgressList(c.frame)) << c.what;
    }
}

} // namespace

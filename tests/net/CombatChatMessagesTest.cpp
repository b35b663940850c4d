// Combat, skill and chat messages: hit fields and nibbles, skill-list modes and bounds, the hot-bar default,
// chat texts with and without their zero byte, the weather ranges, and heads, sizes and sub-codes.
#include "net/ChatMessages.hpp"
#include "net/CombatMessages.hpp"
#include "net/MessageFrame.hpp"
#include "tests/net/TestFrames.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace zq
{
namespace
{

using namespace testframes;

TEST(CombatMessagesTest, hitDeathAndCastsReadTheirFields)
{
    // The first two bytes after the opcode, 0x81 0x02, hold a flag in their top bit and 0x0102 in
    // the rest. 0xA7 is split too: its high nibble stays in place as 0xA0, and its low nibble goes
    // above 0x3C to give 0x73C. No expected field carries 0xEE.
    Bytes hit = c1({0x15, 0x81, 0x02, 0xA7, 0x3C, 0xEE}, 16);
    put32(hit, 8, 900);
    // The record lists this later value, 55, before the 900 at offset 8, so two different numbers
    // are needed to catch a swap.
    put32(hit, 12, 55);
    EXPECT_EQ(parseHit(hit), (HitRecord{0x0102, 1, 0xA0, 55, 900, 0x73C}));
    // At 15 bytes the four-byte value at offset 12 has lost its last byte, so the whole hit is
    // refused.
    EXPECT_FALSE(parseHit(sized(hit, 15)));

    // The top bit of 0x80 0x07 is dropped here and leaves 7, while the skill cast below reports
    // that same bit as its last field, 1.
    EXPECT_EQ(parseDeath(c1({0x17, 0x00, 0x09, 3, 0x80, 0x07})), (DeathRecord{9, 3, 7}));
    EXPECT_EQ(parseSkillCast(c1({0x19, 40, 0x00, 0x09, 0x80, 0x07})), (SkillCastRecord{40, 9, 7, 1}));
    EXPECT_EQ(parseAreaSkillCast(c1({0x1E, 40, 0x00, 0x09, 100, 101, 6})), (AreaCastRecord{40, 9, 100, 101, 6}));

    using Check = std::function<bool(std::span<const std::uint8_t>)>;
    const struct
    {
        Bytes smallest;
        // The parsers return different optional types; wrapping each in a lambda that yields a
        // bool lets one table hold them all.
        Check accepts;
    } sizes[] = {
        {c1({0x15}, 16), [](auto f) { return parseHit(f).has_value(); }},
        {c1({0x17}, 8), [](auto f) { return parseDeath(f).has_value(); }},
        {c1({0x19}, 8), [](auto f) { return parseSkillCast(f).has_value(); }},
        {c1({0x1E}, 9), [](auto f) { return parseAreaSkillCast(f).has_value(); }},
        {c1({0xF3, 0x11}, 5), [](auto f) { return parseSkillList(f).has_value(); }},
        {c1({0xF3, 0x30}, 19), [](auto f) { return parseSkillBar(f).has_value(); }},
    };
    for (const auto& c : sizes)
    {
        EXPECT_TRUE(c.accepts(c.smallest)) << int(c.smallest[2]);
        EXPECT_FALSE(c.accepts(sized(c.smallest, c.smallest.size() - 1))) << int(c.smallest[2]);
        // 40 bytes is more than any minimum in the table, so a refusal here comes from the frame's
        // form and not from its length.
        EXPECT_FALSE(c.accepts(sized(otherForm(c.smallest), 40))) << int(c.smallest[2]); // C2 15 and kin
    }
}

TEST(CombatMessagesTest, skillListModesAndBounds)
{
    // The byte after the sub-code picks the mode: 255 removes, 254 adds, and the other values here
    // count the entries of a whole list. Entries take three bytes from offset 5. A count of 2
    // ignores a third entry that is present, and a count of 3 with only two bytes left for the
    // last one yields two entries.
    const struct
    {
        Bytes frame;
        int mode;
        std::vector<SkillEntry> skills;
    } cases[] = {
        {c1({0xF3, 0x11, 255, 3, 40, 0}), kSkillListRemoved, {{3, 40, 0}}},
        {c1({0xF3, 0x11, 255}, 7), kSkillListRemoved, {}},                          // no whole record in 7 bytes
        {c1({0xF3, 0x11, 254, 3, 40, 0, 4, 41, 0}), kSkillListAdded, {{3, 40, 0}}}, // one entry only
        {c1({0xF3, 0x11, 0, 3, 40, 0}), kSkillListWhole, {}},
        {c1({0xF3, 0x11, 2, 3, 40, 0, 70, 41, 1, 5, 42, 2}), kSkillListWhole, {{3, 40, 0}, {70, 41, 1}}},
        {c1({0xF3, 0x11, 3, 3, 40, 0, 4, 41, 1, 5, 42}), kSkillListWhole, {{3, 40, 0}, {4, 41, 1}}},
    };
    for (const auto& c : cases)
    {
        const auto list = parseSkillList(c.frame);
        ASSERT_TRUE(list) << c.frame.size();
        EXPECT_EQ(list->mode, c.mode) << c.frame.size();
        EXPECT_EQ(list->skills, c.skills) << c.frame.size();
    }
}

TEST(CombatMessagesTest, skillBarBytesAndTheDefault)
{
    // No message has filled this record, so these are the values in force until a skill bar
    // arrives.
    const SkillBarRecord empty;
    EXPECT_EQ(empty.bytes,
              (std::array<std::uint8_t, 15>{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 255}));
    // Fifteen different values make a shifted or swapped byte show; the frame is also the shortest
    // accepted, 19 bytes.
    const auto bar = parseSkillBar(c1({0xF3, 0x30, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->bytes, (std::array<std::uint8_t, 15>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(ChatMessagesTest, chatLinesAndNotices)
{
    // The name fills ten bytes from offset 3 and ends early at a zero, so the x bytes behind "bob"
    // must not leak into it. The text starts at offset 13, which is why 13 bytes is the least a
    // chat line can have.
    const struct
    {
        Bytes frame;
        std::optional<ChatLine> chat;
    } cases[] = {
        // 13 bytes: a name and an empty text.
        {c1({0x00, 'b', 'o', 'b', 0, 'x', 'x', 'x', 'x', 'x', 'x'}), ChatLine{"bob", ""}},
        // No zero byte after the text: up to the frame's last byte; a full ten-byte name.
        {c1({0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'h', 'i', 0xE9}),
         ChatLine{"abcdefghij", "hi\xE9"}},
        {c1({0x00, 'b', 'o', 'b', 0, 0, 0, 0, 0, 0, 0, 'h', 'i', 0, 'x'}), ChatLine{"bob", "hi"}},
        {c1({0x00, 'b', 'o', 'b', 0, 0, 0, 0, 0, 0}), std::nullopt},              // 12 bytes
        {c1({0x02, 'b', 'o', 'b', 0, 0, 0, 0, 0, 0, 0, 'h', 'i'}), std::nullopt}, // a whisper is not chat
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(parseChat(c.frame), c.chat) << c.frame.size();
    }
    // These are the bytes parseChat refused above: the opcode alone separates the two kinds of
    // line.
    EXPECT_EQ(parseWhisper(c1({0x02, 'b', 'o', 'b', 0, 0, 0, 0, 0, 0, 0, 'h', 'i'})), (ChatLine{"bob", "hi"}));
    EXPECT_FALSE(parseChat(otherForm(c1({0x00, 'b', 'o', 'b', 0, 0, 0, 0, 0, 0, 0, 'h', 'i'}))));

    // Only a zero byte after the opcode counts as the failure; another value or a missing byte
    // does not.
    EXPECT_TRUE(parseWhisperFailed(c1({0x0C, 0})));
    EXPECT_FALSE(parseWhisperFailed(c1({0x0C, 1})));
    EXPECT_FALSE(parseWhisperFailed(c1({0x0C})));

    // The number is required but the text is not: four bytes give an empty text, and anything
    // after the text's zero byte is dropped.
    EXPECT_EQ(parseNotice(c1({0x0D, 7})), (NoticeMessage{7, ""}));
    EXPECT_EQ(parseNotice(c1({0x0D, 1, 'u', 'p', 0, 'x'})), (NoticeMessage{1, "up"}));
    EXPECT_FALSE(parseNotice(c1({0x0D})));
}

TEST(ChatMessagesTest, weatherRanges)
{
    // The high nibble selects the range and the low nibble the strength. Under 0 the result is 0
    // whatever the low nibble; under 1 it is the low nibble times 6, so 0x17 gives 7 * 6 = 42 and
    // 0x1F gives 90. From 0x20 up there is no value, which differs from a value of 0.
    const struct
    {
        std::uint8_t byte;
        std::optional<int> value;
    } cases[] = {{0x00, 0}, {0x0F, 0}, {0x10, 0}, {0x17, 42}, {0x1F, 90}, {0x20, std::nullopt}, {0xFF, std::nullopt}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(parseWeather(c1({0x0F, c.byte})), c.value) << int(c.byte);
    }
    EXPECT_FALSE(parseWeather(c1({0x0F})));
}

TEST(MessageFrameTest, textHelpersStopAtZeroWidthAndEnd)
{
    // The zero at index 2 ends a text begun at 0, but one begun at 3 is bounded only by its width
    // or the frame's end.
    const Bytes frame{'a', 'b', 0, 'c', 'd', 'e'};
    EXPECT_EQ(textFromSpan(frame, 0, 10), "ab");
    EXPECT_EQ(textFromSpan(frame, 3, 2), "cd");
    EXPECT_EQ(textFromSpan(frame, 3, 10), "cde");
    // An offset equal to the size, or far past it as in the next check, must give an empty text
    // and not a read outside the frame.
    EXPECT_EQ(textFromSpan(frame, 6, 10), "");
    EXPECT_EQ(textFromSpan(frame, 600, 10), "");
    EXPECT_EQ(textToEnd(frame, 3), "cde");
    EXPECT_EQ(textToEnd(frame, 9), "");
}

} // namespace
} // namespace zq

// Event, ranking and archer messages: schedules with the twelve-pair reordering, both ranking frames, the
// event state, the rectangle and single-cell forms, the ranking table, the value table, the name list with
// an absurd count, the single-value rows, and the frames that give no record.
#include "net/EventMessages.hpp"

#include "tests/net/TestFrames.hpp"

#include <gtest/gtest.h>

namespace zq
{
namespace
{

using namespace testframes;

// Reports a refused frame with its head byte and size, then hands back a default record, so the
// caller's later checks still run instead of reading an empty optional. The int cast prints the
// head as a number, not as a character. The frame must hold at least one byte.
EventNotice parsed(const Bytes& frame)
{
    const auto notice = parseEventNotice(frame);
    EXPECT_TRUE(notice) << int(frame[0]) << ' ' << frame.size();
    return notice.value_or(EventNotice{});
}

// Copies the characters with no terminator and no bounds check, so offset plus text length must
// fit in the frame. A shorter name ends at the zero bytes already there.
void putText(Bytes& frame, std::size_t offset, std::string_view text)
{
    std::copy(text.begin(), text.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset));
}

TEST(EventMessagesTest, freshRecordHoldsTheDefaults)
{
    // parsed() falls back to this same record, so a refused frame shows these values in the checks
    // that follow its first failure.
    const EventNotice fresh;
    EXPECT_EQ(fresh.kind, EventNoticeKind::Answer92);
    EXPECT_EQ(fresh.rectangleForm, 1);
    EXPECT_EQ(fresh.values, (std::array<int, 11>{10, 100, 500, 1000, 50, 100, 150, 30, 86400, 86400, 86400}));
}

TEST(EventMessagesTest, schedulesAndTheTwelvePairOrder)
{
    // 36 bytes are a 4-byte start and four pairs of two 32-bit numbers, 4 + 4 * 8. One byte less
    // refuses the whole frame; no shorter list comes back.
    Bytes schedule = c1({0x8E}, 36);
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        put32(schedule, 4 + 4 * i, i + 1);
    }
    const EventNotice four = parsed(schedule);
    EXPECT_EQ(four.kind, EventNoticeKind::Schedule);
    EXPECT_EQ(four.pairs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    EXPECT_FALSE(parseEventNotice(sized(schedule, 35)));

    // Frame pair p holds (p, 100 + p); rows of two pairs become left column then right column.
    Bytes twelve = c1({0x8F}, 100);
    for (std::uint32_t p = 0; p < 12; ++p)
    {
        put32(twelve, 4 + 8 * p, p);
        put32(twelve, 8 + 8 * p, 100 + p);
    }
    const EventNotice longer = parsed(twelve);
    EXPECT_EQ(longer.kind, EventNoticeKind::ScheduleLong);
    std::vector<std::uint32_t> order;
    for (const auto& [first, second] : longer.pairs)
    {
        // Both halves of a pair must move together: a reordering that moved the first numbers
        // alone would break the difference of 100.
        EXPECT_EQ(second, first + 100);
        order.push_back(first);
    }
    // Place k below 6 takes frame pair 2k, and place k from 6 up takes pair 2(k - 6) + 1. Place 7,
    // for example, holds frame pair 3.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11}));
    EXPECT_FALSE(parseEventNotice(sized(twelve, 99)));
}

TEST(EventMessagesTest, rankingFramesOfBothSizes)
{
    // Five bytes come before the records, the last of them the count. Each record is 24 bytes: a
    // 12-byte name field and three 32-bit numbers. The extra 10 bytes are too few for the third
    // record, so it is left out and the frame is still accepted.
    Bytes ranking = c1({0x93, 7, 3}, 5 + 2 * 24 + 10);
    putText(ranking, 5, "TwelveBytes!"); // the name field is 12 bytes, the name at most 10 of them
    put32(ranking, 5 + 12, 1);
    put32(ranking, 5 + 16, 2);
    put32(ranking, 5 + 20, 3);
    putText(ranking, 29, "Second");
    const EventNotice list = parsed(ranking);
    EXPECT_EQ(list.kind, EventNoticeKind::Ranking);
    EXPECT_EQ(list.value, 7);
    // Three announced, two whole records in the frame.
    ASSERT_EQ(list.scores.size(), 2u);
    EXPECT_EQ(list.scores[0], (NamedScore{"TwelveByte", 1, 2, 3}));
    EXPECT_EQ(list.scores[1].name, "Second");
    EXPECT_TRUE(parsed(c1({0x93, 7, 0})).scores.empty());

    // 255 in the count byte is not a count: it selects the own-score kind, with exactly one
    // record. That record needs all of its 24 bytes, so 28 bytes are refused, where a ranking list
    // would just drop a cut record.
    Bytes own = c1({0x93, 1, 255}, 29);
    putText(own, 5, "Me");
    put32(own, 5 + 20, 42);
    const EventNotice mine = parsed(own);
    EXPECT_EQ(mine.kind, EventNoticeKind::OwnScore);
    EXPECT_EQ(mine.scores, (std::vector<NamedScore>{{"Me", 0, 0, 42}}));
    EXPECT_FALSE(parseEventNotice(sized(own, 28)));
    EXPECT_FALSE(parseEventNotice(c1({0x93, 1})));
}

TEST(EventMessagesTest, eventStateAndCellForms)
{
    // From offset 4 come four little-endian 16-bit numbers and one byte. 0xFFFF reads as 65535 in
    // the third place, but 0xFFFE reads as -2 in the fourth, so the third is unsigned and the
    // fourth signed. The last byte sits at offset 12, which makes 13 bytes the minimum.
    const EventNotice state = parsed(c1({0x9B, 2, 0x10, 0x00, 0x20, 0x00, 0xFF, 0xFF, 0xFE, 0xFF, 9}));
    EXPECT_EQ(state.kind, EventNoticeKind::State);
    EXPECT_EQ(state.state, 2);
    EXPECT_EQ(state.stateValues, (EventStateValues{16, 32, 65535, -2, 9}));
    EXPECT_FALSE(parseEventNotice(c1({0x9B, 2}, 12)));

    // Byte 3 selects the form and rectangleForm holds its inverse: 0 gives four-byte rectangles
    // and form 1, while 1 gives two-byte cells and form 0. A cell becomes a rectangle with equal
    // corners, so (10, 20) gives {10, 20, 10, 20}. Byte 6 is the count, and entries the frame does
    // not hold in full are left out.
    const struct
    {
        Bytes frame;
        std::uint8_t form;
        std::vector<CellRectangle> rectangles;
    } cells[] = {
        {c1({0x46, 0, 5, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8}), 1, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {c1({0x46, 1, 5, 1, 1, 10, 20}), 0, {{10, 20, 10, 20}}},
        {c1({0x46, 1, 5, 1, 3, 10, 20, 30, 40, 50}), 0, {{10, 20, 10, 20}, {30, 40, 30, 40}}}, // a cut third
        {c1({0x46, 0, 5, 1, 2, 1, 2, 3, 4, 5, 6, 7}), 1, {{1, 2, 3, 4}}},                      // a cut second
        {c1({0x46, 0, 5, 0, 0}), 1, {}},
    };
    for (const auto& c : cells)
    {
        const EventNotice notice = parsed(c.frame);
        EXPECT_EQ(notice.kind, EventNoticeKind::Cells);
        // The frame size names the failing row, as the five rows all differ in size.
        EXPECT_EQ(notice.rectangleForm, c.form) << c.frame.size();
        EXPECT_EQ(notice.rectangles, c.rectangles) << c.frame.size();
        EXPECT_EQ(notice.attribute, 5);
    }
    EXPECT_EQ(parsed(c1({0x46, 0, 5, 1, 0})).attributeFlag, 1);
    EXPECT_EQ(parsed(c1({0x46, 0, 5, 0, 0})).attributeFlag, 0);
    // Any nonzero flag byte shown here comes out as 1, so 200 and 1 give the same record.
    EXPECT_EQ(parsed(c1({0x46, 0, 5, 200, 0})).attributeFlag, 1);
    // Form byte 2 is refused although the frame is long enough for one cell. The frame after it
    // ends before the count byte.
    EXPECT_FALSE(parseEventNotice(c1({0x46, 2, 5, 1, 1, 10, 20})));
    EXPECT_FALSE(parseEventNotice(c1({0x46, 0, 5, 1})));
}

TEST(EventMessagesTest, rankingTableValueTableAndNameList)
{
    // A 6-byte start is followed by 40-byte records: a 32-byte name, one byte at 32 and a 32-bit
    // number at 36. Three are announced, but 86 bytes hold two.
    Bytes table = c2({0xF3, 0xE6, 3}, 6 + 2 * 40);
    // With no zero byte inside the field, reading must stop at its end, or the byte 1 that follows
    // would join the name.
    putText(table, 6, std::string(32, 'N')); // a name of the full 32 bytes
    table[6 + 32] = 1;
    put32(table, 6 + 36, 9000);
    putText(table, 46, "Two");
    table[46 + 32] = 2;
    const EventNotice ranks = parsed(table);
    EXPECT_EQ(ranks.kind, EventNoticeKind::RankingTable);
    EXPECT_EQ(ranks.ranking, (std::vector<RankEntry>{{std::string(32, 'N'), 1, 9000}, {"Two", 2, 0}}));
    EXPECT_TRUE(parsed(c2({0xF3, 0xE6, 0})).ranking.empty());
    EXPECT_FALSE(parseEventNotice(c2({0xF3, 0xE6})));
    // 46 bytes would hold one whole record, so the sub-code is what refuses this frame.
    EXPECT_FALSE(parseEventNotice(c2({0xF3, 0xE7, 1}, 46)));

    Bytes values = c1({0x97, 0x00}, 48);
    for (std::uint32_t i = 0; i < 11; ++i)
    {
        // Numbers from 1000 up share no place with the defaults except by an error: only the
        // fourth default is 1000, and 1003 is expected there.
        put32(values, 4 + 4 * i, 1000 + i);
    }
    const EventNotice valueTable = parsed(values);
    EXPECT_EQ(valueTable.kind, EventNoticeKind::ValueTable);
    EXPECT_EQ(valueTable.values,
              (std::array<int, 11>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}));
    EXPECT_FALSE(parseEventNotice(sized(values, 47)));

    // Names start at 12 and take 13 bytes each, and the 32-bit count sits at 8. The size is one
    // byte short of three names.
    Bytes names = c2({0x97, 0x01}, 12 + 3 * 13 - 1);
    put32(names, 8, 3);
    putText(names, 12, "Thirteen-byte");
    putText(names, 25, "Short");
    const EventNotice nameList = parsed(names);
    EXPECT_EQ(nameList.kind, EventNoticeKind::NameList);
    EXPECT_EQ(nameList.names, (std::vector<std::string>{"Thirteen-byte", "Short"})); // the third is cut
    // A count with the top bit set gives an empty list, even though two whole names are in the
    // frame. Limiting the count to what fits would have returned those two.
    put32(names, 8, 0x80000001);
    EXPECT_TRUE(parsed(names).names.empty());
    put32(names, 8, 0);
    EXPECT_TRUE(parsed(names).names.empty());
    EXPECT_FALSE(parseEventNotice(sized(names, 11)));
}

TEST(EventMessagesTest, singleValueRows)
{
    // Each row is the smallest frame of its kind, so cutting one byte must refuse it. In the 0x95
    // row the byte 3 is not reported: value stays 0 and the little-endian number at offset 4 goes
    // to value2.
    const struct
    {
        Bytes frame;
        EventNoticeKind kind;
        int value;
        int value2;
    } cases[] = {
        {c1({0x90, 3}), EventNoticeKind::Answer90, 3, 0},
        {c1({0x91, 3, 4}), EventNoticeKind::Answer91, 3, 4},
        {c1({0x92, 3}), EventNoticeKind::Answer92, 3, 0},
        {c1({0x9A, 3}), EventNoticeKind::Answer9A, 3, 0},
        {c1({0x95, 3, 0x34, 0x12}), EventNoticeKind::Value95, 0, 0x1234},
        {c1({0x97, 0x03, 6}), EventNoticeKind::Value9703, 6, 0},
        {c1({0x97, 0x04}), EventNoticeKind::Signal9704, 0, 0},
        {c1({0x9D, 3}), EventNoticeKind::Value9D, 3, 0},
    };
    for (const auto& c : cases)
    {
        const EventNotice notice = parsed(c.frame);
        EXPECT_EQ(notice.kind, c.kind) << int(c.frame[2]);
        EXPECT_EQ(notice.value, c.value) << int(c.frame[2]);
        EXPECT_EQ(notice.value2, c.value2) << int(c.frame[2]);
        EXPECT_FALSE(parseEventNotice(sized(c.frame, c.frame.size() - 1))) << int(c.frame[2]);
    }

    // The text starts at 6 and is read for at most 13 bytes, so 6 + 13 = 19 is the minimum size.
    // The 20 characters written here fill the frame to its end and come back cut to 13.
    Bytes named = c1({0x94, 2, 0x05, 0x00}, 26);
    putText(named, 6, "ThirteenBytesAndMore");
    EXPECT_EQ(parsed(named).text, "ThirteenBytes");
    EXPECT_EQ(parsed(sized(named, 19)).text, "ThirteenBytes");
    EXPECT_EQ(parsed(named).value2, 5);
    EXPECT_FALSE(parseEventNotice(sized(named, 18)));
    Bytes text = c1({0x96}, 16);
    putText(text, 3, "Winner");
    EXPECT_EQ(parsed(text).text, "Winner");
    EXPECT_FALSE(parseEventNotice(sized(text, 15)));
}

TEST(EventMessagesTest, framesThatGiveNoRecord)
{
    // Most rows are padded to 60 bytes so that length cannot be the reason for the refusal. The
    // 0xC3 row would be a valid 0x90 answer under a 0xC1 head.
    const Bytes cases[] = {
        c1({0x97, 0x01}, 60),                       // the name list is C2 only
        c1({0x97, 0x02}, 60),                       // an unknown sub-code
        c2({0x97, 0x00}, 60),                       // the value table is C1 only
        c2({0x97, 0x03}, 60), c2({0x93, 1, 0}, 60), // C2 of a C1 message
        c1({0xF3, 0xE6, 0}),                        // and the other way round
        c1({0x98, 1}),                              // an opcode of no row
        c2({0xF3}),                                 // 4 bytes
        Bytes{0xC1, 2},       Bytes{0xC3, 4, 0x90, 1},
    };
    for (const auto& frame : cases)
    {
        // Calls the parser directly, because parsed() would count the expected refusal as a
        // failure.
        EXPECT_FALSE(parseEventNotice(frame)) << frame.size();
    }
}

} // namespace
} // namespace zq

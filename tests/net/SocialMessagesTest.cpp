// Trade, party and guild messages: the fields of the single-value rows, the lists with their caps and frame
// bounds, the guild amount's top bit and the members' server byte, guild marks and id pairs, and the head and
// size checks.
#include "net/SocialMessages.hpp"

#include "tests/net/TestFrames.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace zq
{
namespace
{

using namespace testframes;

// Parses a frame the test expects to be accepted. A refusal records a failure with the head byte
// and size, then hands back a default event, so the caller's later checks still run instead of
// reading an empty optional. The failure message reads frame[0], so the frame must not be empty.
SocialEvent parsed(const Bytes& frame)
{
    const auto event = parseSocialEvent(frame);
    EXPECT_TRUE(event) << int(frame[0]) << ' ' << frame.size();
    return event.value_or(SocialEvent{});
}

// Copies the characters only: no terminator is written and nothing is bounds-checked, so offset
// plus text length must lie inside the frame. Shorter names end correctly because the builders pad
// with zeros.
void putText(Bytes& frame, std::size_t offset, std::string_view text)
{
    std::copy(text.begin(), text.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset));
}

TEST(SocialMessagesTest, tradeAndPartyRowsReadTheirFields)
{
    // 13 bytes are the three bytes up to the opcode plus a ten-byte name, so the name ends exactly
    // where the frame does.
    Bytes request = c1({0x36}, 13);
    putText(request, 3, "TenLetters"); // a name filling its whole width has no zero byte
    EXPECT_EQ(parsed(request).name, "TenLetters");
    EXPECT_EQ(parsed(request).kind, SocialEventKind::TradeRequest);

    // The answer byte sits at 3, the name at 4-13, the 16-bit value at 14 and the amount at 16,
    // both little-endian, which fills the 20 bytes exactly.
    Bytes answer = c1({0x37, 1}, 20);
    putText(answer, 4, "Ann");
    put16(answer, 14, 0x0203);
    put32(answer, 16, 123456);
    const SocialEvent tradeAnswer = parsed(answer);
    EXPECT_EQ(tradeAnswer.kind, SocialEventKind::TradeAnswer);
    EXPECT_EQ(tradeAnswer.value, 1);
    EXPECT_EQ(tradeAnswer.name, "Ann");
    EXPECT_EQ(tradeAnswer.value16, 0x0203);
    EXPECT_EQ(tradeAnswer.amount, 123456);

    Bytes money = c1({0x39, 4}, 8);
    put32(money, 4, 5000);
    EXPECT_EQ(parsed(money).amount2, 5000);
    EXPECT_EQ(parsed(money).value, 4);
    // Only the opcode changes, so the same four bytes at offset 4 must now land in amount instead
    // of amount2. The length byte stays right because the size is unchanged.
    money[2] = 0x3B;
    EXPECT_EQ(parsed(money).kind, SocialEventKind::TradeMoney);
    EXPECT_EQ(parsed(money).amount, 5000);
    EXPECT_EQ(parsed(money).value, 0); // C1 3B carries no byte value

    const struct
    {
        std::uint8_t opcode;
        SocialEventKind kind;
    } byteRows[] = {
        {0x38, SocialEventKind::Trade38}, {0x3A, SocialEventKind::Trade3A}, {0x3C, SocialEventKind::Trade3C},
        {0x3D, SocialEventKind::Trade3D}, {0x41, SocialEventKind::Party41}, {0x51, SocialEventKind::Guild51},
        {0x53, SocialEventKind::Guild53}, {0x56, SocialEventKind::Guild56},
    };
    for (const auto& row : byteRows)
    {
        const SocialEvent event = parsed(c1({row.opcode, 0x5E}));
        EXPECT_EQ(event.kind, row.kind) << int(row.opcode);
        EXPECT_EQ(event.value, 0x5E) << int(row.opcode);
        // Without the value byte the frame is three bytes long and must be refused, not read as a
        // value of 0.
        EXPECT_FALSE(parseSocialEvent(c1({row.opcode}))) << int(row.opcode);
    }

    const struct
    {
        std::uint8_t opcode;
        SocialEventKind kind;
    } idRows[] = {
        {0x40, SocialEventKind::PartyRequest},
        {0x50, SocialEventKind::GuildRequest},
        {0x5D, SocialEventKind::Guild5D},
    };
    for (const auto& row : idRows)
    {
        // 0x81 0x02 reads as 0x8102, and masking with 0x7FFF leaves 0x0102.
        const SocialEvent event = parsed(c1({row.opcode, 0x81, 0x02}));
        EXPECT_EQ(event.kind, row.kind) << int(row.opcode);
        EXPECT_EQ(event.id, 0x0102) << int(row.opcode); // big-endian, top bit masked off
        EXPECT_FALSE(parseSocialEvent(c1({row.opcode, 0x81}))) << int(row.opcode);
    }

    for (const auto& [opcode, kind] :
         {std::pair{0x43, SocialEventKind::Party43}, std::pair{0x54, SocialEventKind::Guild54},
          std::pair{0x55, SocialEventKind::Guild55}})
    {
        // These messages are complete with the opcode alone. The pairs hold the opcode as an int,
        // so the cast is needed: a braced list of bytes does not accept a narrowing conversion.
        EXPECT_EQ(parsed(Bytes{0xC1, 3, static_cast<std::uint8_t>(opcode)}).kind, kind) << opcode;
    }
}

TEST(SocialMessagesTest, partyListIsCappedAtFiveAndBoundedByTheFrame)
{
    // Five leading bytes (value at 3, count at 4) and seven records of 24 bytes make 173, which
    // still fits the one-byte length of a C1 frame.
    Bytes list = c1({0x42, 2, 7}, 5 + 7 * 24);
    for (std::size_t i = 0; i < 7; ++i)
    {
        const std::size_t at = 5 + i * 24;
        list[at] = static_cast<std::uint8_t>('a' + i);
        // Record bytes 10-13 become 1, 2, 3, 4, so swapped fields would show. Bytes 14-15 stay
        // zero, and the two 32-bit values follow at 16 and 20.
        std::iota(list.begin() + static_cast<std::ptrdiff_t>(at + 10),
                  list.begin() + static_cast<std::ptrdiff_t>(at + 14), std::uint8_t{1});
        put32(list, at + 16, static_cast<std::uint32_t>(100 + i));
        put32(list, at + 20, 0xFFFFFFFF);
    }
    const SocialEvent party = parsed(list);
    EXPECT_EQ(party.kind, SocialEventKind::PartyList);
    EXPECT_EQ(party.value, 2);
    ASSERT_EQ(party.partyMembers.size(), 5u);
    // The fifth record has i = 4: name 'a' + 4 = "e" and first value 100 + 4 = 104. 0xFFFFFFFF
    // must come out as the signed value -1.
    EXPECT_EQ(party.partyMembers[4], (PartyMemberEntry{"e", 1, 2, 3, 4, 104, -1}));

    // 29 + 48 = 77 bytes is 5 + 3 x 24, three whole records. One byte less leaves the third
    // incomplete, and it is dropped while the first two are kept.
    EXPECT_EQ(parsed(sized(list, 29 + 24 * 2)).partyMembers.size(), 3u);
    EXPECT_EQ(parsed(sized(list, 29 + 24 * 2 - 1)).partyMembers.size(), 2u);
    // The count byte still says 7, but no record is present: that is an empty list. At four bytes
    // the count itself is gone, and the message is refused.
    Bytes none = sized(list, 5);
    EXPECT_TRUE(parsed(none).partyMembers.empty());
    EXPECT_FALSE(parseSocialEvent(sized(list, 4)));

    // C1 44: as many bytes as announced and present.
    EXPECT_EQ(parsed(c1({0x44, 3, 7, 8, 9})).bytes, (std::vector<std::uint8_t>{7, 8, 9}));
    EXPECT_EQ(parsed(c1({0x44, 5, 7, 8})).bytes, (std::vector<std::uint8_t>{7, 8}));
    EXPECT_TRUE(parsed(c1({0x44, 0})).bytes.empty());
}

TEST(SocialMessagesTest, guildMemberListAmountServerBytesAndBounds)
{
    // The fixed part is 16 bytes: value at 4, count at 5, little-endian amount at 8-11. Records of
    // 12 bytes follow, with a ten-byte name, one value byte and the server byte.
    Bytes list = c2({0x52, 4, 3, 0, 0, 0x01, 0x00, 0x00, 0x00}, 16 + 3 * 12);
    // With the top bit set the low bits are the server, so 0x83 gives 3 and 0x80 gives 0. With it
    // clear, 0x03 gives 255 whatever the low bits say.
    const std::uint8_t serverBytes[] = {0x83, 0x03, 0x80};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const std::size_t at = 16 + i * 12;
        putText(list, at, "Member");
        list[at + 10] = static_cast<std::uint8_t>(i);
        list[at + 11] = serverBytes[i];
    }
    SocialEvent guild = parsed(list);
    EXPECT_EQ(guild.kind, SocialEventKind::GuildMembers);
    EXPECT_EQ(guild.value, 4);
    EXPECT_EQ(guild.amount, 1);
    EXPECT_EQ(guild.guildMembers,
              (std::vector<GuildMemberEntry>{{"Member", 0, 3}, {"Member", 1, 255}, {"Member", 2, 0}}));

    list[11] = 0x80; // bytes 8-11: 01 00 00 80
    // The amount's top bit voids the whole number: 0x80000001 reads as 0, not as 1 and not as a
    // negative value.
    EXPECT_EQ(parsed(list).amount, 0);

    // 28 + 12 = 40 bytes is 16 + 2 x 12, two whole members. At 39 bytes only one is left.
    EXPECT_EQ(parsed(sized(list, 28 + 12)).guildMembers.size(), 2u);
    EXPECT_EQ(parsed(sized(list, 28 + 12 - 1)).guildMembers.size(), 1u);
    EXPECT_TRUE(parsed(sized(list, 16)).guildMembers.empty());
    EXPECT_FALSE(parseSocialEvent(sized(list, 15)));

    // All 45 announced members are present, so neither the count nor the frame size explains a
    // shorter list, only the cap does.
    Bytes many = c2({0x52, 0, 45}, 16 + 45 * 12);
    EXPECT_EQ(parsed(many).guildMembers.size(), kGuildMemberListCap);
}

TEST(SocialMessagesTest, guildMarksPairsAndGuildInfo)
{
    // Each record takes 42 bytes: a big-endian id, eight name bytes and 32 mark bytes. The first
    // starts at 5, the second at 47.
    Bytes marks = c2({0x5A, 2}, 5 + 2 * 42);
    marks[5] = 0x80;
    marks[6] = 0x11;
    putText(marks, 7, "Knights!"); // eight bytes, the whole width
    // Offset 15 is 5 + 2 + 8, the first mark byte. Filling 0 to 31 makes mark[31] equal 31 only if
    // the mark starts right after the name.
    std::iota(marks.begin() + 15, marks.begin() + 47, std::uint8_t{0});
    marks[47 + 1] = 0x22;
    putText(marks, 47 + 2, "B");
    const SocialEvent guilds = parsed(marks);
    EXPECT_EQ(guilds.kind, SocialEventKind::GuildMarks);
    ASSERT_EQ(guilds.guilds.size(), 2u);
    EXPECT_EQ(guilds.guilds[0].id, 0x11);
    EXPECT_EQ(guilds.guilds[0].name, "Knights!");
    EXPECT_EQ(guilds.guilds[0].mark[31], 31);
    EXPECT_EQ(guilds.guilds[1].id, 0x22);
    EXPECT_EQ(guilds.guilds[1].name, "B");
    EXPECT_EQ(parsed(sized(marks, 47 + 42 - 1)).guilds.size(), 1u);

    // Ten bytes follow the count, room for two pairs of four bytes and half of a third, which is
    // dropped although three are announced. 0x80 0x01 also shows the id's top bit being masked
    // off.
    const SocialEvent pairs = parsed(c2({0x5B, 3, 0x80, 1, 0, 2, 0, 3, 0, 4, 0, 5}));
    EXPECT_EQ(pairs.kind, SocialEventKind::GuildPairs);
    EXPECT_EQ(pairs.idPairs, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{1, 2}, {3, 4}}));

    // The id is at 3-4, the name at 5-12 and the mark at 13-44, so byte 44 is the last mark byte
    // and 45 the smallest accepted size.
    Bytes info = c1({0x5C, 0x00, 0x33, 'W', 'o', 'l', 'v', 'e', 's'}, 45);
    info[44] = 0xAB;
    const SocialEvent guild = parsed(info);
    EXPECT_EQ(guild.kind, SocialEventKind::GuildInfo);
    EXPECT_EQ(guild.id, 0x33);
    ASSERT_EQ(guild.guilds.size(), 1u);
    // The id is reported on the event itself, and the guild entry keeps 0.
    EXPECT_EQ(guild.guilds[0].id, 0);
    EXPECT_EQ(guild.guilds[0].name, "Wolves");
    EXPECT_EQ(guild.guilds[0].mark[31], 0xAB);
    EXPECT_FALSE(parseSocialEvent(sized(info, 44)));
}

TEST(SocialMessagesTest, wrongHeadsAndOpcodesAreNoRecord)
{
    // Where the head is the fault, the frame is long enough for the message, so shortness cannot
    // be the cause of the refusal.
    const Bytes cases[] = {
        c2({0x36}, 20),                                  // trade messages are C1 only
        c2({0x42, 0, 0}),                                // so are the party messages
        c1({0x5A, 1}, 60),                               // guild marks are C2 only
        c1({0x52}, 40),                                  // and the member list
        c2({0x51, 1}),                                   // a C1 guild row under C2
        c1({0x57, 1}),                                   // 57-59 are not social messages
        c1({0x58, 1}),     c1({0x59, 1}), c1({0x45, 1}), // outside the families
        c2({0x5B}),                                      // 4 bytes, the C2 rows need 5
        Bytes{0xC2, 0, 3},                               // no opcode
        Bytes{0xC1, 2},
    };
    for (const auto& frame : cases)
    {
        EXPECT_FALSE(parseSocialEvent(frame)) << frame.size();
    }
}

} // namespace
} // namespace zq

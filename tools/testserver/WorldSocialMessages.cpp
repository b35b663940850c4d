// The trade, party and guild messages of the loopback game server.
#include "tools/testserver/WorldSocialMessages.hpp"

#include "tools/testkit/ByteWriter.hpp"
#include "tools/testserver/MessageFields.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{

// Builds the trade, party and guild messages as finished frames for the caller to send. The
// functions share no state: each packs its arguments into a payload, in the order the bytes go
// out, and hands that with a fixed opcode to c1Frame or c2Frame. Lists are cut to a maximum, and
// the count byte written ahead of the rows is the cut count, so count and rows agree.
constexpr std::size_t kGuildNameWidth = 8;
constexpr std::size_t kMaxPartyMembers = 5;
constexpr std::size_t kMaxGuildMembers = 40;
constexpr std::uint8_t kOnline = 0x80;

// An object index: big-endian.
void index(testkit::ByteWriter& out, std::uint16_t id)
{
    // The mask drops the top bit, so only ids up to 0x7FFF pass unchanged: 0x1234 goes out as 12
    // 34, but 0x8123 as 01 23.
    out.u8(static_cast<std::uint8_t>((id >> 8) & 0x7F)).u8(static_cast<std::uint8_t>(id));
}

Bytes c1Index(std::uint8_t opcode, std::uint16_t id)
{
    testkit::ByteWriter fields;
    index(fields, id);
    return c1Frame(opcode, fields.data());
}

} // namespace

Bytes tradeRequestFrame(const std::string& name)
{
    testkit::ByteWriter fields;
    fields.text(name, kNameWidth);
    return c1Frame(0x36, fields.data());
}

Bytes tradeAnswerFrame(std::uint8_t result, const std::string& partner, std::uint16_t level, std::uint32_t guild)
{
    testkit::ByteWriter fields;
    fields.u8(result).text(partner, kNameWidth).u16(level).u32(guild);
    return c1Frame(0x37, fields.data());
}

Bytes tradeItemGoneFrame(std::uint8_t slot)
{
    return c1Frame(0x38, std::array{slot});
}

Bytes tradeItemFrame(std::uint8_t slot, const ItemCode& item)
{
    testkit::ByteWriter fields;
    fields.u8(slot).bytes(item);
    return c1Frame(0x39, fields.data());
}

Bytes tradeMoneyAnswerFrame(bool taken)
{
    // The cast keeps the array's element a byte; the bare conditional is an int and would deduce
    // an array of int.
    return c1Frame(0x3A, std::array{static_cast<std::uint8_t>(taken ? 1 : 0)});
}

Bytes tradePartnerMoneyFrame(std::uint32_t amount)
{
    testkit::ByteWriter fields;
    fields.u8(0).u32(amount);
    return c1Frame(0x3B, fields.data());
}

Bytes tradeAcceptFrame(std::uint8_t state)
{
    return c1Frame(0x3C, std::array{state});
}

Bytes tradeEndFrame(std::uint8_t result)
{
    return c1Frame(0x3D, std::array{result});
}

Bytes partyRequestFrame(std::uint16_t requester)
{
    return c1Index(0x40, requester);
}

Bytes partyAnswerFrame(std::uint8_t result)
{
    return c1Frame(0x41, std::array{result});
}

Bytes partyListFrame(const std::vector<PartyRow>& members)
{
    // Members past the fifth are dropped without an error; an empty list still yields a frame,
    // with count 0.
    const std::size_t count = std::min(members.size(), kMaxPartyMembers);
    testkit::ByteWriter fields;
    fields.u8(1).u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        const PartyRow& m = members[i];
        // The order of this chain is the row's layout, with two zero bytes between the position
        // and the life values. Reordering the calls shifts each later field.
        fields.text(m.name, kNameWidth).u8(m.number).u8(m.map).u8(m.x).u8(m.y).zeros(2).u32(m.life).u32(m.maxLife);
    }
    return c1Frame(0x42, fields.data());
}

Bytes partyEndFrame()
{
    return c1Frame(0x43);
}

Bytes partyLifeFrame(const std::vector<std::uint8_t>& levels)
{
    const std::size_t count = std::min(levels.size(), kMaxPartyMembers);
    testkit::ByteWriter fields;
    // The bytes go out as the caller packed them: tenths 7 for member 2 must arrive here as 2 x 16
    // + 7 = 39. The cut above also keeps first() within the vector, which it requires.
    fields.u8(static_cast<std::uint8_t>(count)).bytes(std::span(levels).first(count));
    return c1Frame(0x44, fields.data());
}

Bytes guildRequestFrame(std::uint16_t requester)
{
    return c1Index(0x50, requester);
}

Bytes guildAnswerFrame(std::uint8_t result)
{
    return c1Frame(0x51, std::array{result});
}

Bytes guildListFrame(const std::vector<GuildRow>& members, std::uint32_t score)
{
    const std::size_t count = std::min(members.size(), kMaxGuildMembers);
    testkit::ByteWriter fields;
    fields.u8(1).u8(static_cast<std::uint8_t>(count)).zeros(2).u32(score).zeros(4);
    for (std::size_t i = 0; i < count; ++i)
    {
        // The byte after the name is the row's own position, 0 to 39 at most, so it follows the
        // order of the vector.
        fields.text(members[i].name, kNameWidth).u8(static_cast<std::uint8_t>(i));
        fields.u8(members[i].online ? kOnline : 0);
    }
    return c2Frame(0x52, fields.data());
}

Bytes guildRemovedFrame(std::uint8_t result)
{
    return c1Frame(0x53, std::array{result});
}

Bytes guildMasterQuestionFrame()
{
    return c1Frame(0x54);
}

Bytes guildFormFrame()
{
    return c1Frame(0x55);
}

Bytes guildFoundedFrame(std::uint8_t result)
{
    return c1Frame(0x56, std::array{result});
}

Bytes guildMarksFrame(const std::vector<GuildRecord>& guilds)
{
    const std::size_t count = std::min(guilds.size(), kMaxRecords);
    testkit::ByteWriter fields;
    fields.u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        // The guild id takes the same 15-bit form as a character index, so the ids here and in
        // guildMembersFrame match for the same guild.
        index(fields, guilds[i].id);
        fields.text(guilds[i].name, kGuildNameWidth).bytes(guilds[i].mark);
    }
    return c2Frame(0x5A, fields.data());
}

Bytes guildMembersFrame(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& characterGuilds)
{
    const std::size_t count = std::min(characterGuilds.size(), kMaxRecords);
    testkit::ByteWriter fields;
    fields.u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        // Each pair is character first, guild second; both are 16-bit numbers, so a swapped pair
        // would compile unnoticed.
        index(fields, characterGuilds[i].first);
        index(fields, characterGuilds[i].second);
    }
    return c2Frame(0x5B, fields.data());
}

Bytes guildLeftFrame(std::uint16_t character)
{
    return c1Index(0x5D, character);
}

} // namespace zq::testserver

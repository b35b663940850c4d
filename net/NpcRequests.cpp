// NPC, event, move and option request frames.
#include "net/NpcRequests.hpp"

namespace zq
{

// Builds request frames for NPC windows, map moves, event entry and the option block. Each builder
// starts a RequestFrame with its opcode, and a second code where the message has one, then chains
// the fields in wire order. The closing packet() call takes the encipher flag, which is true only
// for talking to an NPC. Nothing is sent or remembered here; the caller gets the finished packet.
OutgoingPacket buildTalkToNpc(std::uint16_t npc)
{
    return RequestFrame(0x30).index16be(npc).packet(true);
}

OutgoingPacket buildCloseNpcDialog()
{
    return RequestFrame(0x31).packet(false);
}

OutgoingPacket buildCloseVault()
{
    return RequestFrame(0x82).packet(false);
}

OutgoingPacket buildMoveRequest(std::string_view map)
{
    return RequestFrame(0x99).text(map, 10).packet(false);
}

OutgoingPacket buildTeleportWindowMove(std::uint8_t entry, std::uint8_t flag)
{
    return RequestFrame(0xF3, 0xE9).byte(entry).byte(flag).packet(false);
}

OutgoingPacket buildEventEntry90(std::uint8_t entry, std::uint8_t level)
{
    return RequestFrame(0x90).byte(entry).byte(level).packet(false);
}

OutgoingPacket buildEventEntry9A(std::uint8_t entry, std::uint8_t level)
{
    return RequestFrame(0x9A).byte(entry).byte(level).packet(false);
}

OutgoingPacket buildEventEntry(std::uint8_t windowKind, std::uint8_t entry, std::uint8_t levelBracket)
{
    if (windowKind == kEventWindowKind90)
    {
        // A bracket of 3 goes out as level 15. The sum is cut back to one byte, so brackets above
        // 243 would wrap round to 0 and up.
        return buildEventEntry90(entry, static_cast<std::uint8_t>(levelBracket + kEventLevelOffset90));
    }
    return buildEventEntry9A(entry, levelBracket);
}

OutgoingPacket buildEventTicketQuery(std::uint8_t kind, std::uint8_t level)
{
    return RequestFrame(0x91).byte(kind).byte(level).packet(false);
}

OutgoingPacket buildRivaruVadivi95(std::uint8_t value)
{
    return RequestFrame(0x95).byte(value).packet(false);
}

OutgoingPacket buildRivaruVadivi97(std::uint8_t value, std::uint16_t amount)
{
    // After the four leading bytes the value sits at index 4 and the zero at 5, which puts the
    // amount at 6 and 7, low byte first.
    return RequestFrame(0x97, 0x02).byte(value).byte(0x00).u16le(amount).packet(false);
}

OutgoingPacket buildRivaruVadiviText97(std::string_view text)
{
    return RequestFrame(0x97, 0x03).text(text, 13).packet(false);
}

OutgoingPacket buildRivaruVadivi9D(std::string_view text)
{
    return RequestFrame(0x9D).text(text, 13).packet(false);
}

OutgoingPacket buildSkillBar(std::span<const std::uint8_t, kOptionBlockBytes> block)
{
    return RequestFrame(0xF3, 0x30).bytes(block).packet(false);
}

OutgoingPacket buildEcho71()
{
    return RequestFrame(0x71).packet(false);
}

} // namespace zq

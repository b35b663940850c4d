// Trade, party and guild request frames and the guild mark's packing.
#include "net/SocialRequests.hpp"

namespace zq
{

// Builds the client's trade, party and guild requests. Each builder starts a frame with its
// opcode, appends the fields in the order they are sent and finishes with `packet`, whose argument
// is true for the enciphered requests and false for the plain ones. The builders share no state
// and check no arguments. To create a guild, the 64 cells go through `packGuildMark` first, and
// its 32-byte result is what `buildGuildCreate` takes.
PackedGuildMark packGuildMark(std::span<const std::uint8_t, kGuildMarkCells> cells)
{
    PackedGuildMark packed{};
    for (std::size_t i = 0; i < packed.size(); ++i)
    {
        // Cells 10 and 3 give 0xA3. The masks keep a larger cell value from spilling into its
        // neighbour's half.
        packed[i] = static_cast<std::uint8_t>((cells[2 * i] & 0x0F) << 4 | (cells[2 * i + 1] & 0x0F));
    }
    return packed;
}

OutgoingPacket buildTradeRequest(std::uint16_t target)
{
    return RequestFrame(0x36).index16be(target).packet(true);
}

OutgoingPacket buildTradeAnswer(std::uint8_t accept)
{
    return RequestFrame(0x37).byte(accept).packet(false);
}

OutgoingPacket buildTradeMoney(std::uint32_t amount)
{
    // The amount is sent low byte first, unlike the object indexes: 1000 goes out as E8 03 00 00.
    return RequestFrame(0x3A, 0x00).u32le(amount).packet(false);
}

OutgoingPacket buildTradeOk(std::uint8_t state)
{
    return RequestFrame(0x3C).byte(state).packet(true);
}

OutgoingPacket buildTradeCancel()
{
    return RequestFrame(0x3D).packet(true);
}

OutgoingPacket buildPartyRequest(std::uint16_t target)
{
    return RequestFrame(0x40).index16be(target).packet(true);
}

OutgoingPacket buildPartyAnswer(std::uint8_t accept, std::uint16_t requester)
{
    // The answer comes before the index, and the index names the player who asked, not the one
    // answering.
    return RequestFrame(0x41).byte(accept).index16be(requester).packet(true);
}

OutgoingPacket buildPartyListRequest()
{
    return RequestFrame(0x42).packet(false);
}

OutgoingPacket buildPartyKick(std::uint8_t member)
{
    // Takes a position in the party list, not an object index, so it is a single byte.
    return RequestFrame(0x43).byte(member).packet(false);
}

OutgoingPacket buildGuildJoinRequest(std::uint16_t target)
{
    return RequestFrame(0x50).index16be(target).packet(false);
}

OutgoingPacket buildGuildJoinAnswer(std::uint8_t accept, std::uint16_t requester)
{
    return RequestFrame(0x51).byte(accept).index16be(requester).packet(false);
}

OutgoingPacket buildGuildListRequest()
{
    return RequestFrame(0x52).packet(false);
}

OutgoingPacket buildGuildRemoveMember(std::string_view first, std::string_view second)
{
    // Both texts have a fixed width of 10, so the second starts at the same place however short
    // the first is.
    return RequestFrame(0x53).text(first, 10).text(second, 10).packet(false);
}

OutgoingPacket buildGuildMasterAnswer(std::uint8_t answer)
{
    return RequestFrame(0x54).byte(answer).packet(false);
}

OutgoingPacket buildGuildCreate(std::string_view name, std::span<const std::uint8_t, 32> mark)
{
    // The mark's span has a fixed size of 32, so an array of 64 unpacked cells does not compile
    // here.
    return RequestFrame(0x55).text(name, 8).bytes(mark).packet(false);
}

OutgoingPacket buildGuildCreateCancel()
{
    return RequestFrame(0x57).packet(false);
}

OutgoingPacket buildAnswer61(std::uint8_t accept)
{
    return RequestFrame(0x61).byte(accept).packet(false);
}

} // namespace zq

// Requests of trade, party and guild: invitations, answers, the trade money and accept, lists, kicks and
// guild creation with its packed mark.
#pragma once

#include "net/RequestFrame.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zq
{

/// A guild mark: 8 x 8 cells in row order, each a 4-bit colour value.
inline constexpr std::size_t kGuildMarkCells = 64;
/// The mark as sent: two cells per byte, the earlier cell in the high nibble.
using PackedGuildMark = std::array<std::uint8_t, kGuildMarkCells / 2>;

/// Packs the 64 cells; each cell keeps its low 4 bits.
PackedGuildMark packGuildMark(std::span<const std::uint8_t, kGuildMarkCells> cells);

// Answers are 1 for yes, 0 for no; indexes are characters' object indexes (high byte first).

/// 0x36, enciphered: invites the target to trade.
OutgoingPacket buildTradeRequest(std::uint16_t target);
/// 0x37, plain.
OutgoingPacket buildTradeAnswer(std::uint8_t accept);
/// 0x3A, plain: the fixed byte 0x00, then the amount.
OutgoingPacket buildTradeMoney(std::uint32_t amount);
/// 0x3C, enciphered: 1 accepted, 0 accept withdrawn.
OutgoingPacket buildTradeOk(std::uint8_t state);
/// 0x3D, enciphered, no fields.
OutgoingPacket buildTradeCancel();
/// 0x40, enciphered.
OutgoingPacket buildPartyRequest(std::uint16_t target);
/// 0x41, enciphered: the answer and the requester's index.
OutgoingPacket buildPartyAnswer(std::uint8_t accept, std::uint16_t requester);
/// 0x42, plain, no fields.
OutgoingPacket buildPartyListRequest();
/// 0x43, plain: the member's number in the party list.
OutgoingPacket buildPartyKick(std::uint8_t member);
/// 0x50, plain.
OutgoingPacket buildGuildJoinRequest(std::uint16_t target);
/// 0x51, plain: the answer and the requester's index.
OutgoingPacket buildGuildJoinAnswer(std::uint8_t accept, std::uint16_t requester);
/// 0x52, plain, no fields.
OutgoingPacket buildGuildListRequest();
/// 0x53, plain: two 10-byte texts.
OutgoingPacket buildGuildRemoveMember(std::string_view first, std::string_view second);
/// 0x54, plain: the answer to the guild master's question whether to create a guild.
OutgoingPacket buildGuildMasterAnswer(std::uint8_t answer);
/// 0x55, plain: the guild name (8 bytes), then the packed mark unchanged.
OutgoingPacket buildGuildCreate(std::string_view name, std::span<const std::uint8_t, 32> mark);
/// 0x57, plain, no fields.
OutgoingPacket buildGuildCreateCancel();
/// 0x61, plain: the answer to the server's own 0x61 question.
OutgoingPacket buildAnswer61(std::uint8_t accept);

} // namespace zq

// Requests around NPCs and the event and move windows: talking and closing, the move list and teleport window,
// event entry and tickets, the Rivaru Vadivi window, the hero's option block and the 0x71 reply.
#pragma once

#include "net/RequestFrame.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zq
{

/// The hero's option block as the server sends it and the client saves it: ten skill keys, the option
/// switches, three quick-use keys and the chat view.
inline constexpr std::size_t kOptionBlockBytes = 15;
/// The event window of this kind enters through 0x90 with its level bracket raised by this; others use 0x9A.
inline constexpr std::uint8_t kEventWindowKind90 = 1;
inline constexpr std::uint8_t kEventLevelOffset90 = 12;

/// 0x30, enciphered: the NPC's index.
OutgoingPacket buildTalkToNpc(std::uint16_t npc);
/// 0x31, plain, no fields: closes a dialog or shop (and the quest, move, event and Rivaru Vadivi windows).
OutgoingPacket buildCloseNpcDialog();
/// 0x82, plain, no fields: closes every other NPC window.
OutgoingPacket buildCloseVault();
/// 0x99, plain: the map's name (10 bytes).
OutgoingPacket buildMoveRequest(std::string_view map);
/// 0xF3 0xE9, plain: the teleport window's entry and the byte it returns with it.
OutgoingPacket buildTeleportWindowMove(std::uint8_t entry, std::uint8_t flag);
/// 0x90, plain: entry, level.
OutgoingPacket buildEventEntry90(std::uint8_t entry, std::uint8_t level);
/// 0x9A, plain: entry, level.
OutgoingPacket buildEventEntry9A(std::uint8_t entry, std::uint8_t level);
/// The event entry window's enter action: kind 1 asks through 0x90 with the bracket plus 12, every other
/// kind through 0x9A with the bracket itself. The window asks through requestEventEntry90 and 9A itself; the
/// request tests hold the rule here.
OutgoingPacket buildEventEntry(std::uint8_t windowKind, std::uint8_t entry, std::uint8_t levelBracket);
/// 0x91, plain: ticket kind (1 for the item of type 467, 2 for the others), the item's level.
OutgoingPacket buildEventTicketQuery(std::uint8_t kind, std::uint8_t level);
/// 0x95, plain: the window's first value.
OutgoingPacket buildRivaruVadivi95(std::uint8_t value);
/// 0x97, plain: the fixed byte 0x02, the value, 0x00, the amount.
OutgoingPacket buildRivaruVadivi97(std::uint8_t value, std::uint16_t amount);
/// 0x97, plain: the fixed byte 0x03, then a 13-byte text.
OutgoingPacket buildRivaruVadiviText97(std::string_view text);
/// 0x9D, plain: a 13-byte text.
OutgoingPacket buildRivaruVadivi9D(std::string_view text);
/// 0xF3 0x30, plain: the option block unchanged (19-byte frame).
OutgoingPacket buildSkillBar(std::span<const std::uint8_t, kOptionBlockBytes> block);
/// 0x71, plain, no fields: the reply to the server's 0x71 message.
OutgoingPacket buildEcho71();

} // namespace zq

// The server side of the trade, party and guild messages for the loopback game server, written from the byte
// layouts.
#pragma once

#include "tools/testserver/WorldNpcMessages.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zq::testserver
{

// Trade.
/// The results of the trade answer and the trade end.
inline constexpr std::uint8_t kTradeRefused = 0;
inline constexpr std::uint8_t kTradeOpened = 1;
inline constexpr std::uint8_t kTradeCancelled = 0;
inline constexpr std::uint8_t kTradeDone = 1;
inline constexpr std::uint8_t kTradeFailed = 2;
/// The accept state the other side sees when an offer changed after an accept.
inline constexpr std::uint8_t kOfferChanged = 2;

/// C1 36: a trade asked for by the named character.
Bytes tradeRequestFrame(const std::string& name);
/// C1 37: the trade's answer, with the partner's name, level and guild number.
Bytes tradeAnswerFrame(std::uint8_t result, const std::string& partner, std::uint16_t level, std::uint32_t guild);
/// C1 38: the partner took an item out of its offer.
Bytes tradeItemGoneFrame(std::uint8_t slot);
/// C1 39: the partner put an item into its offer.
Bytes tradeItemFrame(std::uint8_t slot, const ItemCode& item);
/// C1 3A: the hero's money offer answered.
Bytes tradeMoneyAnswerFrame(bool taken);
/// C1 3B: the partner's money offer.
Bytes tradePartnerMoneyFrame(std::uint32_t amount);
/// C1 3C: the partner's accept state (0 withdrawn, 1 given, 2 its offer changed).
Bytes tradeAcceptFrame(std::uint8_t state);
/// C1 3D: the trade ended.
Bytes tradeEndFrame(std::uint8_t result);

// Party.
/// C1 40: a party asked for by the character of the index.
Bytes partyRequestFrame(std::uint16_t requester);
/// C1 41: the answer to the hero's invitation.
Bytes partyAnswerFrame(std::uint8_t result);
/// One member of the party list.
struct PartyRow
{
    std::string name;
    std::uint8_t number = 0;
    std::uint8_t map = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint32_t life = 0;
    std::uint32_t maxLife = 0;
};
/// C1 42: the party's members (at most five), the leader first.
Bytes partyListFrame(const std::vector<PartyRow>& members);
/// C1 43: the party is over.
Bytes partyEndFrame();
/// C1 44: the members' life in tenths: member index x 16 + tenths, a byte each.
Bytes partyLifeFrame(const std::vector<std::uint8_t>& levels);

// Guild.
/// C1 50: a guild membership asked for by the character of the index.
Bytes guildRequestFrame(std::uint16_t requester);
/// C1 51: the answer to the hero's request.
Bytes guildAnswerFrame(std::uint8_t result);
/// One member of the guild list: the name and whether the member plays now (on server 0).
struct GuildRow
{
    std::string name;
    bool online = false;
};
/// C2 52: the guild's members (the master first) and its score.
Bytes guildListFrame(const std::vector<GuildRow>& members, std::uint32_t score);
/// C1 53: the answer to a member's removal (4: the hero left the guild).
Bytes guildRemovedFrame(std::uint8_t result);
/// C1 54: the guild master asks whether to found a guild.
Bytes guildMasterQuestionFrame();
/// C1 55: the form for the new guild's name and mark.
Bytes guildFormFrame();
/// The results of a founding.
inline constexpr std::uint8_t kGuildNotFounded = 0;
inline constexpr std::uint8_t kGuildFounded = 1;
inline constexpr std::uint8_t kGuildNameTaken = 2;
inline constexpr std::uint8_t kGuildLevelTooLow = 3;
/// C1 56: the result of a founding.
Bytes guildFoundedFrame(std::uint8_t result);
/// A guild as the marks message carries it.
struct GuildRecord
{
    std::uint16_t id = 0;
    std::string name; ///< at most 8 bytes are sent
    std::array<std::uint8_t, 32> mark{};
};
/// C2 5A: guilds with their names and marks.
Bytes guildMarksFrame(const std::vector<GuildRecord>& guilds);
/// C2 5B: characters and the guilds they belong to.
Bytes guildMembersFrame(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& characterGuilds);
/// C1 5D: the character left its guild.
Bytes guildLeftFrame(std::uint16_t character);

} // namespace zq::testserver

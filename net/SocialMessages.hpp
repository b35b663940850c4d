// Server messages of trade, party and guild: requests and answers, the party list, the guild member list,
// guild marks of characters in view and guild notices, gathered into one record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zq
{

/// Record kinds of `SocialEvent`; the numbers are fixed (scenes and tests compare them).
enum class SocialEventKind : int
{
    TradeRequest = 0,  ///< C1 36: name
    TradeAnswer = 1,   ///< C1 37: value, name, value16, amount
    Trade38 = 2,       ///< C1 38: value
    Trade39 = 3,       ///< C1 39: value, amount2
    Trade3A = 4,       ///< C1 3A: value
    TradeMoney = 5,    ///< C1 3B: amount
    Trade3C = 6,       ///< C1 3C: value
    Trade3D = 7,       ///< C1 3D: value
    PartyRequest = 8,  ///< C1 40: id
    Party41 = 9,       ///< C1 41: value
    PartyList = 10,    ///< C1 42: value, partyMembers
    Party43 = 11,      ///< C1 43: no fields
    Party44 = 12,      ///< C1 44: bytes
    GuildRequest = 13, ///< C1 50: id
    Guild51 = 14,      ///< C1 51: value
    GuildMembers = 15, ///< C2 52: value, amount, guildMembers
    Guild53 = 16,      ///< C1 53: value
    Guild54 = 17,      ///< C1 54: no fields
    Guild55 = 18,      ///< C1 55: no fields
    Guild56 = 19,      ///< C1 56: value
    GuildMarks = 20,   ///< C2 5A: guilds
    GuildPairs = 21,   ///< C2 5B: idPairs
    GuildInfo = 22,    ///< C1 5C: id, one entry in guilds (its own id 0)
    Guild5D = 23,      ///< C1 5D: id
};

struct PartyMemberEntry
{
    std::string name; ///< Windows-1252 bytes, at most 10
    std::uint8_t byte10 = 0;
    std::uint8_t byte11 = 0;
    std::uint8_t byte12 = 0;
    std::uint8_t byte13 = 0;
    int value1 = 0;
    int value2 = 0;

    friend bool operator==(const PartyMemberEntry&, const PartyMemberEntry&) = default;
};

struct GuildMemberEntry
{
    std::string name; ///< Windows-1252 bytes, at most 10
    std::uint8_t byte10 = 0;
    std::uint8_t server = 255; ///< the server number (seven bits) when the member is online, else 255

    friend bool operator==(const GuildMemberEntry&, const GuildMemberEntry&) = default;
};

struct GuildEntry
{
    std::uint16_t id = 0; ///< 15 bits; 0 when the message carries no id
    std::string name;     ///< Windows-1252 bytes, at most 8
    std::array<std::uint8_t, 32> mark{};

    friend bool operator==(const GuildEntry&, const GuildEntry&) = default;
};

/// One trade, party or guild message; members a record kind does not name stay 0 or empty.
struct SocialEvent
{
    SocialEventKind kind = SocialEventKind::TradeRequest;
    std::uint8_t value = 0;
    std::uint16_t id = 0; ///< an object id, 15 bits
    std::string name;     ///< Windows-1252 bytes
    std::uint16_t value16 = 0;
    int amount = 0;
    int amount2 = 0;
    std::vector<PartyMemberEntry> partyMembers;
    std::vector<std::uint8_t> bytes;
    std::vector<GuildMemberEntry> guildMembers;
    std::vector<GuildEntry> guilds;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> idPairs;

    friend bool operator==(const SocialEvent&, const SocialEvent&) = default;
};

inline constexpr std::size_t kPartyListCap = 5;
inline constexpr std::size_t kGuildMemberListCap = 40;

/// Each gives no value when the frame is not one of its messages, has the wrong head for it, or is too short
/// for its row; lists hold only the records that lie wholly in the frame. Never reads past the frame, never
/// throws.

/// Routes by opcode: 36-3D trade, 40-44 party, 50-5D guild.
std::optional<SocialEvent> parseSocialEvent(std::span<const std::uint8_t> frame);
/// C1 36-3D.
std::optional<SocialEvent> parseTradeEvent(std::span<const std::uint8_t> frame);
/// C1 40-44.
std::optional<SocialEvent> parsePartyEvent(std::span<const std::uint8_t> frame);
/// C1 50, 51, 53-56, 5C, 5D; C2 52, 5A, 5B.
std::optional<SocialEvent> parseGuildEvent(std::span<const std::uint8_t> frame);
/// One guild entry from `offset`: a big-endian id first when `withId`, then an 8-byte name field and the
/// 32-byte mark. Bytes past the frame read as zero.
GuildEntry parseGuildMember(std::span<const std::uint8_t> frame, std::size_t offset, bool withId);

} // namespace zq

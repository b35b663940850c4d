// The world scene's table of state-effect flags per character key, the flags' meanings and the server's state
// numbers for them. The table only keeps bits; the scene starts and stops the visuals that go with them.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace zq
{

/// The state-effect flags a character carries, as the server reports them.
inline constexpr std::uint16_t kStateFlag01 = 0x0001;      ///< shown by the body only
inline constexpr std::uint16_t kStateSlowed = 0x0002;      ///< halves the hero's walking speed
inline constexpr std::uint16_t kStateFlag04 = 0x0004;      ///< shown by the body only
inline constexpr std::uint16_t kStateOrbits = 0x0008;      ///< five orbiting joints
inline constexpr std::uint16_t kStateAttackAura = 0x0010;  ///< the bound aura, players and the hero only
inline constexpr std::uint16_t kStateIce = 0x0020;         ///< ice crystals
inline constexpr std::uint16_t kStateSkull = 0x0040;       ///< skull marker and its sound
inline constexpr std::uint16_t kStateFlame = 0x0080;       ///< flame marker
inline constexpr std::uint16_t kStateSoulBarrier = 0x0100; ///< the soul barrier
inline constexpr std::uint16_t kStateReplayed = kStateIce | kStateSkull | kStateSoulBarrier;

/// The flag of a state number of the server's state-ended message; 0 for a number without one.
std::uint16_t stateEffectFlag(std::int32_t stateNumber);

/// Flags per character key; an entry is made on the first flag set and stays, possibly 0, until cleared.
using StateEffectTable = std::unordered_map<std::uint16_t, std::uint16_t>;

/// What a change did to one entry: the entry after it and the bits that came or went.
struct StateEffectChange
{
    std::uint16_t entry = 0;
    std::uint16_t changed = 0;
};

/// Sets the flags (making the entry); `changed` holds the bits that were not set before.
StateEffectChange addStateFlags(StateEffectTable& table, std::uint16_t key, std::uint16_t flags);
/// Clears the flags of an existing entry; `changed` holds the bits that were set. Nothing without an entry.
StateEffectChange removeStateFlags(StateEffectTable& table, std::uint16_t key, std::uint16_t flags);
/// The entry's bits that `flags` lacks; 0 without an entry.
std::uint16_t stateFlagsDropped(const StateEffectTable& table, std::uint16_t key, std::uint16_t flags);
/// Whether the key has an entry holding every bit of the flags.
bool hasStateFlags(const StateEffectTable& table, std::uint16_t key, std::uint16_t flags);
/// Drops every entry except the one of `keep`.
void keepStateEntry(StateEffectTable& table, std::uint16_t keep);

} // namespace zq

// The state-effect table: server state numbers to flags, and flags added, removed and kept per character key.
#include "scenes/world/StateEffects.hpp"

namespace zq
{

// Translates state numbers to flag bits and edits the bits kept for each character key. Adding and
// removing report which bits really changed, so a caller can tell a new state from a repeated one.
// The two queries look keys up with find and so never create an entry. No number here yields
// kStateFlame; that bit can only reach the table through the flags a caller passes.
std::uint16_t stateEffectFlag(std::int32_t stateNumber)
{
    switch (stateNumber)
    {
    case 1:
        return kStateFlag01;
    case 7:
        return kStateSlowed;
    case 28:
        return kStateFlag04;
    case 27:
        return kStateOrbits;
    case 48:
        return kStateAttackAura;
    case 51:
        return kStateIce;
    case 55:
        return kStateSkull;
    case 16:
        return kStateSoulBarrier;
    default:
        return 0;
    }
}

StateEffectChange addStateFlags(StateEffectTable& table, std::uint16_t key, std::uint16_t flags)
{
    std::uint16_t& entry = table[key];
    // Worked out before the entry is updated, or it would be 0: entry 0x0020 with flags 0x0060
    // gives changed 0x0040.
    const auto changed = static_cast<std::uint16_t>(flags & ~entry);
    entry = static_cast<std::uint16_t>(entry | flags);
    return {entry, changed};
}

StateEffectChange removeStateFlags(StateEffectTable& table, std::uint16_t key, std::uint16_t flags)
{
    const auto found = table.find(key);
    if (found == table.end())
    {
        return {};
    }
    const auto changed = static_cast<std::uint16_t>(found->second & flags);
    found->second = static_cast<std::uint16_t>(found->second & ~flags);
    return {found->second, changed};
}

std::uint16_t stateFlagsDropped(const StateEffectTable& table, std::uint16_t key, std::uint16_t flags)
{
    const auto found = table.find(key);
    return found == table.end() ? std::uint16_t{0} : static_cast<std::uint16_t>(found->second & ~flags);
}

bool hasStateFlags(const StateEffectTable& table, std::uint16_t key, std::uint16_t flags)
{
    const auto found = table.find(key);
    // Flags of 0 count as held by any existing entry.
    return found != table.end() && (found->second & flags) == flags;
}

void keepStateEntry(StateEffectTable& table, std::uint16_t keep)
{
    // Empties the table when keep has no entry.
    std::erase_if(table, [keep](const auto& entry) { return entry.first != keep; });
}

} // namespace zq

// Packed item bytes and the decoded item: level, durability, equipment slot, stats with their bonuses,
// requirements and option lines; plus the small item-table helpers beside the decoder.
#pragma once

#include "data/ClientInfo.hpp"
#include "data/DataTables.hpp"
#include "data/ItemDefinitions.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zq
{

struct HeroProfile;
struct ItemPrices;
struct StackEntry;

/// The four packed bytes of an item as the server sends them.
using ItemBytes = std::array<std::uint8_t, 4>;

/// One place that may hold an item: its raw bytes and whether it is occupied.
struct ItemSlot
{
    ItemBytes bytes{};
    bool present = false;

    friend bool operator==(const ItemSlot&, const ItemSlot&) = default;
};

/// Item type (0..511): byte 0 and bit 7 of byte 3 as the ninth bit.
constexpr int itemTypeOf(const ItemBytes& bytes)
{
    return bytes[0] | ((bytes[3] & 0x80) << 1);
}
/// Type 255 (byte 0 = 0xFF, ninth bit clear) stands for no item.
constexpr bool isNoItem(const ItemBytes& bytes)
{
    return itemTypeOf(bytes) == 255;
}
/// Item level 0..15 (byte 1, bits 3-6).
constexpr int itemLevelOf(const ItemBytes& bytes)
{
    return (bytes[1] >> 3) & 15;
}
/// Option level 0..7: byte 1 bits 0-1 and byte 3 bit 6 as the third bit.
constexpr int optionLevelOf(std::uint8_t optionByte, std::uint8_t excellentByte)
{
    return (optionByte & 3) | (((excellentByte >> 6) & 1) << 2);
}

/// One option line: an option id 0..255 (its text is data of the client information) and its value.
struct ItemOption
{
    int id = 0;
    int value = 0;

    friend bool operator==(const ItemOption&, const ItemOption&) = default;
};

/// An item decoded from its packed bytes, its definition and the client information.
struct ItemStats
{
    int type = -1; ///< -1 when nothing was decoded
    int level = 0;
    std::uint8_t optionByte = 0;    ///< byte 1 as received
    std::uint8_t excellentByte = 0; ///< byte 3 as received, all eight bits
    int durability = 0;             ///< byte 2 (the quantity of a stack)
    int equipSlot = -1;
    std::uint8_t definitionFlag = 0;
    std::array<int, 7> stats{};
    int strengthRequirement = 0;
    int dexterityRequirement = 0;
    int energyRequirement = 0;
    int levelRequirement = 0;
    std::vector<ItemOption> options; ///< at most 9 lines

    int optionLevel() const { return optionLevelOf(optionByte, excellentByte); }
    int excellentBits() const { return excellentByte & 0x3F; }
    bool bit7Flag() const { return (optionByte & 0x80) != 0; }
    bool bit2Flag() const { return (optionByte & 0x04) != 0; }

    /// The maximum durability from the definition, the level and the excellent bits; at most 255.
    int maxDurability(const ItemDefinition& definition) const;

    /// The item's worth before prices: from the drop level, level, options, flags and excellent bits.
    std::int64_t baseValue(const ItemDefinition& definition, const ClientInfo* info) const;
    /// What repairing the worn item costs at the prices given; 0 at full durability.
    std::int64_t repairCost(const ItemDefinition& definition, const ItemPrices& prices, const ClientInfo* info,
                            bool selfRepair) const;
    /// True for a stackable item holding at least 2 units.
    bool isSplittableStack(std::span<const StackEntry> stacks) const;
    /// What a right click does: 0 use, 1 refuse, 2 and 3 special handling (types 431, 434, 467), 4 equip.
    int useKind(const ItemDefinition& definition, const HeroProfile& hero) const;
    /// True when the shop asks for a confirmation before the item is sold to it.
    bool isValuable(const ClientInfo* info) const;

    friend bool operator==(const ItemStats&, const ItemStats&) = default;
};

/// Decodes the bytes with the definition of their type. `info` may be null, which turns the custom tables
/// and the option rules off. The caller looks the definition up by the decoded type first.
ItemStats decodeItem(const ItemBytes& bytes, const ItemDefinition& definition, const ClientInfo* info);

/// The equipment slot an item type is made for (0..10), or -1.
int equipSlotOf(int type, const ClientInfo* info);
/// True when the type is listed in the custom-wing table.
bool isCustomWing(int type, const ClientInfo* info);
/// level x value1PerLevel + value1Base of the type's custom wing; 0 when it is none.
std::int64_t customWingValue1(int type, int level, const ClientInfo* info);
/// level x value2PerLevel + value2Base of the type's custom wing; 0 when it is none.
std::int64_t customWingValue2(int type, int level, const ClientInfo* info);
/// A group-4 type whose first custom-bow record (by index) is a bow.
bool isCustomBow(int type, const ClientInfo* info);
/// A group-4 type whose first custom-bow record (by index) is a crossbow.
bool isCustomCrossbow(int type, const ClientInfo* info);

/// The item index named by a chat text "/" + item name (exact bytes, definitions without width skipped).
std::optional<int> findItemByCommand(std::string_view text, const ItemDefinitions& items);

} // namespace zq

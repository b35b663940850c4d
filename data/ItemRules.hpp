// The small questions item windows, shops and the world scene ask about items: money colours, prices,
// repair and storage costs, stacks, use and equip rules, bag places, quick-use potions, sounds and names.
#pragma once

#include "core/Math.hpp"
#include "data/ClientInfo.hpp"
#include "data/GameTables.hpp"
#include "data/HeroProfile.hpp"
#include "data/Inventory.hpp"
#include "data/ItemPrices.hpp"
#include "data/ItemStats.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

/// A colour as three bytes.
struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// The colour a sum of money is written in: red from 10,000,000, orange from 1,000,000, green from 100,000,
/// pale below.
Rgb moneyColor(std::int64_t money);

/// Price rounding: below 100 unchanged, below 1000 down to a multiple of 10, else down to a multiple of 100.
std::uint64_t roundPrice(std::uint64_t value);

/// The price of an item: mode 1 sells to the shop, any other mode buys (repairs pass 2).
std::uint32_t itemPrice(const ItemStats& item, const ItemDefinition& definition, int mode, const ItemPrices& prices,
                        const ClientInfo* info);
/// The summed repair cost of every inventory slot whose item wears.
std::int64_t repairAllCost(const Inventory& inventory, const ItemPrices& prices, bool selfRepair);
/// The fee the storage asks of a hero of this level; the lock adds to it.
std::int64_t storageFee(int heroLevel, bool locked);

/// The bag slot under (column, row) onto which the bytes' item can be stacked, or none.
std::optional<int> findStackTarget(const Inventory& inventory, const ItemBytes& bytes, int column, int row,
                                   std::span<const StackEntry> stacks);

/// The equipment slot (0..11) the item goes to for this hero on this map (0 without a map), or none when
/// the hero may not wear it now.
std::optional<int> equipTarget(const ItemStats& item, const Inventory& inventory, const HeroProfile& hero,
                               int mapNumber, const ClientInfo* info);
/// True when the item's durability wears and can be repaired.
bool showsDurability(int type);
/// True when the item may not be dropped on the ground.
bool hasSpecialTrait(const ItemBytes& bytes);
/// False for the types the shop refuses.
bool isSellable(int type);
/// True when the jewel may be dropped onto the target item.
bool canApplyJewel(int jewelType, int targetType, int targetLevel, const ClientInfo* info);
/// The level a jewel's target must stay below (461: 6, 462: 9); none for the jewels that take any level.
std::optional<int> jewelLevelLimit(int jewelType);
/// 1 for the types that can be dropped onto another item, else 0.
int itemKindFlags(int type);
/// How many bag items are of the ammunition the equipped weapon uses; 0 unless the class code is 2.
int countEquippedAmmo(const Inventory& inventory, int classCode);

/// A cell of an item grid.
struct GridCell
{
    int column = 0;
    int row = 0;

    friend bool operator==(const GridCell&, const GridCell&) = default;
};

/// The first bag slot (rows outer, columns inner) where an item of the type fits.
std::optional<int> findBagPlaceFor(const Inventory& inventory, int type);
bool hasBagPlaceFor(const Inventory& inventory, int type);
/// The first cell (rows outer, columns inner) of a columns x rows grid that the predicate accepts.
std::optional<GridCell> findFreeGridPlace(int columns, int rows, const std::function<bool(int, int)>& accepts);
/// The screen point of the centre of an item of width x height cells at a cell (cells are 20 units).
Vec2 gridItemCenter(Vec2 origin, GridCell cell, int width, int height);

/// The item types held by the three quick-use keys.
using QuickSlotTypes = std::array<int, 3>;
/// True when a quick-use key set to the type uses items of that type (the potions, the scroll and the other types a
/// key knows); a key set to any other type falls back to its own default kind of potion.
bool keyUsesItemType(int type);
/// The units (or, for types 457, 458 and 468, the items) that quick-use key 0..2 can use.
int countQuickSlotPotions(const Inventory& inventory, int key, const QuickSlotTypes& types);
/// The bag slot of the potion key 0..4 uses next (keys 3 and 4 ignore the key types), searching from the
/// highest type and from the bottom right; none when `skipScrolls` is set and the key takes type 458 only.
std::optional<int> findPotionForQuickSlot(const Inventory& inventory, int key, const QuickSlotTypes& types,
                                          bool skipScrolls);

/// The sound played when the item is used, if any.
std::optional<std::string_view> consumeSound(int type);
/// The name, followed by " +" and the level when the level is not 0.
std::string levelledName(std::string_view name, int level);
/// The name an item is shown with; empty when the type has no definition.
std::string itemDisplayName(int type, int level, const GameTables& tables);

} // namespace zq

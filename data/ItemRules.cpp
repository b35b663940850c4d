// Item prices and costs with their rounding, stacks, use and equip rules, bag places, quick-use potions,
// use sounds and display names.
#include "data/ItemRules.hpp"

#include "data/ItemRanges.hpp"
#include "data/TextFormat.hpp"
#include "data/TextIds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zq
{

namespace
{

// Computes what items cost to buy, sell, repair and store, and decides where they may be worn,
// stacked or placed and how they are named. A price comes from the first source that has one: the
// definition's money, the server's table, the definition's value, then the formula in baseValue;
// repair costs start from the resulting buying price. The functions change neither the items nor
// the inventory: they report a cost, a slot or nothing, and acting on it is left to the caller.
// Types appear as plain numbers of the form group * 32 + index, so range tests often follow group
// borders.
constexpr std::int64_t kPriceCap = 2'000'000'000;

using itemranges::between;

bool isWing(int type, const ClientInfo* info)
{
    return between(type, 384, 390) || isCustomWing(type, info);
}

// The price range of the interface: negative values show as 0, values past 32 bits stop at the top.
std::uint32_t toPrice(std::int64_t value)
{
    const std::int64_t clamped = std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max());
    // Rounding only lowers a value, so the result still fits 32 bits.
    return static_cast<std::uint32_t>(roundPrice(static_cast<std::uint64_t>(clamped)));
}

int typeAt(const Inventory& inventory, int slot)
{
    const ItemStats* item = inventory.item(slot);
    // -1 marks an empty slot and lies outside the type ranges tested in this file.
    return item ? item->type : -1;
}

// The default bounds, 0 and -1, make an empty range that contains no type.
struct TypeRange
{
    int low = 0;
    int high = -1;

    bool contains(int type) const { return type >= low && type <= high; }
    friend bool operator==(const TypeRange&, const TypeRange&) = default;
};

// Keys 3 and 4 have fixed ranges; keys 0 to 2 follow the type assigned to them, widened to its
// family. An assigned 450 therefore also accepts 448, 449 and 451.
std::optional<TypeRange> quickUseRange(int key, const QuickSlotTypes& types)
{
    if (key == 3)
    {
        return TypeRange{452, 454};
    }
    if (key == 4)
    {
        return TypeRange{448, 451};
    }
    if (key < 0 || key > 2)
    {
        return std::nullopt;
    }
    const int type = types[static_cast<std::size_t>(key)];
    // These types have no family and match themselves alone.
    if (type == 456 || type == 457 || type == 458 || type == 468)
    {
        return TypeRange{type, type};
    }
    if (between(type, 448, 451))
    {
        return TypeRange{448, 451};
    }
    if (between(type, 452, 454))
    {
        return TypeRange{452, 454};
    }
    // Reached when the assigned type belongs to no quick-use family; the key then falls back to
    // its own default.
    static constexpr std::array<TypeRange, 3> kDefaults{{{448, 451}, {452, 454}, {456, 456}}};
    return kDefaults[static_cast<std::size_t>(key)];
}

} // namespace

Rgb moneyColor(std::int64_t money)
{
    if (money >= 10'000'000)
    {
        return {255, 0, 0};
    }
    if (money >= 1'000'000)
    {
        return {255, 150, 0};
    }
    if (money >= 100'000)
    {
        return {0, 201, 24};
    }
    return {255, 220, 150};
}

// Rounds down, in steps that grow with the value: 87 stays 87, 987 becomes 980 and 12345 becomes
// 12300.
std::uint64_t roundPrice(std::uint64_t value)
{
    if (value < 100)
    {
        return value;
    }
    if (value < 1000)
    {
        return value - value % 10;
    }
    return value - value % 100;
}

std::int64_t ItemStats::baseValue(const ItemDefinition& definition, const ClientInfo* info) const
{
    const int optionLevelValue = optionLevel();
    // The formulas below grow with the cube of x, so small additions here weigh heavily. Drop
    // level 20 at level 3 gives 29, or 54 for a type below 384 that has options.
    std::int64_t x = definition.dropLevel + 3 * level + (type < 384 && !options.empty() ? 25 : 0);

    // Custom wings inside 391 to 415 are left out so that they reach the wing formula further
    // down.
    const bool cube =
        (between(type, 391, 415) && !isCustomWing(type, info)) || between(type, 416, 447) || between(type, 480, 511);
    if (cube)
    {
        // With x = 10 this gives 1100; an option line with id 65 at option level 2 then triples it
        // to 3300.
        std::int64_t value = x * x * x + 100;
        const bool multiplied =
            std::any_of(options.begin(), options.end(), [](const ItemOption& line) { return line.id == 65; });
        if (multiplied)
        {
            value *= optionLevelValue + 1;
        }
        return value;
    }

    // Extra steps for levels 5 to 11, where level 9 adds 65; levels 12 to 15 add nothing. The
    // clamp keeps the index inside the table. For a plain item with a final x of 50 the next
    // formula gives 2500 * 90 / 8 + 100 = 28225.
    static constexpr std::array<int, 16> kLevelExtra{0, 0, 0, 0, 0, 4, 10, 25, 45, 65, 95, 135, 0, 0, 0, 0};
    x += kLevelExtra[static_cast<std::size_t>(std::clamp(level, 0, 15))];
    // The drop level is a byte and the level at most 15, so these stay inside 32 bits as the rule wants.
    std::int64_t value = isWing(type, info) ? x * x * (x + 40) * 11 + 40'000'000 : x * x * (x + 40) / 8 + 100;

    if (between(type, 0, 191) && !definition.flag)
    {
        value = value * 80 / 100;
    }
    // The two surcharges compound because the second works on the raised value: 1000 becomes 1250,
    // then 1562 after integer division.
    if (bit7Flag())
    {
        value += value * 25 / 100;
    }
    if (bit2Flag())
    {
        value += value * 25 / 100;
    }
    // Percentages by option level: level 1 adds 60, level 4 adds 560. The index is not clamped, so
    // optionLevel() has to stay within 0 to 7.
    static constexpr std::array<int, 8> kOptionShare{0, 60, 140, 280, 560, 0, 0, 0};
    value += value * kOptionShare[static_cast<std::size_t>(optionLevelValue)] / 100;
    // Each set bit among the lower six raises the price again. Two bits make a type below 384 four
    // times as dear, and other types about 1.56 times.
    for (int bit = 0; bit < 6; ++bit)
    {
        if ((excellentByte >> bit) & 1)
        {
            value = type < 384 ? value * 2 : value + value * 25 / 100;
        }
    }
    return value;
}

std::uint32_t itemPrice(const ItemStats& item, const ItemDefinition& definition, int mode, const ItemPrices& prices,
                        const ClientInfo* info)
{
    if (item.type < 0)
    {
        return 0;
    }
    // Every mode other than 1 means the buying price; repairCost relies on this by passing 2.
    const bool sell = mode == 1;
    if (definition.money != 0)
    {
        return toPrice(sell ? definition.money / 3 : definition.money);
    }

    std::int64_t value = 0;
    // The buying price is looked up even for a sale, because a third of it is the fallback when no
    // selling price is listed.
    if (const std::optional<std::int64_t> listed = prices.lookup(item, true))
    {
        value = *listed;
    }
    else if (definition.value != 0)
    {
        // The first factor is widened so that the square is computed in 64 bits. A definition
        // value of 30 gives 900 * 10 / 12 = 750.
        value = std::int64_t{definition.value} * definition.value * 10 / 12;
        if (between(item.type, 448, 456))
        {
            if (item.type == 451 || item.type == 454)
            {
                value *= 2;
            }
            // Durability is the quantity and each level doubles the price: 750 with durability 3
            // at level 1 gives 4500. Clamping the level keeps the shift within range.
            value = value * item.durability * (std::int64_t{1} << std::clamp(item.level, 0, 15));
            // Capped before the division, so a sale brings at most 666,666,660.
            value = std::min(value, kPriceCap);
            if (sell)
            {
                value /= 3;
            }
            // This branch rounds to tens at every size and returns without toPrice, which would
            // round to hundreds from 1000 up: 4567 becomes 4560, not 4500.
            if (value >= 10)
            {
                value -= value % 10;
            }
            return static_cast<std::uint32_t>(value);
        }
    }
    else
    {
        value = item.baseValue(definition, info);
    }

    if (!sell)
    {
        return toPrice(value);
    }
    std::int64_t sellValue = prices.lookup(item, false).value_or(value / 3);
    const int maximum = item.maxDurability(definition);
    // Wear lowers the price of wearable items only; the test on the maximum also prevents a
    // division by zero.
    if (between(item.equipSlot, 0, 11) && maximum > 0)
    {
        // The worn share: ratio in single precision, product in double precision.
        const float ratio = 1.0f - static_cast<float>(item.durability) / static_cast<float>(maximum);
        // The product is negative, so adding it lowers the price. At 1000 with durability 25 of
        // 100, the worn share is 0.75 and the price drops by 450 to 550. At durability 0, 40
        // percent remains.
        sellValue += static_cast<std::int64_t>(std::trunc(ratio * (static_cast<double>(sellValue) * -0.6)));
    }
    return toPrice(sellValue);
}

std::int64_t ItemStats::repairCost(const ItemDefinition& definition, const ItemPrices& prices, const ClientInfo* info,
                                   bool selfRepair) const
{
    const int maximum = maxDurability(definition);
    // Also ends the calculation for a maximum of 0 when durability is not negative, before the
    // maximum is used as a divisor.
    if (durability >= maximum)
    {
        return 0;
    }
    std::uint64_t price = itemPrice(*this, definition, 2, prices, info) / 3;
    // itemPrice can return more than the cap, and the division by three may undo its rounding, so
    // both are applied here.
    price = roundPrice(std::min<std::uint64_t>(price, kPriceCap));
    const float p = static_cast<float>(price);
    const float root = std::sqrt(p);
    // Works out as 3 * price^0.75 * worn share + 1. A price of 10000 at half durability gives 10 *
    // 300 * 0.5 + 1 = 1501, which the last line rounds to 1500.
    float cost =
        std::sqrt(root) * (root * 3.0f) * (1.0f - static_cast<float>(durability) / static_cast<float>(maximum)) + 1.0f;
    if (durability == 0)
    {
        cost *= 1.4f;
    }
    // Applied on top of the factor for durability 0, so the two together multiply the cost by 3.5.
    if (selfRepair)
    {
        cost *= 2.5f;
    }
    return static_cast<std::int64_t>(roundPrice(static_cast<std::uint64_t>(cost)));
}

std::int64_t repairAllCost(const Inventory& inventory, const ItemPrices& prices, bool selfRepair)
{
    std::int64_t total = 0;
    for (int slot = 0; slot < Inventory::kSlotCount; ++slot)
    {
        const ItemStats* item = inventory.item(slot);
        if (!item || !showsDurability(item->type))
        {
            continue;
        }
        if (const ItemDefinition* definition = inventory.items.find(item->type))
        {
            // Adds costs that are already rounded, so the total equals the sum of repairing the
            // items one by one.
            total += item->repairCost(*definition, prices, inventory.clientInfo(), selfRepair);
        }
    }
    return total;
}

std::int64_t storageFee(int heroLevel, bool locked)
{
    const std::int64_t level = heroLevel;
    // int x float: the product is made in single precision, as the constant is.
    const float share = static_cast<float>(level * level) * 0.04f;
    // Level 57 gives 3249 * 0.04, cut to 129; a lock adds 114 for 243. After rounding the fees are
    // 120 and 240.
    std::int64_t fee = (locked ? 2 * level : 0) + static_cast<std::int64_t>(share);
    // Low levels would otherwise cost nothing: level 4 yields 0.64, which is cut to 0.
    fee = std::max<std::int64_t>(fee, 1);
    if (fee >= 1000)
    {
        fee -= fee % 100;
    }
    else if (fee >= 100)
    {
        fee -= fee % 10;
    }
    return fee;
}

bool ItemStats::isSplittableStack(std::span<const StackEntry> stacks) const
{
    // Types 448 to 456 count as stacks even without an entry in the server's list. Splitting needs
    // at least two pieces.
    const bool stackable = between(type, 448, 456) || stackValue(stacks, type, level) != 0;
    return stackable && durability >= 2;
}

std::optional<int> findStackTarget(const Inventory& inventory, const ItemBytes& bytes, int column, int row,
                                   std::span<const StackEntry> stacks)
{
    // Rejects places outside the 8 x 8 bag before the grid is asked. The result is the slot of the
    // item covering the cell, which can be anchored on a different cell.
    if (!between(column, 0, 7) || !between(row, 0, 7))
    {
        return std::nullopt;
    }
    const std::optional<int> owner = inventory.ownerAt(column, row);
    if (!owner)
    {
        return std::nullopt;
    }
    const int type = itemTypeOf(bytes);
    const ItemStats* target = inventory.item(*owner);
    // The level of the moved item, read from its raw bytes, selects the stack entry.
    if (!target || target->type != type || stackValue(stacks, type, itemLevelOf(bytes)) == 0)
    {
        return std::nullopt;
    }
    return owner;
}

int ItemStats::useKind(const ItemDefinition& definition, const HeroProfile& hero) const
{
    if (between(type, 391, 398) || between(type, 400, 403) || between(type, 480, 511))
    {
        // The level requirement comes from the definition, while energy and strength come from
        // this item's own values.
        const bool able = hero.level >= definition.levelRequirement && hero.energy >= energyRequirement &&
                          hero.strength >= strengthRequirement;
        return able ? 0 : 1;
    }
    if (type == 431)
    {
        return hero.level < 10 ? 1 : 2;
    }
    if (type == 434 || type == 467)
    {
        return 3;
    }
    // Type 455 lies between these ranges and falls through to 4.
    if (between(type, 448, 454) || between(type, 456, 458) || type == 468)
    {
        return 0;
    }
    return 4;
}

// Starts from the item's own slot, may move to the paired slot, and then lets each rule refuse.
// The occupied test must follow the move, or a free second hand or ring place would be missed.
std::optional<int> equipTarget(const ItemStats& item, const Inventory& inventory, const HeroProfile& hero,
                               int mapNumber, const ClientInfo* info)
{
    const ItemDefinition* definition = inventory.items.find(item.type);
    if (item.type < 0 || !between(item.equipSlot, 0, 11) || !definition)
    {
        return std::nullopt;
    }
    int slot = item.equipSlot;
    auto occupied = [&](int s) { return inventory.item(s) != nullptr; };
    // With slot 0 filled and slot 1 free, types below 128 and 160 to 191 go to the other hand;
    // slots 10 and 11 pair up in the same way.
    if (slot == 0 && occupied(0) && !occupied(1) && (item.type < 128 || between(item.type, 160, 191)))
    {
        slot = 1;
    }
    else if (slot == 10 && occupied(10) && !occupied(11))
    {
        slot = 11;
    }
    // There is no swapping: a slot that is still filled refuses the item.
    if (occupied(slot))
    {
        return std::nullopt;
    }
    if (hero.level < item.levelRequirement || hero.strength < item.strengthRequirement ||
        hero.dexterity < item.dexterityRequirement || hero.energy < item.energyRequirement)
    {
        return std::nullopt;
    }
    // The class indexes the requirement array next, so it has to be checked first.
    if (!between(hero.heroClass, 0, 3))
    {
        return std::nullopt;
    }
    const int classByte = definition->classRequirements[static_cast<std::size_t>(hero.heroClass)];
    // A class byte of 0 bars the class; otherwise a byte of n needs stage n - 1, so 2 needs stage
    // 1.
    if (classByte == 0 || hero.classStage < classByte - 1)
    {
        return std::nullopt;
    }
    // For class 0 the second hand takes only types 192 to 223, which also refuses a weapon moved
    // there from slot 0.
    if (hero.heroClass == 0 && slot == 1 && !between(item.type, 192, 223))
    {
        return std::nullopt;
    }
    if (hero.heroClass == 2)
    {
        const bool bow = between(item.type, 128, 135) || item.type == 145 || isCustomBow(item.type, info);
        const bool crossbow = between(item.type, 136, 144) || item.type == 146 || isCustomCrossbow(item.type, info);
        // Bow types are refused in slot 0 and crossbow types in slot 1. Ammunition types 135 and
        // 143 are each counted on their weapon's side.
        if ((slot == 0 && bow) || (slot == 1 && crossbow))
        {
            return std::nullopt;
        }
        // Keeps the two kinds of ammunition from being worn together.
        if ((item.type == 135 && typeAt(inventory, 0) == 143) || (item.type == 143 && typeAt(inventory, 1) == 135))
        {
            return std::nullopt;
        }
    }
    // Map 7 refuses both types; map 10 refuses 418 alone.
    if ((mapNumber == 7 && (item.type == 418 || item.type == 419)) || (mapNumber == 10 && item.type == 418))
    {
        return std::nullopt;
    }
    return slot;
}

bool showsDurability(int type)
{
    return !(between(type, 416, 419) || type == 426 || type == 135 || type == 143 || type >= 448 ||
             between(type, 391, 403) || between(type, 430, 435));
}

bool hasSpecialTrait(const ItemBytes& bytes)
{
    const int type = itemTypeOf(bytes);
    return between(type, 416, 419) || type == 461 || type == 462 || type == 464 || type == 470 ||
           between(type, 384, 390) || type == 399 || type == 430 || type == 431 || type == 435 ||
           (type < 384 && itemLevelOf(bytes) >= 5) || (bytes[3] & 0x3F) != 0;
}

// Resembles hasSpecialTrait but works on the decoded item and also accepts types 19, 146 and 170
// and custom wings. A change to one list does not reach the other.
bool ItemStats::isValuable(const ClientInfo* info) const
{
    return between(type, 416, 419) || type == 461 || type == 462 || type == 464 || type == 470 || type == 19 ||
           type == 146 || type == 170 || between(type, 384, 390) || type == 399 || type == 430 || type == 431 ||
           isCustomWing(type, info) || (type <= 383 && level >= 5) || excellentBits() != 0;
}

bool isSellable(int type)
{
    return !(between(type, 471, 474) || type == 435);
}

bool canApplyJewel(int jewelType, int targetType, int targetLevel, const ClientInfo* info)
{
    const bool target = (targetType < 391 && targetType != 135 && targetType != 143) || isCustomWing(targetType, info);
    if (!target)
    {
        return false;
    }
    const std::optional<int> limit = jewelLevelLimit(jewelType);
    // The limit is exclusive: jewel 461 works on levels 0 to 5 and 462 on 0 to 8. A jewel without
    // a limit fits every accepted target.
    return !limit || targetLevel < *limit;
}

std::optional<int> jewelLevelLimit(int jewelType)
{
    if (jewelType == 461)
    {
        return 6;
    }
    if (jewelType == 462)
    {
        return 9;
    }
    return std::nullopt;
}

int itemKindFlags(int type)
{
    return type == 461 || type == 462 || type == 464 || type == 475 || type == 476 ? 1 : 0;
}

int countEquippedAmmo(const Inventory& inventory, int classCode)
{
    if (classCode != 2)
    {
        return 0;
    }
    const int left = typeAt(inventory, 1);
    const int right = typeAt(inventory, 0);
    // Without a matching weapon, the type held in slot 1 is itself counted. An empty slot leaves
    // -1, which ends in 0 below.
    int ammo = left;
    if (between(left, 128, 134) || left == 145)
    {
        ammo = 143;
    }
    else if (between(right, 136, 142) || between(right, 144, 159))
    {
        ammo = 135;
    }
    if (ammo < 0)
    {
        return 0;
    }
    int count = 0;
    for (int slot = Inventory::kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
    {
        if (typeAt(inventory, slot) == ammo)
        {
            // Counts occupied bag slots, not the pieces inside them.
            ++count;
        }
    }
    return count;
}

std::optional<int> findBagPlaceFor(const Inventory& inventory, int type)
{
    const std::optional<GridCell> cell =
        findFreeGridPlace(Inventory::kBagColumns, Inventory::kBagRows,
                          [&](int column, int row) { return inventory.fits(type, column, row, std::nullopt); });
    if (!cell)
    {
        return std::nullopt;
    }
    // Turns the cell back into a slot number: column 3 of row 2, with 8 columns and a first bag
    // slot of 12, is 12 + 16 + 3 = 31.
    return Inventory::kFirstBagSlot + cell->row * Inventory::kBagColumns + cell->column;
}

bool hasBagPlaceFor(const Inventory& inventory, int type)
{
    return findBagPlaceFor(inventory, type).has_value();
}

// Scans row by row from the top left and stops at the first accepted cell, so items gather at the
// top.
std::optional<GridCell> findFreeGridPlace(int columns, int rows, const std::function<bool(int, int)>& accepts)
{
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            if (accepts(column, row))
            {
                return GridCell{column, row};
            }
        }
    }
    return std::nullopt;
}

Vec2 gridItemCenter(Vec2 origin, GridCell cell, int width, int height)
{
    // Cells are 20 units wide, and `origin` is the centre of the first cell rather than its
    // corner: a 1 x 1 item at column 0 lands exactly on it. An item 2 wide at column 3 is offset
    // by (1 + 3 - 0.5) * 20 = 70. Fractions are cut toward zero.
    const double x = std::trunc((width * 0.5 + cell.column - 0.5) * 20 + origin.x);
    const double y = std::trunc((height * 0.5 + cell.row - 0.5) * 20 + origin.y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

int countQuickSlotPotions(const Inventory& inventory, int key, const QuickSlotTypes& types)
{
    // Keys 3 and 4 have a range but no entry in `types`, so they are refused here. For keys 0 to 2
    // quickUseRange returns a range, which is why it is used below without a test.
    if (key < 0 || key > 2)
    {
        return 0;
    }
    const std::optional<TypeRange> range = quickUseRange(key, types);
    const int keyType = types[static_cast<std::size_t>(key)];
    // For these types each item counts as one; otherwise durability is summed, so stacks of 3 and
    // 5 show 8.
    const bool countItems = keyType == 457 || keyType == 458 || keyType == 468;
    int total = 0;
    for (int slot = Inventory::kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
    {
        const ItemStats* item = inventory.item(slot);
        if (item && range->contains(item->type))
        {
            total += countItems ? 1 : item->durability;
        }
    }
    return total;
}

bool keyUsesItemType(int type)
{
    // Tries the type on key 0. A type outside the families gets the default range 448 to 451,
    // which does not contain it, so the answer is false.
    const std::optional<TypeRange> range = quickUseRange(0, {type, type, type});
    return range && range->contains(type);
}

std::optional<int> findPotionForQuickSlot(const Inventory& inventory, int key, const QuickSlotTypes& types,
                                          bool skipScrolls)
{
    const std::optional<TypeRange> range = quickUseRange(key, types);
    if (!range || (skipScrolls && *range == TypeRange{458, 458}))
    {
        return std::nullopt;
    }
    // The highest type wins wherever it lies, so 451 is used before 448. Within one type the
    // search runs from the last column to the first, each from the bottom up.
    for (int type = range->high; type >= range->low; --type)
    {
        for (int column = Inventory::kBagColumns - 1; column >= 0; --column)
        {
            for (int row = Inventory::kBagRows - 1; row >= 0; --row)
            {
                const int slot = Inventory::kFirstBagSlot + row * Inventory::kBagColumns + column;
                if (typeAt(inventory, slot) == type)
                {
                    return slot;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> consumeSound(int type)
{
    if (type == 448)
    {
        return "Sound/pEatApple.wav";
    }
    if (between(type, 449, 457))
    {
        return "Sound/pDrink.wav";
    }
    return std::nullopt;
}

std::string levelledName(std::string_view name, int level)
{
    std::string out(name);
    if (level != 0)
    {
        out += " +";
        out += std::to_string(level);
    }
    return out;
}

std::string itemDisplayName(int type, int level, const GameTables& tables)
{
    const ItemDefinition* definition = tables.items.find(type);
    if (!definition)
    {
        return {};
    }
    const std::string& name = definition->name;
    auto text = [&](int id) { return formatStrings(tables.text(id), {}); };
    switch (type)
    {
    case 426:
    {
        static constexpr std::array<int, 6> kMonsters{2, 7, 14, 8, 9, 41};
        std::string out;
        // `npcName` may be unset. Without it, or at a level outside 0 to 5, the result is just a
        // space and the figure text.
        if (between(level, 0, 5) && tables.npcName)
        {
            out = tables.npcName(kMonsters[static_cast<std::size_t>(level)]);
        }
        out += ' ';
        out += tables.text(kTextFigure);
        return out;
    }
    case 431:
    {
        if (!between(level, 0, 3))
        {
            return {};
        }
        return tables.text(kTextLevelWords[static_cast<std::size_t>(level)]) + " " + name;
    }
    case 435:
    {
        constexpr int kOtherLevelsText = 809;
        return text(between(level, 0, 2) ? kTextType435Levels[static_cast<std::size_t>(level)] : kOtherLevelsText);
    }
    case 457:
        return level == 0 ? name : level == 1 ? text(kTextType457Level1) : std::string();
    case 459:
        switch (level)
        {
        case 0:
            return name;
        case 1:
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
            // Relies on consecutive text ids: level 1 uses the first and level 7 the one six
            // further on.
            return text(kTextFirstTicket + level - 1);
        default:
            break;
        }
        if (between(level, 8, 12))
        {
            // Levels 8 to 12 are shown as +1 to +5. Level 4 is missing from the switch above,
            // fails this test and gives an empty name.
            return levelledName(tables.text(kTextValourMark), level - 7);
        }
        return {};
    case 460:
        return level == 0 ? text(kTextTownScroll) : level == 1 ? text(kTextCastleScroll) : std::string();
    case 469:
        return level == 0 ? name : level == 1 ? text(kTextRealmHorn) : std::string();
    case 430:
    case 471:
    case 472:
    case 473:
    case 474:
        // These types show their plain name, without a level suffix.
        return name;
    default:
        return levelledName(name, level);
    }
}

} // namespace zq

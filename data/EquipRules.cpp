// Equip and take-off rules.
#include "data/EquipRules.hpp"

#include "data/ItemRanges.hpp"

#include <algorithm>
#include <cstddef>

namespace zq
{

namespace
{

using itemranges::between;

// Arrows and bolts may sit beside any weapon.
bool handNeutral(int type)
{
    return type == 135 || type == 143;
}

// An empty slot becomes -1, so callers test for >= 0 before they treat the result as a type.
int typeIn(const Inventory& inventory, int slot)
{
    const ItemStats* item = inventory.item(slot);
    return item ? item->type : -1;
}

// Indexes the requirement bytes directly, so heroClass must already be 0..3; canEquip clamps it
// first.
bool classMayUse(const ItemDefinition& definition, int heroClass)
{
    const auto& bytes = definition.classRequirements;
    // Class 3 has an entry of its own but also takes whatever class 0 or class 1 may use; an entry
    // for class 2 alone does not help it.
    if (heroClass == 3)
    {
        return bytes[3] != 0 || bytes[0] != 0 || bytes[1] != 0;
    }
    return bytes[static_cast<std::size_t>(heroClass)] != 0;
}

bool isFlyingItem(int type, const ClientInfo* info)
{
    return between(type, 384, 390) || isCustomWing(type, info);
}

} // namespace

bool canEquip(const ItemStats& item, int slot, const Inventory& inventory, const HeroProfile& hero, int mapNumber)
{
    const int type = item.type;
    const ItemDefinition* definition = inventory.items.find(type);
    // classMayUse below dereferences the definition, so a type without one has to be refused here.
    if (type < 0 || !definition)
    {
        return false;
    }
    const int heroClass = std::clamp(hero.heroClass, 0, 3);
    if (!classMayUse(*definition, heroClass))
    {
        return false;
    }

    const int right = typeIn(inventory, 0);
    const int left = typeIn(inventory, 1);
    auto width = [&](int t) { return inventory.items.size(t).width; };
    // Types 135 and 143 skip the width rules, both as the item being placed and as the item in the
    // other hand.
    if (!handNeutral(type))
    {
        // Nothing wide beside a weapon, though a shield may go beside a one-handed one.
        if (slot == 1 && right >= 0 && !handNeutral(right))
        {
            if (width(type) >= 2 && !between(type, 192, 223))
            {
                return false;
            }
            // A right-hand item two wide blocks even the types from 192 to 223 that the test above
            // let through.
            if (inventory.items.find(right) && width(right) >= 2)
            {
                return false;
            }
        }
        // The mirror case: the 192 to 223 exception now applies to what the left hand already
        // holds.
        if (slot == 0 && left >= 0 && !handNeutral(left))
        {
            if (width(type) >= 2)
            {
                return false;
            }
            if (inventory.items.find(left) && width(left) >= 2 && !between(left, 192, 223))
            {
                return false;
            }
        }
    }

    if (slot == 1)
    {
        if (type == 143)
        {
            return false;
        }
        if (heroClass == 0 || heroClass == 2)
        {
            if (type < 128 || between(type, 160, 191))
            {
                return false;
            }
            if (right == 143)
            {
                if (type == 135 || type > 160)
                {
                    return false;
                }
            }
            else if (type == 135 && right >= 0 && !between(right, 128, 160))
            {
                return false;
            }
        }
    }
    if (slot == 0)
    {
        if (type == 135)
        {
            return false;
        }
        if (heroClass == 2 && left == 135 && (!between(type, 128, 159) || type == 143))
        {
            return false;
        }
    }
    // Refused for every slot, whatever slot the item is made for.
    if (between(type, 430, 435))
    {
        return false;
    }
    // The requirements come from the decoded item, not from its definition, and a hero who just
    // equals them passes.
    if (item.strengthRequirement > hero.strength || item.dexterityRequirement > hero.dexterity ||
        item.energyRequirement > hero.energy)
    {
        return false;
    }

    const int kind = item.equipSlot;
    if (between(kind, 7, 11) && item.levelRequirement > hero.level)
    {
        return false;
    }
    if (kind == 7 && between(type, 392, 415) && !isCustomWing(type, inventory.clientInfo()))
    {
        return false;
    }
    // Map 7 refuses both 418 and 419, map 10 only 418.
    if (kind == 8 && ((mapNumber == 7 && (type == 418 || type == 419)) || (mapNumber == 10 && type == 418)))
    {
        return false;
    }

    if (kind == slot)
    {
        return true;
    }
    // Past the exact match only two substitutes remain: an item made for slot 10 may also go to
    // 11, and a one-wide item made for slot 0 may go to the left hand.
    if (kind == 10)
    {
        return slot == 11;
    }
    if (kind != 0 || slot != 1)
    {
        return false;
    }
    return width(type) == 1;
}

bool canTakeOff(int slot, const Inventory& inventory, int mapNumber)
{
    if (mapNumber != 10)
    {
        return true;
    }
    const ClientInfo* info = inventory.clientInfo();
    const int wings = typeIn(inventory, 7);
    const int pet = typeIn(inventory, 8);
    // An empty slot reads as -1 and adds nothing, so the sum is 0, 1 or 2.
    const int flying = (wings >= 0 && isFlyingItem(wings, info) ? 1 : 0) + (pet >= 419 ? 1 : 0);
    const int type = typeIn(inventory, slot);
    // With wings 385 and pet 419 the sum is 2 and either may come off; after that the sum is 1 and
    // the other one stays on. Empty slots and items of other kinds fall through to true.
    if (type >= 0 && flying < 2 && (isFlyingItem(type, info) || type == 419))
    {
        return false;
    }
    return true;
}

} // namespace zq

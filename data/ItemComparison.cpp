// Item comparison and the remembered valuables of a trade partner.
#include "data/ItemComparison.hpp"

#include "data/ItemRanges.hpp"

#include <algorithm>

namespace zq
{

namespace
{

using itemranges::between;

// Ranks two copies of an item and uses that ranking to remember a partner's valuables and to spot
// worse copies in a box. rememberValuableItem and findDowngradedOffers both pass the remembered
// entry as the first argument, so 1 means the remembered copy is the better one. The found flag
// here separates an option of value 0 from no such option.
struct LastOption
{
    bool found = false;
    int value = 0;
};

// The value of the last option of ids 60..63.
LastOption lastSpecialOption(const ItemStats& item)
{
    LastOption last;
    for (const ItemOption& option : item.options)
    {
        if (between(option.id, 60, 63))
        {
            last = {true, option.value};
        }
    }
    return last;
}

bool isRememberedKind(const ItemStats& item, const ClientInfo* info)
{
    const int type = item.type;
    if (between(type, 416, 419))
    {
        return true;
    }
    return type == 461 || type == 462 || type == 464 || between(type, 384, 390) || isCustomWing(type, info) ||
           type == 399 || (item.level >= 5 && type < 384) || item.excellentBits() != 0;
}

void removeSlot(std::vector<int>& slots, int slot)
{
    slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
}

} // namespace

// The first trait that differs decides: level 7 beats level 6 whatever the excellent bits or
// durability. Excellent bits compare as a number, so 4 outranks 3 although 3 has more bits set.
int compareItems(const ItemStats& a, const ItemStats& b)
{
    if (a.type != b.type)
    {
        return 2;
    }
    if (a.level != b.level)
    {
        return a.level < b.level ? -1 : 1;
    }
    if (a.bit7Flag() != b.bit7Flag())
    {
        return b.bit7Flag() ? -1 : 1;
    }
    if (a.excellentBits() != b.excellentBits())
    {
        return a.excellentBits() < b.excellentBits() ? -1 : 1;
    }
    if (a.options.size() != b.options.size())
    {
        return a.options.size() < b.options.size() ? -1 : 1;
    }
    const LastOption optionA = lastSpecialOption(a);
    const LastOption optionB = lastSpecialOption(b);
    if ((!optionA.found && optionB.found) || optionA.value < optionB.value)
    {
        return -1;
    }
    if (optionA.found && !optionB.found && optionA.value != optionB.value)
    {
        return 1;
    }
    if (a.durability != b.durability)
    {
        return a.durability < b.durability ? -1 : 1;
    }
    return 0;
}

void rememberValuableItem(RememberedItems& list, const ItemStats& item, const ClientInfo* info)
{
    // The sign test comes first because a negative type at level 5 or more would pass the type <
    // 384 test in isRememberedKind.
    if (item.type < 0 || !isRememberedKind(item, info))
    {
        return;
    }
    bool betterKnown = false;
    for (std::optional<ItemStats>& entry : list)
    {
        if (!entry)
        {
            continue;
        }
        const int comparison = compareItems(*entry, item);
        if (comparison == 0)
        {
            return;
        }
        if (comparison == -1)
        {
            entry = item;
            return;
        }
        if (comparison == 1)
        {
            // Noted rather than returned, since a later entry may still equal the item or be a
            // worse copy to replace.
            betterKnown = true;
        }
    }
    if (betterKnown)
    {
        return;
    }
    const auto empty = std::find_if(list.begin(), list.end(), [](const auto& entry) { return !entry; });
    if (empty != list.end())
    {
        *empty = item;
    }
}

void findDowngradedOffers(const RememberedItems& remembered, const ItemGrid32& box, std::vector<int>& changedSlots,
                          bool& warning)
{
    constexpr std::size_t kMaxEqualTypes = 10;
    warning = false;
    changedSlots.clear();
    std::vector<int> equalTypes;
    for (int slot = 0; slot < ItemGrid32::kSlotCount; ++slot)
    {
        const ItemStats* offered = box.item(slot);
        if (!offered)
        {
            continue;
        }
        for (const std::optional<ItemStats>& entry : remembered)
        {
            if (!entry || entry->type != offered->type)
            {
                continue;
            }
            const int comparison = compareItems(*entry, *offered);
            if (comparison == 1)
            {
                warning = true;
                if (std::find(changedSlots.begin(), changedSlots.end(), slot) == changedSlots.end())
                {
                    changedSlots.push_back(slot);
                }
                // Goes on, because a later entry of the type that is equal or worse takes the flag
                // off this slot again.
                continue;
            }
            // One entry per matching slot, so a type can be listed twice; from the eleventh equal
            // match on, only that match's own slot is unflagged.
            if (comparison == 0 && equalTypes.size() < kMaxEqualTypes)
            {
                equalTypes.push_back(offered->type);
            }
            removeSlot(changedSlots, slot);
            break;
        }
    }
    if (equalTypes.empty())
    {
        return;
    }
    warning = false;
    // A second pass is needed because an equal copy may lie after a worse one: slot 2, flagged in
    // the first pass, is unflagged here when slot 9 holds an equal copy of that type.
    for (int slot = 0; slot < ItemGrid32::kSlotCount; ++slot)
    {
        const ItemStats* offered = box.item(slot);
        if (offered && std::find(equalTypes.begin(), equalTypes.end(), offered->type) != equalTypes.end())
        {
            removeSlot(changedSlots, slot);
        }
    }
}

} // namespace zq

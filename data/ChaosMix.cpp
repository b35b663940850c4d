// Chaos mix recognition: one pass over the box counts the item groups, then the first matching recipe wins.
#include "data/ChaosMix.hpp"

#include "data/ItemRanges.hpp"
#include "data/ItemRules.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zq
{

namespace
{

using itemranges::between;

bool hasOption(const ItemStats& item, int low, int high)
{
    return std::any_of(item.options.begin(), item.options.end(),
                       [&](const ItemOption& option) { return between(option.id, low, high); });
}

// Tallies of one pass over the box. An item can count in several groups, but it counts once in
// items, which the recipes compare with an exact total to rule out strangers. The level432 to
// level466 fields keep the last level seen, so they mean something only when the matching count is
// 1.
struct Counts
{
    int items = 0;
    int wings = 0; // 384..386
    std::uint32_t wingPrice = 0;
    int chaos = 0; // 399
    int fullPets = 0;
    int i430 = 0;
    int i461 = 0;
    int i462 = 0;
    int i470 = 0;
    int i432 = 0;
    int i433 = 0;
    int i465 = 0;
    int i466 = 0;
    int level432 = 0;
    int level433 = 0;
    int level465 = 0;
    int level466 = 0;
    int level9 = 0;
    int level10 = 0;
    int special = 0;
    int namedSpecial = 0; // 70, 134, 167
    int other = 0;
    int excellent = 0;
    std::uint64_t excellentPrice = 0;
};

} // namespace

ChaosMixRecognition recogniseChaosMix(const ItemGrid32& box, const ItemDefinitions& items, const ItemPrices& prices,
                                      const ClientInfo* info)
{
    ChaosMixRecognition result;
    Counts n;
    // An item without a definition is priced 0 and so adds nothing to the chance.
    auto buyingPrice = [&](const ItemStats& item) -> std::uint32_t
    {
        const ItemDefinition* definition = items.find(item.type);
        return definition ? itemPrice(item, *definition, 0, prices, info) : 0;
    };
    for (int slot = 0; slot < ItemGrid32::kSlotCount; ++slot)
    {
        const ItemStats* item = box.item(slot);
        if (!item)
        {
            continue;
        }
        const int type = item->type;
        const int level = item->level;
        ++n.items;
        const ItemSize size = items.size(type);
        // Width and height grow separately: a 1 x 3 and a 2 x 2 item give 2 x 3, which
        // chaosMixResultSize returns for kinds without a fixed size.
        result.width = std::max(result.width, size.width);
        result.height = std::max(result.height, size.height);

        // Marks items that have a say in luck. Each one resets it and sets it again only with
        // option 64, so the last marked item in slot order decides.
        bool flagged = false;
        // Counted in addition to the group below, not instead of it.
        if ((type <= 390 || isCustomWing(type, info)) && (level == 9 || level == 10))
        {
            result.luck = false;
            flagged = true;
            ++(level == 9 ? n.level9 : n.level10);
        }
        if (between(type, 384, 386))
        {
            ++n.wings;
            // Replaced, not summed: the only recipe that reads it demands exactly one wing.
            n.wingPrice = buyingPrice(*item);
        }
        else if (type == 399)
        {
            ++n.chaos;
        }
        else if (type == 418)
        {
            // A pet below 255 durability still counts in items, so it spoils the recipe of ten
            // pets.
            n.fullPets += item->durability >= 255 ? 1 : 0;
        }
        else if (type == 430 || type == 461 || type == 462 || type == 470)
        {
            ++(type == 430 ? n.i430 : type == 461 ? n.i461 : type == 462 ? n.i462 : n.i470);
        }
        else if (type == 432 || type == 433 || type == 465 || type == 466)
        {
            int& count = type == 432 ? n.i432 : type == 433 ? n.i433 : type == 465 ? n.i465 : n.i466;
            int& keyLevel = type == 432 ? n.level432 : type == 433 ? n.level433 : type == 465 ? n.level465 : n.level466;
            ++count;
            keyLevel = level;
        }
        else
        {
            if (type < 384 && level >= 4)
            {
                result.luck = false;
                flagged = true;
                if (hasOption(*item, 60, 63))
                {
                    ++n.special;
                    n.namedSpecial += (type == 70 || type == 134 || type == 167) ? 1 : 0;
                }
                else
                {
                    ++n.other;
                }
            }
            else
            {
                ++n.other;
            }
            // Comes on top of special or other, so the same item may appear in both tallies.
            if (item->excellentBits() != 0 && level >= 4)
            {
                ++n.excellent;
                n.excellentPrice += buyingPrice(*item);
            }
        }
        if (flagged && hasOption(*item, 64, 64))
        {
            result.luck = true;
        }
    }

    if (n.items == 3 && n.chaos == 1 && n.i465 == 1 && n.i466 == 1)
    {
        // The right items with unequal levels keep the negative kind, which isMixableKind refuses.
        // Equal levels turn it positive, and two keys of level 2 give extra 3.
        result.kind = -2;
        if (n.level465 == n.level466)
        {
            result.kind = 2;
            result.extra = n.level465 + 1;
        }
    }
    else if (n.items == 3 && n.chaos == 1 && n.i432 == 1 && n.i433 == 1)
    {
        result.kind = -8;
        if (n.level432 == n.level433)
        {
            result.kind = 8;
            result.extra = n.level432 + 1;
        }
    }
    else if (n.chaos == 1 && n.i430 == 1 && n.wings == 1 && n.items == n.excellent + 3)
    {
        // The 3 stands for the chaos item, the 430 and the wing; whatever else lies in the box
        // must be excellent.
        result.kind = 7;
        // A sum past 32 bits saturates instead of wrapping into a small chance.
        const auto excellentPrice = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(n.excellentPrice, std::numeric_limits<std::uint32_t>::max()));
        // Each division truncates by itself: a wing price of 30,500,000 gives 30 and an excellent
        // sum of 820,000 gives 20, so the chance is 50. The cap is 90.
        result.chance =
            static_cast<int>(std::min<std::uint32_t>(90, n.wingPrice / 1'000'000 + excellentPrice / 40'000));
    }
    else if (n.items == 2 && n.i470 == 1 && n.chaos == 1)
    {
        result.kind = 6;
    }
    else if (n.items == 4 && n.chaos == 1 && n.level9 == 1 && n.i461 == 1 && n.i462 == 1)
    {
        result.kind = 3;
    }
    else if (n.items == 6 && n.chaos == 1 && n.level10 == 1 && n.i461 == 2 && n.i462 == 2)
    {
        result.kind = 4;
    }
    else if (n.items == 11 && n.fullPets == 10 && n.chaos == 1)
    {
        result.kind = 5;
    }
    else if (n.chaos >= 1 && n.special >= 1 && n.i465 == 0 && n.i466 == 0 && n.fullPets == 0 && n.other == 0 &&
             n.i470 == 0 && n.i430 == 0 && n.wings == 0 && n.i432 == 0 && n.i433 == 0)
    {
        // The one recipe without an exact item total; it relies on the zero counts above instead.
        // A single named item is enough to make it 11.
        result.kind = n.namedSpecial > 0 ? 11 : 1;
    }
    return result;
}

// Mode 0 lets every kind but 1 through, while any other mode accepts only 1; a refused kind
// becomes 0.
int chaosMixForMode(int kind, int mode)
{
    if (mode == 0)
    {
        return kind == 1 ? 0 : kind;
    }
    return kind == 1 ? 1 : 0;
}

bool isMixableKind(int kind)
{
    // No recipe yields 9 or 10, so 11 is tested apart.
    return between(kind, 1, 8) || kind == 11;
}

int chaosMixText(int kind)
{
    // Kind 11 shares the text of 7, and negative kinds share that of 0. The numbers have a gap: 4
    // gives 605 and 5 gives 612, so 11 gives 614.
    const int k = kind == 11 ? 7 : kind < 0 ? 0 : kind;
    return k <= 4 ? 601 + k : 607 + k;
}

ItemSize chaosMixResultSize(const ChaosMixRecognition& recognition)
{
    switch (recognition.kind)
    {
    case 1:
    case 7:
    case 11:
        return {5, 4};
    case 8:
        return {2, 2};
    // Also reached with kind 0 and the negative kinds, which get the largest width and height
    // found in the box.
    default:
        return {recognition.width, recognition.height};
    }
}

} // namespace zq

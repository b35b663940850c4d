// Price and stack lookups in the server-sent tables.
#include "data/ItemPrices.hpp"

#include "data/ItemStats.hpp"

#include <limits>

namespace zq
{

namespace
{

// Answers price and stack questions by scanning the server's lists from the front. An entry level
// of -1 matches every level, so a general entry placed early hides an exact one behind it. The
// price lookup also asks the stack list whether to multiply by the quantity.
bool levelMatches(int entryLevel, int level)
{
    return entryLevel == -1 || entryLevel == level;
}

} // namespace

int stackValue(std::span<const StackEntry> stacks, int type, int level)
{
    for (const StackEntry& entry : stacks)
    {
        if (entry.type == type && levelMatches(entry.level, level))
        {
            return entry.value;
        }
    }
    return 0;
}

int ItemPrices::stackValue(int type, int level) const
{
    return zq::stackValue(stacks, type, level);
}

std::optional<std::int64_t> ItemPrices::lookup(const ItemStats& item, bool buy) const
{
    for (const PriceEntry& entry : prices)
    {
        if (entry.type != item.type || !levelMatches(entry.level, item.level))
        {
            continue;
        }
        const std::int64_t price = buy ? entry.buyPrice : entry.sellPrice;
        // An entry that lacks the wanted kind does not end the search; a later one may still
        // supply it.
        if (price == -1)
        {
            continue;
        }
        // Durability serves as the quantity here: a price of 50 with durability 3 gives 150.
        if (stackValue(item.type, item.level) != 0 && item.type != 135 && item.type != 143)
        {
            // Prices are the server's numbers; a product past the 64-bit range stops at its edge.
            std::int64_t total = 0;
            if (__builtin_mul_overflow(price, std::int64_t{item.durability}, &total))
            {
                return price < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
            }
            return total;
        }
        return price;
    }
    return std::nullopt;
}

} // namespace zq

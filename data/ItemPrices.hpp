// The server-sent price table: prices per item type and level, and which types stack.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zq
{

struct ItemStats;

/// A price of one item type, at one level or at any level (-1); a price of -1 gives no price of that kind.
struct PriceEntry
{
    int type = 0;
    int level = -1;
    std::int64_t buyPrice = -1;
    std::int64_t sellPrice = -1;

    friend bool operator==(const PriceEntry&, const PriceEntry&) = default;
};

/// Whether a type stacks at one level or any level (-1): value 0 means it does not.
struct StackEntry
{
    int type = 0;
    int level = -1;
    int value = 0;

    friend bool operator==(const StackEntry&, const StackEntry&) = default;
};

/// The value of the first stack entry with the type whose level matches; 0 when there is none.
int stackValue(std::span<const StackEntry> stacks, int type, int level);

/// Both lists in the order the server sent them.
struct ItemPrices
{
    std::vector<PriceEntry> prices;
    std::vector<StackEntry> stacks;

    /// The first usable price of the item's type and level (entries without the wanted price are
    /// skipped), times the quantity when the type stacks (arrows excepted); none when nothing is listed.
    std::optional<std::int64_t> lookup(const ItemStats& item, bool buy) const;
    /// `zq::stackValue` over the stack list.
    int stackValue(int type, int level) const;
};

} // namespace zq

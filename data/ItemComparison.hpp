// Comparing two copies of an item, and the trade window's memory of a partner's valuable items with which
// it notices an offer swapped for a worse copy.
#pragma once

#include "data/ItemGrid.hpp"
#include "data/ItemStats.hpp"

#include <array>
#include <optional>
#include <vector>

namespace zq
{

/// Valuable items a trade partner has shown.
using RememberedItems = std::array<std::optional<ItemStats>, 32>;

/// 2 for items of different types; else -1 when `a` is the worse copy, 1 when it is the better one, 0 when
/// neither level, flags, excellent bits, options nor durability tell them apart.
int compareItems(const ItemStats& a, const ItemStats& b);
/// Keeps a valuable item in the list: it replaces a worse copy, is dropped when an equal or better copy is
/// known, else takes the first free entry.
void rememberValuableItem(RememberedItems& list, const ItemStats& item, const ClientInfo* info);
/// The box slots whose items are worse copies of remembered ones, and whether to warn: an offered item
/// equal to a remembered one clears the warning and the flags of every item of its type.
void findDowngradedOffers(const RememberedItems& remembered, const ItemGrid32& box, std::vector<int>& changedSlots,
                          bool& warning);

} // namespace zq

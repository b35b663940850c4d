// Whether the hero may put an item into an equipment slot, or take one off.
#pragma once

#include "data/HeroProfile.hpp"
#include "data/Inventory.hpp"
#include "data/ItemStats.hpp"

namespace zq
{

/// True when the decoded item may go into equipment slot `slot` (0..11): class, the other hand, ammunition,
/// requirements, pets on the maps that forbid them, and the slot the item is made for.
bool canEquip(const ItemStats& item, int slot, const Inventory& inventory, const HeroProfile& hero, int mapNumber);
/// False only on map 10 for wings or item 419 while the hero does not wear both of them.
bool canTakeOff(int slot, const Inventory& inventory, int mapNumber);

} // namespace zq

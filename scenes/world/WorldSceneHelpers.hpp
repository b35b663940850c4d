// Small helpers that more than one of the world scene's files uses. Their names are common ones, hence their own
// namespace.
#pragma once

#include "data/Inventory.hpp"
#include "data/ItemStats.hpp"

#include <cstdint>

namespace zq::scenes
{

/// The type of the item in the slot, -1 for none.
inline std::int32_t slotType(const Inventory& inventory, int slot)
{
    const ItemStats* item = inventory.item(slot);
    return item != nullptr ? item->type : -1;
}

// The jewels and the like that ring as they fall or are taken.
inline bool isGemSoundType(int type)
{
    return type == 399 || type == 461 || type == 462 || type == 464 || type == 470;
}

} // namespace zq::scenes

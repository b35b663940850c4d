// The item table and item bytes the item box and inventory tests fill their boxes with.
#pragma once

#include "data/DataTables.hpp"
#include "data/ItemStats.hpp"

#include <cstdint>
#include <vector>

namespace zq::test
{

/// Definitions where type 1 is 1x1, type 2 is 2x2, type 3 is 2x3, everything else 1x1 (0 read as 1).
inline std::vector<ItemDefinition> boxItemDefinitions()
{
    std::vector<ItemDefinition> table(512);
    table[1].width = 1;
    table[1].height = 1;
    table[2].width = 2;
    table[2].height = 2;
    table[3].width = 2;
    table[3].height = 3;
    return table;
}

/// An item of the type (0 to 511), durability 10, no level or options.
inline ItemBytes boxItem(int type)
{
    return {static_cast<std::uint8_t>(type & 0xFF), 0, 10, static_cast<std::uint8_t>((type & 0x100) >> 1)};
}

} // namespace zq::test

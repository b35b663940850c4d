// A non-owning view of the item definition table, as the item windows and rules keep it.
#pragma once

#include "data/DataTables.hpp"

#include <cstddef>
#include <span>

namespace zq
{

/// Width and height of an item in bag cells.
struct ItemSize
{
    int width = 1;
    int height = 1;

    friend bool operator==(const ItemSize&, const ItemSize&) = default;
};

/// The definitions in table order; the index of a record is its item type. Owns nothing.
struct ItemDefinitions
{
    const ItemDefinition* data = nullptr;
    std::size_t count = 0;

    ItemDefinitions() = default;
    ItemDefinitions(const ItemDefinition* first, std::size_t size) : data(first), count(size) {}
    explicit ItemDefinitions(std::span<const ItemDefinition> table) : data(table.data()), count(table.size()) {}

    /// The definition of `index`, or null when the index is negative or not below the count.
    const ItemDefinition* find(int index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= count)
        {
            return nullptr;
        }
        return data + index;
    }

    /// Cells taken by `index`: the definition's width and height, each 0 read as 1; 1 x 1 without a definition.
    ItemSize size(int index) const
    {
        const ItemDefinition* definition = find(index);
        if (!definition)
        {
            return {};
        }
        return {definition->width == 0 ? 1 : definition->width, definition->height == 0 ? 1 : definition->height};
    }
};

} // namespace zq

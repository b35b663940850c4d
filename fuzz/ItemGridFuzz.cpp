// Random puts and takes in the inventory and both item boxes: afterwards every covered cell belongs to a
// stored item whose rectangle covers it, and every stored item covers exactly its clipped rectangle.
#include "core/BinaryReader.hpp"
#include "data/ChaosMix.hpp"
#include "data/Inventory.hpp"
#include "data/ItemGrid.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace
{

// Unlike assert, this still stops the run in a build with NDEBUG.
void trapUnless(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

// Works on any model with items, slots, decoded and cellOwner over a grid 8 cells wide.
// firstCellSlot is the slot that lies on cell 0; slots before it cover no cells. The first loop
// goes from cells to items and the second from items to cells, so neither a stray owner nor a
// missing one gets by.
template <class Model> void checkModel(const Model& model, int firstCellSlot, int rows)
{
    const int cells = rows * 8;
    auto coversCell = [&](int slot, int cell)
    {
        // The slot's own cell is the item's top left corner. An item 3 wide on cell 14 starts at
        // column 6 and covers columns 6 and 7 only, because no cell has column 8; that is the
        // clipping.
        const zq::ItemSize size = model.items.size(zq::itemTypeOf(model.slots[static_cast<std::size_t>(slot)].bytes));
        const int anchor = slot - firstCellSlot;
        const int column = cell % 8;
        const int row = cell / 8;
        return column >= anchor % 8 && column < anchor % 8 + size.width && row >= anchor / 8 &&
               row < anchor / 8 + size.height;
    };
    for (int cell = 0; cell < cells; ++cell)
    {
        const int owner = model.cellOwner[static_cast<std::size_t>(cell)];
        if (owner == -1)
        {
            continue;
        }
        // Must come before the owner is used as an index into the slots below.
        trapUnless(owner >= firstCellSlot && owner < firstCellSlot + cells);
        trapUnless(model.slots[static_cast<std::size_t>(owner)].present);
        trapUnless(coversCell(owner, cell));
    }
    for (std::size_t slot = 0; slot < model.slots.size(); ++slot)
    {
        const bool present = model.slots[slot].present;
        // Checked for every slot, also those before the grid: a decoded item exists exactly while
        // its slot is filled.
        trapUnless(model.decoded[slot].has_value() == present);
        if (!present || static_cast<int>(slot) < firstCellSlot)
        {
            continue;
        }
        for (int cell = 0; cell < cells; ++cell)
        {
            const bool owned = model.cellOwner[static_cast<std::size_t>(cell)] == static_cast<int>(slot);
            trapUnless(owned == coversCell(static_cast<int>(slot), cell));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zq::BinaryReader reader(data, size);
    std::vector<zq::ItemDefinition> table(300);
    // Six picks get a size from 0 to 4, zero included; the same type may be picked twice, and the
    // last size then counts.
    for (int i = 0; i < 6; ++i)
    {
        zq::ItemDefinition& d = table[reader.readU16() % table.size()];
        d.width = reader.readU8() % 5;
        d.height = reader.readU8() % 5;
    }
    const zq::ItemDefinitions items(table);
    zq::Inventory inventory(items, nullptr);
    zq::ItemGrid32 small(items, nullptr);
    zq::ItemGrid120 large(items, nullptr);
    // An operation is always 6 bytes, as a take reads the item bytes too and leaves them unused.
    while (reader.remaining() >= 6)
    {
        const std::uint8_t op = reader.readU8();
        // Gives -4 to 251, so slots outside the containers are tried on both sides.
        const int slot = static_cast<int>(reader.readU8()) - 4;
        const zq::ItemBytes bytes{reader.readU8(), reader.readU8(), reader.readU8(), reader.readU8()};
        // Bit 2 chooses between take and put, and the remainder by 3 chooses the container. Op 7
        // takes from the small box.
        const bool take = (op & 4) != 0;
        switch (op % 3)
        {
        case 0:
            take ? (void)inventory.take(slot) : (void)inventory.put(slot, bytes);
            break;
        case 1:
            take ? (void)small.take(slot) : (void)small.put(slot, bytes);
            break;
        default:
            take ? (void)large.take(slot) : (void)large.put(slot, bytes);
            break;
        }
    }
    checkModel(inventory, zq::Inventory::kFirstBagSlot, zq::Inventory::kBagRows);
    checkModel(small, 0, 4);
    checkModel(large, 0, 15);

    const zq::ChaosMixRecognition mix = zq::recogniseChaosMix(small, items, {}, nullptr);
    trapUnless(mix.width >= 1 && mix.height >= 1 && mix.chance >= 0 && mix.chance <= 90);
    // An empty box must be recognised as no mix at all, equal to the default result.
    trapUnless(!small.isEmpty() || mix == zq::ChaosMixRecognition{});
    bool anyFree = false;
    // Counts the bag's 8 x 8 cells one by one, as an independent answer to compare with
    // hasFreeArea.
    for (int cell = 0; cell < 64; ++cell)
    {
        anyFree = anyFree || !inventory.ownerAt(cell % 8, cell / 8);
    }
    trapUnless(inventory.hasFreeArea(1, 1) == anyFree);
    // Nine cells exceed the bag's 8 columns and its 8 rows, so these must fail even when it is
    // empty.
    trapUnless(!inventory.hasFreeArea(9, 1) && !inventory.hasFreeArea(1, 9));
    return 0;
}

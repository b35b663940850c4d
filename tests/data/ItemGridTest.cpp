// The three item models (inventory, 8x4 box, 8x15 box) against one table of placement cases, the free-area
// search, the placement cell and the appearance copy.
#include "data/ItemGrid.hpp"

#include "data/Inventory.hpp"
#include "data/ItemRules.hpp"
#include "tests/data/ItemBoxTables.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using zq::Inventory;
using zq::ItemBytes;
using zq::ItemGrid120;
using zq::ItemGrid32;

using zq::test::boxItem;
using zq::test::boxItemDefinitions;

// Rows at or below kBottom count from the model's last row: kBottom is one past it, kBottom - 1 the last.
constexpr int kBottom = -1000;

// A position in cells, not a slot number. `row` may be given from the bottom edge with kBottom, so
// it has to pass through Adapter::rowOf before a model sees it.
struct Cell
{
    int column;
    int row;
};

enum class Op
{
    Put,    // item `type` at `at`; `expect` 1 stored, 0 refused
    Bytes,  // the raw bytes `raw` at `at`; `expect` as Put
    Take,   // take at `at`; `anchor` the slot taken, or none
    Fits,   // item `type` at `at`; `expect` 1 or 0
    Owner,  // owner of cell `at`: `anchor`, or none
    Owned,  // cells owned by the slot at `at`: `expect`
    TypeAt, // decoded type of the slot at `at`: `expect`, -1 when absent
};

// The fields after `at` have defaults, so a step lists just what its operation reads. `{Op::Owner,
// {2, 0}}` leaves `anchor` empty and thereby expects that cell to have no owner.
struct Step
{
    Op op;
    Cell at;
    int type = 0;
    int expect = 0;
    std::optional<Cell> anchor = std::nullopt;
    ItemBytes raw{};
};

struct Case
{
    std::string name;
    std::vector<Step> steps;
};

// Sizes as the expectations need them: type 1 covers 1x1 cells, type 2 covers 2x2 and type 3
// covers 2 columns by 3 rows. Put and Fits differ at the edges: put stores an item that hangs over
// the right or bottom edge and clips it, while fits refuses that place. Type 3 at the last cell
// therefore owns 1 cell, and at two rows from the bottom it owns 2 x 2 = 4.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"a covering item drops the one it covers",
         {{Op::Put, {1, 1}, 1, 1},
          {Op::Put, {0, 0}, 2, 1},
          {Op::TypeAt, {1, 1}, 0, -1},
          {Op::Owner, {1, 1}, 0, 0, Cell{0, 0}},
          {Op::Owner, {0, 1}, 0, 0, Cell{0, 0}},
          {Op::Owner, {2, 0}},
          {Op::TypeAt, {0, 0}, 0, 2}}},
        {"clipped at the last cell",
         {{Op::Put, {7, kBottom - 1}, 3, 1},
          {Op::Owned, {7, kBottom - 1}, 0, 1},
          {Op::Owner, {7, kBottom - 1}, 0, 0, Cell{7, kBottom - 1}},
          {Op::Fits, {7, 0}, 3, 0},
          {Op::Fits, {6, 0}, 3, 1},
          {Op::Fits, {6, kBottom - 3}, 3, 0}}},
        {"clipped at the bottom edge",
         {{Op::Put, {0, kBottom - 2}, 3, 1},
          {Op::Owned, {0, kBottom - 2}, 0, 4},
          {Op::Fits, {2, kBottom - 3}, 3, 1},
          {Op::Fits, {2, kBottom - 2}, 3, 0},
          {Op::Fits, {0, kBottom - 4}, 3, 0}}},
        {"taking a covered cell takes its item",
         {{Op::Put, {0, 0}, 2, 1},
          {Op::Take, {1, 1}, 0, 0, Cell{0, 0}},
          {Op::Owner, {0, 0}},
          {Op::TypeAt, {0, 0}, 0, -1},
          {Op::Take, {1, 1}},
          {Op::Fits, {0, 0}, 2, 1}}},
        {"no-item bytes are refused, type 511 is not",
         {{Op::Bytes, {0, 0}, 0, 0, std::nullopt, {0xFF, 3, 4, 0x00}},
          {Op::Owner, {0, 0}},
          {Op::Bytes, {0, 0}, 0, 1, std::nullopt, {0xFF, 3, 4, 0x80}},
          {Op::TypeAt, {0, 0}, 0, 511}}},
        {"a smaller item over a larger one frees the rest",
         {{Op::Put, {0, 0}, 2, 1},
          {Op::Put, {0, 0}, 1, 1},
          {Op::Owned, {0, 0}, 0, 1},
          {Op::Fits, {1, 0}, 1, 1},
          {Op::Fits, {0, 1}, 1, 1},
          {Op::Fits, {1, 1}, 1, 1},
          {Op::Fits, {0, 0}, 2, 0},
          {Op::Take, {1, 1}},
          {Op::Take, {0, 0}, 0, 0, Cell{0, 0}}}},
        {"edges of the grid",
         {{Op::Fits, {0, kBottom - 1}, 1, 1},
          {Op::Fits, {0, kBottom}, 1, 0},
          {Op::Fits, {-1, 0}, 1, 0},
          {Op::Fits, {8, 0}, 1, 0},
          {Op::Fits, {7, 0}, 2, 0},
          {Op::Fits, {6, kBottom - 2}, 2, 1},
          {Op::Owner, {8, 0}},
          {Op::Owner, {0, kBottom}},
          {Op::Owner, {0, -1}}}},
    };
    return table;
}

// The same questions put to any of the three models.
template <class Model> struct Adapter
{
    // Held by reference: the model has to outlive the adapter, and the steps of a case change it
    // in place.
    Model& model;
    // Slot of cell (0, 0). It is 12 for the inventory, whose lower slots are equipment, and 0 for
    // the boxes.
    int firstCellSlot;
    int rows;

    // Halfway to kBottom divides the two kinds of row, so a small negative row such as -1 stays as
    // it is and tests the top edge. With 4 rows, kBottom - 1 gives 4 - 1 = 3, the last row, and
    // kBottom gives 4, one past it.
    int rowOf(int row) const { return row <= kBottom / 2 ? rows + (row - kBottom) : row; }
    // The three grids are 8 columns wide and number their cells row by row. Cell (1, 1) is slot 12
    // + 8 + 1 = 21 in the inventory and slot 9 in a box.
    int slotOf(Cell cell) const { return firstCellSlot + rowOf(cell.row) * 8 + cell.column; }
    bool fits(int type, int column, int row) const
    {
        // The branch not chosen is discarded at compile time, so each model needs to offer just
        // the call of its own branch. The empty last argument makes the inventory count every item
        // as an obstacle, which is what the boxes do.
        if constexpr (std::is_same_v<Model, Inventory>)
        {
            return model.fits(type, column, row, std::nullopt);
        }
        else
        {
            return model.fits(type, column, row);
        }
    }

    // Plays the steps in order on one model, so each step sees what the earlier ones left behind.
    // Changing the order of steps in a case changes what it checks.
    void run(const Case& c)
    {
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& s = c.steps[i];
            // Adds the case name and step index to a failure below; the line number alone would
            // not tell which row of the table failed.
            SCOPED_TRACE(c.name + ", step " + std::to_string(i));
            const int column = s.at.column;
            const int row = rowOf(s.at.row);
            // The expected owner is written as a cell and turned into a slot here, because the
            // models answer with slot numbers that differ between them. An empty anchor stays
            // empty and means no item.
            const std::optional<int> anchor =
                s.anchor ? std::optional<int>(slotOf(*s.anchor)) : std::optional<int>(std::nullopt);
            switch (s.op)
            {
            case Op::Put:
                EXPECT_EQ(model.put(slotOf(s.at), boxItem(s.type)), s.expect == 1);
                break;
            case Op::Bytes:
                EXPECT_EQ(model.put(slotOf(s.at), s.raw), s.expect == 1);
                break;
            case Op::Take:
                EXPECT_EQ(model.take(slotOf(s.at)), anchor);
                break;
            case Op::Fits:
                EXPECT_EQ(fits(s.type, column, row), s.expect == 1);
                break;
            case Op::Owner:
                EXPECT_EQ(model.ownerAt(column, row), anchor);
                break;
            case Op::Owned:
            {
                int owned = 0;
                // Counts the cells that name this slot as their owner, which shows clipping
                // directly: the 2x3 item at the last cell must own 1, not 6.
                for (int owner : model.cellOwner)
                {
                    owned += owner == slotOf(s.at) ? 1 : 0;
                }
                EXPECT_EQ(owned, s.expect);
                break;
            }
            case Op::TypeAt:
            {
                const zq::ItemStats* item = model.item(slotOf(s.at));
                EXPECT_EQ(item ? item->type : -1, s.expect);
                // The decoded item and the raw bytes of a slot must appear and vanish together, so
                // both pointers are null or neither is.
                EXPECT_EQ(model.slotBytes(slotOf(s.at)) != nullptr, item != nullptr);
                break;
            }
            }
        }
    }
};

class ItemGridTest : public ::testing::Test
{
protected:
    // Declared before `items`, since members are built in declaration order and `items` is made
    // from this vector.
    std::vector<zq::ItemDefinition> table = boxItemDefinitions();
    zq::ItemDefinitions items{table};
};

// Each case starts with three fresh, empty models, so nothing carries over from one case to the
// next.
TEST_F(ItemGridTest, placementCasesHoldInAllThreeModels)
{
    for (const Case& c : cases())
    {
        Inventory inventory(items, nullptr);
        // 12 equipment slots come before 8 rows of 8 cells, so the bag runs from slot 12 to slot
        // 75.
        Adapter<Inventory>{inventory, 12, 8}.run(c);
        ItemGrid32 small(items, nullptr);
        Adapter<ItemGrid32>{small, 0, 4}.run(c);
        ItemGrid120 large(items, nullptr);
        Adapter<ItemGrid120>{large, 0, 15}.run(c);
    }
}

TEST_F(ItemGridTest, slotsOutsideTheModelsAreRefused)
{
    Inventory inventory(items, nullptr);
    ItemGrid32 small(items, nullptr);
    ItemGrid120 large(items, nullptr);
    // Just below the first slot, then one past the last slot of the small box, the inventory and
    // the large box. For the small box each of them lies outside.
    for (int slot : {-1, 32, 76, 120})
    {
        EXPECT_FALSE(small.put(slot, boxItem(1))) << slot;
        EXPECT_EQ(small.take(slot), std::nullopt) << slot;
        EXPECT_EQ(small.item(slot), nullptr) << slot;
    }
    EXPECT_FALSE(inventory.put(76, boxItem(1)));
    EXPECT_FALSE(large.put(120, boxItem(1)));
    // 119 = 14 x 8 + 7 is the last cell, column 7 of row 14; one slot further is refused.
    EXPECT_TRUE(large.put(119, boxItem(1)));
    EXPECT_EQ(large.ownerAt(7, 14), 119);
    EXPECT_EQ(large.take(-1), std::nullopt);
    EXPECT_EQ(large.slotBytes(120), nullptr);

    // A type past the definition table.
    std::vector<zq::ItemDefinition> shortTable(10);
    // Ten definitions cover types 0 to 9, so type 10 is the first without one. The refused put
    // must leave the box empty.
    ItemGrid32 shortBox(zq::ItemDefinitions(shortTable), nullptr);
    EXPECT_FALSE(shortBox.put(0, boxItem(10)));
    EXPECT_TRUE(shortBox.isEmpty());
}

TEST_F(ItemGridTest, inventoryFitsMayIgnoreTheMovedItem)
{
    Inventory inventory(items, nullptr);
    ASSERT_TRUE(inventory.put(12, boxItem(2)));
    // The last argument names the slot whose item is left out of the check, as when an item is
    // moved: its own cells then count as free, so it may stay where it is or shift by one cell and
    // overlap its old place.
    EXPECT_TRUE(inventory.fits(2, 0, 0, 12));
    EXPECT_TRUE(inventory.fits(2, 1, 1, 12));
    // Slot 13 is covered by the item in slot 12 but is not the slot that holds it, so ignoring 13
    // frees nothing.
    EXPECT_FALSE(inventory.fits(2, 1, 1, 13));
    EXPECT_FALSE(inventory.fits(2, 0, 0, std::nullopt));

    // Equipment slots cover no cells, even when filled again.
    ASSERT_TRUE(inventory.put(0, boxItem(3)));
    // Replacing the type 3 item must not touch the cells either: cell (0, 0) still belongs to slot
    // 12, not to equipment slot 0.
    ASSERT_TRUE(inventory.put(0, boxItem(1)));
    EXPECT_EQ(inventory.ownerAt(0, 0), 12);
    EXPECT_EQ(inventory.take(0), 0);
    EXPECT_EQ(inventory.take(0), std::nullopt);
}

TEST_F(ItemGridTest, smallBoxKnowsWhenItIsEmpty)
{
    ItemGrid32 box(items, nullptr);
    EXPECT_TRUE(box.isEmpty());
    // Slot 31 is the last cell, so the 2x3 item is clipped to one cell. Taking it must still leave
    // the box empty.
    ASSERT_TRUE(box.put(31, boxItem(3)));
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box.take(31), 31);
    EXPECT_TRUE(box.isEmpty());
    ASSERT_TRUE(box.put(5, boxItem(2)));
    box.clear();
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.item(5), nullptr);
}

TEST_F(ItemGridTest, freeAreaSearch)
{
    Inventory inventory(items, nullptr);
    EXPECT_TRUE(inventory.hasFreeArea(5, 4));
    EXPECT_TRUE(inventory.hasFreeArea(8, 8));
    // Wider than the 8 columns, and in the next line taller than the 8 rows: false even though the
    // bag is empty.
    EXPECT_FALSE(inventory.hasFreeArea(9, 1));
    EXPECT_FALSE(inventory.hasFreeArea(1, 9));
    for (int row : {0, 2, 4, 6})
    {
        // Blocks column 3 in every second row, slots 15, 31, 47 and 63. A span of 5 columns out of
        // 8 starts at column 0 to 3 and so includes column 3, and two rows in succession include a
        // blocked one. Width 5 therefore has room just in a single odd row.
        ASSERT_TRUE(inventory.put(12 + row * 8 + 3, boxItem(1)));
    }
    EXPECT_FALSE(inventory.hasFreeArea(5, 4));
    EXPECT_TRUE(inventory.hasFreeArea(4, 8)); // columns 4..7
    EXPECT_TRUE(inventory.hasFreeArea(3, 8)); // columns 0..2
    EXPECT_TRUE(inventory.hasFreeArea(5, 1)); // row 1
    EXPECT_FALSE(inventory.hasFreeArea(5, 2));
}

TEST(PlacementCellTest, truncatesTowardZero)
{
    struct Row
    {
        float mouseX, mouseY, originX, originY;
        int w, h;
        zq::GridCell cell;
    };
    // A cell is 20 units. The position is the distance from the origin in cells, less half a cell
    // for each cell of size beyond the first: 40 / 20 - 0.5 = 1.5 for a width of 2. The last row
    // shows that huge distances stop at 1,000,000,000 either way.
    const Row rows[] = {
        {15.7f, 200.9f, 15.0f, 200.0f, 1, 1, {0, 0}},
        {34.9f, 219.0f, 15.0f, 200.0f, 1, 1, {0, 0}}, // 19 units in: still cell 0
        {35.0f, 220.0f, 15.0f, 200.0f, 1, 1, {1, 1}},
        {20.0f, 205.0f, 15.0f, 200.0f, 2, 2, {0, 0}}, // -0.25 truncates to 0, not -1
        {0.0f, 0.0f, 15.0f, 200.0f, 2, 3, {-1, -11}}, // -1.25 and -11
        {55.5f, 230.0f, 15.9f, 200.0f, 2, 3, {1, 0}}, // origin floored: 40 units, 1.5 -> 1
        {1e30f, -1e30f, 0.0f, 0.0f, 1, 1, {1000000000, -1000000000}},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(zq::placementCell(r.mouseX, r.mouseY, r.originX, r.originY, r.w, r.h), r.cell)
            << r.mouseX << ", " << r.mouseY << " size " << r.w << "x" << r.h;
    }
    // The centre the windows compute for a cell maps back to it.
    for (int w = 1; w <= 4; ++w)
    {
        // For h = 2 the centre is 50 + 5 x 20 + 10 = 160; back again, 110 / 20 - 0.5 = 5, the row
        // it came from. The half cells added for size must be the same in both functions or items
        // would land beside the cell shown.
        for (int h = 1; h <= 4; ++h)
        {
            const zq::GridCell cell{3, 5};
            const zq::Vec2 centre = zq::gridItemCenter({275.0f, 50.0f}, cell, w, h);
            EXPECT_EQ(zq::placementCell(centre.x, centre.y, 275.0f, 50.0f, w, h), cell) << w << "x" << h;
        }
    }
}

TEST_F(ItemGridTest, appearanceCopiesTheBodySlots)
{
    Inventory inventory(items, nullptr);
    for (int slot = 0; slot < 12; slot += 2)
    {
        // Fills the even slots 0 to 10 with types 1 to 11. Slot 10 lies past the nine slots
        // copied, so a filled slot there must not lengthen the result.
        ASSERT_TRUE(inventory.put(slot, boxItem(slot + 1)));
    }
    const auto appearance = inventory.appearanceSlots();
    // An assertion that ends the test, because the lines below index up to slot 8.
    ASSERT_EQ(appearance.size(), 9u);
    for (std::size_t slot = 0; slot < appearance.size(); ++slot)
    {
        EXPECT_EQ(appearance[slot], inventory.slots[slot]) << slot;
    }
    EXPECT_TRUE(appearance[8].present);
    EXPECT_FALSE(appearance[7].present);
}

} // namespace

// Rest spots: the table and its predicates, the per-map list with its cap, cells, and the hover ray test.
#include "data/RestSpots.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

// Checks rest spots from lookup to picking: constant tables answer by map and object type, a list
// collects the spots of the current map, and a ray selects one of them. The list depends on
// reset() being called first, since add() accepts only types known for that map. Hover tests refer
// to a spot by its position in the list, while the visibility and highlight callbacks receive its
// object index.
TEST(RestSpotsTest, tableLookupsAndActions)
{
    EXPECT_TRUE(zq::isRestSpot(3, 38));
    EXPECT_TRUE(zq::isRestSpot(8, 78));
    EXPECT_FALSE(zq::isRestSpot(3, 39));
    EXPECT_FALSE(zq::isRestSpot(4, 38));
    EXPECT_EQ(zq::findRestSpot(3, 38), (zq::RestSpotKind{2, true}));
    EXPECT_EQ(zq::findRestSpot(0, 6), (zq::RestSpotKind{0, false}));
    EXPECT_EQ(zq::findRestSpot(7, 39), (zq::RestSpotKind{1, true}));
    EXPECT_EQ(zq::findRestSpot(7, 40), std::nullopt);
    for (auto [map, type] : {std::pair{0, 133}, {1, 60}, {2, 91}, {3, 38}})
    {
        EXPECT_TRUE(zq::isAltRestSpot(map, type)) << map << " " << type;
    }
    // This pair is in the table with its flag set, yet is not an alternative spot, so that flag
    // cannot stand in for this predicate.
    EXPECT_FALSE(zq::isAltRestSpot(7, 39));
    EXPECT_FALSE(zq::isAltRestSpot(1, 133));

    // Each row holds the argument, the action for false and the action for true. The value 5 is
    // outside the known range and falls back to the row of 0.
    const int actions[][3] = {{0, 133, 135}, {1, 139, 140}, {2, 137, 138}, {5, 133, 135}};
    for (const auto& a : actions)
    {
        EXPECT_EQ(zq::restAction(a[0], false), a[1]) << a[0];
        EXPECT_EQ(zq::restAction(a[0], true), a[2]) << a[0];
    }
    EXPECT_EQ(zq::restServerAction(0), 108);
    EXPECT_EQ(zq::restServerAction(1), 109);
    EXPECT_EQ(zq::restServerAction(2), 110);
    EXPECT_EQ(zq::restServerAction(7), 108);

    // The range runs past both ends of 133 to 140, so a limit that is off by one is caught.
    for (int action = 130; action < 144; ++action)
    {
        EXPECT_EQ(zq::isRestAction(action), action >= 133 && action <= 140) << action;
        const bool pose = action == 133 || action == 135 || action == 139 || action == 140;
        EXPECT_EQ(zq::isRestingPose(action), pose) << action;
    }

    EXPECT_TRUE(zq::isAdjacentCell(0, 0, 1, 1));
    EXPECT_TRUE(zq::isAdjacentCell(5, 5, 5, 5));
    EXPECT_TRUE(zq::isAdjacentCell(0, 0, -1, 1));
    EXPECT_FALSE(zq::isAdjacentCell(0, 0, 2, 0));
    EXPECT_FALSE(zq::isAdjacentCell(0, 0, 1, -2));
    // The true distance is 4294967295; a 32-bit subtraction would wrap to a magnitude of 1 and
    // make these cells look adjacent.
    EXPECT_FALSE(zq::isAdjacentCell(-2147483647 - 1, 0, 2147483647, 0));
}

TEST(RestSpotsTest, listIsCappedAndKeepsItsMap)
{
    zq::RestSpots spots;
    spots.reset(3);
    spots.add(1, 39, {}, 0); // not a spot of map 3
    spots.add(2, 6, {}, 0);  // a spot of map 0 only
    EXPECT_TRUE(spots.entries.empty());
    // One more than the cap is added. The newcomer is dropped and the older entries stay, so the
    // last object index is 199.
    for (int i = 0; i < 201; ++i)
    {
        spots.add(i, 38, {float(i), 0, 0}, i);
    }
    ASSERT_EQ(spots.entries.size(), 200u);
    EXPECT_EQ(spots.entries.back().objectIndex, 199);

    spots.entries[5].position = {1234.5f, 99.9f, 0.0f};
    spots.entries[5].angle = -90;
    // Cells are 100 units wide: 1234.5 falls in cell 12 and 99.9 in cell 0.
    EXPECT_EQ(spots.at(5), (zq::RestSpotInfo{38, -90, 12, 0}));
    spots.entries[6].position = {-150.0f, 3e20f, 0.0f};
    // Conversion truncates towards zero, so -150 gives -1, not -2, and a value too large for int
    // is capped. The 6 is the angle passed to add().
    EXPECT_EQ(spots.at(6), (zq::RestSpotInfo{38, 6, -1, 2147483647}));
    EXPECT_EQ(spots.at(200), zq::RestSpotInfo{});

    spots.hovered = 3;
    EXPECT_EQ(spots.hoveredType(), 38);
    // An index past the end is tolerated and reads as no type.
    spots.hovered = 500;
    EXPECT_EQ(spots.hoveredType(), -1);
    spots.reset(0);
    EXPECT_TRUE(spots.entries.empty());
    EXPECT_EQ(spots.hovered, std::nullopt);
    EXPECT_EQ(spots.mapNumber, 0);
    EXPECT_EQ(spots.hoveredType(), -1);
}

TEST(RestSpotsTest, hoverFindsTheFirstVisibleBoxOnTheRay)
{
    zq::RestSpots spots;
    spots.reset(0);
    spots.add(10, 133, {1000, 3000, 0}, 0); // tall: 160 high
    spots.add(11, 6, {2000, 1000, 0}, 0);   // short: 80 high
    // Sharing a place with entry 1 lets the cases show that the earlier entry wins, and that this
    // one takes over when the other is hidden.
    spots.add(12, 146, {2000, 1000, 0}, 0); // same place, later in the list

    std::vector<std::pair<std::int64_t, float>> lit;
    std::vector<std::int64_t> hidden;
    // Captures hidden by reference, so assigning it for each case below changes what this
    // predicate answers.
    const auto visible = [&](std::int64_t index)
    { return std::find(hidden.begin(), hidden.end(), index) == hidden.end(); };
    const auto highlight = [&](std::int64_t index, float intensity) { lit.emplace_back(index, intensity); };

    struct Case
    {
        const char* what;
        zq::Vec3 origin;
        zq::Vec3 direction;
        std::vector<std::int64_t> hidden;
        std::optional<std::size_t> hit;
    };
    // Boxes reach 40 units from the centre, edges included: x = 960 hits and 959.9 misses. The
    // slanted ray drops to z = 160 at t = 70 and leaves at x = 960 at t = 140, so it hits.
    const Case cases[] = {
        {"straight down on the slab's edge", {960, 3000, 500}, {0, 0, -1}, {}, 0},
        {"just outside the edge", {959.9f, 3000, 500}, {0, 0, -1}, {}, std::nullopt},
        {"horizontal through the tall box", {0, 3000, 150}, {1, 0, 0}, {}, 0},
        {"above the short box", {3000, 1000, 100}, {-1, 0, 0}, {}, std::nullopt},
        {"through the short box", {3000, 1000, 60}, {-1, 0, 0}, {}, 1},
        {"first box hidden", {3000, 1000, 60}, {-1, 0, 0}, {11}, 2},
        {"box behind the origin", {3000, 1000, 60}, {1, 0, 0}, {}, std::nullopt},
        {"slanted", {1100, 3100, 300}, {-1, -1, -2}, {}, 0},
        // Along the diagonal past the tall box's corner (1040, 3040): the range shrinks to the single point t = 40.
        {"grazing a vertical edge", {1000, 3080, 100}, {1, -1, 0}, {}, 0},
        // Rays that run in the plane of a face: its far side face, its top face.
        {"in the plane of the far x face", {1040, 3500, 100}, {0, -1, 0}, {}, 0},
        {"in the plane of the top face", {0, 3000, 160}, {1, 0, 0}, {}, 0},
        {"ray starting inside", {2000, 1000, 10}, {0, 1, 0}, {}, 1},
    };
    for (const Case& c : cases)
    {
        hidden = c.hidden;
        // Without this, highlights from the previous case would be compared as well.
        lit.clear();
        EXPECT_EQ(spots.updateHover(c.origin, c.direction, visible, highlight), c.hit) << c.what;
        EXPECT_EQ(spots.hovered, c.hit) << c.what;
        // Every visible spot is lit at 0.2 in list order, and the hit one is lit again at 1.5
        // after all of them.
        std::vector<std::pair<std::int64_t, float>> expected;
        for (const auto& entry : spots.entries)
        {
            if (visible(entry.objectIndex))
            {
                expected.emplace_back(entry.objectIndex, 0.2f);
            }
        }
        if (c.hit)
        {
            expected.emplace_back(spots.entries[*c.hit].objectIndex, 1.5f);
        }
        EXPECT_EQ(lit, expected) << c.what;
    }
}

} // namespace

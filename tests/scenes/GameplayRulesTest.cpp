// The world scene's pure gameplay rules and the gate check, as tables.
#include "scenes/world/GameplayRules.hpp"

#include "scenes/world/HeroRules.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zq::test
{
namespace
{

TEST(GameplayRules, attackRangeByWeapon)
{
    struct Case
    {
        bool spear, crossbow, bow, bonus;
        float cells;
    };
    // The bonus replaces the weapon's reach instead of adding to it: a spear goes from 2.2 to 7,
    // and a bow from 6 to the same 7.
    for (const Case& c : {Case{false, false, false, false, 1.8f}, Case{true, false, false, false, 2.2f},
                          Case{false, false, true, false, 6.0f}, Case{false, true, false, false, 6.0f},
                          Case{true, false, false, true, 7.0f}, Case{false, false, true, true, 7.0f}})
    {
        EXPECT_FLOAT_EQ(attackRange(c.spear, c.crossbow, c.bow, c.bonus), c.cells)
            << c.spear << c.crossbow << c.bow << c.bonus;
    }
    // The swings reach 1.8 cells on the castle maps, the two ends included; their neighbours keep range x 1.2.
    for (const std::int32_t skill : {18, 19, 20, 21, 22, 23, 24})
    {
        // The list runs one skill past both ends of 19 to 23, so a bound that moves by one shows
        // up. Off the castle maps the swings get 5 x 1.2 = 6 like their neighbours.
        const bool swing = skill >= 19 && skill <= 23;
        EXPECT_FLOAT_EQ(skillReach(skill, 5.0f, true), swing ? 1.8f : 6.0f) << skill;
        EXPECT_FLOAT_EQ(skillReach(skill, 5.0f, false), 6.0f) << skill;
    }
    EXPECT_FLOAT_EQ(speedRatio(0.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(speedRatio(2.0f, 3.0f), 2.5f);
}

TEST(GameplayRules, directionOffsetByOctant)
{
    struct Case
    {
        float heading;
        CellPoint offset;
    };
    // Headings fall into steps of 45 degrees, so 44 is still step 0 and 45 opens step 1. They are
    // not wrapped: -100 gives the offset of step 2, as 100 / 45 would, not that of 260 degrees.
    // 400 / 45 is step 8, past the last one, and gives no offset.
    for (const Case& c : {Case{-100.0f, {-1, 0}}, Case{0.0f, {0, 1}}, Case{44.0f, {0, 1}}, Case{45.0f, {-1, 1}},
                          Case{180.0f, {0, -1}}, Case{359.0f, {1, 1}}, Case{400.0f, {0, 0}}})
    {
        EXPECT_EQ(directionOffset(c.heading), c.offset) << c.heading;
    }
}

TEST(GameplayRules, walkOrderDelayAndStepRelation)
{
    // From four cells on, the sampled delays fit 3 x cells + 4: 4 gives 16, 5 gives 19 and 15
    // gives 49. Three cells give 5 instead of 13, and two or none give no delay.
    const std::vector<std::pair<int, int>> delays{{0, 0}, {2, 0}, {3, 5}, {4, 16}, {5, 19}, {15, 49}};
    for (const auto& [cells, ticks] : delays)
    {
        EXPECT_EQ(walkOrderDelay(cells), ticks) << cells;
    }
    const CellPoint target{10, 10};
    // The cell is ten away and the destination equals the step target, yet the result is 2, so the
    // walking flag outranks the other arguments.
    EXPECT_EQ(stepRelation(false, target, {0, 0}, target), 2) << "not walking: always plan";
    EXPECT_EQ(stepRelation(true, target, {8, 10}, {20, 20}), 0) << "two cells short of the step target";
    // {9, 11} is one cell off on both axes, which is close enough. The last argument then decides:
    // the step target itself gives 1, another cell gives 2.
    EXPECT_EQ(stepRelation(true, target, {9, 11}, target), 1) << "already heading there";
    EXPECT_EQ(stepRelation(true, target, {9, 11}, {20, 20}), 2);
}

TEST(GameplayRules, firstFlagIndexPicksTheWindowToClose)
{
    const auto flags = [](std::initializer_list<int> set)
    {
        // The braces set the eight flags to false; without them the entries missing from the list
        // would be indeterminate.
        std::array<bool, 8> out{};
        for (const int i : set)
        {
            out[static_cast<std::size_t>(i)] = true;
        }
        return out;
    };
    struct Case
    {
        std::array<bool, 8> set;
        int index;
    };
    // The lowest set flag wins, and 0 means that none is set. Flags 0 to 4 report their index plus
    // one, but 5 to 7 report the index itself, so 4 and 5 share a result: {3, 6} gives 3 + 1 = 4,
    // {4} gives 5 and {5, 7} gives 5.
    for (const Case& c :
         {Case{flags({}), 0}, Case{flags({3, 0}), 1}, Case{flags({3, 6}), 4}, Case{flags({1, 3}), 2},
          Case{flags({2}), 3}, Case{flags({4}), 5}, Case{flags({5, 7}), 5}, Case{flags({6}), 6}, Case{flags({7}), 7}})
    {
        EXPECT_EQ(firstFlagIndex(c.set), c.index);
    }
}

TEST(GameplayRules, pickOrderWithAndWithoutAlt)
{
    struct Case
    {
        bool alt, healer, item;
        std::vector<int> kinds;
    };
    // Without alt, kinds 2 and 3 lead and the healer flag swaps them. With alt the order is
    // ascending and the healer flag changes nothing. The item flag takes kind 0 out in both modes,
    // which leaves four kinds instead of five.
    for (const Case& c : {Case{false, false, false, {2, 3, 1, 0, 4}}, Case{false, true, false, {3, 2, 1, 0, 4}},
                          Case{false, false, true, {2, 3, 1, 4}}, Case{true, false, false, {0, 1, 2, 3, 4}},
                          Case{true, true, true, {1, 2, 3, 4}}})
    {
        // Begin and end come from two separate calls, so list() has to refer to the same storage
        // both times, and the order must outlive them.
        const PickOrder order = pickOrder(c.alt, c.healer, c.item);
        EXPECT_EQ(std::vector<int>(order.list().begin(), order.list().end()), c.kinds) << c.alt << c.healer << c.item;
    }
}

TEST(GameplayRules, actionAndSkillRules)
{
    EXPECT_TRUE(actionBlocksOrders(50, false, 1.0f)) << "an attack action";
    EXPECT_TRUE(actionBlocksOrders(1, false, 0.5f)) << "still fading in";
    EXPECT_TRUE(actionBlocksOrders(1, true, 1.0f));
    EXPECT_FALSE(actionBlocksOrders(79, true, 0.0f)) << "78 to 80 never block";
    EXPECT_FALSE(actionBlocksOrders(15, false, 1.0f));
    struct Case
    {
        std::int32_t action;
        bool locked;
        float progress;
        bool blocks;
    };
    // The rows sit on both sides of the limits. Fading in blocks below 0.7, and 0.7 itself passes.
    // Actions from 34 to 92 block even at full progress, except 78 to 80, which lie inside that
    // range and also override the lock and the fade.
    for (const Case& c : {Case{15, false, 0.69f, true}, Case{15, false, 0.7f, false}, Case{33, false, 1.0f, false},
                          Case{34, false, 1.0f, true}, Case{92, false, 1.0f, true}, Case{93, false, 1.0f, false},
                          Case{130, false, 1.0f, true}, Case{129, false, 1.0f, false}, Case{78, false, 0.0f, false},
                          Case{80, true, 0.0f, false}, Case{77, false, 0.0f, true}, Case{81, false, 1.0f, true}})
    {
        EXPECT_EQ(actionBlocksOrders(c.action, c.locked, c.progress), c.blocks)
            << c.action << (c.locked ? " locked" : "") << " at " << c.progress;
    }
    EXPECT_TRUE(isStandAction(12));
    EXPECT_TRUE(isStandAction(78));
    EXPECT_FALSE(isStandAction(13));

    // A bow class repeats only its three ranged skills, the piercing shot among them.
    for (const std::int32_t skill : {19, 23, 24, 25, 26, 48, 51, 52, 53})
    {
        const bool ranged = skill == 24 || skill == 25 || skill == 52;
        EXPECT_EQ(skillRepeatsOnTarget(skill, true, false), ranged) << skill;
        EXPECT_TRUE(skillRepeatsOnTarget(skill, false, false)) << skill;
    }
    // The third argument alone stops skill 48 here, since the class is not a bow class and the
    // next line differs only in that flag.
    EXPECT_FALSE(skillRepeatsOnTarget(48, false, true));
    EXPECT_TRUE(skillRepeatsOnTarget(48, false, false));

    for (const int skill : {16, 26, 27, 28, 48})
    {
        EXPECT_TRUE(safeZoneSkillAllowed(skill, true)) << skill;
        EXPECT_FALSE(safeZoneSkillAllowed(skill, false)) << skill;
    }
    // Ids next to the allowed ones, such as 15, 25, 29, 47 and 49, stay refused even with the flag
    // set, so a plain range from 16 to 48 would fail.
    for (const int skill : {-1, 0, 15, 25, 29, 47, 49, 64})
    {
        EXPECT_FALSE(safeZoneSkillAllowed(skill, true)) << skill;
    }
}

TEST(GameplayRules, ammunitionAndHands)
{
    // Crossbow right: bolts in the left; bow left: arrows in the right.
    EXPECT_TRUE(ammunitionMissing(true, false, 136, 1, -1, 0));
    // The arguments are type and count of the right hand, then type and count of the left. The
    // right type alone is not enough: 135 with count 0 is missing, with count 3 it is there.
    EXPECT_TRUE(ammunitionMissing(true, false, 136, 1, 135, 0)) << "an empty stack";
    EXPECT_FALSE(ammunitionMissing(true, false, 136, 1, 135, 3));
    EXPECT_TRUE(ammunitionMissing(false, true, -1, 0, 128, 1));
    EXPECT_FALSE(ammunitionMissing(false, true, 143, 20, 128, 1));
    EXPECT_FALSE(ammunitionMissing(false, false, 0, 1, -1, 0)) << "melee needs nothing";

    // The flags come in the opposite order to ammunitionMissing: the first goes with the bow 128
    // in the left hand, the second with the crossbow 136 in the right. The result names the free
    // hand, 0 for right and 1 for left.
    EXPECT_EQ(emptyHand(true, false, -1, 128), 0);
    EXPECT_EQ(emptyHand(false, true, 136, -1), 1);
    EXPECT_EQ(emptyHand(true, false, 143, 128), std::nullopt);
    EXPECT_TRUE(emptyRightMeleeLeft(-1, 95));
    EXPECT_FALSE(emptyRightMeleeLeft(-1, 96));
    EXPECT_FALSE(emptyRightMeleeLeft(0, 1));
}

TEST(GameplayRules, hitMomentAndHealth)
{
    // The countdown is changed by the call and carried on to the next one, so the order of these
    // checks matters. A hit sets it from 3 straight to -1, while a refusal takes one off. Progress
    // equal to the hit moment, 0.5 against 0.5, already counts.
    int countdown = 3;
    EXPECT_TRUE(hitMomentReached(countdown, 0.5f, {40, 0.5f, true}));
    EXPECT_EQ(countdown, -1);
    countdown = 2;
    EXPECT_FALSE(hitMomentReached(countdown, 0.5f, {95, 0.9f, true})) << "not an attack action";
    EXPECT_EQ(countdown, 1);
    EXPECT_FALSE(hitMomentReached(countdown, 0.5f, {40, 0.1f, true}));
    EXPECT_TRUE(hitMomentReached(countdown, 0.0f, {40, 0.9f, true})) << "the countdown ran out";

    // Low means above zero and under a fifth of the maximum: 19 x 5 = 95 is below 100, but 20 x 5
    // = 100 is not.
    EXPECT_TRUE(isLowHealth(19, 100));
    EXPECT_FALSE(isLowHealth(20, 100));
    EXPECT_FALSE(isLowHealth(0, 100));
    EXPECT_FALSE(isLowHealth(5, 0));
}

TEST(GameplayRules, cellsAndPoints)
{
    std::vector<std::uint8_t> grid(256 * 256, 0);
    // Cells are stored row by row as y * 256 + x, so {4, 5} is entry 1284.
    grid[5 * 256 + 4] = 8;
    grid[5 * 256 + 5] = 0x28; // 8 with the 0x20 bit: the bit does not count
    grid[5 * 256 + 6] = 0x27;
    EXPECT_TRUE(isUnwalkableCell(grid, {4, 5}));
    EXPECT_TRUE(isUnwalkableCell(grid, {5, 5}));
    EXPECT_FALSE(isUnwalkableCell(grid, {6, 5}));
    EXPECT_FALSE(isUnwalkableCell(grid, {256, 5})) << "off the grid";

    // The cell itself is drawn again without counting; the first accepted neighbour wins.
    std::vector<int> draws{1, 1, 0, 0, 2, 1};
    std::size_t next = 0;
    // Draws are used in pairs, x before y, and 0, 1, 2 mean an offset of -1, 0, 1. So (1, 1) is
    // the cell itself, (0, 0) is {9, 9} and is refused, and (2, 1) is {11, 10} and is taken. The
    // modulo lets six draws feed the longer search below.
    const auto random = [&] { return draws[next++ % draws.size()]; };
    std::vector<CellPoint> tried;
    const auto walkable = [&](CellPoint cell)
    {
        tried.push_back(cell);
        return cell.x == 11;
    };
    EXPECT_EQ(randomNeighbourCell({10, 10}, random, walkable), (CellPoint{11, 10}));
    EXPECT_EQ(tried, (std::vector<CellPoint>{{9, 9}, {11, 10}}));
    tried.clear();
    // This check records the cell and then refuses it, so the search runs until it gives up after
    // 11 counted tries.
    EXPECT_EQ(randomNeighbourCell({10, 10}, random, [&](CellPoint cell) { return walkable(cell) && false; }),
              std::nullopt);
    EXPECT_EQ(tried.size(), 11u);

    const std::array<Vec3, 2> points = pointsTowards({0, 0, 0}, {1000, 0, 0});
    EXPECT_FLOAT_EQ(points[0].x, 120.0f);
    EXPECT_FLOAT_EQ(points[1].x, 240.0f);
    const std::array<Vec3, 2> same = pointsTowards({5, 5, 0}, {5, 5, 0});
    EXPECT_FLOAT_EQ(same[0].x, 5.0f) << "no direction: the points stay on a";
}

std::vector<GateDefinition> oneGate(std::size_t number, std::uint8_t minLevel)
{
    // A gate's number is its index in the table, so the entries before it are default ones that
    // must not match the hero's place. The rectangle runs from 10 to 12 with its far edge
    // included: cell y 12 is inside, cell x 13 is not.
    std::vector<GateDefinition> gates(number + 1);
    gates[number] = {1, 3, 10, 10, 12, 12, 0, 0, minLevel};
    return gates;
}

GateCheckInput onGate(std::int32_t level)
{
    GateCheckInput input;
    input.map = 3;
    input.cellX = 11;
    input.cellY = 12;
    input.level = level;
    return input;
}

TEST(HeroGates, levelsAndBodyKindThree)
{
    const std::vector<GateDefinition> gates = oneGate(5, 60);
    GateCheckInput input = onGate(40);
    input.bodyKind3 = true;
    GateCheckResult result = evaluateGates(gates, input);
    EXPECT_TRUE(result.request) << "2 x 60 / 3 = 40";
    EXPECT_EQ(result.gate, 5);
    EXPECT_TRUE(result.standingInGate);
    EXPECT_EQ(result.counter, kGateWaitCounter);

    // One level under the reduced minimum. The message carries the reduced 40, not the 60 of the
    // table.
    input.level = 39;
    result = evaluateGates(gates, input);
    EXPECT_FALSE(result.request);
    EXPECT_EQ(result.counter, kGateRefusalCounter);
    EXPECT_EQ(result.messages, (std::vector<GateMessage>{{350, 40}}));

    input.counter = 12;
    EXPECT_TRUE(evaluateGates(gates, input).messages.empty()) << "the refusal waits for the counter";

    // Level 99 clears the full minimum of 60, so each refusal below comes from the one field that
    // was changed.
    GateCheckInput other = onGate(99);
    other.cellX = 13;
    EXPECT_FALSE(evaluateGates(gates, other).request) << "outside the rectangle";
    other = onGate(99);
    other.map = 4;
    EXPECT_FALSE(evaluateGates(gates, other).request) << "another map";
    other = onGate(99);
    other.sliding = true;
    EXPECT_FALSE(evaluateGates(gates, other).request);
}

TEST(HeroGates, noWarpRightAfterATeleportOrWhileStandingInTheGate)
{
    const std::vector<GateDefinition> gates = oneGate(0, 0);
    GateCheckInput input = onGate(10);
    input.recentTeleport = true;
    GateCheckResult result = evaluateGates(gates, input);
    EXPECT_FALSE(result.request);
    EXPECT_EQ(result.counter, 0);

    // A fresh input drops recentTeleport, which would otherwise refuse the warp by itself and hide
    // the effect of standingInGate.
    input = onGate(10);
    input.standingInGate = true;
    result = evaluateGates(gates, input);
    EXPECT_FALSE(result.request);
    EXPECT_FALSE(result.standingInGate);

    result = evaluateGates(gates, onGate(10));
    EXPECT_TRUE(result.request);
    EXPECT_TRUE(result.enteredGateZero) << "gate 0 is remembered";
}

TEST(HeroGates, mountsAndWings)
{
    struct Case
    {
        std::size_t gate;
        std::int32_t level, pet, wings, held;
        bool custom;
        std::vector<GateMessage> messages;
        bool request;
    };
    // A -1 in a message means that it carries no level. Gate 62 refuses a hero without wings but
    // accepts pet 419 in their place, and gate 65 accepts a custom wing. Pet 418 is refused at
    // gate 64 even with wings 385. Gate 63 collects both messages in this order, while gate 28
    // refuses a low level silently.
    const std::vector<Case> cases{
        {45, 50, 418, -1, -1, false, {{261, -1}}, false},
        {56, 50, -1, -1, 419, false, {{261, -1}}, false},
        {47, 50, -1, -1, -1, false, {}, true},
        {62, 50, -1, -1, -1, false, {{263, -1}}, false},
        {63, 5, -1, -1, -1, false, {{263, -1}, {350, 10}}, false},
        {64, 50, 418, 385, -1, false, {{569, -1}}, false},
        {65, 50, -1, -1, -1, true, {}, true},
        {62, 50, 419, -1, -1, false, {}, true},
        {28, 5, -1, -1, -1, false, {}, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<GateDefinition> gates = oneGate(c.gate, 10);
        GateCheckInput input = onGate(c.level);
        input.petType = c.pet;
        input.wingsType = c.wings;
        input.heldType = c.held;
        input.customWing = c.custom;
        const GateCheckResult result = evaluateGates(gates, input);
        EXPECT_EQ(result.messages, c.messages) << c.gate;
        EXPECT_EQ(result.request, c.request) << c.gate;
    }
}

TEST(HeroGates, fillFirstPlaceholder)
{
    struct Case
    {
        const char* text;
        const char* filled;
    };
    // The placeholder is chosen by kind before position: %d goes before %s, and %s before %u. That
    // is why "%s and %d" keeps its leading %s, and only one placeholder is filled.
    for (const Case& c :
         {Case{"Level %d needed", "Level 40 needed"}, Case{"%s and %d", "%s and 40"}, Case{"%s then %u", "40 then %u"},
          Case{"%u", "40"}, Case{"no number", "no number"}, Case{"", ""}})
    {
        EXPECT_EQ(fillFirstPlaceholder(c.text, "40"), c.filled) << c.text;
    }
}

} // namespace
} // namespace zq::test

// Stance rules: standing, moving and attacking actions by hands, mount, wings, zone and map; speed; bows;
// map flags; the server action table and the small action predicates.
#include "world/StanceRules.hpp"

#include "data/GameData.hpp"

#include <gtest/gtest.h>

#include <set>

namespace
{

using zq::StanceContext;

// Each value is a separate bit, so a case can join several: Safe | Dusk is 6, and `contextOf`
// tests each bit on its own.
enum Flag : unsigned
{
    Female = 1,
    Safe = 2,
    Dusk = 4,
    Swim = 8,
    Flying = 16,
    TwoHanded = 32, ///< every item counts as two-handed; without it the test is left empty
};

// A type of -1 stands for an empty slot. The context keeps the pointer to the game data, so the
// data must outlive the context; the tests hold it in a local declared before the loop.
StanceContext contextOf(int right, int left, int wings, int helper, unsigned flags, const zq::GameData* data)
{
    StanceContext context;
    context.look.rightHand.type = right;
    context.look.leftHand.type = left;
    context.look.wingsType = wings;
    context.look.helperType = helper;
    context.female = (flags & Female) != 0;
    context.safeZone = (flags & Safe) != 0;
    context.duskhold = (flags & Dusk) != 0;
    context.swimming = (flags & Swim) != 0;
    context.flyingMap = (flags & Flying) != 0;
    if ((flags & TwoHanded) != 0)
    {
        // The test accepts any type, so a row shows whether the rules ask it at all: a bare hand
        // or a bow gives the same action whatever it answers.
        context.isTwoHanded = [](int) { return true; };
    }
    context.gameData = data;
    return context;
}

// Custom rows: index 20 a bow (type 148), 21 a crossbow (149); a later row for 20 is ignored; rows past
// index 31 name no type of the bow group.
zq::GameData gameDataWithBows()
{
    zq::GameData data;
    // The bow group starts at type 128, so index 20 is 128 + 20 = 148. Index 33 would give 161 and
    // index 40 would give 168, which lie in the staff group from 160 on and must not turn into
    // bows.
    data.clientInfo.customBows = {
        {20, true, false, 0}, {21, false, true, 0}, {20, false, true, 0}, {33, true, false, 0}, {40, false, true, 0}};
    return data;
}

TEST(StanceRulesTest, standWalkAndRunActionsByHandsMountWingsAndZone)
{
    const zq::GameData data = gameDataWithBows();
    struct Case
    {
        const char* what;
        int right, left, wings, helper;
        unsigned flags;
        int stand, walk, run;
        // Expected value of the flag that `moveAction` writes through its second argument, for
        // walking and running alike.
        bool flying;
    };
    // Standing, walking and running are chosen separately: spears 97 and 98 both stand with 5 but
    // walk with 17 and 18. A safe zone drops weapon, wings, mount and swimming, giving 1, 13, 22.
    // The castle flag brings back only the weapon: the sword on mount 418 gives 3, 15, 23 there,
    // not the mounted 12, 33, 33. Mount 419 flies only on a flying map outside a safe zone;
    // elsewhere it acts like 418.
    const Case cases[] = {
        {"unarmed", -1, -1, -1, -1, 0, 1, 13, 22, false},
        {"unarmed female", -1, -1, -1, -1, Female, 2, 14, 22, false},
        {"one-handed sword", 0, -1, -1, -1, 0, 3, 15, 23, false},
        {"two-handed sword", 10, -1, -1, -1, TwoHanded, 4, 16, 25, false},
        {"two-handed sword 31", 31, -1, -1, -1, TwoHanded, 78, 79, 80, false},
        {"sword 31 without a two-handed test", 31, -1, -1, -1, 0, 3, 15, 23, false},
        {"two swords", 0, 5, -1, -1, 0, 3, 15, 24, false},
        {"staff not two-handed", 160, -1, -1, -1, 0, 3, 15, 23, false},
        {"two-handed staff", 160, -1, -1, -1, TwoHanded, 6, 18, 26, false},
        {"spear 97", 97, -1, -1, -1, 0, 5, 17, 26, false},
        {"spear 98", 98, -1, -1, -1, 0, 5, 18, 26, false},
        {"one-handed spear", 100, -1, -1, -1, 0, 3, 18, 26, false},
        {"two-handed spear", 100, -1, -1, -1, TwoHanded, 6, 18, 26, false},
        {"left bow", -1, 128, -1, -1, 0, 7, 19, 27, false},
        {"left custom bow", -1, 148, -1, -1, 0, 7, 19, 27, false},
        {"right crossbow", 136, -1, -1, -1, 0, 8, 20, 28, false},
        {"right custom crossbow", 149, -1, -1, -1, 0, 8, 20, 28, false},
        {"bow 130 in the right hand", 130, -1, -1, -1, 0, 1, 17, 22, false},
        {"other item, female", 150, -1, -1, -1, Female, 2, 14, 22, false},
        {"sword in a safe zone", 0, -1, -1, -1, Safe, 1, 13, 22, false},
        {"sword in a castle safe zone", 0, -1, -1, -1, Safe | Dusk, 3, 15, 23, false},
        {"swimming with a sword", 0, -1, -1, -1, Swim, 9, 21, 29, false},
        {"swimming with a crossbow", 136, -1, -1, -1, Swim, 10, 21, 29, false},
        {"water map, safe zone", 0, -1, -1, -1, Swim | Safe, 1, 13, 22, false},
        {"water map, castle safe zone", 0, -1, -1, -1, Swim | Safe | Dusk, 3, 15, 23, false},
        {"wings with a sword", 0, -1, 12, -1, 0, 9, 30, 30, false},
        {"wings with a crossbow", 136, -1, 12, -1, 0, 10, 31, 31, false},
        {"wings in a safe zone", 0, -1, 12, -1, Safe, 1, 13, 22, false},
        {"mount 418 unarmed", -1, -1, -1, 418, 0, 11, 32, 32, false},
        {"mount 418 armed", 0, -1, -1, 418, 0, 12, 33, 33, false},
        {"mount 418 in a safe zone", 0, -1, -1, 418, Safe, 1, 13, 22, false},
        {"mount 418 in a castle safe zone", 0, -1, -1, 418, Safe | Dusk, 3, 15, 23, false},
        {"mount 419 off the flying maps", 0, -1, -1, 419, 0, 12, 33, 33, false},
        {"mount 419 unarmed on a flying map", -1, -1, -1, 419, Flying, 11, 76, 76, true},
        {"mount 419 armed on a flying map", 0, -1, -1, 419, Flying, 12, 77, 77, true},
        {"mount 419 in a safe zone of a flying map", 0, -1, -1, 419, Flying | Safe, 1, 13, 22, false},
        {"other helper", 0, -1, -1, 420, 0, 3, 15, 23, false},
    };
    for (const Case& c : cases)
    {
        const StanceContext context = contextOf(c.right, c.left, c.wings, c.helper, c.flags, &data);
        // `moveAction` must write the flag even when the answer is false. The walking flag starts
        // as true to catch a missing write in the rows that do not fly, and the running flag
        // starts as the opposite of what each row expects.
        bool walkFlying = true;
        bool runFlying = !c.flying;
        EXPECT_EQ(context.standAction(), c.stand) << c.what;
        EXPECT_EQ(context.moveAction(false, walkFlying), c.walk) << c.what;
        EXPECT_EQ(context.moveAction(true, runFlying), c.run) << c.what;
        EXPECT_EQ(walkFlying, c.flying) << c.what;
        EXPECT_EQ(runFlying, c.flying) << c.what;
    }
}

TEST(StanceRulesTest, attackActionByHandsMountWingsCountAndRandomBit)
{
    const zq::GameData data = gameDataWithBows();
    struct Case
    {
        const char* what;
        int right, left, wings, helper;
        unsigned flags;
        // The number of attacks so far and a random bit; each row's weapon decides which of them,
        // if any, affects the result.
        int count, bit;
        int attack;
    };
    // Two swords cycle through four actions, 35, 37, 36, 38, so count 7 falls on the last because
    // 7 % 4 = 3. One sword alternates between two: count 3 gives 36. A sword in the left hand
    // alone ignores the count and takes 37 plus the bit. A mount comes before wings, so the
    // mounted bow gives 54 even with wings. In a safe zone the mount no longer counts but the
    // wings do, unlike for standing, and the same bow gives 48.
    const Case cases[] = {
        {"mounted, spear 96", 96, -1, -1, 418, 0, 0, 0, 52},
        {"mounted, spear 101", 101, -1, -1, 419, 0, 0, 0, 53},
        {"mounted, left bow", -1, 128, 12, 418, 0, 0, 0, 54},
        {"mounted, crossbow", 136, -1, -1, 418, 0, 0, 0, 55},
        {"mounted, sword", 0, -1, -1, 418, 0, 0, 0, 50},
        {"mounted, two-handed sword", 10, -1, -1, 418, TwoHanded, 0, 0, 51},
        {"mounted in a safe zone, left bow with wings", -1, 128, 12, 418, Safe, 0, 0, 48},
        {"unarmed", -1, -1, -1, -1, 0, 5, 1, 34},
        {"two-handed sword 31", 31, -1, -1, -1, TwoHanded, 0, 0, 81},
        {"two-handed sword, count 4", 10, -1, -1, -1, TwoHanded, 4, 0, 40},
        {"two swords, count 0", 0, 5, -1, -1, 0, 0, 0, 35},
        {"two swords, count 1", 0, 5, -1, -1, 0, 1, 0, 37},
        {"two swords, count 2", 0, 5, -1, -1, 0, 2, 0, 36},
        {"two swords, count 7", 0, 5, -1, -1, 0, 7, 0, 38},
        {"one sword, count 3", 0, -1, -1, -1, 0, 3, 0, 36},
        {"left sword only, bit 0", -1, 0, -1, -1, 0, 0, 0, 37},
        {"left sword only, bit 1", -1, 0, -1, -1, 0, 0, 1, 38},
        {"staff, bit 1", 160, -1, -1, -1, 0, 0, 1, 36},
        {"two-handed staff, bit 1", 160, -1, -1, -1, TwoHanded, 0, 1, 85},
        {"spear 97", 97, -1, -1, -1, 0, 0, 0, 42},
        {"spear 98", 98, -1, -1, -1, 0, 2, 0, 42},
        {"spear 100, count 5", 100, -1, -1, -1, 0, 5, 0, 45},
        {"left bow", -1, 128, -1, -1, 0, 0, 0, 46},
        {"left bow with wings", -1, 128, 12, -1, 0, 0, 0, 48},
        {"crossbow", 136, -1, -1, -1, 0, 0, 0, 47},
        {"crossbow with wings", 136, -1, 12, -1, 0, 0, 0, 49},
        {"other item", 150, -1, -1, -1, 0, 0, 0, 34},
    };
    for (const Case& c : cases)
    {
        const StanceContext context = contextOf(c.right, c.left, c.wings, c.helper, c.flags, &data);
        EXPECT_EQ(context.attackAction(c.count, c.bit), c.attack) << c.what;
    }
}

TEST(StanceRulesTest, rangedAttackActionNeedsABowOrCrossbowAndRealWingsForTheWingedForm)
{
    const zq::GameData data = gameDataWithBows();
    struct Case
    {
        int right, left, wings;
        // Whether the caller asks for the winged form. It is granted only if the body also wears
        // wings: the third row asks without them and gets the plain 46.
        bool winged;
        int action;
    };
    // The last row holds a sword, which is neither bow nor crossbow, so the result is -1 even with
    // wings.
    const Case cases[] = {
        {-1, 128, -1, false, 46}, {-1, 148, 12, true, 48}, {-1, 128, -1, true, 46},
        {136, -1, -1, false, 47}, {149, -1, 12, true, 49}, {0, -1, 12, true, -1},
    };
    for (const Case& c : cases)
    {
        // The context gets no game data, so custom types 148 and 149 can be recognised only
        // through the argument of the call below.
        const StanceContext context = contextOf(c.right, c.left, c.wings, -1, 0, nullptr);
        EXPECT_EQ(context.rangedAttackAction(c.winged, &data), c.action) << c.right << " " << c.left;
    }
    // The custom rows come from the game data passed in, not from the context's.
    EXPECT_EQ(contextOf(-1, 148, -1, -1, 0, &data).rangedAttackAction(false, nullptr), -1);
}

TEST(StanceRulesTest, moveSpeedRisesAfterTheThresholdOnFootAndRunsAtOnceWithWingsOrMount)
{
    struct Case
    {
        const char* what;
        int wings, helper;
        unsigned flags;
        // The counter before the call and, in `ticksOut`, after it. On foot it comes back
        // unchanged, so the counting is left to the caller.
        int ticksIn;
        float speed;
        int ticksOut;
    };
    // With a threshold of 40, tick 39 still walks at 12 and tick 40 runs at 15. Wings or a mount
    // outside the safe zone raise the counter to the threshold at once, as in 3 to 40, so a body
    // that then loses them goes on at running speed. Inside the safe zone wings 389 neither speed
    // the body up nor touch the counter.
    const Case cases[] = {
        {"on foot, first tick", -1, -1, 0, 0, 12.0f, 0},
        {"on foot, tick 39", -1, -1, 0, 39, 12.0f, 39},
        {"on foot, tick 40", -1, -1, 0, 40, 15.0f, 40},
        {"wings 389 outside the safe zone", 389, -1, 0, 0, 16.0f, 40},
        {"other wings outside the safe zone", 12, -1, 0, 3, 15.0f, 40},
        {"mounted outside the safe zone", -1, 418, 0, 0, 15.0f, 40},
        {"wings 389 in the safe zone", 389, -1, Safe, 0, 12.0f, 0},
    };
    for (const Case& c : cases)
    {
        const StanceContext context = contextOf(0, -1, c.wings, c.helper, c.flags, nullptr);
        // A copy, because `moveSpeed` changes the counter through a reference and the case is
        // const.
        int ticks = c.ticksIn;
        EXPECT_FLOAT_EQ(context.moveSpeed(ticks, 40), c.speed) << c.what;
        EXPECT_EQ(ticks, c.ticksOut) << c.what;
    }
}

TEST(StanceRulesTest, bowAndCrossbowTypesTakeOnlyTheFirstCustomRowWithinTheBowGroup)
{
    const zq::GameData data = gameDataWithBows();
    // Type 148 belongs here and not among the crossbows: the later row for index 20 calls it a
    // crossbow but is ignored. Types 135, 143 and 147 are in neither set.
    const std::set<int> bows{128, 129, 130, 131, 132, 133, 134, 145, 148};
    const std::set<int> crossbows{136, 137, 138, 139, 140, 141, 142, 144, 146, 149};
    // The range begins at the empty hand and runs past 161 and 168, the types that custom rows 33
    // and 40 would reach if their index were not limited to the group.
    for (int type = -1; type < 200; ++type)
    {
        EXPECT_EQ(zq::isBow(type, &data), bows.count(type) == 1) << type;
        EXPECT_EQ(zq::isCrossbow(type, &data), crossbows.count(type) == 1) << type;
    }
    // Without game data the custom types are unknown, while the built-in ones such as 145 are
    // still recognised.
    EXPECT_FALSE(zq::isBow(148, nullptr));
    EXPECT_FALSE(zq::isCrossbow(149, nullptr));
    EXPECT_TRUE(zq::isBow(145, nullptr));
}

TEST(StanceRulesTest, mapFlagReadsTheFirstRowOfTheMap)
{
    zq::GameData data;
    data.clientInfo.maps.resize(3);
    data.clientInfo.maps[0].mapNumber = 7;
    data.clientInfo.maps[0].swimming = true;
    // A second row for map 7 that does not set the flag. It stands after the first one so that the
    // order of the rows matters.
    data.clientInfo.maps[1].mapNumber = 7;
    data.clientInfo.maps[2].mapNumber = 3;
    data.clientInfo.maps[2].swimming = false;
    EXPECT_TRUE(zq::mapFlag(7, &data));
    EXPECT_FALSE(zq::mapFlag(3, &data));
    // A map without a row, a negative number and absent game data all answer false rather than
    // fail.
    EXPECT_FALSE(zq::mapFlag(5, &data));
    EXPECT_FALSE(zq::mapFlag(-1, &data));
    EXPECT_FALSE(zq::mapFlag(7, nullptr));
}

TEST(StanceRulesTest, twoHandedTestAndRunningSlot)
{
    StanceContext context;
    // No test has been set yet. The function must be checked before it is called, and an absent
    // one means not two-handed.
    EXPECT_FALSE(zq::isTwoHandedItem(context, 10));
    context.isTwoHanded = [](int type) { return type == 10; };
    EXPECT_TRUE(zq::isTwoHandedItem(context, 10));
    EXPECT_FALSE(zq::isTwoHandedItem(context, 11));
    context.isTwoHanded = [](int) { return true; };
    // The test would say yes to anything, so the false must come from the empty slot being ruled
    // out first.
    EXPECT_FALSE(zq::isTwoHandedItem(context, -1));

    struct Case
    {
        const char* what;
        int glovesType, glovesLevel, bootsType, bootsLevel;
        bool bodyKind3, map7;
        bool ready;
    };
    // A slot is ready when it holds an item of level 5 or more. On map 7 the gloves are judged,
    // elsewhere the boots, and one never stands in for the other: gloves at level 9 do not help
    // boots at level 4. The item must be present as well, so level 7 on type -1 is not enough.
    // Body kind 3 needs neither.
    const Case cases[] = {
        {"body kind 3 with nothing", -1, 0, -1, 0, true, false, true},
        {"boots at level 5", -1, 0, 355, 5, false, false, true},
        {"boots at level 4", 323, 9, 355, 4, false, false, false},
        {"an empty boots slot carrying a level", -1, 0, -1, 7, false, false, false},
        {"gloves at level 5 on map 7", 323, 5, -1, 0, false, true, true},
        {"only boots on map 7", -1, 0, 355, 9, false, true, false},
    };
    for (const Case& c : cases)
    {
        StanceContext slots;
        slots.look.gloves = {c.glovesType, c.glovesLevel, 0};
        slots.look.boots = {c.bootsType, c.bootsLevel, 0};
        EXPECT_EQ(zq::equipmentSlotReady(slots, c.bodyKind3, c.map7), c.ready) << c.what;
    }
}

TEST(StanceRulesTest, trapsBlockingAndStationaryActions)
{
    // The range of traps is 100 to 110 with both ends included; the checks sit on each side of
    // both ends.
    EXPECT_FALSE(zq::isTrap(99));
    EXPECT_TRUE(zq::isTrap(100));
    EXPECT_TRUE(zq::isTrap(110));
    EXPECT_FALSE(zq::isTrap(111));

    // Type -1 is no trap and would block like 111 below, so here the first flag lifts the block. A
    // trap such as 105 blocks only when the second flag is set, while 111, just past the traps,
    // blocks without it.
    EXPECT_FALSE(zq::blocksCell(true, true, -1));
    EXPECT_TRUE(zq::blocksCell(false, true, 105));
    EXPECT_FALSE(zq::blocksCell(false, false, 105));
    EXPECT_TRUE(zq::blocksCell(false, false, 111));

    // The pairs sit on both sides of each change: 12 and 13, 33 and 34, 78 and 79, 80 and 81, 130
    // and 131. This agrees with the standing table above, where a body with two-handed sword 31
    // stands with 78 but walks and runs with 79 and 80.
    const std::pair<int, bool> actions[] = {{0, true},   {12, true},  {13, false}, {33, false}, {34, true},  {78, true},
                                            {79, false}, {80, false}, {81, true},  {130, true}, {131, false}};
    for (const auto& [action, stationary] : actions)
    {
        EXPECT_EQ(zq::isStationaryAction(action), stationary) << action;
    }
}

TEST(StanceRulesTest, serverActionsBecomeBodyActionsAndHoldTimes)
{
    struct Case
    {
        int server, male, female;
    };
    // Some server actions split by sex, such as 108 into 133 and 135, while others, such as 131,
    // give both the same 127. Numbers without an entry pass through unchanged; 107 and 132 check
    // this just outside the translated range.
    const Case cases[] = {{108, 133, 135}, {111, 93, 94},   {118, 99, 100},  {125, 121, 122}, {126, 123, 123},
                          {128, 128, 128}, {131, 127, 127}, {107, 107, 107}, {132, 132, 132}, {5, 5, 5}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::bodyActionForServerAction(c.server, false), c.male) << c.server;
        EXPECT_EQ(zq::bodyActionForServerAction(c.server, true), c.female) << c.server;
    }
    EXPECT_FLOAT_EQ(zq::actionHoldTime(false), 0.04f);
    EXPECT_FLOAT_EQ(zq::actionHoldTime(true), 0.12f);
}

} // namespace

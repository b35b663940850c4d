// Stance tables of the player body: standing, moving, attacking, speed, and the server action table.
#include "world/StanceRules.hpp"

#include "data/GameData.hpp"
#include "data/ItemStats.hpp"
#include "world/WorldHelpers.hpp"

#include <array>

namespace zq
{

namespace
{

using worldhelpers::between;

const ClientInfo* clientInfoOf(const GameData* data)
{
    // Null game data gives null client information, which the bow and crossbow tests below pass on
    // as it is.
    return data ? &data->clientInfo : nullptr;
}

// Hand items by group: swords, axes and maces; spears; staffs.
bool isBladed(int type)
{
    // An empty hand (-1) falls below this range, so it needs no test of its own.
    return between(type, 0, 95);
}
bool isSpear(int type)
{
    return between(type, 96, 127);
}
bool isStaff(int type)
{
    return between(type, 160, 191);
}

// Index in 0..n-1 even for a negative count.
int cycle(int count, int n)
{
    // The remainder takes the sign of the count, so it is shifted up by n and reduced again: for
    // -1 and 3 it goes -1, 2, 2. n must be above zero.
    return ((count % n) + n) % n;
}

struct Hands
{
    int right;
    int left;
    bool mounted;
    bool unarmed;
    bool winged;
};

Hands handsOf(const StanceContext& context)
{
    const EquipmentLook& look = context.look;
    const int helper = look.helperType;
    // A single item in either hand is enough to make the character armed.
    return {look.rightHand.type, look.leftHand.type, helper == 418 || helper == 419,
            look.rightHand.type == -1 && look.leftHand.type == -1, look.wingsType != -1};
}

// The swimming flag already excludes safe zones; a record built without that still swims nowhere safe.
bool swimsHere(const StanceContext& context)
{
    return context.swimming && !context.safeZone;
}

struct ServerActionRow
{
    int server;
    int male;
    int female;
};

// From 126 on both body kinds share one action; the earlier rows differ by sex.
constexpr std::array<ServerActionRow, 24> kServerActions{{
    {108, 133, 135}, {109, 139, 140}, {110, 137, 138}, {111, 93, 94},   {112, 95, 96},   {113, 97, 98},
    {114, 103, 104}, {115, 101, 102}, {116, 105, 106}, {117, 107, 108}, {118, 99, 100},  {119, 109, 110},
    {120, 111, 112}, {121, 113, 114}, {122, 115, 116}, {123, 117, 118}, {124, 119, 120}, {125, 121, 122},
    {126, 123, 123}, {127, 124, 124}, {128, 128, 128}, {129, 125, 125}, {130, 126, 126}, {131, 127, 127},
}};

} // namespace

bool isBow(int type, const GameData* data)
{
    return between(type, 128, 134) || type == 145 || isCustomBow(type, clientInfoOf(data));
}

bool isCrossbow(int type, const GameData* data)
{
    return between(type, 136, 142) || type == 144 || type == 146 || isCustomCrossbow(type, clientInfoOf(data));
}

bool mapFlag(int mapNumber, const GameData* data)
{
    // Negative numbers must stop here, because the cast to unsigned below would turn them into
    // large map numbers.
    if (!data || mapNumber < 0)
    {
        return false;
    }
    for (const MapInfo& map : data->clientInfo.maps)
    {
        if (map.mapNumber == static_cast<std::uint32_t>(mapNumber))
        {
            return map.swimming;
        }
    }
    return false;
}

bool isTwoHandedItem(const StanceContext& context, int type)
{
    // Testing the function first matters: calling an empty std::function throws.
    return type >= 0 && context.isTwoHanded && context.isTwoHanded(type);
}

bool equipmentSlotReady(const StanceContext& context, bool bodyKindIs3, bool mapIs7)
{
    if (bodyKindIs3)
    {
        return true;
    }
    const EquipmentLook::Part& part = mapIs7 ? context.look.gloves : context.look.boots;
    return part.type != -1 && part.level >= 5;
}

int StanceContext::standAction() const
{
    const Hands h = handsOf(*this);
    const int plain = female ? 2 : 1;
    // The order of these tests is the priority: a mount outranks wings and swimming, and those
    // outrank whatever the hands hold.
    if (h.mounted && !safeZone)
    {
        return h.unarmed ? 11 : 12;
    }
    if (swimsHere(*this) || (!safeZone && h.winged))
    {
        return isCrossbow(h.right, gameData) ? 10 : 9;
    }
    // Past this point the character is armed and either outside a safe zone or on a duskhold map.
    if (h.unarmed || (safeZone && !duskhold))
    {
        return plain;
    }
    const bool twoHanded = isTwoHandedItem(*this, h.right);
    if (isBladed(h.right))
    {
        // Type 31 gets its own action only when the two-handed test accepts it; otherwise it
        // stands like a one-handed blade.
        return twoHanded ? (h.right == 31 ? 78 : 4) : 3;
    }
    // Both types also lie in the spear range, so this test has to come before the general one.
    if (h.right == 97 || h.right == 98)
    {
        return 5;
    }
    if (isSpear(h.right) || isStaff(h.right))
    {
        return twoHanded ? 6 : 3;
    }
    // The left hand counts only once the right-hand tests have failed: a sword with a bow still
    // gives 3, a bow alone gives 7.
    if (isBow(h.left, gameData))
    {
        return 7;
    }
    if (isCrossbow(h.right, gameData))
    {
        return 8;
    }
    return plain;
}

int StanceContext::moveAction(bool running, bool& outFlying) const
{
    outFlying = false;
    const Hands h = handsOf(*this);
    const int helper = look.helperType;
    if (helper == 418 && !safeZone)
    {
        return h.unarmed ? 32 : 33;
    }
    // Helper 419 flies only on a flying map; elsewhere it uses the same actions as 418.
    if (helper == 419 && !safeZone)
    {
        if (flyingMap)
        {
            outFlying = true;
            return h.unarmed ? 76 : 77;
        }
        return h.unarmed ? 32 : 33;
    }
    // Wings are tested before water, so a winged character over water keeps 30 or 31, and
    // `running` makes no difference to it.
    if (!safeZone && h.winged)
    {
        return isCrossbow(h.right, gameData) ? 31 : 30;
    }
    if (swimsHere(*this))
    {
        return running ? 29 : 21;
    }
    const int plainWalk = female ? 14 : 13;
    if (h.unarmed || (safeZone && !duskhold))
    {
        return running ? 22 : plainWalk;
    }
    const bool twoHanded = isTwoHandedItem(*this, h.right);
    if (!running)
    {
        if (isBladed(h.right))
        {
            return twoHanded ? (h.right == 31 ? 79 : 16) : 15;
        }
        if (isStaff(h.right))
        {
            return twoHanded ? 18 : 15;
        }
        if (h.right == 97 || h.right == 130)
        {
            return 17;
        }
        if (isSpear(h.right))
        {
            return 18;
        }
        if (isBow(h.left, gameData))
        {
            return 19;
        }
        if (isCrossbow(h.right, gameData))
        {
            return 20;
        }
        return plainWalk;
    }
    // A blade in each hand is decided before the two-handed test, so 24 wins even when the
    // right-hand item is two-handed.
    if (isBladed(h.right) && isBladed(h.left))
    {
        return 24;
    }
    if (isBladed(h.right))
    {
        return twoHanded ? (h.right == 31 ? 80 : 25) : 23;
    }
    if (isStaff(h.right))
    {
        return twoHanded ? 26 : 23;
    }
    if (isSpear(h.right))
    {
        return 26;
    }
    if (isBow(h.left, gameData))
    {
        return 27;
    }
    if (isCrossbow(h.right, gameData))
    {
        return 28;
    }
    return 22;
}

int StanceContext::attackAction(int attackCount, int randomBit) const
{
    const Hands h = handsOf(*this);
    const int bit = randomBit & 1;
    const bool twoHanded = isTwoHandedItem(*this, h.right);
    // This comes before the unarmed test, so a rider with empty hands attacks with 50. Unlike
    // standing and moving, the weapon attacks further down ignore the safe zone.
    if (h.mounted && !safeZone)
    {
        if (between(h.right, 96, 100))
        {
            return 52;
        }
        if (between(h.right, 101, 127))
        {
            return 53;
        }
        if (isBow(h.left, gameData))
        {
            return 54;
        }
        if (isCrossbow(h.right, gameData))
        {
            return 55;
        }
        return twoHanded ? 51 : 50;
    }
    if (h.unarmed)
    {
        return 34;
    }
    if (isBladed(h.right))
    {
        if (twoHanded)
        {
            // The count walks through 39, 40 and 41: a count of 4 leaves 1 and gives 40.
            return h.right == 31 ? 81 : 39 + cycle(attackCount, 3);
        }
        if (isBladed(h.left))
        {
            // Counts 0 to 3 give 35, 37, 36, 38, and the fifth attack starts again at 35.
            constexpr std::array<int, 4> kTwoWeapons{35, 37, 36, 38};
            return kTwoWeapons[static_cast<std::size_t>(cycle(attackCount, 4))];
        }
        return 35 + cycle(attackCount, 2);
    }
    // Only the left hand holds a blade here. It is tested before the staff, so a staff paired with
    // a blade attacks with 37 or 38.
    if (isBladed(h.left))
    {
        return 37 + bit;
    }
    if (isStaff(h.right))
    {
        // One-handed staffs give 35 or 36, two-handed ones 84 or 85.
        return (twoHanded ? 84 : 35) + bit;
    }
    if (h.right == 97 || h.right == 98)
    {
        return 42;
    }
    if (isSpear(h.right))
    {
        return 43 + cycle(attackCount, 3);
    }
    if (isBow(h.left, gameData))
    {
        return h.winged ? 48 : 46;
    }
    if (isCrossbow(h.right, gameData))
    {
        return h.winged ? 49 : 47;
    }
    return 34;
}

int StanceContext::rangedAttackAction(bool winged, const GameData* data) const
{
    // The caller's `winged` counts only if wings are really worn. Crossbows take the next number
    // up, so the results match the unmounted 46 to 49 of attackAction; mounts are not considered.
    const int base = winged && look.wingsType != -1 ? 48 : 46;
    if (isBow(look.leftHand.type, data))
    {
        return base;
    }
    if (isCrossbow(look.rightHand.type, data))
    {
        return base + 1;
    }
    return -1;
}

float StanceContext::moveSpeed(int& walkTicks, int runThreshold) const
{
    const Hands h = handsOf(*this);
    // The ticks are only read here, so the caller has to count them. With a threshold of 40, tick
    // 39 gives 12 and tick 40 gives 15.
    if ((!h.winged && !h.mounted) || safeZone)
    {
        return walkTicks < runThreshold ? 12.0f : 15.0f;
    }
    // Because the ticks are left at the threshold, a character that then loses its wings or enters
    // a safe zone goes on at 15 until the caller lowers them.
    walkTicks = runThreshold;
    return look.wingsType == 389 ? 16.0f : 15.0f;
}

bool isTrap(int type)
{
    return between(type, 100, 110);
}

bool blocksCell(bool dying, bool isPlayer, int type)
{
    // A player blocks whatever its type; the trap exception applies to other characters only.
    return !dying && (isPlayer || !isTrap(type));
}

bool isStationaryAction(int action)
{
    return !between(action, 13, 33) && !between(action, 79, 80) && action <= 130;
}

int bodyActionForServerAction(int serverAction, bool female)
{
    // A linear search over 24 rows: code 108 gives 133 for a male and 135 for a female body.
    for (const ServerActionRow& row : kServerActions)
    {
        if (row.server == serverAction)
        {
            return female ? row.female : row.male;
        }
    }
    return serverAction;
}

float actionHoldTime(bool longHold)
{
    // At 25 ticks a second this is 0.12 or 0.04 seconds.
    return longHold ? 3.0f / 25.0f : 1.0f / 25.0f;
}

} // namespace zq

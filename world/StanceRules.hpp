// Which standing, moving and attacking action a player body plays for what it holds, rides and where it is,
// and a few small action predicates. Action numbers are those of the player body model.
#pragma once

#include "data/EquipmentLook.hpp"

#include <functional>

namespace zq
{

class GameData;

/// Everything the stance rules look at. R, L, W and H below are the right-hand, left-hand, wings and helper
/// item types (-1 none). A character is mounted when H is 418 or 419 and unarmed when R and L are both -1.
struct StanceContext
{
    EquipmentLook look;
    bool female = false;    ///< the body kind is 2
    bool safeZone = false;  ///< safe-zone bit of the cell under the character
    bool duskhold = false;  ///< the map is 11 to 16: weapon stances stay on in its safe zones
    bool swimming = false;  ///< outside the safe zone on a map whose map flag is set
    bool flyingMap = false; ///< the map is 8 or 10
    /// Two-handed test by item type; empty means nothing is two-handed.
    std::function<bool(int)> isTwoHanded;
    /// Custom bow rows come from its client information; may be null.
    const GameData* gameData = nullptr;

    int standAction() const;
    /// The walking or running action. `outFlying` is cleared first and set when the action is a flying
    /// mount's, which the caller does not replace the body's current action with.
    int moveAction(bool running, bool& outFlying) const;
    /// The melee or plain attack action; `attackCount` chooses among combo actions, `randomBit` (only its
    /// lowest bit counts) between two equal ones.
    int attackAction(int attackCount, int randomBit) const;
    /// The bow or crossbow shooting action, -1 without a bow in the left or a crossbow in the right hand.
    int rangedAttackAction(bool winged, const GameData* data) const;
    /// World units per tick. On foot or in the safe zone the speed rises once `walkTicks` reaches
    /// `runThreshold`; wings and mounts set `walkTicks` to the threshold and run at once.
    float moveSpeed(int& walkTicks, int runThreshold) const;
};

/// Bows 128-134 and 145, or a custom bow row of the client information.
bool isBow(int type, const GameData* data);
/// Crossbows 136-142, 144 and 146, or a custom crossbow row.
bool isCrossbow(int type, const GameData* data);
/// The water flag of the first map row with this number; false without a row or game data.
bool mapFlag(int mapNumber, const GameData* data);
/// False for a negative type or an empty two-handed test.
bool isTwoHandedItem(const StanceContext& context, int type);
/// Whether walking may turn into running: always when `bodyKindIs3`; otherwise the gloves (on map 7) or the
/// boots (elsewhere) must hold an item of level 5 or more.
bool equipmentSlotReady(const StanceContext& context, bool bodyKindIs3, bool mapIs7);
/// Types 100 to 110: never attack targets, picked or counted as blocking.
bool isTrap(int type);
/// Whether a character blocks its cell for path finding.
bool blocksCell(bool dying, bool isPlayer, int type);
/// False for the walking and running actions (13-33, 79-80) and every action above 130.
bool isStationaryAction(int action);
/// The body action of a server action code (emotes and poses); codes without a row map to themselves.
int bodyActionForServerAction(int serverAction, bool female);
/// Seconds a timed body action is held: 3 ticks when long, else 1.
float actionHoldTime(bool longHold);

} // namespace zq

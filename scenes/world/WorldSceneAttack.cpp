// The hero's attacks: the attack order walks into range or strikes, the swing runs its ticks and ends with the
// hit moment's arrow, sparks and blow sound; the rules of who may be attacked; the ammunition check; the arrows
// of other characters' ranged attacks.
#include "scenes/world/WorldSceneAttack.hpp"

#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "net/ActionRequests.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/GameplayRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneHelpers.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"

#include <array>
#include <cmath>

namespace zq
{

namespace
{

// autoAttackEnabled answers false on this map even when the skill list has auto attack on.
constexpr std::int32_t kNoAttackMap = 6;
// attackCharacter refuses to start a swing while the hero plays this action, but keeps the order
// pending.
constexpr std::int32_t kStaggerAction = 81;
// A swing ends on whichever comes first, this progress or the tick limit below. attackCharacter
// starts ticks at 1, so a progress step of 0.5 ends it by progress after ten calls of attackStep,
// while a step of 0.2 reaches only 2.8 when the fourteenth call brings ticks to 15.
constexpr float kProgressEnd = 5.0f;
constexpr std::int32_t kMaxAttackTicks = 15;
constexpr int kBagColumns = 8;
constexpr int kNoAmmunitionText = 251;
constexpr int kAmmunitionTakenText = 250;

constexpr std::array<const char*, 7> kBlowSounds{
    "Sound/eShortBlow1.wav", "Sound/eShortBlow2.wav", "Sound/eShortBlow3.wav", "Sound/eBlow1.wav",
    "Sound/eBlow2.wav",      "Sound/eBlow3.wav",      "Sound/eBlow4.wav",
};

using scenes::slotType;

// The item's durability serves as the number of shots left; an empty slot counts as 0.
std::int32_t slotCount(const Inventory& inventory, int slot)
{
    const ItemStats* item = inventory.item(slot);
    return item != nullptr ? item->durability : 0;
}

/// The heading that faces along (dx, dy), with exact cardinals on tiny differences.
float headingTowards(float dx, float dy)
{
    // Handled apart because dy / dx below would divide by zero or nearly so. Two tiny differences,
    // as when both stand on the same spot, give 180.
    if (std::fabs(dx) < 0.0001f)
    {
        return dy < 0.0f ? 0.0f : 180.0f;
    }
    if (std::fabs(dy) < 0.0001f)
    {
        return dx < 0.0f ? 270.0f : 90.0f;
    }
    // Heading 0 faces negative y and 90 faces positive x. The arctangent covers only half the
    // circle, so negative dx needs another half turn: (1, 1) gives 45 + 90 = 135, and (-1, 1)
    // gives -45 + 90 + 180 = 225.
    float heading = std::atan(dy / dx) * 57.2958f + 90.0f;
    if (dx < 0.0f)
    {
        heading += 180.0f;
    }
    return heading;
}

} // namespace

bool WorldScene::autoAttackEnabled() const
{
    return skillList.autoAttackOn() && world && world->mapNumber != kNoAttackMap;
}

bool WorldScene::heroHasAttackOrder() const
{
    return heroAttack->mode != 0 && characterSelected;
}

bool WorldScene::heroHasRangedWeapon() const
{
    // A bow is looked for in the left hand and a crossbow in the right; the range, sound and
    // ammunition code relies on the same sides.
    return isBow(heroLook.leftHand.type, &services.gameData) || isCrossbow(heroLook.rightHand.type, &services.gameData);
}

float WorldScene::heroAttackRange() const
{
    const std::int32_t right = heroLook.rightHand.type;
    return attackRange(right >= 96 && right <= 127, isCrossbow(right, &services.gameData),
                       isBow(heroLook.leftHand.type, &services.gameData), false);
}

// The tests run in order of precedence: a missing or dying target is refused, a monster is decided
// by its model's NPC flag alone, and a war rule that gives an answer overrides the status level,
// the Ctrl key and the option switch.
bool WorldScene::canAttack(std::uint16_t id) const
{
    const WorldCharacter* target = characters.find(id);
    if (target == nullptr || target->dying != 0)
    {
        return false;
    }
    if (target->kind == CharacterMonster)
    {
        return !target->modelInfo.isNpc;
    }
    if (const std::optional<bool> war = warAttackRule(*target))
    {
        return *war;
    }
    return target->statusLevel > 5 || ctrlHeld || optionSwitches[0];
}

std::uint16_t WorldScene::heroTargetPlayerOrNone() const
{
    if (!characterSelected || !canAttack(selectedCharacter))
    {
        return kNoOwner;
    }
    const WorldCharacter* target = characters.find(selectedCharacter);
    // Monsters pass canAttack too, so the kind is tested here to let only players through.
    return target != nullptr && target->kind == CharacterPlayer ? selectedCharacter : kNoOwner;
}

// False is returned only when the ammunition check stops the attack. A target that is gone, out of
// sight or refused by attackCharacter still gives true, so the result does not tell whether a
// swing began.
bool WorldScene::orderAttack(std::uint16_t id)
{
    // 1-2. An archer of body kind 2 cuts its walk short where it is.
    const WorldCharacter* target = characters.find(id);
    if (target == nullptr)
    {
        return true;
    }
    // Must be read before clearPendingOrders and the new order below change these flags.
    const bool anyPending = heroOrders->attackPending || heroOrders->cast.set || heroOrders->pickUpPending ||
                            heroOrders->npcTalkPending || heroOrders->rest;
    if (heroMovement.following && !anyPending && heroBodyKind() == 2 && heroHasRangedWeapon())
    {
        services.session.sendCell(static_cast<std::uint8_t>(heroMovement.targetCellX),
                                  static_cast<std::uint8_t>(heroMovement.targetCellY));
    }
    // 3.
    clearPendingOrders();
    heroOrders->attackTarget = id;
    heroOrders->attackPending = true;
    heroAttack->mode = 1;
    // 4-5. In sight: strike from here (ranged, or no way there), else walk up and strike at the path's end.
    const std::int32_t targetX = target->movement.cellX();
    const std::int32_t targetY = target->movement.cellY();
    if (!lineOfSight(attributeCopy, heroMovement.targetCellX, heroMovement.targetCellY, targetX, targetY))
    {
        // The order set above stays pending although neither a walk nor a swing has started.
        return true;
    }
    Path path;
    const bool found = pathFinder.findPath(attributeCopy, heroMovement.targetCellX, heroMovement.targetCellY, targetX,
                                           targetY, path, 0.0f);
    if (!found || heroHasRangedWeapon())
    {
        if (!checkAmmunition())
        {
            return false;
        }
        attackCharacter(id);
    }
    else
    {
        walkAlongPath(path, targetX, targetY);
    }
    return true;
}

// Starts one swing and returns true, or returns false without one. A missing or dying target or a
// missing hero also drops the pending order; the stagger action, the safe zone and too great a
// distance leave it in place.
bool WorldScene::attackCharacter(std::uint16_t id)
{
    const WorldCharacter* target = characters.find(id);
    if (target == nullptr || target->dying != 0 || !hero)
    {
        heroOrders->attackPending = false;
        return false;
    }
    if (heroCurrentAction() == kStaggerAction || heroInSafeZone())
    {
        return false;
    }

    // 3-4. Measured to the centre of the target's cell; only body kind 2 walks into range from here.
    const std::int32_t targetX = target->movement.cellX();
    const std::int32_t targetY = target->movement.cellY();
    // Cells are 100 units wide, so cell 12 has its centre at 1250; a hero at 1050 on the same row
    // is 200 away and needs a range of at least 2.
    const float dx = (static_cast<float>(targetX) + 0.5f) * 100.0f - heroMovement.x;
    const float dy = (static_cast<float>(targetY) + 0.5f) * 100.0f - heroMovement.y;
    const float range = heroAttackRange();
    if (std::sqrt(dx * dx + dy * dy) > range * 100.0f)
    {
        if (heroBodyKind() == 2)
        {
            Path path;
            // The path starts from the cell the hero is heading for, not from where he stands
            // between cells, and is given the weapon's range. The order is set again so that the
            // attack is still wanted after the walk.
            if (pathFinder.findPath(attributeCopy, heroMovement.targetCellX, heroMovement.targetCellY, targetX, targetY,
                                    path, range))
            {
                heroMovement.setPath(path);
                heroOrders->attackTarget = id;
                heroOrders->attackPending = true;
            }
        }
        return false;
    }

    // 5. The swing.
    orderCounter = orderDelay;
    const std::uint32_t r = engine();
    // The count rises with each swing, and together with one random bit it lets the stance pick
    // the action.
    const std::int32_t n = heroAttack->counter++;
    const std::int32_t action = heroStance().attackAction(n, static_cast<int>(r & 1u));
    const HeroStats& stats = services.session.heroStats();
    const float speed = attackActionSpeed(action, stats.attackSpeed, stats.magicSpeed);
    hero->playTimedAction(action, speed, 0.0f);

    const std::int32_t right = heroLook.rightHand.type;
    const std::int32_t left = heroLook.leftHand.type;
    if (isBow(left, &services.gameData))
    {
        queueSound("Sound/eBow.wav");
    }
    else if (isCrossbow(right, &services.gameData))
    {
        queueSound("Sound/eCrossbow.wav");
    }
    else if (right == 0 || right == 10 || right == 96)
    {
        queueSound("Sound/eSwingLightSword.wav");
    }
    else if (right != -1 || left != -1)
    {
        // With both hand types at -1 no swing sound is queued.
        queueSound((engine() & 1u) != 0 ? "Sound/eSwingWeapon2.wav" : "Sound/eSwingWeapon1.wav");
    }

    // A nonzero tick count marks the swing as running; attackStep does nothing while it is 0.
    heroAttack->ticks = 1;
    heroAttack->progress = 0.0f;
    heroAttack->progressStep = speed * kTickSeconds;
    // The id is kept rather than the pointer, because the target may be gone by the time the swing
    // ends; attackStep looks it up again.
    heroAttack->target = id;
    heroAttack->hitPending = true;
    heroOrders->attackPending = false;

    // Taken from the hero's actual position, before he settles into his cell.
    const float heading = headingTowards(target->movement.x - heroMovement.x, target->movement.y - heroMovement.y);
    // A swing that cuts a walk short leaves the hero between two cells, while the next order's path and the server
    // (told below) take him to stand in the cell he was heading for; the next swing is measured from where he
    // stands, so a target that stepped aside could stay out of reach for good with no path to walk. He settles
    // into that cell.
    if (heroMovement.following)
    {
        heroMovement.slideTo(heroMovement.targetCellX, heroMovement.targetCellY, heroMovement.slideFactor);
    }
    heroMovement.following = false;
    heroMovement.heading = heading;
    services.session.attack(static_cast<std::uint8_t>(heroMovement.targetCellX),
                            static_cast<std::uint8_t>(heroMovement.targetCellY), id, angleToDirection(heading));
    return true;
}

// Advances the running swing by one tick; everything that belongs to the hit happens in the call
// that ends it.
void WorldScene::attackStep()
{
    if (heroAttack->ticks == 0)
    {
        return;
    }
    ++heroAttack->ticks;
    heroAttack->progress += heroAttack->progressStep;
    if (heroAttack->progress < kProgressEnd && heroAttack->ticks < kMaxAttackTicks)
    {
        return;
    }
    // Cleared before the pending skill hit runs, so code reached from there no longer sees this
    // swing as running.
    heroAttack->ticks = 0;
    runPendingSkillHit();

    if (heroAttack->hitPending && heroHasRangedWeapon())
    {
        SkillCast shot;
        shot.casterKey = services.session.objectIndex();
        shot.targetKey = heroAttack->target;
        shot.hasTarget = true;
        shot.ownCast = true;
        shot.rightItem = heroLook.rightHand.type;
        shot.leftItem = heroLook.leftHand.type;
        shot.rightItemLevel = heroLook.rightHand.level;
        skillEffects.spawnArrowShot(shot, 0, effectWorld());
        queueSounds(effectSounds);
        // Emptied after queueing, or the same sounds would be queued again with the next effect.
        effectSounds.clear();
    }
    if (heroAttack->hitPending)
    {
        const WorldCharacter* target = characters.find(heroAttack->target);
        // Sparks need a target that still exists and a last hit value other than 0.
        if (target != nullptr && target->lastHitValue != 0)
        {
            const Vec3 at{target->movement.x, target->movement.y, target->movement.z};
            for (std::int32_t i = 0; i < kHitParticles; ++i)
            {
                // The low six random bits give 0 to 63, so x and y fall between -32 and 31 around
                // the target and z between 90 and 153 above its position.
                const auto spread = [this](float lift)
                { return static_cast<float>(static_cast<std::int32_t>(engine() & 63u)) + lift; };
                // Separate statements fix the order of the random draws, which function arguments
                // would leave open.
                const float x = spread(-32.0f);
                const float y = spread(-32.0f);
                const float z = spread(90.0f);
                particles.spawn(kHitParticleType, at + Vec3{x, y, z}, Vec3{0.0f, 0.0f, heroMovement.heading},
                                Vec3{1.0f, 1.0f, 1.0f}, 0, 1.0f, currentClockMs, engine, Vec3{});
            }
        }
    }
    // Every swing ends with a blow, a miss too.
    queueSound(kBlowSounds[engine() % kBlowSounds.size()]);
    heroAttack->hitPending = false;
}

// Returns true only when nothing is missing. Even after fresh ammunition is taken from the bag the
// result is false, so the current attack is dropped and a later order has to try again.
bool WorldScene::checkAmmunition()
{
    const Inventory& items = inventory.inventory;
    const std::int32_t right = slotType(items, 0);
    const std::int32_t left = slotType(items, 1);
    const bool crossbowRight = isCrossbow(right, &services.gameData);
    const bool bowLeft = isBow(left, &services.gameData);
    if (!ammunitionMissing(crossbowRight, bowLeft, right, slotCount(items, 0), left, slotCount(items, 1)))
    {
        return true;
    }
    chatWindow.addMessage({}, services.gameData.text(kNoAmmunitionText), ChatKind::System);
    // Only class 2, held in the low three bits of the class code, refills from the bag, and not
    // while the inventory is waiting.
    if ((character.classCode & 7) != 2 || inventory.waiting)
    {
        return false;
    }
    // The bag from its last column back, each column from its bottom row up.
    const std::int32_t wanted = bowLeft ? kArrows : crossbowRight ? kBolts : left;
    std::optional<int> found;
    for (int column = kBagColumns - 1; column >= 0 && !found; --column)
    {
        for (int row = Inventory::kBagRows - 1; row >= 0 && !found; --row)
        {
            // Bag slots are numbered row by row: row 2, column 7 is 23 slots after the first.
            const int slot = kFirstBagSlot + row * kBagColumns + column;
            if (slotType(items, slot) == wanted)
            {
                found = slot;
            }
        }
    }
    if (!found)
    {
        return false;
    }
    // When no hand is given, nothing is moved and no notice appears.
    if (const std::optional<std::int32_t> hand = emptyHand(bowLeft, crossbowRight, right, left))
    {
        inventory.equipFromBag(*found, *hand, services.session);
        chatWindow.addMessage({}, services.gameData.text(kAmmunitionTakenText), ChatKind::Notice);
    }
    return false;
}

// Unlike the hero's own shot in attackStep, this one sets neither a target nor the own-cast mark.
void WorldScene::spawnRangedShot(std::uint16_t id)
{
    const WorldCharacter* shooter = characters.find(id);
    if (shooter == nullptr)
    {
        return;
    }
    SkillCast shot;
    shot.casterKey = id;
    // A character without a body has its weapons read from heldWeapons instead.
    if (shooter->body)
    {
        shot.rightItem = shooter->body->equipment.rightHand.type;
        shot.leftItem = shooter->body->equipment.leftHand.type;
        shot.rightItemLevel = shooter->body->equipment.rightHand.level;
    }
    else
    {
        shot.rightItem = shooter->heldWeapons.right.type;
        shot.leftItem = shooter->heldWeapons.left.type;
        shot.rightItemLevel = shooter->heldWeapons.right.level;
    }
    skillEffects.spawnArrowShot(shot, 0, effectWorld());
    queueSounds(effectSounds);
    effectSounds.clear();
}

} // namespace zq

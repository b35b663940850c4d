// The hero's own skill casts: the hold-to-cast step, the choice of target, the mana, AG, weapon, range and
// sight tests, the walk into range, the skill requests and the hero's cast animation. The server answers with
// skill events that animate every caster, the hero included.
#include "core/Audio.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "data/ItemRules.hpp"
#include "data/SkillNumbers.hpp"
#include "net/ActionRequests.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/world/GameplayRules.hpp"
#include "scenes/world/SkillRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "world/PlayerModels.hpp"
#include "world/StanceRules.hpp"

#include <cmath>

namespace zq
{

namespace
{

constexpr double kCastPeriod = 0.01;        // seconds between two skill requests
constexpr double kPartyBuffPeriod = 0.266;  // the same for buffs on another player
constexpr double kTeleportCooldown = 3.0;   // seconds after a teleport answer before the next teleport
constexpr float kTeleportFadeNeeded = 0.7f; // the hero must have faded in this far to teleport
constexpr float kMeleeReachFactor = 1.2f;   // melee skills reach a little beyond their range
// Sent in place of a character id when there is no selected character that the hero may attack;
// see attackTargetOrNone.
constexpr std::uint16_t kNoTarget = 0xFFFF;
constexpr int kManaPotionKey = 3; // the quick-use kind of the mana potions
// Two attribute bits; a cell with either of them set gets no step after a melee skill.
constexpr std::uint8_t kAttributeNoStep = 0x04 | 0x08;

using scenes::between;

// Works on the item type number of a hand. An empty hand is -1, which lies outside this block, so
// it never passes for a weapon here or in the two tests below.
bool isSpear(int type)
{
    return between(type, 96, 127);
}

bool isStaff(int type)
{
    return between(type, 160, 191);
}

bool isShield(int type)
{
    return between(type, 192, 223);
}

bool isPartyBuff(int skill)
{
    return between(skill, SkillBlueRing, SkillOrangeRing);
}

// World coordinates run 100 units to a cell, so cell 10 gives 1050, the middle of 1000 to 1100.
float cellCentreCoordinate(std::int32_t cell)
{
    return (static_cast<float>(cell) + 0.5f) * 100.0f;
}

// Keeps the low eight bits. Cells 0 to 255 pass unchanged, but a cell off the grid would wrap, -1
// becoming 255, so the melee step tests the grid before it converts.
std::uint8_t cellByte(std::int32_t cell)
{
    return static_cast<std::uint8_t>(cell & 0xFF);
}

} // namespace

// >> Common pieces

bool WorldScene::inEventCastle() const
{
    return world && world->mapNumber >= 11 && world->mapNumber <= 16;
}

// Not a pure test: a lack of mana goes to notEnoughMana, which may drink a potion, so calling it
// twice for one cast can react twice. A lack of AG only returns false. Mana is tested first, and
// withAg false leaves AG out altogether. A skill without a definition always fails.
bool WorldScene::skillCostsMet(std::int32_t skill, bool withAg)
{
    const SkillDefinition* definition = services.gameData.skill(skill);
    if (definition == nullptr)
    {
        return false;
    }
    const HeroStats& stats = services.session.heroStats();
    if (definition->manaCost > stats.mana)
    {
        notEnoughMana();
        return false;
    }
    return !withAg || definition->agCost <= stats.ag;
}

// Looks for a mana potion by the quick-use rules and uses it as if its key had been pressed.
// Without one it returns silently; the chat message appears only when a potion is there but the
// vault or a trade forbids its use. The cast that led here is not repeated.
void WorldScene::notEnoughMana()
{
    const std::optional<int> potion =
        findPotionForQuickSlot(inventory.inventory, kManaPotionKey, inventory.quickUseItems, inventory.equipmentLocked);
    if (!potion)
    {
        return;
    }
    // Items cannot be used while the vault is open or a trade runs: the quick-use keys refuse then too.
    if (inventory.otherWindow == kVaultMode || inventory.trading)
    {
        chatWindow.addMessage("", services.gameData.text(kTextNotNow), ChatKind::System);
        return;
    }
    inventory.useHotkeyItem(kManaPotionKey, services.session, services.audio);
}

// Reports the cell the hero is heading for, not the point where he is drawn, with the heading he
// has at the moment of the call.
void WorldScene::sendFacing()
{
    services.session.sendPosition(cellByte(heroMovement.targetCellX), cellByte(heroMovement.targetCellY),
                                  angleToDirection(heroMovement.heading));
}

void WorldScene::faceTowards(float x, float y)
{
    heroMovement.heading = facingAngle(heroMovement.x, heroMovement.y, x, y);
}

// Measures in a straight line from the hero's drawn position to the centre of the cell, the limit
// itself included. A range of 5 with factor 1.2 reaches 5 * 100 * 1.2 = 600 units. A skill without
// a definition is never in range.
bool WorldScene::skillInRange(std::int32_t skill, std::int32_t cellX, std::int32_t cellY, float factor) const
{
    const SkillDefinition* definition = services.gameData.skill(skill);
    if (definition == nullptr)
    {
        return false;
    }
    const float dx = cellCentreCoordinate(cellX) - heroMovement.x;
    const float dy = cellCentreCoordinate(cellY) - heroMovement.y;
    return std::sqrt(dx * dx + dy * dy) <= static_cast<float>(definition->range) * 100.0f * factor;
}

// The size test asks for a full grid of 256 x 256 cells, so without one the hero sees nothing.
// Sight starts from the cell he is heading for, whereas skillInRange starts from his drawn
// position.
bool WorldScene::heroSeesCell(std::int32_t cellX, std::int32_t cellY) const
{
    return attributeCopy.size() == 65536 &&
           lineOfSight(attributeCopy, heroMovement.targetCellX, heroMovement.targetCellY, cellX, cellY);
}

std::uint16_t WorldScene::attackTargetOrNone() const
{
    return characterSelected && canAttack(selectedCharacter) ? selectedCharacter : kNoTarget;
}

// Resolves what a cast aims at, in this order: the given target, or without one the selected
// character; then the ground cell under the mouse; then an empty pick. An id that no longer
// belongs to a character falls through to the mouse cell, so callers must look at isCharacter
// before they use the id.
SkillPick WorldScene::skillTargetPick(std::optional<SkillTarget> target) const
{
    const SkillTarget chosen = target.value_or(SkillTarget{selectedCharacter, characterSelected});
    if (chosen.given)
    {
        if (const WorldCharacter* aim = characters.find(chosen.id))
        {
            const CharacterMovement& movement = aim->movement;
            return SkillPick{
                chosen.id, true, movement.targetCellX, movement.targetCellY, Vec3{movement.x, movement.y, movement.z},
                true};
        }
    }
    if (mouseCell)
    {
        const float x = cellCentreCoordinate(mouseCell->x);
        const float y = cellCentreCoordinate(mouseCell->y);
        const float z = world ? world->heightAt(x, y) : 0.0f;
        return SkillPick{0, false, mouseCell->x, mouseCell->y, Vec3{x, y, z}, true};
    }
    return SkillPick{};
}

// Starts a walk that ends within casting distance and notes the cast as pending. Returns false,
// with walk and orders unchanged, when there is no path.
bool WorldScene::walkToCast(std::int32_t skill, std::uint16_t target, std::int32_t cellX, std::int32_t cellY,
                            float factor)
{
    const SkillDefinition* definition = services.gameData.skill(skill);
    // The path finder's limit is in cells, not world units: range 6 with factor 1.0 gives 6 here,
    // where skillInRange would compare with 600.
    const float limit = definition != nullptr ? static_cast<float>(definition->range) * factor : 0.0f;
    Path path;
    if (!pathFinder.findPath(attributeCopy, heroMovement.targetCellX, heroMovement.targetCellY, cellX, cellY, path,
                             limit))
    {
        return false;
    }
    walkAlongPath(path, cellX, cellY);
    clearPendingOrders();
    // Written after the old orders are cleared, so that the clearing cannot touch the new one.
    heroOrders->cast = PendingCast{target, skill, true};
    return true;
}

// >> The hold-to-cast step and the cast entry

void WorldScene::holdCastTick()
{
    // The click mark is used up on every tick, whatever follows. It lets a press that is already
    // released by the time of the tick still count as one attempt to cast.
    const bool pressed = rightHeldOnWorld || rightClickOnWorld;
    rightClickOnWorld = false;
    // Mode 2 keeps casting without the button for as long as a character stays selected and auto
    // attack is on.
    const bool repeating = heroAttack->mode == 2 && characterSelected && autoAttackEnabled();
    if (!pressed && !repeating)
    {
        // While nothing is held or repeating, the start moves along with the clock, so the hold is
        // timed from the last idle tick before the press.
        holdStartTime = sceneTime;
        return;
    }
    if (sceneTime - holdStartTime >= kHoldLimit)
    {
        // The hold stays dropped until the button is released, as after an auto-click toggle.
        rightHeldOnWorld = false;
        mouseLatches.right = true;
        return;
    }
    if (!hero || heroDeathState != 0 || teleportFadeOut)
    {
        return;
    }
    const int skill = currentSkill();
    // No skill chosen, or one that the safe zone forbids. The event castles are passed along
    // because the rule for safe zones takes them into account.
    if (skill == 0 || (heroInSafeZone() && !safeZoneSkillAllowed(skill, inEventCastle())))
    {
        return;
    }
    // Decided before the busy test below, so the repeat mode follows the chosen skill even on
    // ticks when the hero cannot cast yet. A skill that does not repeat sets the mode to 0, which
    // ends an earlier repetition.
    if (autoAttackEnabled())
    {
        heroAttack->mode = skillRepeatsOnTarget(skill, heroBodyKind() == 2, heroBodyKind() == 1) ? 2 : 0;
    }
    if (heroBusy())
    {
        return;
    }
    // A cast may start from a standing pose or when the running action ends within this tick, so
    // held casts follow each other without a standing pose between them.
    const bool ready = isStandAction(hero->animation().current.action) || hero->actionFinishing(kTickSeconds);
    if (ready && services.gameData.skill(skill) != nullptr)
    {
        useSkill(skill, SkillTarget{});
    }
}

// The entry for every cast of the hero. A given target goes straight to castOnTarget; otherwise
// the weapon skills get the first try, and the class casting runs only if castWeaponSkill returns
// false. Each of these finds its own target through skillTargetPick.
void WorldScene::useSkill(std::int32_t skill, SkillTarget target)
{
    if (services.gameData.skill(skill) == nullptr || !hero || (skill == SkillMeteorStorm && heroBodyKind() != 3))
    {
        return;
    }
    if (target.given)
    {
        castOnTarget(skill, target.id);
        return;
    }
    // A new cast without a given target replaces one that was waiting for the hero to come into
    // range.
    heroOrders->cast.set = false;
    if (castWeaponSkill(skill))
    {
        return;
    }
    const int heroKind = heroBodyKind();
    if (heroKind == 2)
    {
        castSkillClass2(skill);
    }
    // Body kind 3 goes through both class functions, this one first. castSkillClass1 leaves at
    // once for cast kinds outside 12 to 16.
    if (heroKind == 1 || heroKind == 3)
    {
        castSkillClass1(skill);
    }
    if (heroKind == 0 || heroKind == 3)
    {
        castSkillClass0(skill);
    }
}

// Goes in with the target given, so castOnTarget tests the range anew. If the target has moved off
// meanwhile, the hero walks on and the cast is pending again.
void WorldScene::castPendingSkill(const PendingCast& cast)
{
    useSkill(cast.skill, SkillTarget{cast.target, true});
}

// >> Casts on a given target

void WorldScene::castOnTarget(std::int32_t skill, std::uint16_t target)
{
    // Folds the cast kinds into three ways to cast: 1 goes to castTargeted, 2 to castOnCharacter
    // and 3 to meleeSkillHit. Kinds 19 and 20 become 2, the listed melee skills become 3, and
    // whatever is left has no cast on a given target.
    int kind = skillCastKind(skill);
    if (kind != 1)
    {
        if (kind == 19 || kind == 20)
        {
            kind = 2;
        }
        else if (skill == SkillRidingSpear)
        {
            // The lance charge needs the mount that carries it.
            if (heroLook.helperType != 418)
            {
                return;
            }
            kind = 3;
        }
        else if (between(skill, SkillSwingFirst, SkillSwingLast) || skill == SkillCharge || skill == SkillRingBlast ||
                 skill == SkillMagicFan)
        {
            kind = 3;
        }
        else
        {
            return;
        }
    }
    const WorldCharacter* aim = characters.find(target);
    // The target may have left or begun to die since the order was given; the cast is then dropped
    // without a walk.
    if (aim == nullptr || aim->dying >= 1)
    {
        return;
    }
    const std::int32_t cellX = aim->movement.targetCellX;
    const std::int32_t cellY = aim->movement.targetCellY;
    // The same factor serves the range test and the path limit below, so the walk ends where the
    // test can pass: a melee skill of range 2 aims for 2.4 cells.
    const float factor = kind == 3 ? kMeleeReachFactor : 1.0f;
    if (skillInRange(skill, cellX, cellY, factor) && !heroInSafeZone())
    {
        if (kind == 3)
        {
            meleeSkillHit(skill, target);
            return;
        }
        // Only kinds 1 and 2 need a free line of sight. Without one the cast is dropped rather
        // than turned into a walk, since the target is already in range.
        if (!heroSeesCell(cellX, cellY))
        {
            return;
        }
        if (kind == 1)
        {
            castTargeted(skill, target);
        }
        else
        {
            castOnCharacter(skill, target);
        }
        return;
    }
    // Out of range or in a safe zone: walk up to it without a walk request, keeping the other orders.
    const SkillDefinition* definition = services.gameData.skill(skill);
    const float limit = definition != nullptr ? static_cast<float>(definition->range) * factor : 0.0f;
    Path path;
    if (pathFinder.findPath(attributeCopy, heroMovement.targetCellX, heroMovement.targetCellY, cellX, cellY, path,
                            limit))
    {
        heroMovement.setPath(path);
        heroOrders->cast = PendingCast{target, skill, true};
    }
}

// Turns the hero to the target and sends the request for cast kinds 1 and 2. Any other kind only
// turns him, which castSkillClass0 relies on: it calls this for every attackable pick and sends
// kinds 3 to 5 itself afterwards.
void WorldScene::castTargeted(std::int32_t skill, std::uint16_t target)
{
    if (skill == SkillCharge || skill == SkillRidingSpear)
    {
        return;
    }
    const WorldCharacter* aim = characters.find(target);
    if (aim == nullptr)
    {
        return;
    }
    if (skill != SkillTeleportAlly)
    {
        sendFacing();
    }
    faceTowards(aim->movement.x, aim->movement.y);
    const int kind = skillCastKind(skill);
    if (kind == 1)
    {
        // castReady holds back the request alone; the animation plays either way.
        if (castReady(kCastPeriod))
        {
            services.session.castSkill(static_cast<std::uint8_t>(skill), target);
        }
        playSkillAction(skill);
    }
    else if (kind == 2)
    {
        // Kind 2 goes out with the target's cell, unlike the area casts of the class functions
        // that send the hero's own cell.
        services.session.castSkillAt(static_cast<std::uint8_t>(skill), cellByte(aim->movement.targetCellX),
                                     cellByte(aim->movement.targetCellY), angleToByte(heroMovement.heading), 0, 0,
                                     attackTargetOrNone());
        playSkillAction(skill);
    }
}

// Takes the ice arrow and the party buffs only. A failed ammunition or party test returns before
// the animation, while a request held back by castReady still plays it.
void WorldScene::castOnCharacter(std::int32_t skill, std::uint16_t target)
{
    const WorldCharacter* aim = characters.find(target);
    if (aim == nullptr || !(skill == SkillIceArrow || isPartyBuff(skill)))
    {
        return;
    }
    sendFacing();
    faceTowards(aim->movement.x, aim->movement.y);
    if (skill == SkillIceArrow)
    {
        if (!checkAmmunition())
        {
            return;
        }
        if (castReady(kCastPeriod))
        {
            services.session.castSkill(static_cast<std::uint8_t>(skill), target);
        }
    }
    else
    {
        const WorldCharacter* selected = characterSelected ? characters.find(selectedCharacter) : nullptr;
        if (partyMembers().empty() || selected == nullptr || !isPartyMember(selected->name))
        {
            return;
        }
        // Buffs on another player use the longer period, so a held button sends at most about four
        // of them a second.
        if (castReady(kPartyBuffPeriod))
        {
            services.session.castSkill(static_cast<std::uint8_t>(skill), target);
        }
    }
    playSkillAction(skill);
}

// Plays the swing with its effect and sound, sends the cast and then asks for the step towards the
// target. Range and costs are not tested here; the callers have to do that first.
void WorldScene::meleeSkillHit(std::int32_t skill, std::uint16_t target)
{
    const WorldCharacter* aim = characters.find(target);
    if (aim == nullptr || !hero)
    {
        return;
    }
    sendFacing();
    if (skill == SkillRingBlast)
    {
        actionLock = false;
        // The ring blast sets its own action instead of using playSkillAction: 65 on maps 8 and
        // 10, 64 elsewhere. The lock and the run counter are therefore reset here as
        // playSkillAction would do it.
        const int action = world && (world->mapNumber == 8 || world->mapNumber == 10) ? 65 : 64;
        const HeroStats& stats = services.session.heroStats();
        hero->playTimedAction(action, attackActionSpeed(action, stats.attackSpeed, stats.magicSpeed), 0.0f);
        heroOrders->runCounter = 0;
    }
    else
    {
        playSkillAction(skill);
    }
    const std::uint16_t own = services.session.objectIndex();
    skillEffects.spawnCastEffect(own);
    // The lowest random bit picks one of the two swing sounds.
    queueSound((engine() & 1) == 0 ? "Sound/eSwingWeapon1.wav" : "Sound/eSwingWeapon2.wav");
    faceTowards(aim->movement.x, aim->movement.y);
    // The charge sends a targeted and an area cast together and does not wait for castReady.
    if (skill == SkillCharge)
    {
        services.session.castSkill(static_cast<std::uint8_t>(skill), target);
        castAreaSkillAt(target);
    }
    else if (castReady(kCastPeriod))
    {
        services.session.castSkill(static_cast<std::uint8_t>(skill), target);
    }
    // The step onto the target's cell (one cell on along the heading in the castles), unless it is walled.
    std::int32_t cellX = aim->movement.targetCellX;
    std::int32_t cellY = aim->movement.targetCellY;
    if (inEventCastle())
    {
        // Uses the heading that faceTowards set above, so the extra cell lies beyond the target as
        // seen from the hero.
        const CellPoint offset = directionOffset(heroMovement.heading);
        cellX += offset.x;
        cellY += offset.y;
    }
    // Must hold before the attributes are read: the index is row times 256 plus column, so cell
    // (5, 2) is entry 517, and a cell off the grid would read a wrong entry or none.
    const bool onGrid = cellX >= 0 && cellX < 256 && cellY >= 0 && cellY < 256 && attributeCopy.size() == 65536;
    const std::uint8_t attribute = onGrid ? attributeCopy[static_cast<std::size_t>(cellY * 256 + cellX)] : 0;
    // The charge, the riding spear and the ring blast send no step.
    if (onGrid && (attribute & kAttributeNoStep) == 0 && skill != SkillCharge && skill != SkillRidingSpear &&
        skill != SkillRingBlast)
    {
        services.session.sendCell(cellByte(cellX), cellByte(cellY));
    }
}

// >> The weapon skills of the knights and the archers

bool WorldScene::castWeaponSkillAt(std::int32_t skill, const SkillPick& pick)
{
    // Strikes when the target is within reach and otherwise walks up to it. False means that
    // neither happened, and useSkill then goes on to the class casting.
    const SkillDefinition* definition = services.gameData.skill(skill);
    if (!pick.isCharacter || characters.find(pick.id) == nullptr || definition == nullptr)
    {
        return false;
    }
    const float range = static_cast<float>(definition->range);
    const float reach = skillReach(skill, range, inEventCastle());
    // skillInRange multiplies by the range again, so reach / range makes it compare with the
    // reach: range 2 and reach 3 give factor 1.5 and 300 units. The test for a range above 0 comes
    // first to keep the division valid.
    if (range > 0.0f && skillInRange(skill, pick.cellX, pick.cellY, reach / range))
    {
        meleeSkillHit(skill, pick.id);
        return true;
    }
    return walkToCast(skill, pick.id, pick.cellX, pick.cellY, extendedRange(1.0f));
}

// A failed mana, AG or ammunition test ends the cast here: the skill counts as taken, so that the class's
// casting does not test (and react) a second time.
bool WorldScene::castWeaponSkill(std::int32_t skill)
{
    const int heroKind = heroBodyKind();
    if (heroKind <= 0)
    {
        return false;
    }
    // Even a skill that needs no target, such as the shield defense, wants a valid pick in sight
    // to get past the next test.
    const SkillPick pick = skillTargetPick(std::nullopt);
    if (!pick.valid || !heroSeesCell(pick.cellX, pick.cellY) || services.gameData.skill(skill) == nullptr)
    {
        return false;
    }
    const bool attackable = pick.isCharacter && canAttack(pick.id);
    const int right = heroLook.rightHand.type;
    const int left = heroLook.leftHand.type;
    if (heroKind == 1 || heroKind == 3)
    {
        const bool riding = heroLook.helperType == 418 || heroLook.helperType == 419;
        // With either mount only these three skills count as weapon skills; the others are left to
        // the class casting.
        if (riding && skill != SkillCharge && skill != SkillRidingSpear && skill != SkillRingBlast)
        {
            return false;
        }
        const int action = hero->animation().current.action;
        // While one of these actions plays no weapon skill starts, but false still lets the class
        // casting have its turn.
        if (between(action, 56, 59) || action == 89 || action == 92)
        {
            return false;
        }
        // The riding spear needs a mount and a spear in the right hand, the charge any right-hand
        // item except a staff, and the ring blast no particular weapon.
        if ((skill == SkillRidingSpear && riding && isSpear(right)) || skill == SkillRingBlast ||
            (skill == SkillCharge && right != -1 && !isStaff(right)))
        {
            if (!skillCostsMet(skill, true))
            {
                return true;
            }
            // Without an attackable target this is false although the costs are met, so the class
            // casting follows.
            return attackable && castWeaponSkillAt(skill, pick);
        }
        if ((skill == SkillShieldDefense && isShield(left)) || between(skill, SkillSwingFirst, SkillSwingLast))
        {
            // AG is left out here: a lack of it does not stop the shield defense or the swings on
            // this side.
            if (!skillCostsMet(skill, false))
            {
                return true;
            }
            if (skill == SkillShieldDefense)
            {
                playSkillAction(skill);
                if (castReady(kCastPeriod))
                {
                    // The shield defense is cast on the hero himself, so it does not ask for an
                    // attackable target.
                    services.session.castSkill(static_cast<std::uint8_t>(skill), services.session.objectIndex());
                }
                return true;
            }
            return attackable && castWeaponSkillAt(skill, pick);
        }
        return false;
    }
    if (heroKind == 2 && skill == SkillSpreadShot && heroHasRangedWeapon())
    {
        // Mana and AG come first, so the ammunition is looked at only when the costs are met.
        if (!skillCostsMet(skill, true) || !checkAmmunition())
        {
            return true;
        }
        // False hands the skill to castSkillClass2, which walks up to the pick if it is a player.
        if (!skillInRange(skill, pick.cellX, pick.cellY, 1.0f))
        {
            return false;
        }
        faceTowards(pick.position.x, pick.position.y);
        const std::int32_t x = heroMovement.targetCellX;
        const std::int32_t y = heroMovement.targetCellY;
        // The cast starts from the hero's cell; the picked cell travels as an offset packed into
        // one byte, next to the heading in two encodings.
        services.session.castSkillAt(static_cast<std::uint8_t>(skill), cellByte(x), cellByte(y),
                                     angleToByte(heroMovement.heading), packTileOffset(x, y, pick.cellX, pick.cellY),
                                     angleToByteFrom180(heroMovement.heading), attackTargetOrNone());
        playSkillAction(skill);
        return true;
    }
    return false;
}

// >> Casting by class

void WorldScene::castSkillClass2(std::int32_t skill)
{
    // Tested once for all the skills below, before any target is known, so a lack of mana reacts
    // even when nothing is aimed at.
    if (!skillCostsMet(skill, true))
    {
        return;
    }
    const std::uint16_t own = services.session.objectIndex();
    if (between(skill, SkillCasterRingFirst, SkillCasterRingLast))
    {
        // These skills are cast on the hero himself and need no pick. On map 10 they do nothing at
        // all.
        if (!(world && world->mapNumber == 10))
        {
            if (castReady(kCastPeriod))
            {
                services.session.castSkill(static_cast<std::uint8_t>(skill), own);
            }
            playSkillAction(skill);
        }
        return;
    }
    const SkillPick pick = skillTargetPick(std::nullopt);
    if (!pick.valid)
    {
        return;
    }
    const bool inRange = skillInRange(skill, pick.cellX, pick.cellY, 1.0f);
    // The order matters: checkAmmunition can react to a lack of ammunition, so it runs only for
    // this skill and with a ranged weapon in hand.
    if (skill == SkillPiercingShot && heroHasRangedWeapon() && checkAmmunition() && inRange)
    {
        faceTowards(pick.position.x, pick.position.y);
        services.session.castSkillAt(static_cast<std::uint8_t>(skill), cellByte(heroMovement.targetCellX),
                                     cellByte(heroMovement.targetCellY), angleToByte(heroMovement.heading), 0, 0,
                                     attackTargetOrNone());
        playSkillAction(skill);
    }
    const WorldCharacter* aim = pick.isCharacter ? characters.find(pick.id) : nullptr;
    const bool playerPick = aim != nullptr && aim->kind == CharacterPlayer;
    if (!inRange)
    {
        // Only a player is walked up to; for any other pick out of range the cast ends here.
        if (playerPick)
        {
            walkToCast(skill, pick.id, pick.cellX, pick.cellY, 1.0f);
        }
        return;
    }
    if (pick.isCharacter && heroSeesCell(pick.cellX, pick.cellY))
    {
        if (playerPick && isPartyBuff(skill))
        {
            castOnCharacter(skill, pick.id);
            return;
        }
        // An attackable target ends the cast here even without a ranged weapon.
        if (skill == SkillIceArrow && canAttack(pick.id))
        {
            if (heroHasRangedWeapon())
            {
                castOnCharacter(skill, pick.id);
            }
            return;
        }
    }
    // Reached when the pick in range is not a player in sight, for example a ground cell or a
    // monster. The buff then goes to the hero himself.
    if (isPartyBuff(skill))
    {
        if (castReady(kCastPeriod))
        {
            services.session.castSkill(static_cast<std::uint8_t>(skill), own);
        }
        playSkillAction(skill);
    }
}

// Handles cast kinds 12 to 16. Kind 14 works on the hero himself; the others need a weapon in the
// right hand and no staff in either hand, and go out as area casts from the hero's cell.
void WorldScene::castSkillClass1(std::int32_t skill)
{
    const int kind = skillCastKind(skill);
    if (kind < 12 || kind > 16)
    {
        return;
    }
    const int right = heroLook.rightHand.type;
    const int left = heroLook.leftHand.type;
    if (kind != 14 && (right == -1 || isStaff(right) || isStaff(left)))
    {
        return;
    }
    if (kind == 14)
    {
        if (skillCostsMet(skill, true))
        {
            if (castReady(kCastPeriod))
            {
                services.session.castSkill(static_cast<std::uint8_t>(skill), services.session.objectIndex());
            }
            playSkillAction(skill);
        }
        return;
    }
    const SkillPick pick = skillTargetPick(std::nullopt);
    if (!pick.valid)
    {
        return;
    }
    // The turn comes before the costs, so the hero faces the pick even when the cast then fails.
    faceTowards(pick.position.x, pick.position.y);
    if (!skillCostsMet(skill, true))
    {
        return;
    }
    const std::int32_t x = heroMovement.targetCellX;
    const std::int32_t y = heroMovement.targetCellY;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    // Kind 12 skips the range test. The two extra bytes depend on the kind: both stay 0 for 12 and
    // 13, kind 15 fills the first with the packed offset, and kind 16 fills both.
    if (kind != 12)
    {
        if (!skillInRange(skill, pick.cellX, pick.cellY, 1.0f))
        {
            if (kind == 13)
            {
                // Out of range, kind 13 also ends the repetition that holdCastTick may have set.
                heroAttack->mode = 0;
            }
            return;
        }
        if (kind == 15 || kind == 16)
        {
            a = packTileOffset(x, y, pick.cellX, pick.cellY);
        }
        if (kind == 16)
        {
            b = angleToByteFrom180(heroMovement.heading);
        }
    }
    services.session.castSkillAt(static_cast<std::uint8_t>(skill), cellByte(x), cellByte(y),
                                 angleToByte(heroMovement.heading), a, b, attackTargetOrNone());
    playSkillAction(skill);
}

// Works through the cast kinds in turn. Kinds 6 and 9 come before the general range test, kinds 1
// to 5 after range and sight, and the teleports last. A skill without a definition has already
// failed the cost test.
void WorldScene::castSkillClass0(std::int32_t skill)
{
    if (!skillCostsMet(skill, true))
    {
        return;
    }
    const SkillDefinition* definition = services.gameData.skill(skill);
    const int kind = skillCastKind(skill);
    const SkillPick pick = skillTargetPick(std::nullopt);
    const std::uint16_t own = services.session.objectIndex();
    const std::int32_t heroX = heroMovement.targetCellX;
    const std::int32_t heroY = heroMovement.targetCellY;

    // Cast around the hero, so neither a valid pick nor range or sight is needed; a pick only
    // turns him for the meteor storm.
    if (kind == 6)
    {
        if (skill == SkillMeteorStorm && pick.valid)
        {
            faceTowards(pick.position.x, pick.position.y);
        }
        services.session.castSkillAt(static_cast<std::uint8_t>(skill), cellByte(heroX), cellByte(heroY),
                                     angleToByte(heroMovement.heading), 0, 0, attackTargetOrNone());
        playSkillAction(skill);
        return;
    }
    if (kind == 9)
    {
        // With a character selected, kind 9 goes to that one and only if it is a party member;
        // without a selection it goes to the hero himself. Selecting something other than a player
        // also ends the repetition.
        if (characterSelected)
        {
            const WorldCharacter* selected = characters.find(selectedCharacter);
            if (selected == nullptr || selected->kind != CharacterPlayer)
            {
                heroAttack->mode = 0;
                return;
            }
            if (!isPartyMember(selected->name))
            {
                return;
            }
            if (!skillInRange(skill, selected->movement.targetCellX, selected->movement.targetCellY, 1.0f))
            {
                walkToCast(skill, selectedCharacter, selected->movement.targetCellX, selected->movement.targetCellY,
                           1.0f);
                return;
            }
            if (castReady(kCastPeriod))
            {
                services.session.castSkill(static_cast<std::uint8_t>(skill), selectedCharacter);
            }
        }
        else if (castReady(kCastPeriod))
        {
            services.session.castSkill(static_cast<std::uint8_t>(skill), own);
        }
        playSkillAction(skill);
    }
    if (skillInSet18to23_55_56(skill) || !pick.valid)
    {
        return;
    }
    const bool attackable = pick.isCharacter && canAttack(pick.id);
    float factor = 1.0f;
    // Aimed at the ground, kinds 4 and 5 have their range scaled by a ratio that depends on the
    // camera's extra distance. An attackable target is always measured with the plain range.
    if ((kind == 4 || kind == 5) && !attackable && definition != nullptr)
    {
        factor = speedRatio(static_cast<float>(definition->range) * 100.0f, cameraController.extraDistance);
    }
    if (!skillInRange(skill, pick.cellX, pick.cellY, factor))
    {
        // Only an attackable target is worth a walk; a ground cell out of range just ends the
        // cast.
        if (attackable)
        {
            walkToCast(skill, pick.id, pick.cellX, pick.cellY, 1.0f);
        }
        return;
    }
    if (heroSeesCell(pick.cellX, pick.cellY))
    {
        if (attackable)
        {
            castTargeted(skill, pick.id);
        }
        faceTowards(pick.position.x, pick.position.y);
        // Kind 3 sends the picked cell, while kinds 4 and 5 below send the hero's own cell and
        // leave the direction to the heading.
        if (kind == 3)
        {
            services.session.castSkillAt(static_cast<std::uint8_t>(skill), cellByte(pick.cellX), cellByte(pick.cellY),
                                         angleToByte(heroMovement.heading), 0, 0, attackTargetOrNone());
            playSkillAction(skill);
            return;
        }
        if (kind == 4 || kind == 5)
        {
            services.session.castSkillAt(static_cast<std::uint8_t>(skill), cellByte(heroX), cellByte(heroY),
                                         angleToByte(heroMovement.heading), 0, 0, attackTargetOrNone());
            playSkillAction(skill);
            return;
        }
    }
    // The teleports belong to body kind 0; body kind 3 also comes through this function and stops
    // here.
    if (heroBodyKind() != 0)
    {
        return;
    }
    if (kind == 8 && characterSelected)
    {
        castTeleportAlly(selectedCharacter);
        return;
    }
    // Only the hero's own teleport goes on. It waits while the inventory is waiting, while action
    // 87 plays and until he has faded in far enough.
    if (kind != 7 || inventory.waiting || hero->animation().current.action == 87 || heroFade < kTeleportFadeNeeded)
    {
        return;
    }
    const bool onGrid =
        pick.cellX >= 0 && pick.cellX < 256 && pick.cellY >= 0 && pick.cellY < 256 && attributeCopy.size() == 65536;
    // The mask takes out the bits that do not hinder a teleport; a single other bit on the target
    // cell refuses it.
    if (!onGrid ||
        (attributeCopy[static_cast<std::size_t>(pick.cellY * 256 + pick.cellX)] & ~kAttributeTeleportable) != 0)
    {
        return;
    }
    faceTowards(pick.position.x, pick.position.y);
    // One teleport at a time: none while an answer is awaited, while the hero stands in a gate or
    // during the cooldown. He has already turned to the cell by then.
    if (teleportInFlight || standingInGate || sceneTime - lastTeleportTime < kTeleportCooldown)
    {
        return;
    }
    teleportInFlight = true;
    services.session.teleport(0, cellByte(pick.cellX), cellByte(pick.cellY));
    playSkillAction(skill);
}

// >> The hero's animation and the hit timing

void WorldScene::playSkillAction(std::int32_t skill)
{
    if (!hero)
    {
        return;
    }
    const HeroStats& stats = services.session.heroStats();
    const bool flyingMap = world && (world->mapNumber == 8 || world->mapNumber == 10);
    // The random bit chooses between variants of an action, so repeated casts need not look alike.
    // hitDelaySteps passes 0 instead to get a fixed one.
    SkillActionSpeed played = skillAction(skill, heroBodyKind() == 2, stats.attackSpeed, stats.magicSpeed,
                                          static_cast<int>(engine() & 1), flyingMap);
    // Replaces the action only; the speed stays the one that skillAction gave.
    skillActionOverride(skill, services.session.objectIndex(), played.action);
    actionLock = false;
    // The factor 25 converts the action's speed for playTimedAction: 0.4 becomes 10.
    hero->playTimedAction(played.action, played.speed * 25.0f, inFrameTickTime);
    heroOrders->runCounter = 0;
}

// Gives the skills of this set the attack action of the caster's ranged weapon. If the caster is
// unknown, is not a player or has no body, or the hero holds no ranged weapon, the replacement
// stays -1 and the action is left as it came in.
void WorldScene::skillActionOverride(std::int32_t skill, std::uint16_t id, std::int32_t& action) const
{
    if (!skillInSet24_51_52(skill))
    {
        return;
    }
    int replacement = -1;
    if (id == services.session.objectIndex())
    {
        if (heroHasRangedWeapon())
        {
            replacement = heroStance().attackAction(0, 0);
        }
    }
    else if (const WorldCharacter* aim = characters.find(id);
             world && aim != nullptr && aim->kind == CharacterPlayer && aim->body)
    {
        replacement = characters.stanceOf(*world, *aim).rangedAttackAction(true, &services.gameData);
    }
    if (replacement >= 0)
    {
        action = replacement;
    }
}

bool WorldScene::isClass2Body(std::uint16_t id) const
{
    // The hero's body is kept apart from the bodies in the character list, so his id has to be
    // answered from it first.
    if (id == services.session.objectIndex())
    {
        return hero && hero->bodyKind() == 2;
    }
    const WorldCharacter* aim = characters.find(id);
    return aim != nullptr && aim->body && aim->body->bodyKind() == 2;
}

// Works out how long a hit should wait for the caster's animation, from the action the skill
// plays, its speed and the frame already reached.
std::int32_t WorldScene::hitDelaySteps(std::int32_t skill, std::uint16_t source) const
{
    const HeroStats& stats = services.session.heroStats();
    const bool flyingMap = world && (world->mapNumber == 8 || world->mapNumber == 10);
    SkillActionSpeed played =
        skillAction(skill, isClass2Body(source), stats.attackSpeed, stats.magicSpeed, 0, flyingMap);
    skillActionOverride(skill, source, played.action);
    float frame = 0.0f;
    if (source == services.session.objectIndex() && hero)
    {
        const ActionFrame& current = hero->animation().current;
        // The frame counts only if the hero is really playing this skill's action. Action 83 is
        // accepted for 82, because the lookup above always asks for variant 0 while the cast may
        // have played another. For other casters the delay is counted from frame 0.
        if (current.action == played.action || (played.action == 82 && current.action == 83))
        {
            frame = current.frame;
        }
    }
    return skillHitDelay(skill, frame, played.speed);
}

} // namespace zq

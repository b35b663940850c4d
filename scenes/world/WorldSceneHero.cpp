// The hero step: once per tick the hero turns the mouse orders into walks, attacks and talks, moves along its
// path with the stance's actions, looks at the mouse, turns to it after standing still, and watches the
// map's gates.
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "data/ItemStats.hpp"
#include "data/SkillNumbers.hpp"
#include "net/ActionRequests.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/GameplayRules.hpp"
#include "scenes/world/HeroRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace zq
{

namespace
{

// Ticks until the hero runs. setMoveAction stops counting here, so runCounter stays within 0 to 40
// and the running flag is set from 40 on.
constexpr std::int32_t kRunTicks = 40;
constexpr std::int32_t kIdleTurnTicks = 40;
// Compared after the countdown's own decrement: a warpCountdown of 32 drops to 31 and freezes the
// step, while 31 drops to 30 and lets the hero act again.
constexpr std::int32_t kFrozenAbove = 30;
constexpr std::int32_t kStandStillAction = 62;
constexpr std::uint8_t kTurnAction = 102;
constexpr std::uint16_t kSlowFlag = 0x0002;
constexpr double kTeleportCalm = 3.0;
constexpr float kViewCentreY = 180.0f;
constexpr int kWingsSlot = 7;

/// A heading in 0..360.
float normalisedDegrees(float degrees)
{
    // fmod keeps the sign of its input, so a negative angle needs one more turn added: -450 leaves
    // -90, which becomes 270.
    const float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0.0f ? wrapped + 360.0f : wrapped;
}

} // namespace

// Runs one tick in a fixed order: countdown, head and attack, then either the walk or the idle
// turn, then slide, gates and new orders. While frozen or dying the hero takes none of these, but
// its body is still placed and the other characters still step. Without a world nothing runs.
void WorldScene::heroStep()
{
    if (!world)
    {
        return;
    }
    // 1-2. The previous place; the gate counter freezes the step while it is above 30.
    heroMovement.savePrevious();
    bool frozen = false;
    if (warpCountdown >= 1)
    {
        --warpCountdown;
        frozen = warpCountdown > kFrozenAbove;
    }
    const bool dying = heroDeathState != 0;
    if (frozen || dying)
    {
        // 3. Only the dying step runs.
        if (dying)
        {
            // A dying hero steps here even while the countdown freezes everything else.
            dyingStep();
        }
    }
    else
    {
        // 4-6. The whisper name, the head and the attack.
        takeWhisperName();
        turnHead();
        attackStep();
        const Ground ground = CharacterMovement::groundOf(*world);
        if (heroMovement.following)
        {
            // 7. Along the path; at its end the first pending order fires.
            setMoveAction();
            // setMoveAction has already counted this tick, so moveSpeed sees the new runCounter.
            // The same factor of 0.5 slows the move animation there, which keeps legs and ground
            // speed together.
            const float factor = heroSlowed() ? 0.5f : 1.0f;
            const float speed = heroStance().moveSpeed(heroOrders->runCounter, kRunTicks);
            if (heroMovement.followPath(ground, speed * factor))
            {
                setStandAction();
                // Arriving restarts the idle count, so the turn to the mouse comes no sooner than
                // 40 standing ticks later.
                heroOrders->idleTurnCounter = 0;
                // The rest order is taken out before the choice below, so it is dropped even when
                // an attack, cast, pick-up or talk goes first. At most one order fires per
                // arrival.
                const std::optional<RestSpotInfo> rest = std::exchange(heroOrders->rest, std::nullopt);
                if (heroOrders->attackPending)
                {
                    attackCharacter(heroOrders->attackTarget);
                }
                else if (heroOrders->cast.set)
                {
                    // Copied and cleared before the call, so a new cast that the call may store in
                    // heroOrders is not wiped afterwards.
                    const PendingCast cast = heroOrders->cast;
                    heroOrders->cast.set = false;
                    castPendingSkill(cast);
                }
                else if (heroOrders->pickUpPending)
                {
                    heroOrders->pickUpPending = false;
                    pickUpItem(heroOrders->pickUp);
                }
                else if (heroOrders->npcTalkPending)
                {
                    talkToNpc(heroOrders->npcTalk);
                }
                else if (rest)
                {
                    takeRestPose(*rest);
                }
            }
        }
        else
        {
            // 8. Standing: after 40 still ticks the hero turns to the mouse.
            idleTurn();
        }
        // 9-11. The slide, the gates and the orders.
        heroMovement.stepSlide(ground);
        checkGates();
        // With the pointer over the interface executeOrders is not called at all, so orderCounter
        // stands still there. A false result, which only a failed orderAttack gives, skips
        // holdCastTick for this tick.
        if (pointerOverInterface || executeOrders())
        {
            holdCastTick();
        }
    }
    // Tested again after the steps above, because the code below dereferences world.
    if (!world)
    {
        return;
    }
    // 12. The body follows the movement; the characters take their step on the new blocking grid.
    placeHeroBody();
    // walkToClickedCell plans on this same copy and ran earlier in the step, so a click was judged
    // on the grid as it stood before this refresh.
    refreshAttributeCopy();
    characters.tick(*world, pathFinder, attributeCopy);
}

// Aims the head at the mouse, relative to the body's heading. It looks straight ahead during an
// auto-attack and in the stand-still action.
void WorldScene::turnHead()
{
    if (!hero)
    {
        return;
    }
    if ((heroAttack->mode != 0 && autoAttackEnabled()) || heroCurrentAction() == kStandStillAction)
    {
        hero->headTarget.x = 0.0f;
        hero->headTarget.y = 0.0f;
    }
    else
    {
        // Measured from the view's centre to the mouse; idleTurn passes the two points the other
        // way round, so their angles are not interchangeable.
        const float a = facingAngle(viewWidth() * 0.5f, kViewCentreY, interfaceMouseX, interfaceMouseY);
        // The sum is shifted so that straight ahead lies at 180, where the clamp cannot meet the
        // 0/360 seam. A sum of 225 gives 180 and ends as 0; 300 gives 255, is clamped to 240 and
        // ends as 60; 100 gives 55, is clamped to 120 and ends as -60. The head thus turns at most
        // 60 degrees either way.
        std::int32_t h = (static_cast<std::int32_t>(normalisedDegrees(a + heroMovement.heading)) + 315) % 360;
        h = std::clamp(h, 120, 240);
        h = (h + 180) % 360;
        hero->headTarget.x = static_cast<float>(h <= 180 ? h : h - 360);
        // Positive above the centre line: a mouse at y 80 gives (180 - 80) * 0.05 = 5.
        hero->headTarget.y = (kViewCentreY - interfaceMouseY) * 0.05f;
    }
    hero->headTarget.z = 0.0f;
    hero->headTargetFixed = true;
}

void WorldScene::idleTurn()
{
    // Read before setStandAction may change it, so the busy test below judges the action the hero
    // had when the tick began.
    const std::int32_t action = heroCurrentAction();
    if (hero && !isStationaryAction(action))
    {
        setStandAction();
    }
    ++heroOrders->idleTurnCounter;
    if (heroOrders->idleTurnCounter < kIdleTurnTicks)
    {
        return;
    }
    const bool busy = eventTextShown() || pointerOverInterface || messageBox.visible || !hero ||
                      isRestingPose(action) || action == kStandStillAction || heroAttack->ticks != 0;
    // With the meteor storm chosen the hero idles as if it were not attacking.
    const bool attacking = currentSkill() != SkillMeteorStorm && heroAttack->mode != 0 && autoAttackEnabled();
    if (busy || attacking)
    {
        // The counter is not reset here. If the hero is still standing when the hindrance ends, it
        // turns on that tick instead of waiting another 40.
        return;
    }
    heroOrders->idleTurnCounter = 0;
    const float a = facingAngle(interfaceMouseX, interfaceMouseY, viewWidth() * 0.5f, kViewCentreY);
    // Turns the screen angle into a heading: 90 gives 315, and 45 gives 360, which wraps to 0. The
    // second wrap is for angles above 405, since % keeps a negative sign.
    const std::int32_t g = ((405 - static_cast<std::int32_t>(a)) % 360 + 360) % 360;
    const std::uint8_t direction = angleToDirection(static_cast<float>(g));
    // Directions are compared, not degrees, so a small mouse move within one direction changes no
    // heading and sends nothing.
    if (direction != angleToDirection(heroMovement.heading))
    {
        heroMovement.heading = static_cast<float>(g);
        services.session.sendAction(direction, kTurnAction);
    }
}

// >> Orders
bool WorldScene::executeOrders()
{
    // 1. The pacing: the click waits while the button stays held.
    if (orderCounter < orderDelay)
    {
        // With an orderDelay of 6 and a counter of 0, six ticks end here and the seventh may act.
        ++orderCounter;
        leftClickOnWorld = leftClickOnWorld && leftHeldOnWorld;
        return true;
    }
    // 2. Nothing to do.
    if (!leftClickOnWorld && !leftHeldOnWorld && !(heroAttack->mode == 1 && characterSelected && autoAttackEnabled()))
    {
        // Step 3 measures the hold from this time. An auto-attack on a selected character skips
        // this branch too, so it counts as holding.
        heroOrders->lastIdleTime = sceneTime;
        ++orderCounter;
        leftClickOnWorld = false;
        return true;
    }
    // The click is used up here, whatever comes of it; only leftHeldOnWorld or the auto-attack
    // carries orders into later ticks.
    leftClickOnWorld = false;
    // 3. An hour of holding drops the hold until the button is let go.
    if (sceneTime - heroOrders->lastIdleTime >= kHoldLimit)
    {
        ++orderCounter;
        leftHeldOnWorld = false;
        mouseLatches.left = true;
        return true;
    }
    // 4.
    if (heroBusy())
    {
        ++orderCounter;
        return true;
    }
    // 5. A melee weapon in the left hand alone goes to the right hand first.
    if (emptyRightMeleeLeft(heroLook.rightHand.type, heroLook.leftHand.type))
    {
        swapWeaponBeforeAttack();
        // Restarts the pacing whether or not the swap worked. The orders below still run in this
        // tick.
        orderCounter = 0;
    }
    // 6-7. Attack, or the first other order that applies.
    if (characterSelected && canAttack(selectedCharacter) && !heroInSafeZone())
    {
        if (!orderAttack(selectedCharacter))
        {
            return false;
        }
    }
    else if (restSpotBlocked())
    {
    }
    else if (operateRestSpot())
    {
    }
    else if (talkToSelected())
    {
    }
    else if (groundItemHovered)
    {
        if (!walkToItem())
        {
            orderCounter = 0;
        }
    }
    else if (!walkToClickedCell())
    {
        // False means a step relation of 1 or no path. Restarting the count makes a held button
        // wait out orderDelay before it plans again.
        orderCounter = 0;
    }
    // 8.
    ++orderCounter;
    return true;
}

// Returns true when a walk began or none was wanted, and false when the click could not be turned
// into a walk now, which restarts the caller's pacing.
bool WorldScene::walkToClickedCell()
{
    if (shiftHeld || !mouseCell || !world)
    {
        return true;
    }
    const CellPoint clicked{mouseCell->x, mouseCell->y};
    // Stored before any decision, so it describes the last click even when no walk follows.
    heroOrders->clickedCellUnwalkable = isUnwalkableCell(attributeCopy, clicked);
    const CellPoint target{heroMovement.targetCellX, heroMovement.targetCellY};
    const CellPoint current{heroMovement.cellX(), heroMovement.cellY()};
    const std::int32_t relation = stepRelation(heroMovement.following, target, current, clicked);
    if (relation == 0)
    {
        return true;
    }
    if (relation == 1)
    {
        return false;
    }
    Path path;
    // Planned from the movement's target cell, not the current one, so a hero in mid-step goes on
    // from the cell it is already heading for.
    if (!pathFinder.findPath(attributeCopy, target.x, target.y, clicked.x, clicked.y, path, 0.0f))
    {
        return false;
    }
    // Cleared only once a path exists: a click that leads nowhere leaves the earlier walk and its
    // waiting order alone.
    clearPendingOrders();
    walkAlongPath(path, clicked.x, clicked.y);
    return true;
}

void WorldScene::walkAlongPath(const Path& path, std::int32_t targetX, std::int32_t targetY)
{
    heroMovement.setPath(path);
    // The delay counts from this walk: a held button plans the next one only once it has run out.
    orderCounter = 0;
    orderDelay = walkOrderDelay(path.count);
    // The clamp keeps both spans inside the path's arrays; a negative count sends an empty path.
    const auto count = static_cast<std::size_t>(std::clamp(path.count, 0, Path::kMaxCells));
    services.session.walk(std::span<const std::uint8_t>(path.x.data(), count),
                          std::span<const std::uint8_t>(path.y.data(), count), targetX, targetY);
    const std::int32_t action = firstFlagIndex(openInteractionWindows());
    // Must follow the orderDelay set above: when a window is closed, this call replaces that delay
    // with 6 and drops the held button. For action 0 it changes nothing.
    closeInteractionWindow(action, action != 0, sceneTime);
}

// Only the flags are cleared. The stored ids keep their old values, so read them only behind their
// flags.
void WorldScene::clearPendingOrders()
{
    heroOrders->attackPending = false;
    heroOrders->cast.set = false;
    heroOrders->pickUpPending = false;
    heroOrders->npcTalkPending = false;
    heroOrders->rest.reset();
}

// Also true while the hero has no body, so orders wait until one exists.
bool WorldScene::heroBusy() const
{
    return heroDeathState != 0 || !hero || actionBlocksOrders(heroCurrentAction(), actionLock, heroFade);
}

void WorldScene::resetOrdersOnMapChange()
{
    characterSelected = false;
    heroOrders->pickUpPending = false;
    heroOrders->cast.set = false;
    groundItemHovered = false;
    restSpotHovered = false;
}

// Stops the walk on the spot, so heroStep takes its standing branch and no path end fires an
// order.
void WorldScene::resetOrdersOnTeleport()
{
    heroOrders->attackPending = false;
    heroOrders->cast.set = false;
    heroMovement.following = false;
}

// Sets the same four fields that checkGates sets itself when it requests a gate.
void WorldScene::forgetTargetsOnWarp()
{
    characterSelected = false;
    groundItemHovered = false;
    restSpotHovered = false;
    heroAttack->mode = 0;
}

// >> Stance
std::int32_t WorldScene::heroBodyKind() const
{
    // Without a body the kind comes from the low three bits of the class code, capped at 3: a code
    // of 5 gives 3.
    return hero ? hero->bodyKind() : std::min(character.classCode & 7, 3);
}

std::int32_t WorldScene::heroCurrentAction() const
{
    return hero ? hero->animation().current.action : 0;
}

bool WorldScene::heroSlowed() const
{
    const auto found = stateEffects.find(services.session.objectIndex());
    return found != stateEffects.end() && (found->second & kSlowFlag) != 0;
}

StanceContext WorldScene::heroStance() const
{
    StanceContext stance;
    stance.look = heroLook;
    stance.female = heroBodyKind() == 2;
    stance.safeZone = heroInSafeZone();
    // The -1 for a missing world matches none of the map numbers tested below.
    const std::int32_t map = world ? world->mapNumber : -1;
    stance.duskhold = world && map >= 11 && map <= 16;
    stance.swimming = !stance.safeZone && world && mapFlag(map, &services.gameData);
    stance.flyingMap = map == 8 || map == 10;
    stance.isTwoHanded = characters.isTwoHanded;
    stance.gameData = &services.gameData;
    return stance;
}

// Clearing runCounter makes the next walk build up its 40 ticks again before the hero runs. This
// happens even without a body.
void WorldScene::setStandAction()
{
    heroOrders->runCounter = 0;
    if (!hero)
    {
        return;
    }
    const std::int32_t action = heroStance().standAction();
    hero->setBaseAction(action, playerActionSpeed(action));
}

void WorldScene::setMoveAction()
{
    const StanceContext stance = heroStance();
    // A safe zone clears the count, while equipment that is not ready only stops it from rising,
    // so a hero already at 40 goes on running.
    if (stance.safeZone)
    {
        heroOrders->runCounter = 0;
    }
    else if (hero && heroOrders->runCounter < kRunTicks &&
             equipmentSlotReady(stance, heroBodyKind() == 3, world && world->mapNumber == 7))
    {
        ++heroOrders->runCounter;
    }
    bool flying = false;
    const std::int32_t action = stance.moveAction(heroOrders->runCounter > kRunTicks - 1, flying);
    // When moveAction reports flying, the base action is left as it is.
    if (hero && !flying)
    {
        hero->setBaseAction(action, playerActionSpeed(action) * (heroSlowed() ? 0.5f : 1.0f));
    }
}

// >> Gates
void WorldScene::checkGates()
{
    if (!world)
    {
        return;
    }
    GateCheckInput input;
    input.map = world->mapNumber;
    // The gates are tested against the cell the hero is stepping to, not the one it is leaving.
    input.cellX = heroMovement.targetCellX;
    input.cellY = heroMovement.targetCellY;
    input.level = heroLevel();
    input.bodyKind3 = heroBodyKind() == 3;
    input.sliding = heroMovement.slideSteps > 0;
    input.petType = heroLook.helperType;
    const ItemStats* wings = inventory.inventory.item(kWingsSlot);
    input.wingsType = wings != nullptr ? wings->type : -1;
    input.customWing = input.wingsType >= 0 && isCustomWing(input.wingsType, &services.gameData.clientInfo);
    input.heldType = inventory.hand ? itemTypeOf(inventory.hand->bytes) : -1;
    input.counter = warpCountdown;
    input.enteredGateZero = enteredGateZero;
    input.standingInGate = standingInGate;
    input.recentTeleport = sceneTime - lastTeleportTime < kTeleportCalm;

    const GateCheckResult result = evaluateGates(services.gameData.gates, input);
    for (const GateMessage& message : result.messages)
    {
        const std::string& text = services.gameData.text(message.textId);
        // A negative value marks a message without a number, so its text is shown unfilled.
        chatWindow.addMessage({}, message.value >= 0 ? fillFirstPlaceholder(text, std::to_string(message.value)) : text,
                              ChatKind::System);
    }
    // These three are input to the next call as well, so they are stored even when no gate is
    // requested. heroStep counts warpCountdown down and freezes on it.
    warpCountdown = result.counter;
    enteredGateZero = result.enteredGateZero;
    standingInGate = result.standingInGate;
    if (result.request)
    {
        services.session.teleport(static_cast<std::uint8_t>(result.gate), 0, 0);
        characterSelected = false;
        groundItemHovered = false;
        restSpotHovered = false;
        heroAttack->mode = 0;
        heroOrders->idleTurnCounter = 0;
    }
}

} // namespace zq

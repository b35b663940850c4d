// The world scene's target selection: what lies under the mouse each frame (a character, a ground item or a
// rest spot), the cursor it gives, and the rest spots the hero can sit on or lean against.
#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "data/SkillNumbers.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ActionRequests.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneInterface.hpp"
#include "scenes/world/GameplayRules.hpp"
#include "scenes/world/HeroRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneGroundItems.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "ui/UiMouse.hpp"
#include "world/PlayerModels.hpp"

#include <cmath>

namespace zq
{
namespace
{

// Decides each frame what the mouse points at, and lets the cursor and the rest-spot orders read
// that result. The pick leaves its answer in shared state: the ray, the selected id with its flag,
// and the hover flags for items and rest spots. The id counts only while its flag is set. Rest
// spots must have been listed for the current map before they can be hovered. An order on one
// either walks there with the spot remembered or takes the pose at once.
constexpr float kCursorSize = 24.0f;
constexpr int kCursorBlend = 1; ///< alpha, discarding what is nearly clear

// The pick classes of the character set.
constexpr std::int32_t kPickMonsters = 0;
constexpr std::int32_t kPickPlayers = 1;
constexpr std::int32_t kPickNpcs = 2;

/// The talk cursor's cells, in half-image units, for the six frames.
constexpr std::array<std::array<float, 2>, 6> kTalkFrames{
    {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.0f}}};

bool isMountType(std::int32_t type)
{
    return type == 418 || type == 419;
}

} // namespace

int talkCursorFrame(float clockMs)
{
    // Each frame lasts 100 ms and six make a round: a clock of 730 gives 7, and 7 % 6 is frame 1.
    // The result indexes the frame table, so the clock must not be negative.
    return static_cast<int>(clockMs * 0.01f) % 6;
}

// The order of the steps matters: the lock looks at last frame's selection before it is dropped,
// and the attack mode is settled only after the new pick.
void WorldScene::pickUnderMouse(const FrameInfo& frame)
{
    // 1. The ray.
    pickRay = world ? mouseRay(frame) : std::nullopt;

    // 2. A living monster chosen for auto-attack stays selected while no button is busy.
    bool locked = false;
    const WorldCharacter* selected = characterSelected ? characters.find(selectedCharacter) : nullptr;
    if (autoAttackEnabled() && selected != nullptr && selected->kind == CharacterMonster && selected->dying == 0 &&
        !selected->modelInfo.isNpc)
    {
        const bool buttonBusy = leftHeldOnWorld || leftClickOnWorld || rightHeldOnWorld || rightClickOnWorld;
        locked = heroAttack->mode != 0 && !buttonBusy && heroDeathState == 0;
        // A target that is not locked is dropped here and has to be picked again in step 4. The
        // attack mode is left alone until step 5, so picking something again in the same frame
        // keeps it.
        characterSelected = locked;
    }
    else
    {
        heroAttack->mode = 0;
        characterSelected = false;
    }

    // 3.
    groundItemHovered = false;
    // Both flags are cleared even when step 4 does not run, so a pointer over the interface leaves
    // no item or spot hovered from the frame before.
    restSpotHovered = false;

    // 4.
    if (pickRay && !pointerOverInterface && !messageBox.visible)
    {
        // Holding Alt passes over both the party list and the lock, so ground items can be reached
        // even while a target is locked.
        if (!groundItemState->altHeld)
        {
            // A party member under the pointer comes before the lock and before anything in the
            // world.
            if (const std::optional<std::uint16_t> member = partyMemberAt(interfaceMouseX, interfaceMouseY))
            {
                selectedCharacter = *member;
                characterSelected = true;
                return;
            }
            // A locked target ends the pick here, so other characters passing under the mouse
            // cannot replace it.
            if (locked)
            {
                return;
            }
        }
        const std::int32_t skill = currentSkill();
        const std::int32_t body = heroBodyKind();
        // Body kinds 0 and 2 with one of these three skills change the order in which the kinds
        // are tried.
        const bool healer =
            (body == 0 || body == 2) && (skill == SkillBlueRing || skill == SkillGreenRing || skill == SkillOrangeRing);
        const PickOrder order = pickOrder(groundItemState->altHeld, healer, inventory.hand.has_value());
        // The first kind that finds something ends the search, so the order decides between things
        // that overlap under the mouse.
        for (const std::int32_t kind : order.list())
        {
            std::optional<std::uint16_t> hit;
            switch (kind)
            {
            case 0:
                hoverGroundItem(*pickRay);
                break;
            case 1:
                hit = characters.pick(pickRay->origin, pickRay->direction, kPickNpcs, *world, heroTile());
                break;
            case 2:
                hit = characters.pick(pickRay->origin, pickRay->direction, kPickMonsters, *world, heroTile());
                break;
            case 3:
                hit = characters.pick(pickRay->origin, pickRay->direction, kPickPlayers, *world, heroTile());
                break;
            default:
                selectOperate();
                break;
            }
            if (hit)
            {
                selectedCharacter = *hit;
                characterSelected = true;
                break;
            }
            // Ground items and rest spots give no character id. They report through their flags,
            // which must end the loop just as a hit does.
            if (groundItemHovered || restSpotHovered)
            {
                break;
            }
        }
    }

    // 5.
    if (!characterSelected)
    {
        // Without a selection the attack mode must not stay on, or the next character picked would
        // inherit it.
        heroAttack->mode = 0;
    }
}

std::optional<std::uint16_t> WorldScene::selectedTarget() const
{
    return characterSelected ? std::optional<std::uint16_t>(selectedCharacter) : std::nullopt;
}

void WorldScene::selectOperate()
{
    if (!world || !pickRay)
    {
        return;
    }
    std::vector<WorldObject>& objects = world->objects;
    // The index comes back from the rest-spot list, so it is checked against the object array. A
    // negative one, or one past the end, counts as not visible.
    const auto visible = [&objects](std::int64_t index)
    { return index >= 0 && static_cast<std::size_t>(index) < objects.size() && objects[index].visible; };
    const auto highlight = [&objects](std::int64_t index, float level)
    {
        if (index >= 0 && static_cast<std::size_t>(index) < objects.size())
        {
            objects[static_cast<std::size_t>(index)].glowColour = Vec3{level, level, level};
        }
    };
    // Only whether something is hovered is kept here. Which spot it is stays in restSpots.hovered,
    // which the order functions read later.
    restSpotHovered = restSpots.updateHover(pickRay->origin, pickRay->direction, visible, highlight).has_value();
}

// The first case that applies decides the cursor: modal dialogs, then things in the world, then
// repair and plain cursors, and last the attack cursor.
void WorldScene::drawCursor(const UiMouse& mouse, const FrameInfo& frame)
{
    UiCanvas& canvas = services.uiCanvas;
    const float x = mouse.x - 2.0f;
    const float y = mouse.y - 2.0f;
    // Alpha blended as the login and character scenes draw theirs: drawn opaque, the clear pixels around the
    // pointer would show as a square over whatever is under it.
    const auto draw = [&canvas](const Texture* image, float left, float top)
    {
        UiRect whole;
        canvas.drawImage(image, left, top, kCursorSize, kCursorSize, kWhite, whole, kCursorBlend);
    };
    const float clockMs = static_cast<float>(frame.time * 1000.0);

    // 1. A modal dialog of the NPC window or the event message box.
    if (npcWindow.dialogOpen() || eventBoxShown())
    {
        draw(cursor, x, y);
        return;
    }
    // 2.
    if (world && !pointerOverInterface)
    {
        if (groundItemHovered)
        {
            draw(getCursor, x, y);
            return;
        }
        const WorldCharacter* selected = characterSelected ? characters.find(selectedCharacter) : nullptr;
        if (selected != nullptr && selected->modelInfo.isNpc && selected->kind != CharacterPlayer)
        {
            if (talkCursor != nullptr)
            {
                // Frames 4 and 5 use the cells of frames 2 and 1 again, so the animation runs
                // forward and then back instead of jumping to its start.
                const auto& cell = kTalkFrames[static_cast<std::size_t>(talkCursorFrame(clockMs))];
                const float w = static_cast<float>(talkCursor->width);
                const float h = static_cast<float>(talkCursor->height);
                // The table holds fractions of the image: for frame 1 of a 64 by 64 image the
                // source starts at (32, 0) and is 32 by 32.
                UiRect source{cell[0] * w, cell[1] * h, w * 0.5f, h * 0.5f};
                canvas.drawImage(talkCursor, x, y, kCursorSize, kCursorSize, kWhite, source, kCursorBlend);
            }
            return;
        }
        if (restSpotHovered)
        {
            draw(isAltRestSpot(world->mapNumber, restSpots.hoveredType()) ? leanCursor : sitCursor, x, y);
            return;
        }
    }
    // 3.
    if (!characterSelected || heroInSafeZone())
    {
        const int repair = inventory.repairCursor(Vec2{mouse.x, mouse.y});
        if (repair == 1)
        {
            draw(repairCursor, x, y);
        }
        else if (repair == 2)
        {
            // The sine changes sign about every 157 ms, so the hammering alternates between two
            // drawings: at 100 ms it is positive and upright, at 200 ms negative and rotated.
            if (std::sin(clockMs * 0.02f) > 0.0f)
            {
                draw(repairCursor, mouse.x + 10.0f, mouse.y + 10.0f);
            }
            else
            {
                canvas.drawRotatedImage(repairCursor, mouse.x + 5.0f + kCursorSize * 0.5f,
                                        mouse.y + 18.0f + kCursorSize * 0.5f, kCursorSize, kCursorSize, 45.0f, kWhite);
            }
        }
        else if (!mouse.held)
        {
            draw(cursor, x, y);
        }
        else
        {
            // The image is fetched only when first needed and then kept in the member. While it is
            // null, each further need asks the cache again.
            if (heroOrders->clickedCellUnwalkable && dontMoveCursor == nullptr)
            {
                dontMoveCursor = services.textureCache.get("Interface/CursorDontMove.tga", false);
            }
            draw(heroOrders->clickedCellUnwalkable ? dontMoveCursor : cursorPushed, x, y);
        }
        return;
    }
    // 4.
    draw(canAttack(selectedCharacter) ? attackCursor : cursor, x, y);
}

void WorldScene::listRestSpots()
{
    // The reset comes before the world check, so it also happens when there is no world, with map
    // number 0.
    restSpots.reset(world ? world->mapNumber : 0);
    if (!world)
    {
        return;
    }
    for (std::size_t i = 0; i < world->objects.size(); ++i)
    {
        const WorldObject& object = world->objects[i];
        // The object's index serves as the spot's handle and comes back to the callbacks in
        // selectOperate. The list therefore has to be built again whenever the objects change
        // places.
        restSpots.add(static_cast<std::int64_t>(i), object.type, object.position,
                      static_cast<std::int32_t>(object.angles.z));
    }
}

bool WorldScene::ridingOutsideSafeZone() const
{
    // A mount matters only outside the safe zone; inside it a rider can still use rest spots.
    return isMountType(heroLook.helperType) && !heroInSafeZone();
}

bool WorldScene::restSpotBlocked() const
{
    if (!restSpotHovered || !world || !restSpots.hovered || ridingOutsideSafeZone())
    {
        return false;
    }
    // While the hero is following, a hovered spot counts as blocked whatever its cell holds.
    if (heroMovement.following)
    {
        return true;
    }
    const RestSpotInfo spot = restSpots.at(*restSpots.hovered);
    // The attributes lie row by row, 256 cells to a row: cell (10, 20) is index 20 * 256 + 10 =
    // 5130. An index past the end counts as not blocked.
    const std::size_t cell = static_cast<std::size_t>(spot.cellY * 256 + spot.cellX);
    return cell < attributeCopy.size() && attributeCopy[cell] >= 2;
}

// True means that a hovered spot took the order, even when there was neither a path nor an
// adjacent cell and nothing moved.
bool WorldScene::operateRestSpot()
{
    if (!restSpotHovered || !world || !restSpots.hovered || ridingOutsideSafeZone())
    {
        return false;
    }
    // This must come before the new spot is stored below, so that the clearing cannot touch the
    // new order.
    clearPendingOrders();
    const RestSpotInfo spot = restSpots.at(*restSpots.hovered);
    Path path;
    if (pathFinder.findPath(attributeCopy, heroMovement.targetCellX, heroMovement.targetCellY, spot.cellX, spot.cellY,
                            path, 0.0f))
    {
        heroOrders->rest = spot;
        walkAlongPath(path, spot.cellX, spot.cellY);
    }
    else if (isAdjacentCell(heroMovement.targetCellX, heroMovement.targetCellY, spot.cellX, spot.cellY))
    {
        // No path was found, but the hero already stands next to the spot, so no walk is needed.
        takeRestPose(spot);
    }
    return true;
}

void WorldScene::takeRestPose(const RestSpotInfo& spot)
{
    // Adjacency is checked here as well, so a call made from too far away changes nothing and
    // sends nothing.
    if (!hero || !world || !isAdjacentCell(heroMovement.targetCellX, heroMovement.targetCellY, spot.cellX, spot.cellY))
    {
        return;
    }
    const std::optional<RestSpotKind> listed = findRestSpot(world->mapNumber, spot.objectType);
    if (listed && listed->turns)
    {
        // The heading is turned before the direction is made from it, because both messages to the
        // server carry that direction.
        heroMovement.heading = static_cast<float>(spot.angle);
    }
    const std::uint8_t direction = angleToDirection(heroMovement.heading);
    const bool bodyFlag = heroBodyKind() == 2;
    const auto playRest = [this, bodyFlag, direction](int kind)
    {
        const std::int32_t action = restAction(kind, bodyFlag);
        hero->setBaseAction(action, playerActionSpeed(action));
        hero->resetToBaseAction();
        // The server has its own number for the pose, so the local animation's number is not sent.
        services.session.sendAction(direction, static_cast<std::uint8_t>(restServerAction(kind)));
    };
    // Kind 2 ends here: it sends the pose without a position and plays no sound.
    if (listed && listed->kind == 2)
    {
        playRest(2);
        return;
    }
    services.session.sendPosition(static_cast<std::uint8_t>(spot.cellX), static_cast<std::uint8_t>(spot.cellY),
                                  direction);
    // A spot missing from the table still sends the position and plays the sound, but gives no
    // pose.
    if (listed)
    {
        playRest(listed->kind);
    }
    services.audio.play("Sound/pDropItem.wav");
}

} // namespace zq

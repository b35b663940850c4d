// The world characters: added from view entries, looked up, set and moved, with their appearance and bodies.
#include "world/WorldCharacters.hpp"

#include "core/Constants.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "net/ActionRequests.hpp"
#include "net/ViewMessages.hpp"
#include "world/CharacterTypes.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/TimeWaves.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// walkTicks grows by one per move step and stops at 40. startMoveAnimation asks for the running
// action above 39, so running starts on the 40th counted step.
constexpr std::int32_t kRunThreshold = 40;
// Bit of stateEffects that halves both the distance covered per step and the playback speed of a
// body's move action, so the two stay in proportion.
constexpr std::uint16_t kSlowedBit = 0x0002;
constexpr float kBodyLabelHeight = 120.0f;
constexpr float kModelLabelHeight = 150.0f;

// Any positive dying value takes a character out of the radius searches and the movement steps.
bool alive(const WorldCharacter& character)
{
    return character.dying < 1;
}

// Flat distance that ignores height: from a centre at 0,0 to a character at 300,400 it is 500,
// whatever either z is.
float movementDistance(Vec3 centre, const CharacterMovement& movement)
{
    const float dx = movement.x - centre.x;
    const float dy = movement.y - centre.y;
    return std::sqrt(dx * dx + dy * dy);
}

const ClientInfo& emptyClientInfo()
{
    static const ClientInfo info;
    return info;
}

// Both axes need checking, not just the combined index: x = 256, y = 0 would give index 256, which
// is really cell 0 of row 1.
bool inGrid(std::int32_t x, std::int32_t y)
{
    return x >= 0 && x < 256 && y >= 0 && y < 256;
}

} // namespace

// Players get -1 because add fills modelInfo only for the other kinds.
std::int32_t WorldCharacter::modelKind() const
{
    return kind == CharacterPlayer ? -1 : modelKindOf(modelInfo);
}

// Each pointer may be null. Without models, characters other than players load no model; without
// player models nobody gets a body; without textures the effect textures keep their default state.
// The random generator only varies the idle sounds.
WorldCharacters::WorldCharacters(ModelLibrary* models, PlayerModels* playerModels, const GameData* gameData,
                                 TextureCache* textures)
    : rng(std::random_device{}()), catalog(characterModel), mModels(models), mPlayerModels(playerModels),
      mGameData(gameData)
{
    if (textures != nullptr)
    {
        effectTextures = MonsterEffectTextures(*textures);
    }
}

const ClientInfo* WorldCharacters::clientInfo() const
{
    return mGameData != nullptr ? &mGameData->clientInfo : nullptr;
}

void WorldCharacters::clear()
{
    characters.clear();
}

// Builds a complete record from a view entry. A known id is replaced rather than updated, so
// ticks, effects and animation start afresh, and pointers obtained earlier from find for that id
// become invalid. The steps depend on each other: equipment, weapons and model must be in place
// before stand chooses an action, and targetAlpha before the fade is set up.
void WorldCharacters::add(const World& world, const ViewportEntry& entry, PathFinder& pathFinder,
                          std::span<const std::uint8_t> blockingGrid)
{
    folderNumber = world.folderNumber;
    auto fresh = std::make_unique<WorldCharacter>();
    // This reference stays valid after fresh is moved into the list, since only the owning pointer
    // moves and the record itself stays where it is on the heap.
    WorldCharacter& character = *fresh;
    const auto existing =
        std::find_if(characters.begin(), characters.end(), [&](const auto& other) { return other->id == entry.id; });
    // Replacing in place keeps the list the same size, so the limit below matters only for new
    // ids.
    if (existing != characters.end())
    {
        *existing = std::move(fresh); // the old record and everything it owns go here
    }
    else
    {
        // A full list gives up its first invisible character, or the one at the front if all are
        // visible.
        if (characters.size() >= constants::kMaxWorldCharacters)
        {
            // The server's later out-of-view message for it finds nothing, which is harmless.
            const auto unseen =
                std::find_if(characters.begin(), characters.end(), [](const auto& other) { return !other->visible; });
            characters.erase(unseen != characters.end() ? unseen : characters.begin());
        }
        characters.push_back(std::move(fresh));
    }

    const std::int32_t map = world.mapNumber;
    const Ground ground = CharacterMovement::groundOf(world);
    const float heading = directionToAngle(entry.direction);
    character.id = entry.id;
    character.kind = entry.kind;
    // The raw name is kept next to the UTF-8 one because findByName compares against the raw
    // bytes.
    character.name = entry.name;
    character.displayName = codePageToUtf8(entry.name);
    character.statusLevel = entry.stateNibble;
    character.movement.place(ground, entry.x, entry.y, heading);
    character.targetX = entry.targetX;
    character.targetY = entry.targetY;
    character.direction = entry.direction;
    const Vec3 position{character.movement.x, character.movement.y, character.movement.z};

    // The first look byte packs three values: the top three bits are the body kind, capped at 3,
    // bit 4 goes to the Hero constructor, and the low four bits choose the resting pose further
    // down. For example, 0x53 gives body kind 2, bit 1 and pose 3, while 0xE0 gives 7, which is
    // capped to 3.
    const std::int32_t classByte = entry.look[0];
    const std::int32_t bodyKind = std::min(classByte >> 5, 3);
    if (character.kind == CharacterPlayer)
    {
        if (mPlayerModels != nullptr)
        {
            character.body = std::make_unique<Hero>(*mPlayerModels, bodyKind, position, Vec3{0.0f, 0.0f, heading},
                                                    playerScale(bodyKind), (classByte >> 4) & 1);
            // Byte 0 is skipped because it was unpacked above. AppearanceBytes must have room for
            // all the look bytes after it.
            AppearanceBytes bytes{};
            std::copy(entry.look.begin() + 1, entry.look.end(), bytes.begin());
            character.body->equipment = decodeEquipmentLook(bytes, clientInfo());
        }
    }
    else
    {
        character.type = entry.type;
        character.modelInfo =
            catalog(entry.type, mGameData != nullptr ? mGameData->clientInfo : emptyClientInfo(), folderNumber);
        CharacterModelInfo& info = character.modelInfo;
        // Applied before the fixed 0.8 for transformed characters of type 7, so that value has the
        // last word.
        applyLevelScale(entry.type, map, info);
        if (character.kind == CharacterTransformed && entry.type == 7)
        {
            info.scale = 0.8f;
        }
        // Tests the level taken from the entry. This has to come before the hostile look types are
        // forced to level 6 below, or a summon of such a type would get the effect whatever the
        // entry said. It must also precede ObjectGlow, which is built from info.
        if (character.kind == CharacterSummon && character.statusLevel >= 6)
        {
            info.effectKind = 1;
        }
        character.effectState = ObjectGlow(info);
        if (isHostileLookType(entry.type))
        {
            character.statusLevel = 6;
        }
        // Category 2 is a dressed player body, categories 0 and 3 take their weapons from the
        // monster tables, and anything else can hold a single item named by the catalogue entry.
        const std::int32_t category = character.category();
        if (category == 2)
        {
            if (mPlayerModels != nullptr)
            {
                character.body =
                    std::make_unique<Hero>(*mPlayerModels, 0, position, Vec3{0.0f, 0.0f, heading}, playerScale(0), 0);
                EquipmentLook look;
                if (npcEquipment(entry.type, map, look))
                {
                    character.body->equipment = look;
                }
            }
        }
        else if (category == 0 || category == 3)
        {
            const HandItems items = monsterWeapons(entry.type, map);
            // Category 3 passes -1 instead of its own model kind, as it is posed on the player
            // skeleton rather than that of its own model.
            const BonePair bones = monsterBonePair(category == 0 ? character.modelKind() : -1);
            character.heldWeapons.right = items.right;
            character.heldWeapons.left = items.left;
            character.heldWeapons.rightBone = bones.right;
            character.heldWeapons.leftBone = bones.left;
        }
        else if (info.value1 >= 0)
        {
            // A negative value1 means empty hands and never gets here. The left hand stays empty
            // even though both hands are given the same bone.
            character.heldWeapons.right = {info.value1, 0, 0};
            character.heldWeapons.left = {};
            character.heldWeapons.rightBone = info.value2;
            character.heldWeapons.leftBone = info.value2;
        }
        if (category != 2)
        {
            if (mModels != nullptr)
            {
                // The main model may come back null, which skeletonOf allows for. Extra parts that
                // fail to load are left out, so extraModels holds no null pointers.
                character.model = mModels->load(info.path, info.textureFolder);
                for (const std::string& path : info.partPaths)
                {
                    if (Model* extra = mModels->load(path, info.textureFolder))
                    {
                        character.extraModels.push_back(extra);
                    }
                }
            }
            // Needs the model loaded above, so it cannot move ahead of that block.
            character.cloth = MonsterCloth::create(entry.type, character.model, mModels);
            character.animation.reset(category == 3 ? 1 : 0);
            character.targetAlpha = info.factor2;
        }
    }

    // The standing action is set first, and a player's resting pose is then started on top of it.
    // A negative rest action means the state has no pose, and the player simply stands.
    stand(world, character);
    if (character.kind == CharacterPlayer && character.body)
    {
        const std::int32_t rest = restActionForState(classByte & 15, bodyKind == 2);
        if (rest >= 0)
        {
            character.body->startAction(rest);
        }
    }

    // A nonzero created flag marks a character that has just come into being, which gets its
    // appear effect. Otherwise it was already there and has merely come into view, so it is shown
    // at its target alpha at once and may already be walking.
    if (entry.created != 0)
    {
        // Players only fade in: no action, no sound and no appear timer.
        const AppearEffect effect = character.kind == CharacterPlayer
                                        ? AppearEffect{-1, true, nullptr, 0}
                                        : monsterAppearEffect(character.type, character.modelInfo);
        // Alpha and previousAlpha start out equal, so there is no change to blend on the first
        // frame.
        character.alpha = effect.fadeIn ? 0.0f : character.targetAlpha;
        character.previousAlpha = character.alpha;
        // While this timer is nonzero no walk is started. A target that differs from the
        // character's cell is picked up by stepMovement once the timer is back at zero.
        character.effectState.appearTimer = effect.appearTimer;
        if (effect.sound != nullptr)
        {
            sounds.push(effect.sound);
        }
        if (effect.action >= 0)
        {
            if (character.body)
            {
                character.body->playTimedAction(effect.action, playerActionSpeed(effect.action), 0.0f);
            }
            else if (const Skeleton* skeleton = skeletonOf(character))
            {
                character.animation.play(*skeleton, effect.action, false);
            }
        }
    }
    else
    {
        character.alpha = character.targetAlpha;
        character.previousAlpha = character.targetAlpha;
        // An entry whose position and target differ was seen in the middle of a walk, so the walk
        // is continued from the given position.
        if (entry.x != entry.targetX || entry.y != entry.targetY)
        {
            walkToTarget(world, character, pathFinder, blockingGrid);
        }
    }
}

// Destroys the record, so pointers from find to this character must not be used afterwards. An
// unknown id changes nothing.
void WorldCharacters::remove(std::uint16_t id)
{
    std::erase_if(characters, [id](const auto& character) { return character->id == id; });
}

// The list keeps ownership. The pointer lasts until the character is removed, replaced or evicted
// by add, or the list is cleared.
WorldCharacter* WorldCharacters::find(std::uint16_t id)
{
    for (const auto& character : characters)
    {
        if (character->id == id)
        {
            return character.get();
        }
    }
    return nullptr;
}

const WorldCharacter* WorldCharacters::find(std::uint16_t id) const
{
    for (const auto& character : characters)
    {
        if (character->id == id)
        {
            return character.get();
        }
    }
    return nullptr;
}

// Returns the first match in list order, not the nearest one. Characters of every kind count, and
// one exactly at the radius is included.
std::optional<std::uint16_t> WorldCharacters::firstInRadius(Vec3 centre, float radius, std::uint16_t excludedId) const
{
    for (const auto& character : characters)
    {
        if (alive(*character) && character->visible && character->id != excludedId &&
            movementDistance(centre, character->movement) <= radius)
        {
            return character->id;
        }
    }
    return std::nullopt;
}

// Collects attackable monsters, leaving out NPCs and traps. The character with the given id is
// accepted whatever its kind, but it too must be alive, visible and in range. Results are in list
// order, so a small limit does not favour the nearest.
std::vector<std::uint16_t> WorldCharacters::findInRadius(Vec3 centre, float radius, std::uint16_t id,
                                                         std::size_t limit) const
{
    std::vector<std::uint16_t> found;
    for (const auto& character : characters)
    {
        // Checked before adding, so a limit of 0 gives an empty result.
        if (found.size() >= limit)
        {
            break;
        }
        const bool target =
            character->kind == CharacterMonster && !character->modelInfo.isNpc && !isTrap(character->type);
        if ((target || character->id == id) && alive(*character) && character->visible &&
            movementDistance(centre, character->movement) <= radius)
        {
            found.push_back(character->id);
        }
    }
    return found;
}

// Exact comparison of the raw name, among players only; a monster with the same name is passed
// over.
std::optional<NameMatch> WorldCharacters::findByName(std::string_view name) const
{
    for (const auto& character : characters)
    {
        if (character->kind == CharacterPlayer && character->name == name)
        {
            return NameMatch{character->id, character->statusLevel};
        }
    }
    return std::nullopt;
}

std::optional<LabelAnchor> WorldCharacters::labelAnchor(std::uint16_t id, float factor) const
{
    const WorldCharacter* character = find(id);
    if (character == nullptr)
    {
        return std::nullopt;
    }
    return LabelAnchor{character->movement.positionAt(factor), character->body ? kBodyLabelHeight : kModelLabelHeight};
}

// Category 3 is animated with the player body's skeleton even though it has a model of its own.
// The result is null when the model or player body is absent, so callers must check it.
const Skeleton* WorldCharacters::skeletonOf(const WorldCharacter& character) const
{
    if (character.category() == 3)
    {
        return mPlayerModels != nullptr && mPlayerModels->body() != nullptr ? &mPlayerModels->body()->skeleton
                                                                            : nullptr;
    }
    return character.model != nullptr ? &character.model->skeleton : nullptr;
}

// Without a body the result is a flat list of pairs, each bone point followed by its parent's
// point, so it must be read two at a time. It is empty for an unknown id or a missing skeleton.
std::vector<Vec3> WorldCharacters::bones(std::uint16_t id)
{
    WorldCharacter* character = find(id);
    if (character == nullptr)
    {
        return {};
    }
    if (character->body)
    {
        return character->body->bones();
    }
    const Skeleton* skeleton = skeletonOf(*character);
    if (skeleton == nullptr || skeleton->boneCount() == 0)
    {
        return {};
    }
    std::vector<Matrix3x4> pose(skeleton->boneCount());
    PoseOptions options;
    options.angles = {0.0f, 0.0f, character->movement.heading};
    skeleton->evaluate(character->animation.current, options, pose);
    const CharacterMovement& movement = character->movement;
    // The height offset raises the figure and sink lowers it: z 200 with offset 30 and sink 50
    // puts the origin at 180.
    const Vec3 origin{movement.x, movement.y, movement.z + character->modelInfo.heightOffset - character->sink};
    std::vector<Vec3> points;
    for (const BoneSegment& segment : skeleton->boneSegments(pose, character->modelInfo.scale, origin))
    {
        points.push_back(segment.bonePoint);
        points.push_back(segment.parentPoint);
    }
    return points;
}

// Gathers what decides a standing or moving action. Characters with a body use its equipment; the
// others offer only their held weapons.
StanceContext WorldCharacters::stanceOf(const World& world, const WorldCharacter& character) const
{
    StanceContext stance;
    if (character.body)
    {
        stance.look = character.body->equipment;
        stance.female = character.body->bodyKind() == 2;
    }
    else
    {
        stance.look.rightHand = character.heldWeapons.right;
        stance.look.leftHand = character.heldWeapons.left;
    }
    const CharacterMovement& movement = character.movement;
    // Cells are 100 units wide and the half aims at the middle, so cell 10 is sampled at 1050,
    // well clear of the neighbouring cells.
    const float cellX = (static_cast<float>(movement.targetCellX) + 0.5f) * 100.0f;
    const float cellY = (static_cast<float>(movement.targetCellY) + 0.5f) * 100.0f;
    const std::int32_t map = world.mapNumber;
    stance.safeZone = (world.attributeAt(cellX, cellY) & kCellSafeZone) != 0;
    stance.duskhold = map >= 11 && map <= 16;
    // A safe zone overrides swimming, even on a map flagged for it.
    stance.swimming = !stance.safeZone && mapFlag(map, mGameData);
    stance.flyingMap = map == 8 || map == 10;
    stance.isTwoHanded = isTwoHanded;
    stance.gameData = mGameData;
    return stance;
}

// Leaves an action that is already playing alone. stepMovement asks for the move action on every
// step, and without this test the animation would keep restarting.
void WorldCharacters::playOnSkeleton(WorldCharacter& character, std::int32_t action)
{
    const Skeleton* skeleton = skeletonOf(character);
    if (skeleton != nullptr && character.animation.current.action != action)
    {
        character.animation.play(*skeleton, action, false);
    }
}

// Sets the idle action and resets walkTicks, so a player who stops has to build up to running
// again. Other characters with a body keep that body's own idle action, and models outside
// categories 0 and 3 use action 0.
void WorldCharacters::stand(const World& world, WorldCharacter& character)
{
    character.walkTicks = 0;
    if (character.body)
    {
        const std::int32_t action =
            character.kind == CharacterPlayer ? stanceOf(world, character).standAction() : character.body->idleAction();
        character.body->setBaseAction(action, playerActionSpeed(action));
        return;
    }
    std::int32_t action = 0;
    if (character.category() == 3)
    {
        character.standAction = stanceOf(world, character).standAction();
        action = character.standAction;
    }
    else if (character.category() == 0)
    {
        const CharacterMovement& movement = character.movement;
        const float cellX = (static_cast<float>(movement.targetCellX) + 0.5f) * 100.0f;
        const float cellY = (static_cast<float>(movement.targetCellY) + 0.5f) * 100.0f;
        // Only category 0 lets the safe zone influence a model's standing action here, using the
        // cell the character is heading for.
        action = monsterStandAction(character.modelKind(), (world.attributeAt(cellX, cellY) & kCellSafeZone) != 0);
    }
    playOnSkeleton(character, action);
}

// Called when a move begins and again on every step of a path, which is what makes walkTicks count
// up.
void WorldCharacters::startMoveAnimation(const World& world, WorldCharacter& character)
{
    if (character.body)
    {
        const StanceContext stance = stanceOf(world, character);
        // A safe zone drops the count to zero. Outside it, equipment that is not ready merely
        // pauses the count at its present value.
        if (stance.safeZone)
        {
            character.walkTicks = 0;
        }
        else if (character.walkTicks < kRunThreshold &&
                 equipmentSlotReady(stance, character.body->bodyKind() == 3, world.mapNumber == 7))
        {
            character.walkTicks += 1;
        }
        bool outFlying = false;
        const std::int32_t action = stance.moveAction(character.walkTicks > kRunThreshold - 1, outFlying);
        // When moveAction reports flying, the body keeps its current base action and speed.
        if (!outFlying)
        {
            float speed = playerActionSpeed(action);
            if ((character.stateEffects & kSlowedBit) != 0)
            {
                speed *= 0.5f;
            }
            character.body->setBaseAction(action, speed);
        }
        return;
    }
    std::int32_t action = 2;
    if (character.category() == 3)
    {
        bool outFlying = false;
        // The run flag is always false here, so this category never uses a running action.
        action = stanceOf(world, character).moveAction(false, outFlying);
    }
    playOnSkeleton(character, action);
}

// Applies a walk order; unknown and dying characters ignore it. Kinds that slide go straight to
// the cell without a path, and the rest search for a route. During the appear timer only the
// target is stored, for stepMovement to act on later.
void WorldCharacters::handleMove(const World& world, const WalkRecord& order, PathFinder& pathFinder,
                                 std::span<const std::uint8_t> blockingGrid)
{
    WorldCharacter* character = find(order.id);
    if (character == nullptr || character->dying > 0)
    {
        return;
    }
    character->targetX = order.x;
    character->targetY = order.y;
    character->direction = order.direction;
    const std::int32_t kind = character->modelKind();
    if (slidesOnMove(kind))
    {
        CharacterMovement& movement = character->movement;
        // Towards the cell's corner, as the server's slide is aimed.
        movement.heading = facingAngle(movement.x, movement.y, static_cast<float>(order.x) * 100.0f,
                                       static_cast<float>(order.y) * 100.0f);
        // Ends any path being followed, so that it does not steer the character along with the
        // slide.
        movement.following = false;
        movement.slideTo(order.x, order.y, slideFactor(kind));
        startMoveAnimation(world, *character);
    }
    else if (character->effectState.appearTimer == 0)
    {
        walkToTarget(world, *character, pathFinder, blockingGrid);
    }
}

// Unlike handleMove this neither turns the character nor starts a move action, and it also works
// on dying characters. The target is stored too, because stepMovement compares it with the
// movement's cell and starts a walk when they differ.
void WorldCharacters::slideTo(const PositionRecord& order)
{
    WorldCharacter* character = find(order.id);
    if (character == nullptr)
    {
        return;
    }
    character->targetX = order.x;
    character->targetY = order.y;
    character->movement.slideTo(order.x, order.y, slideFactor(character->modelKind()));
}

// Searches from the cell the movement is currently bound for. If no path exists the character
// stands but keeps its target, so stepMovement can try again on later steps.
void WorldCharacters::walkToTarget(const World& world, WorldCharacter& character, PathFinder& pathFinder,
                                   std::span<const std::uint8_t> blockingGrid)
{
    Path path;
    CharacterMovement& movement = character.movement;
    if (pathFinder.findPath(blockingGrid, movement.targetCellX, movement.targetCellY, character.targetX,
                            character.targetY, path, 0.0f))
    {
        movement.setPath(path);
        startMoveAnimation(world, character);
    }
    else
    {
        movement.following = false;
        stand(world, character);
    }
}

// An empty first sound silences the kind altogether. If only the second is empty, the random bit
// makes about half the calls silent.
void WorldCharacters::pushMonsterIdleSound(const WorldCharacter& character)
{
    const std::optional<MonsterSounds> set = monsterSounds(character.modelKind());
    if (!set || (*set)[0].empty())
    {
        return;
    }
    const std::string_view chosen = (*set)[rng() & 1U];
    if (!chosen.empty())
    {
        sounds.push(chosen);
    }
}

// Advances one character by one step: path or new walk first, then the turn from a hit, then any
// slide.
void WorldCharacters::stepMovement(const World& world, WorldCharacter& character, PathFinder& pathFinder,
                                   std::span<const std::uint8_t> blockingGrid)
{
    const Ground ground = CharacterMovement::groundOf(world);
    CharacterMovement& movement = character.movement;
    const std::int32_t kind = character.modelKind();
    const std::int32_t category = character.category();
    if (movement.following)
    {
        startMoveAnimation(world, character);
        // A rattling kind sounds on every walking step. Others have a one in sixteen chance per
        // step.
        if (const char* rattle = rattlesWhileWalking(kind))
        {
            sounds.push(rattle);
        }
        else if ((rng() & 15U) == 0)
        {
            if (category == 3)
            {
                sounds.push("Sound/mBone1.wav");
            }
            else if (category == 0)
            {
                pushMonsterIdleSound(character);
            }
        }
        // The catalogue speed is the default; a player with a body gets one that depends on stance
        // and walkTicks instead. Slowing comes after both and halves either.
        float speed = character.modelInfo.factor1;
        if (character.kind == CharacterPlayer && character.body)
        {
            speed = stanceOf(world, character).moveSpeed(character.walkTicks, kRunThreshold);
        }
        if ((character.stateEffects & kSlowedBit) != 0)
        {
            speed *= 0.5f;
        }
        // True means the path is finished. The character then stands, turns to the direction last
        // ordered and takes one more step. The heading has to be set first, because moveForward is
        // given no direction of its own.
        if (movement.followPath(ground, speed))
        {
            stand(world, character);
            if (category == 0 && (rng() & 15U) == 0)
            {
                pushMonsterIdleSound(character);
            }
            movement.heading = directionToAngle(character.direction);
            movement.moveForward(ground, speed);
        }
        // The hop is added to z after the path step, and its phase advances only while walking.
        if (isHopper(kind))
        {
            movement.z += hopHeight(character.bobPhase);
            character.bobPhase += 0.15f;
        }
    }
    else if (character.type != 11 && character.effectState.appearTimer == 0 &&
             (movement.targetCellX != character.targetX || movement.targetCellY != character.targetY))
    {
        walkToTarget(world, character, pathFinder, blockingGrid);
    }

    // Each step turns by ten degrees per remaining tick, so the spin slows down: 3 ticks turn 30,
    // 20 and 10 degrees, 60 in all.
    if (character.hitTicks > 0)
    {
        float heading = std::fmod(movement.heading + 10.0f * static_cast<float>(character.hitTicks), 360.0f);
        // fmod keeps the sign of its input, so -30 stays -30 and is brought to 330 here.
        if (heading < 0.0f)
        {
            heading += 360.0f;
        }
        movement.heading = heading;
        character.hitTicks -= 1;
    }

    // stepSlide comes first in the test so that slides advance for every kind. Only kinds that
    // move by sliding return to standing when it reports true.
    if (movement.stepSlide(ground) && slidesOnMove(kind))
    {
        stand(world, character);
    }
}

void WorldCharacters::stepAllMovement(const World& world, PathFinder& pathFinder,
                                      std::span<const std::uint8_t> blockingGrid)
{
    for (const auto& character : characters)
    {
        if (alive(*character))
        {
            // Must come before the step, so the old position is still there to be saved.
            character->movement.savePrevious();
            stepMovement(world, *character, pathFinder, blockingGrid);
        }
    }
}

void WorldCharacters::setHeading(std::uint16_t id, float degrees)
{
    WorldCharacter* character = find(id);
    if (character != nullptr && character->dying == 0)
    {
        character->movement.heading = degrees;
    }
}

// Players only; other kinds keep the level that add gave them.
void WorldCharacters::setStatusLevel(std::uint16_t id, std::int32_t value)
{
    WorldCharacter* character = find(id);
    if (character != nullptr && character->kind == CharacterPlayer)
    {
        character->statusLevel = value;
    }
}

// Kept on the character as well as the body: movement reads the character's copy, and rebuildBody
// passes it on to a new body.
void WorldCharacters::setStateEffects(std::uint16_t id, std::uint16_t bits)
{
    WorldCharacter* character = find(id);
    if (character == nullptr)
    {
        return;
    }
    character->stateEffects = bits;
    if (character->body)
    {
        character->body->stateEffects = bits;
    }
}

void WorldCharacters::setBodyEffect(std::uint16_t id, std::uint8_t value)
{
    WorldCharacter* character = find(id);
    if (character != nullptr && character->kind == CharacterPlayer && character->body)
    {
        character->body->wearsCape = value != 0;
    }
}

// At most one body carries the mark, so setting it on one character clears all the others. An
// unknown id leaves the present mark alone, and a value of 0 clears it everywhere.
void WorldCharacters::setMarked(std::uint16_t id, std::int32_t value)
{
    if (find(id) == nullptr)
    {
        return;
    }
    for (const auto& character : characters)
    {
        if (character->body)
        {
            character->body->carriedQuestWeapon = character->id == id ? value : 0;
        }
    }
}

// Replaces the whole look, whereas changeEquipmentItem applies a single item record to the
// existing one.
void WorldCharacters::setEquipmentLook(std::uint16_t id, const AppearanceBytes& bytes)
{
    WorldCharacter* character = find(id);
    if (character != nullptr && character->kind == CharacterPlayer && character->body)
    {
        character->body->equipment = decodeEquipmentLook(bytes, clientInfo());
    }
}

void WorldCharacters::changeEquipmentItem(std::uint16_t id, const ItemBytes& record)
{
    WorldCharacter* character = find(id);
    if (character != nullptr && character->kind == CharacterPlayer && character->body)
    {
        EquipmentLook look = character->body->equipment;
        look.applyChange(record);
        character->body->equipment = look;
    }
}

// Gives a player a new body of another kind in the same place, with the same equipment and state
// effects. It does nothing for a player that has no body yet.
void WorldCharacters::rebuildBody(std::uint16_t id, std::uint8_t flags)
{
    WorldCharacter* character = find(id);
    if (character == nullptr || character->kind != CharacterPlayer || !character->body)
    {
        return;
    }
    const Hero& old = *character->body;
    // Bit 2 means kind 3 whatever the lower bits say; otherwise they are the kind. Bit 3 is the
    // constructor's last argument. So 0x0A gives kind 2 with that bit set, and 0x05 gives kind 3.
    const std::int32_t bodyKind = (flags & 0x04) != 0 ? 3 : flags & 0x07;
    auto body = std::make_unique<Hero>(old.models(), bodyKind, old.position, old.angles, playerScale(bodyKind),
                                       (flags >> 3) & 1);
    body->equipment = old.equipment;
    body->stateEffects = character->stateEffects;
    // Has to come last, since it destroys the body that old refers to.
    character->body = std::move(body);
}

// Expects a 256 by 256 grid with one byte per cell and leaves anything smaller untouched. Marks
// are only added here, never cleared.
void WorldCharacters::markBlockingCells(std::span<std::uint8_t> grid) const
{
    if (grid.size() < 65536)
    {
        return;
    }
    for (const auto& character : characters)
    {
        const std::int32_t x = character->movement.targetCellX;
        const std::int32_t y = character->movement.targetCellY;
        if (blocksCell(character->dying != 0, character->kind == CharacterPlayer, character->type) && inGrid(x, y))
        {
            // Rows are 256 cells long, so x = 5, y = 2 is index 517. The other bits of the cell
            // are kept.
            grid[static_cast<std::size_t>(y * 256 + x)] |= kCellOccupied;
        }
    }
}

} // namespace zq

// Every character the client shows around the own hero: other players, monsters, NPCs, summons and
// transformed players; their appearance from view entries, lookups, small setters and their movement.
#pragma once

#include "data/CharacterModels.hpp"
#include "data/EquipmentLook.hpp"
#include "graphics/AnimationState.hpp"
#include "graphics/Sprite.hpp"
#include "world/CharacterMovement.hpp"
#include "world/CharacterTypes.hpp"
#include "world/FallMotion.hpp"
#include "world/Hero.hpp"
#include "world/MonsterCloth.hpp"
#include "world/MonsterEffectTextures.hpp"
#include "world/MonsterTickOutput.hpp"
#include "world/MotionTrail.hpp"
#include "world/ObjectGlow.hpp"
#include "world/ParticleRequest.hpp"
#include "world/StanceRules.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class BodyRenderer;
class GameData;
class ModelRenderer;
class SpriteBatch;
class WorkerPool;
struct JointChain;
class ModelLibrary;
class PathFinder;
class PlayerModels;
class TextureCache;
class World;
struct Model;
struct PositionRecord;
struct ViewportEntry;
struct WalkRecord;

/// What a character is: 0 player, 1 monster or NPC, 2 summoned monster, 3 transformed player.
enum CharacterKind : std::int32_t
{
    CharacterPlayer = 0,
    CharacterMonster = 1,
    CharacterSummon = 2,
    CharacterTransformed = 3,
};

/// What the character's drawing hands to its held items.
struct HeldWeaponsContext
{
    float scale = 1.0f;
    Vec3 position;
    Vec3 lightColour{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    bool noGlowSprites = false;
};

/// Items held by a body that is not a player's.
struct HeldWeapons
{
    EquipmentLook::Part right;
    EquipmentLook::Part left;
    std::int32_t rightBone = 33;
    std::int32_t leftBone = 42;
    AnimationState rightAnimation;
    AnimationState leftAnimation;
    std::vector<Matrix3x4> itemPose;

    /// Advances the animations of both hands' item models for what the body plays.
    void tick(PlayerModels& models, std::int32_t bodyAction, float bodySpeed, float dt);
    /// Draws both items on their hand bones of `pose` at the step fraction `factor`; with `sprites` also
    /// their sparkles, emitter particles and glow. `key` keeps the sparkles steady within one 40 ms window.
    void draw(ModelRenderer& renderer, BodyRenderer& body, PlayerModels& models, std::span<const Matrix3x4> pose,
              const HeldWeaponsContext& context, float factor, float timeMs, std::int32_t smooth,
              std::vector<Sprite>* sprites, std::uint16_t key);
};

/// A death effect the owning scene turns into debris or a burst.
struct CharacterEffectEntry
{
    DebrisKind kind = DebrisKind::Blood;
    Vec3 position;
    float heading = 0.0f;
    Vec3 colour;
    Vec3 firstPoint;
    Vec3 secondPoint;
};

/// Where a character's head turns to.
struct LookState
{
    float targetYaw = 0.0f;
    float targetPitch = 0.0f;
    float spare = 0.0f;
    Vec3 current;
    Vec3 previous;
    std::optional<std::uint16_t> targetId;
    bool targetIsHero = true;
};

/// One character. `modelInfo` is the catalog record: its `kind` is the category (0 numbered monster model,
/// 1 NPC, 2 human body, 3 skeleton body on the player skeleton, 4 map object, 5 other model).
struct WorldCharacter
{
    std::uint16_t id = 0;
    std::int32_t kind = CharacterMonster;
    std::int32_t type = -1;
    std::string name;             ///< code-page bytes, as the server sends and compares them
    std::string displayName;      ///< `name` in UTF-8 for the screen, converted once when the character is added
    std::int32_t statusLevel = 3; ///< above 5 the character shows as hostile
    CharacterModelInfo modelInfo;
    Model* model = nullptr;
    std::vector<Model*> extraModels;
    std::unique_ptr<Hero> body; ///< players and human-body characters only
    CharacterMovement movement;
    AnimationState animation;
    std::int32_t targetX = 0;
    std::int32_t targetY = 0;
    std::int32_t direction = 0;
    std::int32_t walkTicks = 0; ///< 40 and above runs
    float alpha = 1.0f;
    float previousAlpha = 1.0f;
    float targetAlpha = 1.0f;
    std::int32_t dying = 0;
    float fade = 0.0f;
    float sink = 0.0f;
    float previousSink = 0.0f;
    std::int32_t attackCount = 0;
    std::int32_t attackTicks = 0;
    std::int32_t lastHitValue = 0;
    MotionTrail trail;
    HeldWeapons heldWeapons;
    std::unique_ptr<MonsterCloth> cloth;
    std::int32_t standAction = -1;
    float trailTime = 0.0f;
    std::uint16_t stateEffects = 0;
    ObjectGlow effectState;
    FallMotion fall; ///< a body thrown off a ledge when it dies
    float tilt = 0.0f;
    float previousTilt = 0.0f;
    bool deathEffectStarted = false;
    bool removeNow = false;
    std::int32_t hitTicks = 0;
    float bobPhase = 0.0f;
    std::vector<ParticleRequest> queuedParticles;  ///< waiting for the next monster effect step
    std::vector<ParticleRequest> queuedParticles2; ///< emptied by every monster effect step
    bool deathEffectDone = false;
    bool visible = false; ///< set by every draw
    std::vector<Matrix3x4> pose;
    LookState look;
    std::vector<Matrix3x4> poseScratch;
    std::vector<Matrix3x4> trailPose;
    std::vector<TrailSample> trailSegments;

    /// The category of the catalog record; -1 for players, which have no record.
    std::int32_t category() const { return kind == CharacterPlayer ? -1 : modelInfo.kind; }
    /// The catalog's model kind for category 0, -1 for every other category.
    std::int32_t modelKind() const;
};

/// One point per triangle corner of the first mesh whose vertex hangs on a bone inside the pose, placed like
/// the character (with the gate offset on y); shared corners give a point each time.
void boneVertexPoints(const WorldCharacter& character, std::span<const Matrix3x4> pose, std::vector<Vec3>& out);

/// One character that can be seen in the frame being drawn.
struct CharacterDrawEntry
{
    WorldCharacter* character = nullptr;
    Vec3 position; ///< interpolated, raised by the height offset and lowered by the sinking
    Vec3 terrainLight;
    Vec3 colour; ///< the colour kind's vector plus the terrain light (a tenth of it when the model is unlit)
    float alpha = 1.0f;
    float groundHeight = 0.0f; ///< set only while the body is falling
    bool hasGroundHeight = false;
    // What the pose of a character without a body was evaluated with; its cloth is prepared with the same.
    ActionFrame frame;
    PoseOptions poseOptions;
};

/// The drawing's point test: false for a point off screen. An empty test lets every point through.
using CharacterVisibilityTest = std::function<bool(Vec3)>;

/// A list the characters append to and the owning scene takes each tick.
template <typename T> class HandOver
{
public:
    void push(T value) { mPending.push_back(std::move(value)); }
    const std::vector<T>& pending() const { return mPending; }
    /// The entries appended since the last take; valid until the next take.
    const std::vector<T>& take()
    {
        mTaken.clear();
        mTaken.swap(mPending);
        return mTaken;
    }

private:
    std::vector<T> mPending;
    std::vector<T> mTaken;
};

struct SpeechRequest
{
    std::uint16_t id = 0;
    std::int32_t textId = 0;
};

struct NameMatch
{
    std::uint16_t id = 0;
    std::int32_t statusLevel = 0;
};

struct LabelAnchor
{
    Vec3 position;
    float height = 0.0f;
};

/// One per scene; main thread only; not copyable.
class WorldCharacters
{
public:
    /// The catalog lookup: type, client information, folder number.
    using Catalog = std::function<CharacterModelInfo(std::int32_t, const ClientInfo&, std::int32_t)>;

    /// Any pointer may be null: without a library no model loads, without player models players get no body,
    /// without a texture cache the effect textures stay empty.
    WorldCharacters(ModelLibrary* models, PlayerModels* playerModels, const GameData* gameData, TextureCache* textures);
    WorldCharacters(const WorldCharacters&) = delete;
    WorldCharacters& operator=(const WorldCharacters&) = delete;

    /// Every random choice of the characters draws from it; tests seed it.
    std::mt19937 rng;
    HandOver<std::string_view> sounds; ///< static data paths
    HandOver<std::uint16_t> finishedAttacks;
    HandOver<Vec3> gatePoints;
    HandOver<Vec3> gatePointsKind60;
    HandOver<SpeechRequest> speechRequests;
    HandOver<CharacterEffectEntry> deathEffects;
    std::int32_t mapNumber = -1;
    std::uint16_t heroId = 0;
    Vec3 heroPosition;
    std::int32_t attackSpeed = 0;
    std::int32_t magicSpeed = 0;
    std::function<bool(int)> isTwoHanded;
    std::int32_t folderNumber = 1;
    std::vector<std::unique_ptr<WorldCharacter>> characters;
    MonsterEffectTextures effectTextures;
    /// characterModel unless replaced.
    Catalog catalog;
    /// The scratch output of the monster effect step, refilled for each monster.
    MonsterTickOutput tickOutput;

    void clear();
    /// Adds or replaces (in its list position) the character of the entry. A new id while the list holds
    /// `constants::kMaxWorldCharacters` first removes the oldest character that was not visible at the last
    /// draw, or the oldest of all when every one was.
    void add(const World& world, const ViewportEntry& entry, PathFinder& pathFinder,
             std::span<const std::uint8_t> blockingGrid);
    void remove(std::uint16_t id);
    WorldCharacter* find(std::uint16_t id);
    const WorldCharacter* find(std::uint16_t id) const;
    std::optional<std::uint16_t> firstInRadius(Vec3 centre, float radius, std::uint16_t excludedId) const;
    /// Living visible monsters that are neither NPCs nor traps, and the character `id` of any kind; in list
    /// order, at most `limit`.
    std::vector<std::uint16_t> findInRadius(Vec3 centre, float radius, std::uint16_t id, std::size_t limit) const;
    /// The first player whose name equals `name` byte for byte.
    std::optional<NameMatch> findByName(std::string_view name) const;
    std::optional<LabelAnchor> labelAnchor(std::uint16_t id, float factor) const;
    /// Pairs of points (bone, parent) of the current pose; empty without a skeleton or for an unknown id.
    std::vector<Vec3> bones(std::uint16_t id);
    StanceContext stanceOf(const World& world, const WorldCharacter& character) const;

    // Session-driven orders.
    void handleMove(const World& world, const WalkRecord& order, PathFinder& pathFinder,
                    std::span<const std::uint8_t> blockingGrid);
    void slideTo(const PositionRecord& order);
    void walkToTarget(const World& world, WorldCharacter& character, PathFinder& pathFinder,
                      std::span<const std::uint8_t> blockingGrid);

    // Setters; an unknown id does nothing.
    void setHeading(std::uint16_t id, float degrees);
    void setStatusLevel(std::uint16_t id, std::int32_t value);
    void setStateEffects(std::uint16_t id, std::uint16_t bits);
    void setBodyEffect(std::uint16_t id, std::uint8_t value);
    void setMarked(std::uint16_t id, std::int32_t value);
    void setEquipmentLook(std::uint16_t id, const AppearanceBytes& bytes);
    void changeEquipmentItem(std::uint16_t id, const ItemBytes& record);
    void rebuildBody(std::uint16_t id, std::uint8_t flags);
    /// Sets the occupied bit in the target cell of every character that blocks.
    void markBlockingCells(std::span<std::uint8_t> grid) const;

    void stand(const World& world, WorldCharacter& character);
    void startMoveAnimation(const World& world, WorldCharacter& character);

    /// The movement part of one tick for one living character.
    void stepMovement(const World& world, WorldCharacter& character, PathFinder& pathFinder,
                      std::span<const std::uint8_t> blockingGrid);
    /// Saves the previous position of every living character and moves it one tick. The scene moves them within
    /// tick, with the rest of their step; the tests, benchmark and fuzz target step the movement alone here.
    void stepAllMovement(const World& world, PathFinder& pathFinder, std::span<const std::uint8_t> blockingGrid);

    // Time.
    /// One fixed step of 0.04 s of every character: dying, fading, sinking, attacks, movement, removal.
    void tick(const World& world, PathFinder& pathFinder, std::span<const std::uint8_t> blockingGrid);
    /// What the owner does with one monster's output; it must not add or remove characters.
    using TickOutputHandler = std::function<void(std::uint16_t, const MonsterTickOutput&)>;
    /// One fixed step of the monsters' effects, right after tick: weapon lights for every visible character,
    /// then for each monster with a model its emitters, head turn, skill visuals and queued particles. Lights
    /// and sounds are taken here; the rest goes to `handler` (may be empty) one monster at a time.
    void monsterEffectsTick(World& world, float clockMs, const TickOutputHandler& handler);
    /// Advances alphas, bodies and animations by dt seconds and chooses idle actions.
    void animate(float dt, std::mt19937& engine);

    // Combat and pose orders; an unknown id does nothing.
    void handleAction(const World& world, std::uint16_t id, std::int32_t directionCode, std::int32_t serverAction);
    void startSkillAction(std::uint16_t id, std::int32_t action, float speed, std::optional<float> heading,
                          std::int32_t skill, std::optional<std::uint16_t> target);
    void onHit(std::uint16_t id, std::int32_t value, bool reaction);
    void startDeath(std::uint16_t id, bool immediateEffect, const World* world);
    void markHit(std::span<const std::uint16_t> ids, std::int32_t skill);
    void standUp(const World& world, std::uint16_t id);
    void startActionForAllPlayers(std::int32_t action);

    /// Whether the action started fresh (it restarts all the same when it was already running).
    bool playMonsterAction(WorldCharacter& character, std::int32_t action);
    void playMonsterSound(const WorldCharacter& character, std::int32_t slot, std::int32_t count);
    float monsterActionSpeed(const WorldCharacter& character, std::int32_t action) const;
    /// Runs once per character.
    void startDeathEffect(WorldCharacter& character);
    void emitDeathBurst(WorldCharacter& character, const Skeleton& skeleton);
    void stepMonsterTrail(WorldCharacter& character, float dt, const Skeleton& skeleton);

    // Drawing and picking.
    /// The visible characters of the last draw, in list order; reused from frame to frame.
    std::vector<CharacterDrawEntry> drawList;

    /// One frame of every visible character: the draw list, the poses (on the pool when given, grain 8, else
    /// in order on the calling thread), then shadows, outlines, bodies, overlays, glow sprites, extra models
    /// and held items. tickFactor interpolates between ticks, frameFactor and frameStep place the frame for
    /// the animations; the sprite list, the chain list and the pool may be null.
    void draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float tickFactor, float frameFactor,
              float frameStep, float timeMs, bool smooth, bool shadows, const CharacterVisibilityTest& isVisible,
              std::vector<Matrix3x4>& poseBuffer, std::optional<std::uint16_t> selected, std::vector<Sprite>* sprites,
              std::vector<JointChain>* chains, WorkerPool* pool);
    /// The cloth of every visible character, from the points of the last draw.
    void drawCloth(SpriteBatch& batch) const;
    /// The weapon trail of every visible character.
    void drawTrails(SpriteBatch& batch, float frameFactor) const;
    /// The effect trails of every visible character without a body, and the ground circles of types 232 and
    /// 233 (from alpha 0.3, never on map 10).
    void addMonsterSprites(SpriteBatch& batch, const World& world, float tickFactor, float timeMs,
                           std::vector<Sprite>& sprites) const;
    /// The character under a ray of the pick class (0 monsters, 1 players, summons and transformed players,
    /// 2 NPCs) whose position is nearest the ray's origin; never a dying one or a trap.
    std::optional<std::uint16_t> pick(Vec3 origin, Vec3 direction, std::int32_t pickClass, const World& world,
                                      std::int32_t heroTile) const;
    /// The item types 132, 133 and 134 carry on bone 1 of `pose`; nothing for other types.
    void drawSpecialHeldItem(ModelRenderer& renderer, BodyRenderer& body, const WorldCharacter& character,
                             std::span<const Matrix3x4> pose, Vec3 position, Vec3 colour, float alpha, float timeMs,
                             bool smooth, std::vector<Sprite>* sprites);

    ModelLibrary* models() const { return mModels; }
    PlayerModels* playerModels() const { return mPlayerModels; }
    const GameData* gameData() const { return mGameData; }

private:
    const ClientInfo* clientInfo() const;
    /// The skeleton the character's own animation plays on: the player body's for category 3, else its model's.
    const Skeleton* skeletonOf(const WorldCharacter& character) const;
    void playOnSkeleton(WorldCharacter& character, std::int32_t action);
    void pushMonsterIdleSound(const WorldCharacter& character);
    void tickDying(const World& world, WorldCharacter& character);
    void tickAttack(WorldCharacter& character);
    void animateOne(WorldCharacter& character, float dt, std::mt19937& engine);
    void chooseIdleAction(WorldCharacter& character, std::mt19937& engine);
    void evaluatePose(const WorldCharacter& character, const Skeleton& skeleton, float frameFactor,
                      std::vector<Matrix3x4>& out) const;
    /// The pose of one draw-list entry; touches only that entry and its character.
    void computeDrawPose(CharacterDrawEntry& entry, float tickFactor, float frameFactor, float frameStep,
                         bool smooth) const;
    void drawEntry(ModelRenderer& renderer, BodyRenderer& body, const World& world, const CharacterDrawEntry& entry,
                   float tickFactor, float frameFactor, float frameStep, float timeMs, bool smooth, bool shadows,
                   std::vector<Matrix3x4>& poseBuffer, std::optional<std::uint16_t> selected,
                   std::vector<Sprite>* sprites, std::vector<JointChain>* chains);

    ModelLibrary* mModels;
    PlayerModels* mPlayerModels;
    const GameData* mGameData;
    std::vector<Matrix3x4> mSpecialItemPose;
};

} // namespace zq

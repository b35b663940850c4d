// Every visual effect a skill, arrow, hit or world event leaves in the world scene, as plain records whose
// `kind` (a SkillEffectKind) picks the behaviour, plus the blood stains on the ground.
#pragma once

#include "core/Math.hpp"
#include "effects/EffectFrame.hpp"
#include "effects/SkillCast.hpp"
#include "effects/SkillEffectKinds.hpp"
#include "effects/SkillEffectWorld.hpp"
#include "graphics/AnimationState.hpp"
#include "world/SkillEffectPieceRequest.hpp"
#include "world/SkillEffectRequest.hpp"

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace zq
{

struct Model;
class ModelLibrary;
class Texture;
class TextureCache;
struct CharacterEffectEntry;
struct Joint;
class ModelRenderer;
class BodyRenderer;
class SpriteBatch;
struct Sprite;

struct SkillEffect
{
    std::int32_t id = 0;
    SkillEffectKind kind = SkillEffectKind::Shard;
    std::int32_t subtype = 0; ///< the kind's variant (SkillEffectKinds.hpp)
    Model* model = nullptr;
    Vec3 position;
    Vec3 previousPosition;
    Vec3 angles; ///< degrees; z is the heading
    Vec3 velocity;
    float animationSpeed = 0.3f;
    AnimationState animation;
    std::int32_t life = 0;
    float scale = 0.9f;
    float alpha = 1.0f;
    std::int32_t brightMesh = -1;
    float brightness = 1.0f;
    float scrollU = 0.0f;
    float scrollV = 0.0f;
    bool blendFlag = false;
    Vec3 lightColour;
    float verticalSpeed = 0.0f;
    std::uint16_t characterKey = 0;
    bool hasCharacter = false;
    bool sendsHits = false;
    std::uint16_t extraTargetKey = 0xFFFF;
    std::int32_t skill = 0;
    std::uint8_t hitSerial = 0;
    bool ice = false;
    bool noTrail = false;
    std::int32_t hiddenMesh = -1; ///< -2: the model is not drawn at all
    std::int32_t piercing = 0;
    ArrowKind arrowKind = ArrowKind::None;
    std::int32_t kindParameter = 0;
    std::int32_t stepCount = 0;
    std::uint16_t timerKey = 0;
    bool hasTimerKey = false;
    std::int32_t parentId = 0;
    Vec3 spinAngles;
    Vec3 spinSpeeds;
    Vec3 savedAngles;
    std::int32_t itemType = -1;
    std::int32_t itemLevel = 0;
    Vec3 anchor;
    Vec3 swingOffset;
    float swingHeading = 0.0f;
    float flicker = 1.0f;
    bool interpolatePending = false;
    Vec3 previousAngles;
    Vec3 previousLightColour;
    float previousScale = 0.9f;
    float previousAlpha = 1.0f;
    float previousBrightness = 1.0f;
    float previousScrollU = 0.0f;
    float previousScrollV = 0.0f;
    float previousFlicker = 1.0f;
};

struct GroundStain
{
    Vec3 position;
    float rotation = 0.0f; ///< degrees; drawn turned by minus this
    Vec3 colour;
    float size = 0.0f;
    float alpha = 0.0f;
    std::int32_t life = 0;
    float previousSize = 0.0f;
    float previousAlpha = 0.0f;
};

class SkillEffects
{
public:
    static constexpr std::size_t kMaxEffects = 200;
    static constexpr std::size_t kMaxStains = 100;

    SkillEffects(ModelLibrary& models, TextureCache& textures);
    /// Without models or textures: pieces fly without a model (headless tools and tests).
    SkillEffects() = default;

    void clear();
    SkillEffect& addEffect(SkillEffectKind kind, Model* model, Vec3 position, Vec3 angles, Vec3 lightColour,
                           std::int32_t subtype);
    void tick(const SkillEffectWorld& world);
    /// The end of a step: drops the newest pending effects beyond 200 in all.
    void capPending();
    /// One active effect's per-kind behaviour with the step's flicker value.
    void tickEffect(SkillEffect& effect, const SkillEffectWorld& world, float flicker);
    /// The bound character is known and within 100 units of the effect, measured in x and y.
    bool characterReached(const SkillEffect& effect, const SkillEffectWorld& world) const;
    /// The step of a flying arrow (SkillEffectKind::Shot): its light, trail and hit test by arrow kind.
    void tickShot(SkillEffect& effect, const SkillEffectWorld& world, float flicker);
    /// A plain shot ends at the first character it meets; a piercing own shot reports hits on its way.
    void shotHitCheck(SkillEffect& effect, const SkillEffectWorld& world);
    /// The charge at the bound character (SkillEffectKind::Charge), counted in its own steps.
    void tickCharge(SkillEffect& effect, const SkillEffectWorld& world, float flicker);

    /// A type-5 particle in a grey light and the explosion sound.
    void spawnBurst(Vec3 position, Vec3 angles, float grey, float scale, std::int32_t subtype,
                    const SkillEffectWorld& world);
    /// One stage of the meteor storm around the centre: stage 0 drops five meteors at once, stages 1 to 21
    /// share 25 between them, any other stage drops nothing.
    void meteorStormStep(Vec3 centre, float heading, std::int32_t stage, const SkillEffectWorld& world);
    /// A sweep afterimage (SkillEffectKind::SweepTrail) following its holder; blend scales its light.
    void stepSweepTrail(SkillEffect& effect, const SkillEffectWorld& world, float blend);
    /// A spark rising from a bone of its character (SkillEffectKind::BoneSparks and SkillEffectKind::RisingSpark).
    void stepRisingOnBone(SkillEffect& effect, const SkillEffectWorld& world);
    /// The riding spear (SkillEffectKind::RidingSpear): charge pieces, then spears from the thirteenth step on.
    void stepRidingSpear(SkillEffect& effect, const SkillEffectWorld& world);
    /// The falling staff and star, the piercing orb, the growing ball, the snowball, the spinner and the spark
    /// trail; blend scales their light.
    void stepFlyingKinds(SkillEffect& effect, const SkillEffectWorld& world, float blend);

    /// One arrow of its kind (a number cast past the kinds adds nothing), with its extra joints and, for skill
    /// 52, its piercing flash.
    void spawnArrow(ArrowKind arrowKind, Vec3 origin, Vec3 angles, const SkillCast& shot, std::int32_t piercing,
                    const SkillEffectWorld& world);
    /// The piercing flash riding on the parent effect, with four circling joints; wide is 0 or 1.
    void spawnPiercing(std::int32_t parentId, Vec3 position, Vec3 angles, Vec3 colour, const SkillEffectWorld& world,
                       std::int32_t wide);

    std::optional<Vec3> effectPosition(std::int32_t id) const;
    std::optional<EffectFrame> effectFrame(std::int32_t id) const;

    void spawnShard(const Vec3& position, const Vec3& angles, const Vec3& lightColour, std::int32_t subtype,
                    std::mt19937& engine, bool ice);
    void spawnShard(const Vec3& position, const Vec3& angles, const Vec3& lightColour, std::int32_t subtype,
                    const SkillEffectWorld& world, bool ice);
    void spawnModelShard(const char* path, const Vec3& position, const Vec3& angles, const Vec3& lightColour,
                         std::mt19937& engine);
    void spawnDebris(const CharacterEffectEntry& entry, SkillEffectWorld& world);
    void addStain(const SkillEffectPieceRequest& request, std::mt19937& engine);
    void tickStains();

    /// Reports the characters an own effect reaches around the point; false when none or not an own effect.
    bool reportAreaHit(const SkillEffect& effect, Vec3 point, float radius, const SkillEffectWorld& world);
    /// A ground crack (SkillEffectKind::GroundCrack); its number picks the model, the life and the bright mesh.
    SkillEffect& spawnEarthQuakePiece(std::int32_t number, Vec3 position, Vec3 angles, float scale, Vec3 lightColour);
    /// A stone shard thrown up somewhere within 150 units of the effect.
    void scatterShard(const SkillEffect& effect, const SkillEffectWorld& world);
    /// The weapon that circles its anchor, smashes into the ground and cracks it (SkillEffectKind::ThrownWeapon).
    void stepThrownWeapon(SkillEffect& effect, const SkillEffectWorld& world);
    /// The two cracks of an item event.
    void spawnItemEventEffect(Vec3 position);

    /// A ground ring (SkillEffectKind::GroundRing) at a character, for a session event.
    void spawnLinked(Vec3 position, Vec3 angles);
    /// A burning patch (SkillEffectKind::Flames), for a world object's request.
    void spawnLinkedStep(Vec3 position, Vec3 angles);
    /// Ice crystals round a frozen character: the turning crystal of an earlier freeze of the same character
    /// goes, the new turning one and one lying beside it come, each with three puffs of frost.
    void spawnIceCrystals(std::uint16_t key, Vec3 position, float heading, Vec3 lightColour,
                          const SkillEffectWorld& world);
    /// The glow in the own character's hand while casting (SkillEffectKind::CastGlow); it starts at scale 0.
    void spawnCastEffect(std::uint16_t key);
    /// The bound aura (SkillEffectKind::BoneSparks) that replaces any earlier aura of the same character.
    void spawnAttackEffect(std::uint16_t key, Vec3 position);
    /// The magic circle under an arriving character (SkillEffectKind::MagicCircle) with a ring of light above it.
    void spawnMagicCircle(std::uint16_t key, Vec3 position, float heading, Vec3 lightColour,
                          const SkillEffectWorld& world);
    /// A pillar of light (SkillEffectKind::LightPillar) and its sound.
    void spawnMagicBurst(Vec3 position, const SkillEffectWorld& world);

    /// What one monster skill request asks for: effects, joints or particles; kinds outside 0..12 add nothing.
    void spawnCharacterSkill(const SkillEffectRequest& request, std::uint16_t casterKey, const SkillEffectWorld& world);
    /// Eight explosions in a ring of 220 around the centre, each with two stone shards.
    void spawnStoneRing(Vec3 centre, const SkillEffectWorld& world);
    /// Two short joints at a melee hit, owned by the striker.
    void spawnHitJoint(Vec3 position, float heading, std::uint16_t ownerKey, const SkillEffectWorld& world);
    /// The one-tick beam (SkillEffectKind::Laser) of a joint exactly 80 wide; a hit-carrying joint reports area hits on
    /// every fifteenth life step.
    void spawnLaser(const Joint& joint, const SkillEffectWorld& world);
    /// Moves the first living active effect with the id to the point and runs its shot hit check.
    void retarget(std::int32_t id, Vec3 point, const SkillEffectWorld& world);

    /// One tumbling gate fragment (SkillEffectKind::GatePiece); false, with nothing drawn, when 200 effects exist.
    bool spawnGatePiece(bool variant, Vec3 position, Vec3 lightColour, std::mt19937& engine);
    /// One tumbling stone-coffin fragment (SkillEffectKind::CoffinPiece); false, with nothing drawn, when 200 effects
    /// exist.
    bool spawnCoffinPiece(bool variant, Vec3 position, Vec3 angles, Vec3 lightColour, std::mt19937& engine);
    /// Gate fragments from some of a dying gate's surface points; stops at the first refused fragment.
    void scatterGateFragments(std::span<const Vec3> points, const SkillEffectWorld& world);
    /// Coffin fragments from some of a stone coffin's surface points; stops at the first refused fragment.
    void randomCoffins(std::span<const Vec3> points, const SkillEffectWorld& world);
    /// Up to five fragments knocked off a stone coffin by a hit, 100 to 129 units above its position.
    void spawnCoffinBurst(Vec3 position, Vec3 angles, Vec3 lightColour, const SkillEffectWorld& world);

    /// The effects, joints, particles, area hits and sound of one cast, by its skill number (1 to 56; other
    /// numbers show nothing). Nothing at all when the caster is not found.
    void spawnForSkill(const SkillCast& cast, const SkillEffectWorld& world);
    /// A bow or crossbow shot from the caster: one arrow, or three fanned 15 degrees apart for spread 1.
    void spawnArrowShot(const SkillCast& cast, std::int32_t spread, const SkillEffectWorld& world);
    /// Makes the effect draw as the item's model with its glow.
    static void makeItemShot(SkillEffect& effect, std::int32_t itemType, std::int32_t itemLevel);
    /// The turning rings and fading ground glow that a session event marks a cell with.
    void spawnKind45(Vec3 position, float heading);
    /// A stone falling from above and behind the point of a world object's request.
    void spawnDungeonStones(Vec3 position, Vec3 angles, Vec3 lightColour, std::mt19937& engine);
    /// The area hit of a striking joint, reported as its own; adds no effect.
    bool spawnFromJoint(const Joint& joint, const SkillEffectWorld& world);
    /// The model of an item through the model library; null when the item has none. `data` may be null.
    Model* loadItemModel(std::int32_t itemType, const GameData* data) const;
    /// A skill model through the model library with the skills' texture folder; null without a library.
    Model* loadSkillModel(const char* path) const;
    /// Lightning from the caster's hand bones 33 and 42 to the end point; stops at the first bone not found.
    void spawnHandBeams(std::uint16_t casterKey, std::uint16_t targetKey, Vec3 end, const SkillEffectWorld& world);
    /// A growing ball flying ahead with two rings of twenty sparks each.
    void spawnRingBlast(const Vec3& position, const Vec3& angles, const Vec3& lightColour,
                        const SkillEffectWorld& world);
    /// A snowball homing on the target.
    SkillEffect& spawnSnowball(const Vec3& position, const Vec3& angles, const Vec3& lightColour,
                               std::uint16_t targetKey);

    /// The frame's stains, decals, ring bands, sprites and models, placed at the fraction t between the last
    /// two steps. Decals and ring bands go to the batch, billboards to the sprite list; the scratch vector
    /// holds each model's pose. Changes no effect.
    void draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float t, float clockMs, bool smooth,
              std::vector<Matrix3x4>& scratch, SpriteBatch& batch, std::vector<Sprite>& sprites) const;

    ModelLibrary* modelLibrary = nullptr;
    Texture* shiny03Texture = nullptr;
    Texture* spark03Texture = nullptr;
    Texture* flame01Texture = nullptr;
    Texture* magicGroundTexture = nullptr;
    Texture* flareTexture = nullptr;
    Texture* shiny02Texture = nullptr;
    Texture* lightningTexture = nullptr;
    Texture* bab2Texture = nullptr;
    Texture* bloodTexture = nullptr;
    Texture* magicCircleTexture = nullptr;
    std::vector<GroundStain> stains;
    GameData* gameData = nullptr;
    std::vector<SkillEffect> active;
    std::vector<SkillEffect> pending;
    std::int32_t nextId = 1;
    std::uint8_t castSerial = 0;

private:
    /// One unsigned draw of the engine. The steps draw with an unqualified draw(engine); inside the class the
    /// frame draw above would hide the free helpers of that name, so this overload keeps them working.
    static std::uint32_t draw(std::mt19937& engine) { return static_cast<std::uint32_t>(engine()); }
    /// The scene's engine, or the container's own when the record carries none.
    std::mt19937& engineOf(const SkillEffectWorld& world) { return world.rng != nullptr ? *world.rng : fallbackEngine; }
    std::mt19937 fallbackEngine;
    const SkillEffect* find(std::int32_t id) const;
    /// Steps an effect just added to pending once, as kinds that spawn helpers ask, and takes one step of life.
    void stepSpawned(std::size_t pendingIndex, const SkillEffectWorld& world, float flicker);
    void stepBasicKind(SkillEffect& effect, const SkillEffectWorld& world, float flicker);
    void stepFollowingKind(SkillEffect& effect, const SkillEffectWorld& world);
    void stepAfterimage(const SkillEffect& effect, const SkillEffectWorld& world);
    void stepBoneSparks(SkillEffect& effect, const SkillEffectWorld& world);
    void stepRider(SkillEffect& effect, const SkillEffectWorld& world);
    void stepStrikeCountdown(SkillEffect& effect, const SkillEffectWorld& world);
    void stepOrbitSparks(SkillEffect& effect, const SkillEffectWorld& world);
    void stepEarthQuake(SkillEffect& effect, const SkillEffectWorld& world, float flicker);
    bool spawnFragment(bool gate, bool variant, Vec3 position, Vec3 angles, Vec3 lightColour, std::mt19937& engine);
};

/// Whether cracks may not appear on the cell under the point; false when no map is loaded.
bool crackBlocked(const World* world, Vec3 point);

/// Twenty fire sparks, a flash and the explosion sound at the point.
void spawnExplosion(Vec3 point, const SkillEffectWorld& world);

/// The sparks of a hit: one flash and twenty sparks, all at the point.
void spawnHitParticles(Vec3 position, Vec3 angles, const SkillEffectWorld& world);

/// A stone shard of subtype 0.
void spawnShards(SkillEffects& effects, const Vec3& position, const Vec3& angles, const Vec3& lightColour,
                 std::mt19937& engine);

/// The arrow of a shot (ArrowKind::None: nothing flies) from the hand items; the bow table of `data` comes first.
/// `data` may be null.
ArrowKind arrowModelIndex(std::int32_t rightItem, std::int32_t leftItem, const GameData* data);
/// One plain particle at the point in the given light.
void jointParticleBurst(Vec3 position, Vec3 angles, Vec3 light, const SkillEffectWorld& world);
/// Twelve quads of a band around the centre, from the inner radius on the ground out to the outer radius at
/// the height, turned by the rotation in degrees; white below, fading to black above.
void addRingBand(SpriteBatch& batch, const Texture* texture, Vec3 centre, float innerRadius, float outerRadius,
                 float height, float rotation);
/// The centre of an item's model, posed upright at its first frame, in the item's own frame; (0, 0, 0)
/// without a model or bones.
Vec3 itemPoint(const Model* model, std::int32_t itemType);

} // namespace zq

// The effect bridges: the records through which the skill effects and the joints ask the scene about
// characters, hit areas and shocks, and the monsters' effect step that turns each monster's tick output into
// effects. Every callable looks its key up at the moment it is called, so a record built early in a step still
// answers what the scene holds when it is asked; the hero's own key is always answered from the scene's hero
// state, never from the character list.
#include "core/SceneServices.hpp"
#include "effects/EffectBridges.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"

namespace zq
{

namespace
{

/// The entry a shock sets: the steps it sparks for.
constexpr std::int32_t kShockSteps = 35;
/// Most keys an area question answers.
constexpr std::size_t kRadiusResults = 5;

Vec3 positionOf(const CharacterMovement& movement)
{
    return {movement.x, movement.y, movement.z};
}

} // namespace

SkillEffectWorld WorldScene::effectWorld()
{
    const std::uint16_t own = services.session.objectIndex();
    SkillEffectWorld bridge;
    bridge.world = world ? &*world : nullptr;
    bridge.position = [this, own](std::uint16_t key) -> std::optional<Vec3>
    {
        if (key == own)
        {
            return positionOf(heroMovement);
        }
        const WorldCharacter* found = characters.find(key);
        return found != nullptr ? std::optional<Vec3>(positionOf(found->movement)) : std::nullopt;
    };
    bridge.facing = [this, own](std::uint16_t key)
    {
        if (key == own)
        {
            return heroMovement.heading;
        }
        const WorldCharacter* found = characters.find(key);
        return found != nullptr ? found->movement.heading : 0.0f;
    };
    bridge.busy = [this, own](std::uint16_t key)
    {
        if (key == own)
        {
            return heroHasAttackOrder();
        }
        // An attack under way counts until a skill action, a hit, the death or a move ends it.
        const WorldCharacter* found = characters.find(key);
        return found != nullptr && found->attackTicks != 0;
    };
    bridge.hasBody = [this, own](std::uint16_t key)
    {
        if (key == own)
        {
            return true;
        }
        const WorldCharacter* found = characters.find(key);
        return found != nullptr && found->body != nullptr;
    };
    bridge.bonePoint = [this, own](std::uint16_t key, std::int32_t bone, Vec3 offset) -> std::optional<Vec3>
    {
        if (key == own)
        {
            if (!hero)
            {
                return std::nullopt;
            }
            // The body's step pose follows the scene's hero, which may have moved since the body's last step.
            placeHeroBody();
            return hero->bonePoint(bone, offset);
        }
        WorldCharacter* found = characters.find(key);
        if (found == nullptr || !found->body)
        {
            return std::nullopt;
        }
        return found->body->bonePoint(bone, offset);
    };
    bridge.mountHeight = [this, own](std::uint16_t key)
    {
        if (key == own)
        {
            return hero ? hero->mountHeight() : 0.0f;
        }
        const WorldCharacter* found = characters.find(key);
        return found != nullptr && found->body ? found->body->mountHeight() : 0.0f;
    };
    bridge.inRadius = [this](Vec3 centre, float radius, std::uint16_t except)
    { return characters.findInRadius(centre, radius, except, kRadiusResults); };
    bridge.areaHit =
        [this](std::int32_t skill, Vec3 point, std::uint8_t serial, const std::vector<std::uint16_t>& targets)
    {
        characters.markHit(targets, skill);
        services.session.castAreaSkill(
            static_cast<std::uint8_t>(skill), static_cast<std::uint8_t>(static_cast<std::int32_t>(point.x / 100.0f)),
            static_cast<std::uint8_t>(static_cast<std::int32_t>(point.y / 100.0f)), serial, targets);
    };
    bridge.firstInRadius = [this](Vec3 centre, float radius, std::uint16_t except)
    { return characters.firstInRadius(centre, radius, except); };
    bridge.hasStateFlags = [this](std::uint16_t key, std::uint16_t mask)
    {
        const auto entry = stateEffects.find(key);
        return entry != stateEffects.end() && (entry->second & mask) == mask;
    };
    bridge.startShock = [this, own](std::uint16_t key)
    {
        if (key == own || characters.find(key) != nullptr)
        {
            shockEffects[key] = kShockSteps;
        }
    };
    bridge.typeInfo = [this, own](std::uint16_t key)
    {
        const WorldCharacter* found = key == own ? nullptr : characters.find(key);
        if (found == nullptr || found->kind == CharacterPlayer)
        {
            return std::pair<std::int32_t, std::int32_t>(-1, -1);
        }
        return std::pair<std::int32_t, std::int32_t>(found->type, found->modelKind());
    };
    bridge.sounds = &effectSounds;
    bridge.shake = &shake;
    bridge.clockMs = currentClockMs;
    bridge.step = tickCounter;
    bridge.particles = &particles;
    bridge.joints = &joints;
    bridge.rng = &engine;
    bridge.gameData = &services.gameData;
    return bridge;
}

JointWorld WorldScene::jointWorld(const SkillEffectWorld& effects)
{
    return bindJointWorld(skillEffects, effects);
}

void WorldScene::monsterEffectsStep()
{
    const EffectTargets targets{skillEffects, particles, joints, engine, currentClockMs};
    const std::function<SkillEffectWorld()> bridge = [this] { return effectWorld(); };
    characters.monsterEffectsTick(*world, currentClockMs,
                                  [&targets, &bridge](std::uint16_t id, const MonsterTickOutput& out)
                                  { spawnMonsterOutput(id, out, targets, bridge); });
    queueSounds(effectSounds);
    effectSounds.clear();
}

} // namespace zq

// The monster effects tick: weapon lights, then per monster its pose, its emitters, its head, its skill visuals
// and its queued particles, handed to the owning scene one monster at a time.
#include "world/MonsterEffectsTick.hpp"

#include "data/CharacterModels.hpp"
#include "graphics/Skeleton.hpp"
#include "world/CharacterMovement.hpp"
#include "world/CharacterTypes.hpp"
#include "world/MonsterSkills.hpp"
#include "world/ObjectEffects.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"
#include "world/WorldConstants.hpp"

#include <cmath>

namespace zq
{

namespace
{

using worldconstants::kDieAction;
// Runs one tick of effects for the world's characters. A first loop adds the lights of held items;
// a second takes the characters that have a model but no body, poses each one, runs its emitters,
// head movement and skill visuals, and gathers the results in a single tickOutput. Lights and
// sounds are passed on at once, and the handler sees the output before the next character clears
// it. The steps draw from one shared random engine, so reordering them changes the random values
// that follow.
constexpr std::int32_t kWalkAction = 2;
constexpr std::int32_t kNoLightStatus = 6;
constexpr std::int32_t kGatePointTicks = 25;

/// Chance 1 in 32: the low five bits of the next draw are 0.
bool oneIn32(std::mt19937& engine)
{
    return (static_cast<std::uint32_t>(engine()) & 31U) == 0;
}

float randomYaw(std::mt19937& engine)
{
    // Gives -64 to 63. The cast to signed comes before the subtraction, because an unsigned 0 - 64
    // would wrap to a huge number.
    return static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(engine()) & 127U) - 64);
}

} // namespace

// An empty result tells the caller to add no light.
std::optional<ItemLight> itemLight(std::int32_t itemType)
{
    if (itemType == 12)
    {
        return ItemLight{{0.8f, 0.64f, 0.4f}, 3};
    }
    if (itemType == 19 || itemType == 146 || itemType == 170)
    {
        return ItemLight{{0.64f, 0.4f, 0.24f}, 2};
    }
    return std::nullopt;
}

// Sets only the target angles; lookWobble() moves the head toward them. Action 0 picks random
// targets, a walk may follow the look target, other actions face forward, and the die action
// leaves the last target as it was.
void lookToward(LookState& look, std::int32_t action, Vec3 position, float heading, LookTarget target,
                std::mt19937& engine)
{
    if (action == kDieAction)
    {
        return;
    }
    if (action != 0)
    {
        look.targetYaw = 0.0f;
        look.targetPitch = 0.0f;
        look.spare = 0.0f;
        if (action == kWalkAction && target.present)
        {
            const float a = facingAngle(position.x, position.y, target.position.x, target.position.y);
            // With heading 10 and the target at 50 the difference is 40, so the head follows with
            // yaw 10 - 50 = -40. At 90 degrees or more the zeros set above remain.
            if (std::fabs(wrapAngle(a - heading)) < 90.0f)
            {
                look.targetYaw = wrapAngle(heading - a);
                // A fifth of the height difference, measured from 50 above the position: a target
                // at 150 seen from 0 gives (150 - 50) * 0.2 = 20.
                look.targetPitch = wrapAngle((target.position.z - (position.z + 50.0f)) * 0.2f);
            }
        }
        return;
    }
    // A new target comes once in 32 ticks on average and is held in between.
    if (oneIn32(engine))
    {
        look.targetYaw = randomYaw(engine);
        // Ranges from -16 to 31.
        look.targetPitch =
            static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(engine()) % 48U) - 16);
    }
}

void lookWobble(LookState& look, bool alive, std::mt19937& engine)
{
    // Has its own chance to replace the target lookToward() has just set, this time with a pitch
    // of -16 to 15.
    if (alive && oneIn32(engine))
    {
        look.targetYaw = randomYaw(engine);
        look.targetPitch =
            static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(engine()) & 31U) - 16);
    }
    look.previous = look.current;
    // Covers a fifth of the remaining angle per tick: from 0 toward 40 it goes to 8, then 14.4.
    // Wrapping the difference keeps the turn from going the long way round.
    look.current.x = wrapAngle(look.current.x + 0.2f * wrapAngle(look.targetYaw - look.current.x));
    look.current.y = wrapAngle(look.current.y + 0.2f * wrapAngle(look.targetPitch - look.current.y));
}

void WorldCharacters::monsterEffectsTick(World& world, float clockMs, const TickOutputHandler& handler)
{
    for (const auto& pointer : characters)
    {
        const WorldCharacter& character = *pointer;
        if (!character.visible || character.statusLevel >= kNoLightStatus)
        {
            continue;
        }
        std::int32_t right = character.heldWeapons.right.type;
        std::int32_t left = character.heldWeapons.left.type;
        // A character with a body takes its items from the equipment, which overrides the held
        // weapons read above.
        if (character.body)
        {
            right = character.body->equipment.rightHand.type;
            left = character.body->equipment.leftHand.type;
        }
        const Vec3 at{character.movement.x, character.movement.y, character.movement.z};
        for (const std::int32_t item : {right, left})
        {
            if (const std::optional<ItemLight> light = itemLight(item))
            {
                world.addLight(at, light->colour, light->radius);
            }
        }
    }

    // Kept outside the loop so its memory is reused.
    std::vector<Vec3> coffinPoints;
    for (const auto& pointer : characters)
    {
        WorldCharacter& character = *pointer;
        if (character.body || character.model == nullptr)
        {
            continue;
        }
        const Skeleton* skeleton = skeletonOf(character);
        const bool full = skeleton != nullptr && skeleton->actionCount() >= 1 && character.visible;
        if (!full)
        {
            resetEmitterTrails(character.effectState);
            // lookWobble() is skipped for this character, so without this the last head movement
            // would stay as a difference between the two.
            character.look.previous = character.look.current;
            // Off screen only a running skill step goes on, so its visuals still start and end on time.
            if (skeleton == nullptr || character.effectState.pending.step == 0)
            {
                continue;
            }
        }

        // The skeleton cannot be null here: the full case requires one and the other case has left
        // the loop without one.
        evaluatePose(character, *skeleton, 1.0f, character.poseScratch);

        const CharacterMovement& movement = character.movement;
        MonsterPose pose;
        pose.type = character.type;
        pose.model = &character.modelInfo;
        pose.mapNumber = world.mapNumber;
        pose.clockMs = clockMs;
        pose.action = character.animation.current.action;
        pose.frame = character.animation.current.frame;
        pose.colourKind = character.modelInfo.effectKind;
        pose.dead = character.dying > 0;
        pose.position = {movement.x, movement.y + gateMonsterOffset(character.modelInfo),
                         movement.z + character.modelInfo.heightOffset - character.sink};
        pose.heading = movement.heading;
        pose.lightColour = kindEffectVector(character.modelInfo.effectKind, character.statusLevel);
        pose.scale = character.modelInfo.scale;
        // Points into the character's scratch pose, which must not be resized while this pose is
        // in use.
        pose.bones = character.poseScratch.empty() ? nullptr : character.poseScratch.data();
        pose.boneCount = static_cast<std::int32_t>(character.poseScratch.size());
        pose.skeleton = skeleton;

        tickOutput.clear();
        if (full)
        {
            objectEffectsTick(pose, character.effectState, rng, tickOutput);
            if (character.category() == 0)
            {
                // Points are pushed up to and including age 25.
                if (character.modelKind() == 60 && character.effectState.age <= kGatePointTicks)
                {
                    coffinPoints.clear();
                    boneVertexPoints(character, character.poseScratch, coffinPoints);
                    for (const Vec3& point : coffinPoints)
                    {
                        gatePointsKind60.push(point);
                    }
                }
                LookTarget target;
                if (character.look.targetIsHero)
                {
                    target = {heroPosition, true};
                }
                else if (character.look.targetId)
                {
                    if (*character.look.targetId == heroId)
                    {
                        target = {heroPosition, true};
                    }
                    else if (const WorldCharacter* other = find(*character.look.targetId))
                    {
                        // An id that find() does not know leaves the target as constructed.
                        target = {{other->movement.x, other->movement.y, other->movement.z}, true};
                    }
                }
                lookToward(character.look, pose.action, {movement.x, movement.y, movement.z}, movement.heading, target,
                           rng);
            }
            // Runs after lookToward(), so a target chosen in this tick already moves the head.
            lookWobble(character.look, character.dying == 0, rng);
        }

        // Outside the block above, so a skill step that is running off screen still advances.
        playCharacterSkillEffect(pose, character.effectState.pending, rng, tickOutput);

        // Queued particles follow the ones made in this tick. A character skipped earlier in the
        // loop keeps its queue for a later tick.
        tickOutput.particles.insert(tickOutput.particles.end(), character.queuedParticles.begin(),
                                    character.queuedParticles.end());
        character.queuedParticles.clear();
        character.queuedParticles2.clear();

        for (const LightRequest& light : tickOutput.lights)
        {
            world.addLight(light.position, light.colour, light.radius);
        }
        for (const char* sound : tickOutput.sounds)
        {
            sounds.push(sound);
        }
        if (handler)
        {
            // The output is reused for the next character, so the handler must copy whatever it
            // wants to keep.
            handler(character.id, tickOutput);
        }
    }
}

} // namespace zq

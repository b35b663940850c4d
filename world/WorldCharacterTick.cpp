// The characters through time (the fixed tick and the per-frame animation) and through the server's combat
// and pose orders. Sounds are only queued; the scene plays them.
#include "data/CharacterModels.hpp"
#include "data/GameData.hpp"
#include "data/RestSpots.hpp"
#include "data/SkillNumbers.hpp"
#include "graphics/Model.hpp"
#include "net/ActionRequests.hpp"
#include "world/CharacterTypes.hpp"
#include "world/PlayerModels.hpp"
#include "world/StanceRules.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"
#include "world/WorldConstants.hpp"
#include "world/WorldHelpers.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

using worldconstants::kDieAction;
// Steps characters in fixed ticks and in frames, and applies the orders that start attacks,
// skills, hits and deaths. An order sets counters such as attackTicks, hitTicks and dying, which
// tick then advances, while animate moves the animation and alpha. Characters with a body hand
// their animation to it; the others are driven here through their skeleton. Death runs from
// startDeath through tickDying to startDeathEffect, and tick removes the character once its fade
// reaches 2 or it is marked. Sounds, debris, speech and finished attacks leave through queues.
constexpr std::int32_t kHitAction = 130;
constexpr std::int32_t kAttackEndTicks = 15;
constexpr std::int32_t kDeathEffectTick = 15;

using worldhelpers::between;

bool randomBit(std::mt19937& engine)
{
    return (engine() & 1U) != 0;
}

// The height offset raises the model and the sink lowers it: z 100 with offset 20 and sink 5 draws
// at 115.
Vec3 drawOrigin(const WorldCharacter& character)
{
    const CharacterMovement& movement = character.movement;
    return {movement.x, movement.y, movement.z + character.modelInfo.heightOffset - character.sink};
}

const char* swingSound(std::mt19937& engine)
{
    return randomBit(engine) ? "Sound/eSwingWeapon2.wav" : "Sound/eSwingWeapon1.wav";
}

} // namespace

// Appends one point for each valid triangle corner of the first mesh, so vertices shared between
// triangles appear more than once. The list is not cleared first.
void boneVertexPoints(const WorldCharacter& character, std::span<const Matrix3x4> pose, std::vector<Vec3>& out)
{
    if (character.model == nullptr || character.model->bmd.meshes.empty())
    {
        return;
    }
    const BmdMesh& mesh = character.model->bmd.meshes.front();
    const CharacterMovement& movement = character.movement;
    const float scale = character.modelInfo.scale;
    // Unlike drawOrigin, this origin also shifts y by the gate offset.
    const Vec3 origin{movement.x, movement.y + gateMonsterOffset(character.modelInfo),
                      movement.z + character.modelInfo.heightOffset - character.sink};
    for (const BmdTriangle& triangle : mesh.triangles)
    {
        for (const std::int16_t index : triangle.vertex)
        {
            // A bad index drops just this corner; the triangle's other corners are still used.
            if (index < 0 || static_cast<std::size_t>(index) >= mesh.vertices.size())
            {
                continue;
            }
            const BmdVertex& vertex = mesh.vertices[static_cast<std::size_t>(index)];
            if (vertex.bone < 0 || static_cast<std::size_t>(vertex.bone) >= pose.size())
            {
                continue;
            }
            const Vec3 p = transformPoint(pose[static_cast<std::size_t>(vertex.bone)], vertex.position);
            // The pose is free of scale and position, so the scale has to come before the origin
            // is added.
            out.push_back(p * scale + origin);
        }
    }
}

// Sizes the output to the skeleton and turns the pose by the heading alone. Callers apply scale
// and origin themselves, and tilt has no part in it.
void WorldCharacters::evaluatePose(const WorldCharacter& character, const Skeleton& skeleton, float frameFactor,
                                   std::vector<Matrix3x4>& out) const
{
    out.resize(skeleton.boneCount());
    PoseOptions options;
    options.angles = {0.0f, 0.0f, character.movement.heading};
    skeleton.evaluate(character.animation.frameAt(skeleton, frameFactor), options, out);
}

// >> Tick

void WorldCharacters::tick(const World& world, PathFinder& pathFinder, std::span<const std::uint8_t> blockingGrid)
{
    // Kept for the calls that get no world, such as animate, whose fade rate and idle choice
    // depend on the map.
    mapNumber = world.mapNumber;
    for (const auto& pointer : characters)
    {
        WorldCharacter& character = *pointer;
        // The previous values must be saved before anything below moves, sinks or tilts the
        // character.
        character.movement.savePrevious();
        character.previousSink = character.sink;
        character.previousTilt = character.tilt;
        character.effectState.age += 1;
        // Rewritten on each tick, so on maps that give a heading any turn from elsewhere is
        // undone.
        if (character.kind != CharacterPlayer && character.type == 236)
        {
            if (const std::optional<float> heading = townNpcHeading(mapNumber))
            {
                character.movement.heading = *heading;
            }
        }
        // A dying character neither attacks nor walks; tickDying takes over its position.
        if (character.dying > 0)
        {
            tickDying(world, character);
        }
        else
        {
            tickAttack(character);
            stepMovement(world, character, pathFinder, blockingGrid);
        }
    }

    // A second pass, so that bodies and cloth are placed from positions that are final for this
    // tick.
    for (const auto& pointer : characters)
    {
        WorldCharacter& character = *pointer;
        const Vec3 origin = drawOrigin(character);
        // From fade 1 on the character turns transparent, and its cloth is told so or dropped.
        const bool faded = character.dying > 0 && character.fade >= 1.0f;
        if (character.body)
        {
            character.body->tickPosition = origin;
            character.body->tickAngles = {character.tilt, 0.0f, character.movement.heading};
            character.body->hasTickPlacement = true;
            character.body->position = origin;
            character.body->angles = character.body->tickAngles;
            if (faded)
            {
                character.body->dropCloth();
            }
        }
        if (character.cloth)
        {
            if (const Skeleton* skeleton = skeletonOf(character))
            {
                character.cloth->tick(*skeleton, character.animation.frameAt(*skeleton, 1.0f),
                                      character.movement.heading, character.modelInfo.scale, origin, faded);
            }
        }
    }

    // Comes last because it destroys characters: pointers obtained from find do not outlive it.
    // Other code requests removal by setting removeNow, or by setting fade to 2 on a dying
    // character.
    std::erase_if(characters, [](const std::unique_ptr<WorldCharacter>& character)
                  { return character->removeNow || (character->dying > 0 && character->fade >= 2.0f); });
}

void WorldCharacters::tickDying(const World& world, WorldCharacter& character)
{
    const std::int32_t kind = character.modelKind();
    CharacterMovement& movement = character.movement;
    const Ground ground = CharacterMovement::groundOf(world);
    // Kind 2 is put back on the ground each tick, before the slide and any fall change its
    // position.
    if (kind == 2)
    {
        movement.z = world.heightAt(movement.x, movement.y);
    }
    if (character.hitTicks > 0)
    {
        // The spin slows as the count falls: ten ticks add 100, 90 and so on down to 10 degrees,
        // 550 in total. fmod keeps the sign, hence the correction for negative results.
        float heading = std::fmod(movement.heading + 10.0f * static_cast<float>(character.hitTicks), 360.0f);
        if (heading < 0.0f)
        {
            heading += 360.0f;
        }
        movement.heading = heading;
        character.hitTicks -= 1;
    }
    movement.stepSlide(ground);

    // Fade runs in two halves: up to 1 the target alpha is left alone, and from 1 to 2 it drops,
    // so 1.25 gives 0.75.
    character.fade += deathFadeRate(kind, mapNumber);
    if (character.fade >= 1.0f)
    {
        character.targetAlpha = std::max(0.0f, 2.0f - character.fade);
        // A falling character does not sink as well, as the arc already sets its height. Kind 2
        // holds a fixed sink while the others go 0.4 deeper per tick.
        if (!character.fall.valid)
        {
            character.sink = kind == 2 ? 0.4f : character.sink + 0.4f;
        }
    }
    // Must follow the ground and slide steps, because the arc replaces whatever position they
    // left.
    if (character.fall.valid)
    {
        const Vec3 p = advanceArc(character.fall);
        movement.x = p.x;
        movement.y = p.y;
        movement.z = p.z;
        character.tilt = character.fall.tilt;
    }
    character.dying += 1;
    // dying starts at 1, so the effect comes on the fourteenth tick, or at once in a fall. The
    // call repeats on later ticks, and startDeathEffect ignores the repeats.
    if (character.dying >= kDeathEffectTick || character.fall.valid)
    {
        startDeathEffect(character);
    }
}

void WorldCharacters::tickAttack(WorldCharacter& character)
{
    // Zero means no attack is running. An order sets 1, and this method counts up from there.
    if (character.attackTicks == 0)
    {
        return;
    }
    // Without a body and outside category 3 there is no swing to wait for, so the attack is
    // reported finished on the first tick after the order.
    if (!character.body && character.category() != 3)
    {
        character.attackTicks = 0;
        finishedAttacks.push(character.id);
        return;
    }
    character.attackTicks += 1;
    std::int32_t action = 0;
    float frame = 0.0f;
    if (character.body)
    {
        const Hero& body = *character.body;
        // While a hold remains, the base action is the one to judge, not the action the animation
        // currently shows.
        action = body.holdRemaining() > 0.0f ? body.baseAction() : body.animation().current.action;
        frame = body.animation().current.frame;
    }
    else
    {
        action = character.animation.current.action;
        frame = character.animation.current.frame;
    }
    // An attack ends at frame 5 of an action between 34 and 91. The tick count is the fallback for
    // other actions, so that attackTicks cannot run on for ever.
    if ((frame >= 5.0f && between(action, 34, 91)) || character.attackTicks >= kAttackEndTicks)
    {
        character.attackTicks = 0;
        // Just these action ranges are reported as finished; other attacks end without an entry in
        // the queue.
        if (between(action, 46, 49) || between(action, 54, 55))
        {
            finishedAttacks.push(character.id);
        }
    }
}

// >> Animate

void WorldCharacters::animate(float dt, std::mt19937& engine)
{
    for (const auto& pointer : characters)
    {
        animateOne(*pointer, dt, engine);
    }
}

void WorldCharacters::animateOne(WorldCharacter& character, float dt, std::mt19937& engine)
{
    character.previousAlpha = character.alpha;
    const float fadeIn = 1.25f * dt;
    // The death rate is per tick, so times 25 makes it per second and the alpha keeps pace with
    // the target that tickDying lowers. Otherwise a full fade takes 0.8 s.
    const float fadeOut = character.dying > 0 ? deathFadeRate(character.modelKind(), mapNumber) * 25.0f * dt : fadeIn;
    if (character.alpha < character.targetAlpha)
    {
        // The limit stops a long frame from overshooting the target and swinging back.
        character.alpha = std::min(character.targetAlpha, character.alpha + fadeIn);
    }
    else if (character.alpha > character.targetAlpha)
    {
        character.alpha = std::max(character.targetAlpha, character.alpha - fadeOut);
    }

    // The body runs its own animation, so the trail, held weapons and idle choice below are for
    // characters without one.
    if (character.body)
    {
        character.body->tick(dt, engine);
        return;
    }
    const Skeleton* skeleton = skeletonOf(character);
    if (skeleton == nullptr)
    {
        return;
    }
    // Read before the advance, so the checks below judge the action that was playing when it
    // ended.
    const std::int32_t action = character.animation.current.action;
    const float speed = monsterActionSpeed(character, action);
    const bool ended = !character.animation.advance(*skeleton, dt, speed);
    stepMonsterTrail(character, dt, *skeleton);
    if (mPlayerModels != nullptr)
    {
        character.heldWeapons.tick(*mPlayerModels, character.animation.current.action, speed, dt);
    }

    // Returning here keeps a dying character from picking an idle action. The burst waits for the
    // end of the death action, and deathEffectDone limits it to one.
    if (character.dying > 0)
    {
        if (ended && action == kDieAction && !character.deathEffectDone)
        {
            emitDeathBurst(character, *skeleton);
        }
        return;
    }
    if (ended)
    {
        chooseIdleAction(character, engine);
    }
}

void WorldCharacters::chooseIdleAction(WorldCharacter& character, std::mt19937& engine)
{
    const std::int32_t category = character.category();
    const std::int32_t action = character.animation.current.action;
    if (category == 3)
    {
        if (character.type == 236)
        {
            // Type 236 alternates: after action 1 it draws an emote, and after anything else it
            // returns to action 1.
            if (action == 1)
            {
                const int roll = static_cast<int>(engine() % 100U);
                const int textRoll = static_cast<int>(engine() % 1000U);
                const NpcEmote emote = townNpcEmote(mapNumber, roll, textRoll);
                playMonsterAction(character, emote.action);
                // A text number of -1 means the emote is silent.
                if (emote.textId != -1)
                {
                    speechRequests.push({character.id, emote.textId});
                }
            }
            else
            {
                playMonsterAction(character, 1);
            }
        }
        else if (isStationaryAction(action) && character.standAction >= 0)
        {
            playMonsterAction(character, character.standAction);
        }
        return;
    }
    // Action 2 is left as it is, for all categories that get this far.
    if (action == 2)
    {
        return;
    }
    if (category == 4 && mapNumber == 1 && character.modelInfo.monsterIndex == 40)
    {
        playMonsterAction(character, 0);
        return;
    }
    if (category == 4 || category == 1)
    {
        std::int32_t choice = 0;
        if (character.type == 231)
        {
            // One chance in 32 for action 1, since a single value of the five bits matches.
            choice = (engine() & 31U) == 0 ? 1 : 0;
        }
        else if (character.type == 251 || character.type == 254)
        {
            // Values 0 to 11 of 16 give action 0, three times in four. The rest is split evenly,
            // one in eight each for actions 1 and 2.
            choice = (engine() & 15U) < 12 ? 0 : (randomBit(engine) ? 2 : 1);
        }
        else
        {
            choice = randomBit(engine) ? 1 : 0;
        }
        // A draw that matches the present action does not start it anew.
        if (choice != action)
        {
            playMonsterAction(character, choice);
        }
        return;
    }
    // For the remaining categories these actions fall back to 0; any other is left to continue.
    if (action == 1 || between(action, 3, 5) || action == 8 || action == 9)
    {
        playMonsterAction(character, 0);
    }
}

// >> Helpers

float WorldCharacters::monsterActionSpeed(const WorldCharacter& character, std::int32_t action) const
{
    // Category 3 uses player actions, so its attack range depends on the attack and magic speeds
    // rather than on a monster kind.
    if (character.category() == 3)
    {
        if (between(action, 34, 92))
        {
            return attackActionSpeed(action, attackSpeed, magicSpeed);
        }
        return action == 13 ? 8.25f : playerActionSpeed(action);
    }
    // The zq:: is needed because this method hides the free function of the same name. Times 25
    // turns a rate per tick into one per second.
    float speed = zq::monsterActionSpeed(character.modelKind(), action, character.modelInfo.isNpc) * 25.0f;
    if (character.kind == CharacterTransformed && (action == 3 || action == 4))
    {
        speed *= 1.5f;
    }
    return speed;
}

bool WorldCharacters::playMonsterAction(WorldCharacter& character, std::int32_t action)
{
    const Skeleton* skeleton = skeletonOf(character);
    if (skeleton == nullptr || action < 0 || static_cast<std::size_t>(action) >= skeleton->actionCount())
    {
        return false;
    }
    // Must be read before playBlended replaces the current action. The answer tells callers
    // whether the action is new, so that a repeated order does not repeat the sound; the action is
    // played either way.
    const bool wasRunning = character.animation.current.action == action && character.animation.current.frame > 0.0f;
    const float speed = monsterActionSpeed(character, action);
    // The blend lasts at most one frame of the action: speed 10 gives 0.1, or the cap if that is
    // lower. A speed of zero gets no blend, which avoids the division.
    const float blend = speed > 0.0f ? std::min(1.0f / speed, kMaxActionBlend) : 0.0f;
    character.animation.playBlended(*skeleton, action, blend, 0.0f);
    return !wasRunning;
}

void WorldCharacters::playMonsterSound(const WorldCharacter& character, std::int32_t slot, std::int32_t count)
{
    if (character.category() != 0 || slot < 0 || slot > 4)
    {
        return;
    }
    const std::optional<MonsterSounds> set = monsterSounds(character.modelKind());
    // An empty entry at the asked slot silences the call, even when the next entry holds a sound.
    if (!set || (*set)[static_cast<std::size_t>(slot)].empty())
    {
        return;
    }
    // Chooses among count neighbouring entries: slot 2 with count 2 plays entry 2 or 3. A count of
    // 1 takes nothing from the random engine.
    const std::uint32_t extra = count >= 2 ? rng() % static_cast<std::uint32_t>(count) : 0U;
    const std::size_t index = static_cast<std::size_t>(slot) + extra;
    // The drawn neighbour may lie past the set or be empty, in which case nothing is queued.
    if (index < set->size() && !(*set)[index].empty())
    {
        sounds.push((*set)[index]);
    }
}

void WorldCharacters::startDeathEffect(WorldCharacter& character)
{
    // tickDying calls this on each later tick and startDeath may have called it already, so the
    // flag lets one call through.
    if (character.deathEffectStarted)
    {
        return;
    }
    character.deathEffectStarted = true;
    if (character.body)
    {
        character.body->startDeath();
        sounds.push(character.body->bodyKind() == 2 ? "Sound/pFemaleScream2.wav" : "Sound/pMaleDie.wav");
        return;
    }
    const std::int32_t category = character.category();
    const std::int32_t kind = character.modelKind();
    const Vec3 colour = kindEffectVector(character.modelInfo.effectKind, character.statusLevel);
    const CharacterMovement& movement = character.movement;
    // These kinds leave no corpse: debris takes their place, and the mark has the end of tick
    // erase them without a fade.
    if (const int dust = dustDeathKind(category, kind); dust != 0)
    {
        deathEffects.push({dust == 1 ? DebrisKind::Bones : DebrisKind::Stones,
                           {movement.x, movement.y, movement.z},
                           movement.heading,
                           colour,
                           {},
                           {}});
        sounds.push("Sound/mBone2.wav");
        if (category == 0)
        {
            playMonsterSound(character, 4, 1);
        }
        character.removeNow = true;
        return;
    }
    const Skeleton* skeleton = skeletonOf(character);
    // The started flag is already set here, so a missing skeleton means no later attempt.
    if (skeleton == nullptr)
    {
        return;
    }
    playMonsterAction(character, kDieAction);
    if (category == 0)
    {
        playMonsterSound(character, 4, 1);
    }
    if (isGateMonster(character.modelInfo))
    {
        sounds.push("Sound/eHitGate2.wav");
        // Fade 2 lets tick erase the gate without a fade, which is why its points are collected
        // now, while the model and pose are still at hand.
        character.fade = 2.0f;
        evaluatePose(character, *skeleton, 1.0f, character.poseScratch);
        std::vector<Vec3> points;
        boneVertexPoints(character, character.poseScratch, points);
        HandOver<Vec3>& list = kind == 60 ? gatePointsKind60 : gatePoints;
        for (const Vec3& point : points)
        {
            list.push(point);
        }
    }
}

void WorldCharacters::emitDeathBurst(WorldCharacter& character, const Skeleton& skeleton)
{
    // Set before the kind is looked up, so that a character without a burst is not asked again on
    // the next frame.
    character.deathEffectDone = true;
    const std::optional<DebrisKind> kind = monsterEffectKind(character.modelInfo);
    if (!kind)
    {
        return;
    }
    CharacterEffectEntry entry;
    entry.kind = *kind;
    entry.position = drawOrigin(character);
    entry.heading = character.movement.heading;
    entry.colour = kindEffectVector(character.modelInfo.effectKind, character.statusLevel);
    // Ice replaces the body, so the character goes at the next removal; with other kinds it keeps
    // fading.
    if (*kind == DebrisKind::Ice)
    {
        character.fade = 2.0f;
    }
    else
    {
        // Both points fall back to the origin when the model has no usable bone.
        entry.firstPoint = entry.position;
        entry.secondPoint = entry.position;
        const int bone = monsterBone(character.modelKind());
        if (bone >= 0 && static_cast<std::size_t>(bone) < skeleton.boneCount())
        {
            evaluatePose(character, skeleton, 1.0f, character.poseScratch);
            const Matrix3x4& matrix = character.poseScratch[static_cast<std::size_t>(bone)];
            for (Vec3* point : {&entry.firstPoint, &entry.secondPoint})
            {
                // Each offset is -50 to 49 in the bone's own space, so it turns with the bone and
                // is scaled with the model.
                const float ox = static_cast<float>(static_cast<int>(rng() % 100U) - 50);
                const float oy = static_cast<float>(static_cast<int>(rng() % 100U) - 50);
                *point = transformPoint(matrix, {ox, oy, 0.0f}) * character.modelInfo.scale + entry.position;
            }
        }
    }
    deathEffects.push(entry);
}

void WorldCharacters::stepMonsterTrail(WorldCharacter& character, float dt, const Skeleton& skeleton)
{
    if (character.category() != 0 || mGameData == nullptr)
    {
        return;
    }
    const std::optional<TrailInfo> info = monsterTrailInfo(character.type, mGameData->clientInfo);
    if (!info)
    {
        return;
    }
    const std::int32_t action = character.animation.current.action;
    const TrailStyle style =
        weaponTrailStyle(character.type, action, info->itemType, info->itemLevel, character.modelInfo.effectKind);
    // The list holds this frame's new segment at most, so frames between two samples pass an empty
    // one.
    character.trailSegments.clear();
    const bool boneExists = info->bone >= 0 && static_cast<std::size_t>(info->bone) < skeleton.boneCount();
    if (style.enabled && character.animation.current.frame >= 3.0f && boneExists)
    {
        // Samples the trail at most 25 times a second, independent of the frame rate.
        character.trailTime += 25.0f * dt;
        if (character.trailTime >= 1.0f)
        {
            // Keeps the fraction for the next sample: 2.3 becomes 0.3, and a long frame still adds
            // a single segment.
            character.trailTime -= std::floor(character.trailTime);
            evaluatePose(character, skeleton, 1.0f, character.trailPose);
            const Matrix3x4& matrix = character.trailPose[static_cast<std::size_t>(info->bone)];
            const Vec3 origin = drawOrigin(character);
            const float scale = character.modelInfo.scale;
            character.trailSegments.push_back({transformPoint(matrix, {0.0f, style.offset, 0.0f}) * scale + origin,
                                               transformPoint(matrix, {0.0f, -120.0f, 0.0f}) * scale + origin});
        }
    }
    else
    {
        // Outside the swing the count restarts, so the next swing begins a full interval before
        // its first segment.
        character.trailTime = 0.0f;
    }
    // Called in frames without a segment too, so the trail gets its time step after the swing has
    // ended.
    character.trail.update(dt, character.trailSegments, style);
}

// >> Orders

void WorldCharacters::handleAction(const World& world, std::uint16_t id, std::int32_t directionCode,
                                   std::int32_t serverAction)
{
    WorldCharacter* found = find(id);
    if (found == nullptr || found->dying > 0)
    {
        return;
    }
    WorldCharacter& character = *found;
    // Snaps the character to its target cell before any action starts, so that it acts from where
    // the order expects it.
    character.movement.place(CharacterMovement::groundOf(world), character.targetX, character.targetY,
                             directionToAngle(directionCode));
    stand(world, character);

    // These two orders just end the present pose; without a body nothing more happens.
    if (serverAction == 102 || serverAction == 103)
    {
        if (character.body)
        {
            character.body->returnToBaseAction();
        }
        return;
    }
    // All codes other than 100 and 101 are poses rather than attacks. Code 18 maps straight to
    // action 92 and also queues a sound.
    if (serverAction != 100 && serverAction != 101)
    {
        const bool female = character.body && character.body->bodyKind() == 2;
        const std::int32_t action = serverAction == 18 ? 92 : bodyActionForServerAction(serverAction, female);
        if (serverAction == 18)
        {
            sounds.push("Sound/sKnightDefense.wav");
        }
        if (character.body)
        {
            character.body->startAction(action);
        }
        else
        {
            playMonsterAction(character, action);
        }
        return;
    }

    if (character.body)
    {
        // The random bit and the running attack count both go into the stance's choice, so
        // successive attacks can differ.
        const int r = randomBit(rng) ? 1 : 0;
        const StanceContext stance = stanceOf(world, character);
        const std::int32_t action = stance.attackAction(character.attackCount, r);
        character.attackCount += 1;
        character.body->playTimedAction(action, attackActionSpeed(action, attackSpeed, magicSpeed), 0.0f);
        // Starts the count that tickAttack carries on.
        character.attackTicks = 1;
        const EquipmentLook& look = character.body->equipment;
        const std::int32_t rightType = look.rightHand.type;
        const std::int32_t leftType = look.leftHand.type;
        // The order decides the sound: a bow in the left hand, a crossbow in the right, then the
        // two named types, then any other item. Empty hands stay silent.
        if (leftType >= 0 && isBow(leftType, mGameData))
        {
            sounds.push("Sound/eBow.wav");
        }
        else if (rightType >= 0 && isCrossbow(rightType, mGameData))
        {
            sounds.push("Sound/eCrossbow.wav");
        }
        else if (rightType == 10 || rightType == 96)
        {
            sounds.push("Sound/eSwingLightSword.wav");
        }
        else if (rightType >= 0 || leftType >= 0)
        {
            sounds.push(swingSound(rng));
        }
        return;
    }
    if (skeletonOf(character) == nullptr)
    {
        return;
    }
    // Clears what an earlier skill left behind, so that a plain attack does not carry its skill or
    // target.
    character.effectState.pending.set(std::nullopt, std::nullopt);
    character.look.targetId.reset();
    character.look.targetIsHero = false;
    const std::int32_t category = character.category();
    if (category == 3)
    {
        const int r = randomBit(rng) ? 1 : 0;
        const std::int32_t action = stanceOf(world, character).attackAction(character.attackCount, r);
        character.attackCount += 1;
        // The sound is tied to a newly started action, while the attack count rises either way.
        if (playMonsterAction(character, action))
        {
            sounds.push(swingSound(rng));
        }
        character.attackTicks = 1;
        return;
    }
    if (category == 4 && between(character.type, 100, 102))
    {
        // These types have fixed attacks, in which a negative action or a null sound stands for
        // none.
        if (const std::optional<TrapAttack> trap = trapAttack(character.type))
        {
            if (trap->action >= 0)
            {
                playMonsterAction(character, trap->action);
            }
            if (trap->sound != nullptr)
            {
                sounds.push(trap->sound);
            }
        }
        character.attackCount += 1;
        return;
    }
    const std::int32_t kind = character.modelKind();
    // A negative override means none, and the kind and attack count then choose the action.
    const std::int32_t action = character.modelInfo.actionOverride >= 0
                                    ? character.modelInfo.actionOverride
                                    : monsterAttackAction(kind, character.attackCount, rng);
    if (playMonsterAction(character, action))
    {
        playMonsterSound(character, 2, 2);
    }
    // Ranged kinds alone start the count here. tickAttack then reports them finished on its next
    // run, as they have no body.
    if (category == 0 && isRangedMonsterKind(kind, false))
    {
        character.attackTicks = 1;
    }
}

void WorldCharacters::startSkillAction(std::uint16_t id, std::int32_t action, float speed, std::optional<float> heading,
                                       std::int32_t skill, std::optional<std::uint16_t> target)
{
    WorldCharacter* found = find(id);
    if (found == nullptr || found->dying > 0)
    {
        return;
    }
    WorldCharacter& character = *found;
    if (heading)
    {
        character.movement.heading = *heading;
    }
    if (character.body)
    {
        // Cancels a running attack count, so that tickAttack does not report the earlier attack as
        // finished during the skill.
        character.attackTicks = 0;
        character.movement.following = false;
        character.body->skill = skill;
        character.body->playTimedAction(action, speed, 0.0f);
        return;
    }
    // Stored before the checks below, so the skill and its target are kept even when no animation
    // can play.
    character.effectState.pending.set(skill, target);
    character.look.targetId = target;
    character.look.targetIsHero = false;
    if (skeletonOf(character) == nullptr || (skill == SkillAreaEnergyBalls && !character.modelInfo.flag4))
    {
        return;
    }
    if (character.category() == 3)
    {
        // Category 3 picks one of two actions at random; the caller's action and speed serve
        // characters with a body.
        playMonsterAction(character, randomBit(rng) ? 83 : 82);
        return;
    }
    const std::int32_t kind = character.modelKind();
    const std::int32_t chosen = character.modelInfo.actionOverride >= 0
                                    ? character.modelInfo.actionOverride
                                    : monsterAttackAction(kind, character.attackCount, rng);
    if (playMonsterAction(character, chosen))
    {
        playMonsterSound(character, 2, 2);
    }
    if (character.category() == 0 && isRangedMonsterKind(kind, true))
    {
        character.attackTicks = 1;
    }
}

void WorldCharacters::onHit(std::uint16_t id, std::int32_t value, bool reaction)
{
    WorldCharacter* found = find(id);
    if (found == nullptr || found->dying > 0)
    {
        return;
    }
    WorldCharacter& character = *found;
    // Recorded even when it is 0; a zero value then causes no movement, sound or sparks.
    character.lastHitValue = value;
    if (value == 0)
    {
        return;
    }
    if (character.body)
    {
        if (!reaction)
        {
            return;
        }
        // Being struck stops the walk, so that the hit action is not mixed with walking.
        character.movement.following = false;
        character.body->playTimedAction(kHitAction, 10.0f, 0.0f);
        if (character.body->bodyKind() == 2)
        {
            sounds.push(randomBit(rng) ? "Sound/pFemaleScream2.wav" : "Sound/pFemaleScream1.wav");
        }
        else
        {
            static constexpr const char* kScreams[] = {"Sound/pMaleScream1.wav", "Sound/pMaleScream2.wav",
                                                       "Sound/pMaleScream3.wav"};
            sounds.push(kScreams[rng() % 3U]);
        }
        return;
    }
    if (skeletonOf(character) == nullptr)
    {
        return;
    }
    if (character.category() == 3)
    {
        if (!reaction)
        {
            return;
        }
        character.movement.following = false;
        // A hit during the hit action does not start it again or repeat the sound.
        if (character.animation.current.action != kHitAction)
        {
            playMonsterAction(character, kHitAction);
            sounds.push("Sound/mBone1.wav");
        }
        return;
    }
    // Without a demanded reaction half of the hits pass unanswered. With one, the random bit is
    // not even drawn.
    if (!reaction && randomBit(rng))
    {
        return;
    }
    const std::int32_t kind = character.modelKind();
    // Actions between 3 and 5 are not interrupted, so rapid hits do not restart the flinch; sparks
    // are still added below.
    if (!between(character.animation.current.action, 3, 5))
    {
        playMonsterAction(character, 5);
        if (playsHitSound(kind))
        {
            playMonsterSound(character, 2, 2);
        }
    }
    if (sparksOnHit(kind))
    {
        const CharacterMovement& movement = character.movement;
        emitHitSparks({movement.x, movement.y, movement.z}, movement.heading,
                      kindEffectVector(character.modelInfo.effectKind, character.statusLevel), rng,
                      character.queuedParticles);
        sounds.push("Sound/eHitGate.wav");
    }
}

void WorldCharacters::startDeath(std::uint16_t id, bool immediateEffect, const World* world)
{
    WorldCharacter* found = find(id);
    if (found == nullptr || found->removeNow)
    {
        return;
    }
    WorldCharacter& character = *found;
    // A repeated order leaves the running count alone, so the death does not start over.
    if (character.dying == 0)
    {
        character.dying = 1;
        character.movement.following = false;
    }
    // Maps 11 to 16 can turn a death into a fall over an edge. Once a valid fall exists, a later
    // order keeps it.
    if (world != nullptr && between(world->mapNumber, 11, 16) && !character.fall.valid)
    {
        const CharacterMovement& movement = character.movement;
        character.fall = edgeFallMotion(world->attributes.cells, {movement.x, movement.y, movement.z}, rng);
        if (character.fall.valid)
        {
            // Without this, the spin in tickDying would turn the heading away from the direction
            // of the fall.
            character.hitTicks = 0;
            float heading = std::fmod(character.fall.angle, 360.0f);
            if (heading < 0.0f)
            {
                heading += 360.0f;
            }
            character.movement.heading = heading;
        }
    }
    if (immediateEffect)
    {
        startDeathEffect(character);
    }
}

void WorldCharacters::markHit(std::span<const std::uint16_t> ids, std::int32_t skill)
{
    if (skill != SkillTornado && skill != SkillEvilSpirit)
    {
        return;
    }
    for (const std::uint16_t id : ids)
    {
        WorldCharacter* character = find(id);
        if (character != nullptr && spinsOnHit(character->type))
        {
            // Set rather than added, so several hits in a row still give one full spin, which
            // tickDying plays out.
            character->hitTicks = 10;
        }
    }
}

void WorldCharacters::standUp(const World& world, std::uint16_t id)
{
    WorldCharacter* character = find(id);
    if (character == nullptr || !character->body)
    {
        return;
    }
    Hero& body = *character->body;
    // Judged as in tickAttack: during a hold the base action is the one that counts.
    const std::int32_t action = body.holdRemaining() > 0.0f ? body.baseAction() : body.animation().current.action;
    // Characters in any other action are left alone, so a late order does not cut off an attack or
    // a walk.
    if (isRestingPose(action))
    {
        stand(world, *character);
        body.returnToBaseAction();
    }
}

void WorldCharacters::startActionForAllPlayers(std::int32_t action)
{
    for (const auto& character : characters)
    {
        // Dying players are passed over, so the shared action does not replace their death
        // animation.
        if (character->kind == CharacterPlayer && character->body && character->dying == 0)
        {
            character->movement.heading = 180.0f;
            character->body->startAction(action);
        }
    }
}

} // namespace zq

// What world objects do in a tick, by map and type, and the map-wide ambience.
#include "world/ObjectBehaviours.hpp"

#include "graphics/Model.hpp"
#include "world/AmbientEffects.hpp"
#include "world/Particles.hpp"
#include "world/TimeWaves.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zq
{

namespace
{

// Runs one tick of a placed world object. World::tickObject updates flicker and fading, then hands
// the object to a handler chosen by map number, which acts on the object's type: it changes
// drawing fields, adds lights to the world, or asks for particles, ambient effects, events and
// sounds. Those requests go to the sinks in WorldTickContext, any of which may be null. Random
// values come from the one engine passed down, so adding, removing or reordering a draw changes
// what follows it. World::tickMapAmbience works for the map as a whole and touches no object.
constexpr float kDoorReach = 200.0f;
constexpr float kKickReach = 50.0f;

// std::mt19937 produces 32-bit values in a type that may be wider, so the cast loses nothing and
// fixes the width for the masks and remainders used on it.
std::uint32_t draw(std::mt19937& engine)
{
    return static_cast<std::uint32_t>(engine());
}

// A chance of 1 in n.
bool objectChance(std::mt19937& engine, std::uint32_t n)
{
    // Uses up one draw whether it succeeds or not; n must not be 0.
    return draw(engine) % n == 0;
}

float drawn(std::uint32_t value)
{
    return static_cast<float>(value);
}

bool isEventMap(std::int32_t map)
{
    return map >= 11 && map <= 16;
}

// Without a particle sink nothing happens here, but draws the caller made for the arguments are
// already spent.
void spawnParticle(WorldTickContext& c, std::mt19937& engine, std::int32_t type, Vec3 position, Vec3 angles, Vec3 light,
                   std::int32_t subtype, float scale)
{
    if (c.particles != nullptr)
    {
        c.particles->spawn(type, position, angles, light, subtype, scale, c.time, engine, Vec3{});
    }
}

// The owner stays -1 for effects that belong to no object; only the clouds of tickMapTen pass an
// index.
void spawnAmbient(WorldTickContext& c, std::mt19937& engine, AmbientEffectType type, Vec3 position, Vec3 angles,
                  Vec3 light, std::int32_t subtype, float scale, std::int32_t owner = -1)
{
    if (c.ambientEffects != nullptr)
    {
        c.ambientEffects->spawn(type, position, angles, light, subtype, scale, engine, owner);
    }
}

// The handlers pass a position, angles and a colour in that order, with kinds 0 to 3.
void addEvent(WorldTickContext& c, std::int32_t kind, Vec3 a, Vec3 b, Vec3 cc)
{
    if (c.events != nullptr)
    {
        c.events->push_back({kind, a, b, cc});
    }
}

void addSound(WorldTickContext& c, const char* path)
{
    if (c.sounds != nullptr)
    {
        c.sounds->emplace_back(path);
    }
}

// Reads the translation column of the bone's matrix. A bone the list lacks gives the zero vector,
// which is the world origin and not the object's place.
Vec3 boneOrigin(std::span<const Matrix3x4> bones, std::size_t bone)
{
    if (bone >= bones.size())
    {
        return {};
    }
    const Matrix3x4& m = bones[bone];
    return {m.at(0, 3), m.at(1, 3), m.at(2, 3)};
}

float horizontalDistance(Vec3 a, Vec3 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Scratch for the bones of one object in one tick; the tick runs on the main thread only.
std::vector<Matrix3x4>& boneScratch(const WorldObject& object)
{
    // Every call returns this same vector, which keeps its capacity between objects. The next call
    // overwrites it, so a handler must be done with one object's bones before asking for
    // another's.
    thread_local std::vector<Matrix3x4> bones;
    objectBones(object, bones);
    return bones;
}

void tickMapZero(World& world, WorldObject& o, WorldTickContext& c, std::mt19937& engine)
{
    switch (o.type)
    {
    case 50:
        emitObjectFire(world, o, c, engine, 0, {0, 0, 200});
        break;
    case 51:
        emitObjectFire(world, o, c, engine, 0, {0, -30, 60});
        break;
    case 52:
        emitObjectFire(world, o, c, engine, 0, {0, 0, 60});
        o.brightness = (drawn(draw(engine) % 6) + 4.0f) * 0.1f;
        break;
    case 55:
        emitObjectFire(world, o, c, engine, 0, {-150, -150, 140});
        emitObjectFire(world, o, c, engine, 0, {150, -150, 140});
        break;
    case 80:
        emitObjectFire(world, o, c, engine, 0, {90, -200, 30});
        emitObjectFire(world, o, c, engine, 0, {90, 200, 30});
        break;
    case 90:
    {
        // Setting bits 1 and 2 leaves only the lowest bit to chance, so the light is 0.6 or 0.7.
        // The same trick with a mask of 3 and bit 2 below gives 0.4 to 0.7.
        const float b = drawn((draw(engine) & 1u) | 6u) * 0.1f;
        world.addLight(o.position, {b, 0.8f * b, 0.6f * b}, 3);
        break;
    }
    case 105:
        // One chance covers both sprays, and the pose is worked out only when it succeeds, which
        // spares that work in about half of the ticks.
        if (objectChance(engine, 2))
        {
            const std::vector<Matrix3x4>& bones = boneScratch(o);
            emitBoneSpray(o, bones, 1, -20.0f, c, engine);
            emitBoneSpray(o, bones, 4, -80.0f, c, engine);
        }
        break;
    case 117:
    case 122:
        o.brightness = drawn((draw(engine) & 3u) | 4u) * 0.1f;
        break;
    case 130:
    case 131:
    case 132:
        o.hiddenMesh = -2;
        // The type selects the fire variant: 130 gives 0, 131 gives 1 and 132 gives 2.
        emitObjectFire(world, o, c, engine, o.type - 130, {});
        break;
    case 150:
    {
        const float b = (drawn(draw(engine) & 3u) + 3.0f) * 0.1f;
        world.addLight(o.position, {b, 0.6f * b, 0.2f * b}, 3);
        break;
    }
    default:
        break;
    }
}

void tickMapOne(World& world, WorldObject& o, WorldTickContext& c, std::mt19937& engine)
{
    switch (o.type)
    {
    case 22:
    case 23:
    case 24:
        o.scrollMesh = 1;
        break;
    case 39:
    case 40:
    case 51:
        o.hiddenMesh = -2;
        break;
    case 41:
        emitObjectFire(world, o, c, engine, 0, {0, -30, 240});
        break;
    case 42:
        emitObjectFire(world, o, c, engine, 0, {0, 0, 190});
        break;
    case 52:
        if (objectChance(engine, 3))
        {
            addEvent(c, 0, o.position, o.angles, o.glowColour);
        }
        o.hiddenMesh = -2;
        break;
    default:
        break;
    }
}

// Doors open as the hero comes within 200 units of their home and swing back (at most 10 degrees a tick) once
// he is farther; the sound repeats in every tick he is near.
void tickDoor(WorldObject& o, WorldTickContext& c)
{
    // Measured from the home position, since a sliding door moves away from it; using the current
    // position would let the door's own movement change how far it opens.
    const float d = horizontalDistance(c.heroPosition, o.homePosition);
    // A placement yaw that is not a number gives no home yaw: such a door only plays its sound.
    const std::int32_t home = std::isfinite(o.homeYaw) ? static_cast<std::int32_t>(o.homeYaw) : -1;
    // Written as a negation so that a distance that is not a number also takes the closing branch.
    if (!(d < kDoorReach))
    {
        const float diff = wrapDegrees(o.homeYaw - o.angles.z);
        // The turn is cut to 10 degrees a tick, so a door at 30 with home 90 goes to 40. fmod
        // keeps the sign of its input, hence the added 360 for negative results: -3 becomes 357.
        float yaw = std::fmod(o.angles.z + std::clamp(diff, -10.0f, 10.0f), 360.0f);
        if (yaw < 0.0f)
        {
            yaw += 360.0f;
        }
        o.angles.z = yaw;
        // Covers a fifth of the remaining way each tick, so a gap of 100 goes to 80 and then 64
        // without overshooting. The height is left alone.
        o.position.x += (o.homePosition.x - o.position.x) * 0.2f;
        o.position.y += (o.homePosition.y - o.position.y) * 0.2f;
        return;
    }
    // Grows from 0 at the edge of the reach to 200 when the hero stands at the door's home.
    const float open = kDoorReach - d;
    if (o.type == 86)
    {
        // This type slides instead of turning, by two units for each unit the hero comes nearer:
        // with home yaw 90 and a distance of 150, open is 50 and y moves by 100. A home yaw that
        // does not truncate to 0, 90, 180 or 270 leaves the door still.
        switch (home)
        {
        case 90:
            o.position.y = o.homePosition.y + 2.0f * open;
            break;
        case 270:
            o.position.y = o.homePosition.y - 2.0f * open;
            break;
        case 0:
            o.position.x = o.homePosition.x + 2.0f * open;
            break;
        case 180:
            o.position.x = o.homePosition.x - 2.0f * open;
            break;
        default:
            break;
        }
        addSound(c, "Sound/aCastleDoor.wav");
        return;
    }
    // The yaw is set outright from the distance, not stepped. With home yaw 90 and the hero 100
    // units away, open is 100 and the yaw becomes -20; values outside 0..360 are allowed here, and
    // the closing branch brings them back into range.
    switch (home)
    {
    case 90:
        o.angles.z = 30.0f - open / 2.0f;
        break;
    case 270:
        o.angles.z = 330.0f + open / 2.0f;
        break;
    case 0:
        o.angles.z = 300.0f - open / 2.0f;
        break;
    case 180:
        o.angles.z = 240.0f + open / 2.0f;
        break;
    default:
        break;
    }
    addSound(c, "Sound/aDoor.wav");
}

void tickMapTwo(World& world, WorldObject& o, WorldTickContext& c, std::mt19937& engine)
{
    switch (o.type)
    {
    case 30:
    case 66:
        emitObjectFire(world, o, c, engine, 0, {0, 0, 50});
        break;
    case 78:
        o.brightness = (drawn(draw(engine) & 3u) + 4.0f) * 0.1f;
        break;
    case 103:
    {
        if (o.model == nullptr)
        {
            break;
        }
        const std::vector<SkeletonAction>& actions = o.model->skeleton.actions();
        const ActionFrame& current = o.animation.current;
        if (current.action < 0 || static_cast<std::size_t>(current.action) >= actions.size())
        {
            break;
        }
        // True in each tick spent on the last key, for example at frame 9.4 of a ten-key action,
        // and each such tick draws again.
        if (static_cast<std::int32_t>(current.frame) + 1 == actions[static_cast<std::size_t>(current.action)].keyCount)
        {
            const std::int32_t next = objectChance(engine, 32) ? 1 : 0;
            // Action 1 is the rare one, chosen once in 32 draws; otherwise the choice is action 0.
            // An unchanged choice is not played again, and the size test covers models that lack
            // the second action.
            if (next != current.action && static_cast<std::size_t>(next) < actions.size())
            {
                o.animation.play(o.model->skeleton, next, false);
            }
        }
        break;
    }
    case 20:
    case 65:
    case 86:
    case 88:
        tickDoor(o, c);
        break;
    default:
        break;
    }
}

void tickMapThree(WorldObject& o, WorldTickContext& c, std::mt19937& engine)
{
    if (o.type != 39)
    {
        return;
    }
    o.brightMesh = 1;
    const std::vector<Matrix3x4>& bones = boneScratch(o);
    // Each of the five bones has its own 1 in 32 chance, and a hit spawns two particles at the
    // same point, with subtypes 0 and 1.
    for (std::size_t bone = 61; bone <= 65; ++bone)
    {
        if (objectChance(engine, 32))
        {
            const Vec3 at = boneOrigin(bones, bone);
            spawnParticle(c, engine, 3, at, o.angles, {1, 1, 1}, 0, 1.0f);
            spawnParticle(c, engine, 3, at, o.angles, {1, 1, 1}, 1, 1.0f);
        }
    }
    if (objectChance(engine, 8))
    {
        const Vec3 at = boneOrigin(bones, 58);
        // The burst sends out eight pairs from one bone. Event and particle share the same drawn
        // angles, 60 to 119 and 0 to 29 degrees, so the two of a pair start out alike.
        for (int i = 0; i < 8; ++i)
        {
            const float f = drawn(draw(engine) % 60) + 60.0f;
            const float h = drawn(draw(engine) % 30);
            const Vec3 angles{f, 140.0f, h};
            addEvent(c, 3, at, angles, {1, 1, 1});
            spawnParticle(c, engine, 2, at, angles, {1, 1, 1}, 0, 1.0f);
        }
    }
}

// Bones on the ground fly off when a running hero passes; the push is damped before it moves them.
void tickKickedBone(WorldObject& o, WorldTickContext& c)
{
    const float dx = c.heroPosition.x - o.position.x;
    const float dy = c.heroPosition.y - o.position.y;
    if (c.heroAction >= 13 && c.heroAction <= 33 && o.velocity.x < 0.1f && std::sqrt(dx * dx + dy * dy) < kKickReach)
    {
        // dx and dy point from the bone to the hero, so the minus sign drives the bone away from
        // him. The push has no z part and the bone keeps its height.
        o.velocity = {-0.4f * dx, -0.4f * dy, 0.0f};
        o.spin = {-4.0f * dy, -4.0f * dx, 0.0f};
        addSound(c, "Sound/mBone2.wav");
    }
    // The damping also acts in the tick of the kick: with dx 20 the push is -8, but the first move
    // is -4.8. If no other kick follows, the moves add up to about 12 units.
    o.velocity = o.velocity * 0.6f;
    o.spin = o.spin * 0.6f;
    o.position = o.position + o.velocity;
    o.angles = o.angles + o.spin;
}

void tickMapFour(WorldObject& o, WorldTickContext& c, std::mt19937& engine)
{
    switch (o.type)
    {
    case 18:
    case 23:
        o.brightMesh = 1;
        break;
    case 19:
    case 20:
        o.brightMesh = 4;
        break;
    case 24:
        o.hiddenMesh = -2;
        if (objectChance(engine, 64))
        {
            addEvent(c, 1, o.position, o.angles, o.glowColour);
        }
        break;
    case 25:
        o.hiddenMesh = -2;
        break;
    case 38:
    case 39:
        tickKickedBone(o, c);
        break;
    default:
        break;
    }
}

void tickMapSeven(WorldObject& o, WorldTickContext& c, std::mt19937& engine)
{
    switch (o.type)
    {
    case 22:
        o.hiddenMesh = -2;
        if (blinkStep(o.counter))
        {
            spawnParticle(c, engine, 15, o.position, o.angles, o.glowColour, 0, 1.0f);
        }
        break;
    case 23:
    case 38:
    case 40:
        o.brightMesh = 0;
        break;
    case 32:
    case 34:
        o.brightMesh = 1;
        break;
    default:
        break;
    }
}

void tickMapEight(World& world, WorldObject& o, WorldTickContext& c, std::mt19937& engine)
{
    // Objects that pass the same phase get the same arguments in a tick and so flicker together,
    // as types 4, 61, 65 and 66 do. Type 7 derives its phase from its yaw, which sets differently
    // turned objects apart.
    const auto f = [&](float phase) { return flickerFactor(c.time, phase); };
    switch (o.type)
    {
    case 2:
    case 72:
        o.brightMesh = 0;
        break;
    case 4:
    {
        o.brightMesh = 0;
        const float e = f(0.0f);
        world.addLight(o.position, {e, e, 0.2f * e}, 3);
        break;
    }
    case 7:
    {
        o.brightMesh = 0;
        const float e = f(o.angles.z * 100.0f);
        world.addLight(o.position, {e, 0.6f * e, 0.2f * e}, 3);
        break;
    }
    case 61:
    case 65:
    case 66:
    {
        o.brightMesh = 1;
        const float e = f(0.0f);
        world.addLight(o.position, {e, 0.6f * e, 0.2f * e}, 2);
        break;
    }
    case 82:
        o.brightMesh = 0;
        o.glowColour = {1, 1, 1};
        break;
    case 63:
    case 64:
        o.hiddenMesh = -2;
        break;
    case 60:
        // hiddenMesh serves as the mark that the burst is done: the first tick spawns twenty glows
        // and sets it, and later ticks pass by while it stays at -2.
        if (o.hiddenMesh != -2)
        {
            for (int i = 0; i < 20; ++i)
            {
                spawnAmbient(c, engine, AmbientEffectType::Glow, o.position, o.angles, o.glowColour, 6, o.scale);
            }
            o.hiddenMesh = -2;
        }
        break;
    case 70:
        o.hiddenMesh = -2;
        if (objectChance(engine, 5))
        {
            spawnAmbient(c, engine, AmbientEffectType::Glow, o.position, o.angles, o.glowColour, 7, o.scale);
        }
        break;
    case 76:
        o.hiddenMesh = -2;
        // Holds for the last half second of every five, from 4501 to 4999 ms. It depends on the
        // clock alone, so all objects of this type emit at the same time.
        if (clockMillis(c.time) % 5000 > 4500)
        {
            spawnParticle(c, engine, 1, o.position, o.angles, o.glowColour, 4, o.scale);
        }
        break;
    case 83:
        o.hiddenMesh = -2;
        if (isFlickerGap(o.angles.z, c.time))
        {
            spawnAmbient(c, engine, AmbientEffectType::Glow, o.position, o.angles, o.glowColour, 8, o.scale);
            if (objectChance(engine, 3))
            {
                // The particle is scattered by -64 to 63 units on x and y, while the event below
                // keeps the object's own position.
                const float x = o.position.x + drawn(draw(engine) & 127u) - 64.0f;
                const float y = o.position.y + drawn(draw(engine) & 127u) - 64.0f;
                spawnParticle(c, engine, 1, {x, y, o.position.z}, o.angles, o.glowColour, 4, 0.5f * o.scale);
                addEvent(c, 2, o.position, o.angles, o.glowColour);
            }
        }
        break;
    default:
        break;
    }
}

void tickMapNine(WorldObject& o, WorldTickContext& c, std::mt19937& engine)
{
    // Testing the sink first saves the pose when nothing could be spawned, and it also means that
    // no random values are drawn in that case.
    if (o.type != 2 || c.ambientEffects == nullptr)
    {
        return;
    }
    const std::vector<Matrix3x4>& bones = boneScratch(o);
    if (objectChance(engine, 4))
    {
        emitBoneAmbient(o, bones, 23, c, engine);
    }
    if (objectChance(engine, 4))
    {
        emitBoneAmbient(o, bones, 31, c, engine);
    }
    // Bone 23 gets this one in every tick on top of its 1 in 4 chance above, so it emits five
    // times as often as bone 31.
    emitBoneAmbient(o, bones, 23, c, engine);
}

void tickMapTen(WorldObject& o, std::int32_t index, WorldTickContext& c, std::mt19937& engine)
{
    // Has to come before the clouds: without a sink the spawns would do nothing, yet hiddenMesh
    // would still be set and mark the set as started.
    if (c.ambientEffects == nullptr)
    {
        return;
    }
    if (o.type >= 0 && o.type <= 5)
    {
        // The clouds keep their owner's index; when one ends the scene resets hiddenMesh and a new set starts.
        if (o.hiddenMesh != -2)
        {
            const int count = o.type <= 2 ? 20 : 10;
            for (int i = 0; i < count; ++i)
            {
                spawnAmbient(c, engine, AmbientEffectType::Cloud, o.position, o.angles, {0.1f, 0.1f, 0.1f}, o.type,
                             o.scale, index);
            }
            o.hiddenMesh = -2;
        }
    }
    else if (o.type == 10)
    {
        const std::vector<Matrix3x4>& bones = boneScratch(o);
        // boneOrigin would answer a missing bone 3 with the world origin, so shorter skeletons
        // emit nothing.
        if (bones.size() >= 4)
        {
            spawnAmbient(c, engine, AmbientEffectType::RisingMote, boneOrigin(bones, 3), o.angles, {1, 1, 1}, 0, 1.0f);
        }
    }
}

void tickEventMapObject(WorldObject& o, WorldTickContext& c, std::mt19937& engine)
{
    if (o.type != 37 || c.ambientEffects == nullptr)
    {
        return;
    }
    // Both halves of this handler advance the same counter, each on its own coin flip, so it rises
    // by one a tick on average and either half may meet any value.
    if ((draw(engine) & 1u) == 0)
    {
        const float old = o.counter;
        o.counter += 1.0f;
        // Fires when the half meets a counter of 2, 6, 10 and so on, while the second half fires
        // at 0, 4, 8; the two kinds of burst are thus half a cycle apart.
        if (static_cast<std::int64_t>(old + 2.0f) % 4 == 0)
        {
            spawnAmbient(c, engine, AmbientEffectType::Smoke, o.position, o.angles, {1, 1, 1}, 0, 1.0f);
            spawnAmbient(c, engine, AmbientEffectType::Fire, o.position, o.angles, {1, 1, 1}, 0, 1.0f);
        }
    }
    if ((draw(engine) & 1u) == 0)
    {
        const float old = o.counter;
        o.counter += 1.0f;
        if (static_cast<std::int64_t>(old) % 4 == 0)
        {
            spawnAmbient(c, engine, AmbientEffectType::Cloud, o.position, o.angles, {1, 1, 1}, 6, 1.0f);
            spawnAmbient(c, engine, AmbientEffectType::Fire, o.position, o.angles, {1, 1, 1}, 1, 1.0f);
            spawnAmbient(c, engine, AmbientEffectType::Flare, o.position, o.angles, {1, 0.8f, 0.8f}, 4, 0.19f);
        }
    }
}

// The object's index in the world's list (the owner of its clouds); -1 for an object held elsewhere.
std::int32_t indexOf(const std::vector<WorldObject>& objects, const WorldObject& object)
{
    // The built-in comparison of pointers into different arrays has no specified result, while
    // std::less_equal gives a total order. The subtraction below is valid only inside the list, so
    // this range test must come first.
    const std::less_equal<const WorldObject*> notAfter;
    if (objects.empty() || !notAfter(objects.data(), &object) || !notAfter(&object, &objects.back()))
    {
        return -1;
    }
    return static_cast<std::int32_t>(&object - objects.data());
}

} // namespace

// Fills out with the object's bones in world space at blend factor alpha; an object without a
// model leaves it empty, so callers check a bone index against the size.
void objectBones(const WorldObject& object, std::vector<Matrix3x4>& out, float alpha)
{
    out.clear();
    if (object.model == nullptr)
    {
        return;
    }
    const Skeleton& skeleton = object.model->skeleton;
    out.resize(skeleton.boneCount());
    PoseOptions options;
    options.angles = object.angles;
    const ActionFrame frame = object.animation.frameAt(skeleton, alpha);
    skeleton.evaluate(frame, options, out);
    // Scaled as a whole and placed at the object's position: the bones in world space.
    for (Matrix3x4& m : out)
    {
        // Scaling covers the translation column too and must come before the position is added: a
        // bone at x 10 with scale 2 on an object at 1000 lands at 1020, while the reverse order
        // would give 2020.
        for (float& v : m.m)
        {
            v *= object.scale;
        }
        m.at(0, 3) += object.position.x;
        m.at(1, 3) += object.position.y;
        m.at(2, 3) += object.position.z;
    }
}

void emitObjectFire(World& world, const WorldObject& object, WorldTickContext& context, std::mt19937& engine,
                    std::int32_t variant, Vec3 offset)
{
    // The offset turns with the object but is not multiplied by its scale. The three draws that
    // follow shift the point by -8 to 7 units on each axis.
    Vec3 at = object.position + rotate(rotationFromAngles(object.angles), offset);
    at.x += drawn(draw(engine) & 15u) - 8.0f;
    at.y += drawn(draw(engine) & 15u) - 8.0f;
    at.z += drawn(draw(engine) & 15u) - 8.0f;
    if (variant == 0)
    {
        // Gives 0.6 to 1.1, and one colour serves both the flame and the light. The light is added
        // in every tick, the flame in only about half of them.
        const float u = (drawn(draw(engine) % 6) + 6.0f) * 0.1f;
        const Vec3 light{u, 0.6f * u, 0.4f * u};
        if ((draw(engine) & 1u) == 0)
        {
            const auto subtype = static_cast<std::int32_t>(draw(engine) & 3u);
            spawnParticle(context, engine, 0, at, object.angles, light, subtype, 1.0f);
        }
        world.addLight(at, light, 4);
        return;
    }
    if ((draw(engine) & 1u) == 0)
    {
        // The other variants add no light and take the object's glow colour; variant 1 uses
        // subtype 0, the rest subtype 2.
        spawnParticle(context, engine, 1, at, object.angles, object.glowColour, variant == 1 ? 0 : 2, 1.0f);
    }
}

void emitBoneSpray(const WorldObject& object, std::span<const Matrix3x4> bones, std::int32_t bone, float forward,
                   WorldTickContext& context, std::mt19937& engine)
{
    // Both values are drawn before the bone is checked, so a model that lacks the bone uses up as
    // many as one that has it.
    const std::uint32_t r1 = draw(engine);
    const std::uint32_t r2 = draw(engine);
    if (bone < 0 || static_cast<std::size_t>(bone) >= bones.size())
    {
        return;
    }
    const Vec3 local{drawn(r1 & 31u) - 16.0f, forward, drawn(r2 & 31u) - 16.0f};
    spawnParticle(context, engine, 1, transformPoint(bones[static_cast<std::size_t>(bone)], local), object.angles,
                  object.glowColour, 0, 1.0f);
}

void emitBoneAmbient(const WorldObject& object, std::span<const Matrix3x4> bones, std::int32_t bone,
                     WorldTickContext& context, std::mt19937& engine)
{
    if (bone < 0 || static_cast<std::size_t>(bone) >= bones.size())
    {
        return;
    }
    // The point lies 15 units back along the bone's own x axis, and the bone's matrix carries it
    // into the world.
    spawnAmbient(context, engine, AmbientEffectType::RainScattered,
                 transformPoint(bones[static_cast<std::size_t>(bone)], {-15.0f, 0.0f, 0.0f}), object.angles, {1, 1, 1},
                 0, 1.0f);
}

void World::tickMapAmbience(WorldTickContext& context, std::mt19937& engine)
{
    if (!isEventMap(mapNumber) || context.ambientEffects == nullptr)
    {
        return;
    }
    // Drawn before the chance is decided, so each tick that gets this far takes four values
    // whether a flare appears or not. The flare lands -300 to 599 units from the hero on x and y,
    // and 250 to 299 above him.
    const std::uint32_t a = draw(engine);
    const std::uint32_t b = draw(engine);
    const std::uint32_t c = draw(engine);
    if (objectChance(engine, 4))
    {
        const Vec3 hero = context.heroPosition;
        const Vec3 at{hero.x + drawn(a % 900) - 300.0f, hero.y + drawn(b % 900) - 300.0f,
                      hero.z + drawn(c % 50) + 250.0f};
        spawnAmbient(context, engine, AmbientEffectType::Flare, at, {}, {1, 1, 1}, 3, 0.19f);
    }
}

void World::tickObject(WorldObject& object, WorldTickContext& context, std::mt19937& engine)
{
    // A storm: each active object may flash, so the chance grows with their number.
    if (mapNumber == 9 && isLightningTime(context.time) && objectChance(engine, 100))
    {
        // Gives 0.4 to 1.5. The flash falls within 600 units of the hero on both axes, wherever
        // the object itself is; with 200 objects ticking, about two appear in each lightning tick.
        const float d = (drawn(draw(engine) % 12) + 4.0f) * 0.1f;
        const float y = drawn(draw(engine) % 1200) + context.heroPosition.y - 600.0f;
        const float x = drawn(draw(engine) % 1200) + context.heroPosition.x - 600.0f;
        addLight({x, y, 0.0f}, {0.2f * d, 0.3f * d, 0.5f * d}, 12);
    }
    // A new value from 0.70 to 0.99 for every object in every tick, even for one that has faded
    // out.
    object.flicker = (drawn(draw(engine) % 30) + 70.0f) * 0.01f;

    // Roofs fade out while the hero stands on an indoor tile.
    if (mapNumber == 0 && (object.type == 125 || object.type == 126))
    {
        // Only the goal is set; the tests below read fade itself, so a roof goes on acting until
        // its fade has dropped under 0.01.
        object.targetFade = context.heroTile == 4 ? 0.0f : 1.0f;
    }
    else if (mapNumber == 2 &&
             (object.type == 81 || object.type == 82 || object.type == 96 || object.type == 98 || object.type == 99))
    {
        object.targetFade = context.heroTile == 3 || context.heroTile > 9 ? 0.0f : 1.0f;
    }
    // Brightness can only be lowered here: at a fade of 0.25, a brightness of 1 becomes 0.25.
    object.brightness = std::min(object.brightness, object.fade);
    // A faded-out object skips its handler, and with it its fires, lights, sounds and counters.
    if (object.fade < 0.01f)
    {
        return;
    }

    switch (mapNumber)
    {
    case 0:
        tickMapZero(*this, object, context, engine);
        break;
    case 1:
        tickMapOne(*this, object, context, engine);
        break;
    case 2:
        tickMapTwo(*this, object, context, engine);
        break;
    case 3:
        tickMapThree(object, context, engine);
        break;
    case 4:
        tickMapFour(object, context, engine);
        break;
    case 5:
        if (object.type == 2)
        {
            object.brightMesh = 0;
        }
        else if (object.type == 3)
        {
            object.brightMesh = 0;
            object.brightness = (drawn(draw(engine) & 3u) + 6.0f) * 0.1f;
        }
        break;
    case 6:
        if (object.type == 21)
        {
            object.brightMesh = 3;
        }
        else if (object.type == 38)
        {
            object.hiddenMesh = -2;
        }
        break;
    case 7:
        tickMapSeven(object, context, engine);
        break;
    case 8:
        tickMapEight(*this, object, context, engine);
        break;
    case 9:
        tickMapNine(object, context, engine);
        break;
    case 10:
        tickMapTen(object, indexOf(objects, object), context, engine);
        break;
    default:
        // Maps 11 to 16 share one handler and need no cases of their own; on any other number the
        // object gets only the common steps above.
        if (isEventMap(mapNumber))
        {
            tickEventMapObject(object, context, engine);
        }
        break;
    }
}

} // namespace zq

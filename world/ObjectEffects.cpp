// The monster and NPC effect tick: appear smoke, emitters at bones and frames, arcs, flames, lights and trails.
#include "world/ObjectEffects.hpp"

#include "data/CharacterModels.hpp"
#include "graphics/Skeleton.hpp"
#include "world/CharacterMovement.hpp"
#include "world/CharacterTypes.hpp"
#include "world/JointKinds.hpp"
#include "world/WorldConstants.hpp"
#include "world/WorldHelpers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace zq
{

namespace
{

using worldconstants::kWhite;
// A negative light darkens the ground around the flame monsters.
constexpr Vec3 kDarkness{-1.3f, -1.3f, -1.3f};

using worldhelpers::oneOf;

// Angles that point a flame from a towards b: pitch from the heights over the ground distance, then heading.
Vec3 segmentAngles(Vec3 a, Vec3 b)
{
    // The ground distance takes the place of a horizontal axis, so the pitch call works in the
    // vertical plane through a and b, and 360 minus its result reverses the sense of the angle.
    const float d = std::hypot(b.x - a.x, b.y - a.y);
    return {360.0f - facingAngle(a.z, d, b.z, 0.0f), 0.0f, facingAngle(a.x, a.y, b.x, b.y)};
}

/// The emitters of one tick: the pose, the engine and the output every rule writes to.
class Emitters
{
public:
    // All three arguments are kept by reference, so they must outlive this object;
    // objectEffectsTick builds it on the stack for a single call.
    Emitters(const MonsterPose& pose, std::mt19937& engine, MonsterTickOutput& out)
        : mPose(pose), mEngine(engine), mOut(out)
    {
    }

    // Each call advances the shared engine, so adding, dropping or reordering a draw changes every
    // random choice after it.
    std::uint32_t draw() { return static_cast<std::uint32_t>(mEngine()); }
    // True on about one draw in n and takes one draw either way; n must not be 0, since it is the
    // divisor.
    bool chance(std::uint32_t n) { return draw() % n == 0; }

    // A null bone array or a negative count both come out as 0, so the index checks built on this
    // count also guard the pointer.
    std::int32_t boneCount() const { return mPose.bones != nullptr ? std::max(mPose.boneCount, 0) : 0; }

    /// position + scale x (bone applied to the offset); the position itself for a bone the pose lacks.
    Vec3 bonePoint(std::int32_t bone, Vec3 offset = {}) const
    {
        if (bone < 0 || bone >= boneCount())
        {
            return mPose.position;
        }
        // The scale multiplies the point after the bone transform, so it stretches both the bone's
        // own translation and the offset, which is given in the bone's space.
        return mPose.position + mPose.scale * transformPoint(mPose.bones[bone], offset);
    }

    Vec3 randomBonePoint(Vec3 offset = {})
    {
        const std::int32_t count = boneCount();
        // Without bones the modulo below would divide by zero. This exit also takes no draw, so a
        // pose without bones uses up fewer random numbers.
        if (count == 0)
        {
            return mPose.position;
        }
        return bonePoint(static_cast<std::int32_t>(draw() % static_cast<std::uint32_t>(count)), offset);
    }

    void particle(std::int32_t type, std::int32_t subtype, Vec3 at, Vec3 light, float scale)
    {
        // Only the heading is handed on, as the third angle; callers that need a pitch use the
        // overload with explicit angles.
        particle(type, subtype, at, light, scale, {0.0f, 0.0f, mPose.heading});
    }

    void particle(std::int32_t type, std::int32_t subtype, Vec3 at, Vec3 light, float scale, Vec3 angles)
    {
        ParticleRequest request;
        request.type = type;
        request.position = at;
        request.angles = angles;
        request.light = light;
        request.subtype = subtype;
        request.scale = scale;
        mOut.particles.push_back(request);
    }

    // Bolts use the position and the anchor as the two ends of an arc, while sparkBurst passes one
    // point for both and relies on the angles.
    void joint(JointKind kind, std::int32_t subtype, Vec3 at, Vec3 anchor, float width, Vec3 angles)
    {
        JointRequest request;
        request.kind = kind;
        request.subtype = subtype;
        request.position = at;
        request.angles = angles;
        request.anchor = anchor;
        request.width = width;
        mOut.joints.push_back(request);
    }

    void joint(JointKind kind, std::int32_t subtype, Vec3 at, Vec3 anchor, float width)
    {
        joint(kind, subtype, at, anchor, width, {0.0f, 0.0f, mPose.heading});
    }

    // The request takes the position first and the colour second, the reverse of this parameter
    // order. Both are Vec3, so swapping them would still compile.
    void light(Vec3 colour, Vec3 at, std::int32_t radius) { mOut.lights.push_back({at, colour, radius}); }
    void sound(const char* path) { mOut.sounds.push_back(path); }

    /// Particle t/s around the position: x, y within 32 and z within 16, drawn in x, y, z order.
    void smokePuff(std::int32_t type, std::int32_t subtype)
    {
        // The masked draw is cast to signed before the subtraction, because an unsigned 0 - 32
        // would wrap to a huge value. The mask gives 0 to 63, so x runs from -32 to 31.
        const float x = static_cast<float>(static_cast<std::int32_t>(draw() & 63u) - 32);
        const float y = static_cast<float>(static_cast<std::int32_t>(draw() & 63u) - 32);
        const float z = static_cast<float>(static_cast<std::int32_t>(draw() & 31u) - 16);
        particle(type, subtype, mPose.position + Vec3{x, y, z}, kWhite, 1.0f);
    }

    bool during(std::int32_t action, float first, float last) const
    {
        // Both ends count: during(2, 2, 3) holds at frame 2.0 and at 3.0, but not at 3.1.
        return mPose.action == action && mPose.frame >= first && mPose.frame <= last;
    }

    void walkDust()
    {
        // Outside action 2 nothing is drawn or queued. Inside it there is one puff per tick, -100
        // to 99 units off in x and y and level with the object's position.
        if (mPose.action != 2)
        {
            return;
        }
        const float x = static_cast<float>(static_cast<std::int32_t>(draw() % 200u) - 100);
        const float y = static_cast<float>(static_cast<std::int32_t>(draw() % 200u) - 100);
        particle(ParticleGroundSmoke, 0, {mPose.position.x + x, mPose.position.y + y, mPose.position.z},
                 mPose.lightColour, 1.0f);
    }

    void deathSmoke()
    {
        // The test is on a frame range, not on a single event, so every tick whose frame lies from
        // 8 up to but not including 9 queues another 20 puffs.
        if (mPose.action == 6 && mPose.frame >= 8.0f && mPose.frame < 9.0f)
        {
            for (int i = 0; i < 20; ++i)
            {
                smokePuff(12, 1);
            }
        }
    }

    /// Four sparks fanning out from p; a halved burst drops each spark particle on an even draw.
    void sparkBurst(Vec3 p, Vec3 colour, std::int32_t angleBase, bool halved)
    {
        for (int i = 0; i < 4; ++i)
        {
            // angleBase shifts the first angle: base 90 gives 90 to 149 and base 150 gives 150 to
            // 209. The third angle is 0 to 29 in both cases.
            const float ax = static_cast<float>(static_cast<std::int32_t>(draw() % 60u) + angleBase);
            const float az = static_cast<float>(draw() % 30u);
            const Vec3 angles{ax, 0.0f, az};
            joint(JointKind::Spark, SparkPlain, p, p, 10.0f, angles);
            // The joint is already queued, so a halved burst keeps all four joints and thins out
            // only the particles. The short circuit means the third draw of a round happens only
            // for halved bursts.
            if (halved && draw() % 2u == 0)
            {
                continue;
            }
            particle(ParticleSpark, 0, p, colour, 1.0f, angles);
        }
    }

    void bonePairFlames()
    {
        const float c = pulse07(mPose.clockMs);
        for (const auto& [first, second] : {std::pair{55, 62}, std::pair{70, 77}})
        {
            const Vec3 a = bonePoint(first);
            const Vec3 b = bonePoint(second);
            // The flame sits on the second bone of the pair and points away from the first. If the
            // pose lacks both bones, the two points fall together on the object's position.
            particle(ParticleFlame, 1, b, {c, 0.5f * c, 0.5f * c}, 0.2f, segmentAngles(a, b));
        }
    }

    void boneChainFlames();

    const MonsterPose& pose() const { return mPose; }

private:
    /// A flame from pb to pa carrying the segment length in its red light.
    void flame(Vec3 pa, Vec3 pb, std::int32_t subtype, float scale)
    {
        // The red value is a distance and not a colour: points 40 units apart give a red of 40. Do
        // not clamp or tint it like the light of other particles.
        particle(ParticleFlame, subtype, pa, {length(pa - pb), 0.0f, 0.0f}, scale, segmentAngles(pb, pa));
    }

    const MonsterPose& mPose;
    std::mt19937& mEngine;
    MonsterTickOutput& mOut;
};

// Resolves a fixed set of bones to points once, then lays flames along pairs of those points. It
// takes no random draws; the only variation from tick to tick comes from the pose and the clock.
void Emitters::boneChainFlames()
{
    // The pair tables below hold slots in this array, not bone numbers, so reordering it breaks
    // them all. The pair {0, 2}, for example, joins bones 5 and 33.
    static constexpr std::array<std::int32_t, 35> kBones{5,  6,  33, 53, 35, 49, 50, 45, 46, 41, 42, 37,
                                                         38, 11, 31, 13, 27, 28, 23, 24, 19, 20, 15, 16,
                                                         54, 55, 62, 69, 70, 77, 2,  79, 81, 84, 86};
    using Pair = std::pair<std::int32_t, std::int32_t>;
    // In each pair the flame sits at the first slot and points there from the second. The last
    // four pairs repeat earlier ones reversed, {5, 6} as {6, 5}, so those segments burn from both
    // ends.
    static constexpr std::array<Pair, 15> kFirst{{{0, 2},
                                                  {2, 3},
                                                  {2, 4},
                                                  {4, 5},
                                                  {5, 6},
                                                  {4, 7},
                                                  {7, 8},
                                                  {4, 9},
                                                  {9, 10},
                                                  {4, 11},
                                                  {11, 12},
                                                  {6, 5},
                                                  {8, 7},
                                                  {10, 9},
                                                  {12, 11}}};
    // The same pattern as kFirst with slots 2 to 12 moved up by 11. One loop indexes both tables
    // by the size of kFirst, so their lengths must stay equal; the same holds for kThird and
    // kFourth.
    static constexpr std::array<Pair, 15> kSecond{{{0, 13},
                                                   {13, 14},
                                                   {13, 15},
                                                   {15, 16},
                                                   {16, 17},
                                                   {15, 18},
                                                   {18, 19},
                                                   {15, 20},
                                                   {20, 21},
                                                   {15, 22},
                                                   {22, 23},
                                                   {17, 16},
                                                   {19, 18},
                                                   {21, 20},
                                                   {23, 22}}};
    static constexpr std::array<Pair, 4> kThird{{{29, 28}, {28, 27}, {34, 33}, {33, 30}}};
    static constexpr std::array<Pair, 4> kFourth{{{26, 25}, {25, 24}, {32, 31}, {31, 30}}};

    std::array<Vec3, kBones.size()> points{};
    for (std::size_t i = 0; i < kBones.size(); ++i)
    {
        points[i] = bonePoint(kBones[i]);
    }
    const auto along = [&](Pair pair, float scale)
    { flame(points[static_cast<std::size_t>(pair.first)], points[static_cast<std::size_t>(pair.second)], 2, scale); };
    for (std::size_t j = 0; j < kFirst.size(); ++j)
    {
        // Entries 0 to 10 are the forward segments at full size; 11 to 14 are the reversed ones at
        // half size. Inserting a pair in the tables means moving this limit.
        const float scale = j < 11 ? 1.0f : 0.5f;
        along(kFirst[j], scale);
        along(kSecond[j], scale);
    }
    for (std::size_t j = 0; j < kThird.size(); ++j)
    {
        along(kThird[j], 0.6f);
        along(kFourth[j], 0.6f);
    }
    // Runs only when the whole milliseconds of the clock are even: 1002.3 truncates to 1002 and
    // passes, 1001.7 truncates to 1001 and is skipped.
    if (std::fmod(std::trunc(mPose.clockMs), 2.0f) == 0.0f)
    {
        flame(points[30], points[0], 2, 1.3f);
        const Vec3 angles = segmentAngles(points[0], points[30]);
        // A second flame at slot 1, which no pair uses, borrows the direction and length of the
        // segment from slot 0 to slot 30.
        particle(ParticleFlame, 3, points[1], {length(points[30] - points[0]), 0.0f, 0.0f}, 0.5f, angles);
    }
    light(kDarkness, mPose.position, 3);
}

void appearSmoke(const MonsterPose& pose, ObjectGlow& state, Emitters& emit, MonsterTickOutput& out)
{
    // A timer that has run out takes no draws. Otherwise it drops by one per call, so a timer of 5
    // gives smoke on five ticks.
    if (state.appearTimer <= 0)
    {
        return;
    }
    --state.appearTimer;
    for (int i = 0; i < 20; ++i)
    {
        // The four draws are made before the test, so each round uses five with the shard chance
        // below, whatever it emits. Over 20 rounds that averages two puffs and two shards a tick.
        const std::uint32_t r1 = emit.draw();
        const std::uint32_t r2 = emit.draw();
        const std::uint32_t r3 = emit.draw();
        const std::uint32_t r4 = emit.draw();
        if (r4 % 10u == 0)
        {
            const Vec3 offset{static_cast<float>(static_cast<std::int32_t>(r1 & 63u) - 32),
                              static_cast<float>(static_cast<std::int32_t>(r2 & 63u) - 32),
                              static_cast<float>(static_cast<std::int32_t>(r3 & 31u) - 16)};
            emit.particle(ParticleGroundSmoke, 1, pose.position + offset, kWhite, 1.0f);
        }
        if (emit.chance(10))
        {
            out.shards.push_back(pose.position);
        }
    }
}

// Picks effects by the model kind and may change the glow in state. A kind without a case,
// including the -1 used when there is no model, does nothing. Stains go straight to out because
// Emitters has no method for them.
void modelKindRule(std::int32_t k, const MonsterPose& pose, ObjectGlow& state, Emitters& emit, MonsterTickOutput& out)
{
    switch (k)
    {
    case 0:
        if (emit.during(0, 15, 20) || emit.during(1, 20, 25) || emit.during(2, 2, 3) || emit.during(2, 5, 6))
        {
            // The draw is made only inside the frame windows, and an even value, about half of
            // them, gives smoke.
            if ((emit.draw() & 1u) == 0)
            {
                emit.particle(ParticleSmoke, 0, emit.bonePoint(24, {0.0f, -4.0f, 0.0f}), pose.lightColour, 1.0f);
            }
        }
        break;
    case 2:
    case 3:
    case 6:
    case 20:
        // Of the four kinds sharing this case only kind 2 adds the fire, whose y offset in bone
        // space is 32 to 63. The puff below is a separate chance of one in four while alive.
        if (k == 2 && pose.action == 3 && pose.frame <= 4.0f)
        {
            const std::uint32_t r = emit.draw();
            emit.particle(ParticleFire, 1, emit.bonePoint(7, {0.0f, static_cast<float>((r & 31u) + 32u), 0.0f}), kWhite,
                          1.0f);
        }
        if (!pose.dead && (emit.draw() & 3u) == 0)
        {
            emit.smokePuff(pose.mapNumber == 2 ? 1 : 12, 0);
        }
        break;
    case 5:
        emit.deathSmoke();
        break;
    case 11:
        // Redrawn on every tick, so the glow jumps between 0.0 and 0.9 in steps of 0.1.
        state.glowScale = static_cast<float>(emit.draw() % 10u) * 0.1f;
        if (pose.colourKind == 2)
        {
            for (int i = 0; i < 10; ++i)
            {
                emit.particle(ParticleFire, 0, emit.randomBonePoint(), kWhite, 1.0f);
            }
            emit.light({state.flicker, 0.2f * state.flicker, 0.0f}, pose.position, 2);
        }
        break;
    case 12:
    case 13:
        if (emit.chance(4))
        {
            emit.particle(ParticleSmoke, 0, emit.bonePoint(22), pose.lightColour, 1.0f);
        }
        break;
    case 29:
        state.glowKind = 3;
        if (emit.chance(2))
        {
            emit.particle(ParticleFire, 0, emit.bonePoint(2), kWhite, 1.0f);
        }
        break;
    case 32:
        // Each pair is an action and the bone that flashes during it. The actions differ, so at
        // most one pair matches in a tick.
        for (const auto& [action, bone] : {std::pair{3, 33}, std::pair{4, 20}, std::pair{8, 41}, std::pair{9, 49}})
        {
            if (action == pose.action)
            {
                const Vec3 at = emit.bonePoint(bone);
                emit.particle(ParticleThunder, 0, at, {0.6f, 1.0f, 0.8f}, 1.0f);
                emit.particle(ParticleFire, 0, at, {1.0f, 0.6f, 1.0f}, 1.0f);
            }
        }
        if (pose.action == 6 && pose.frame < 12.0f)
        {
            for (int i = 0; i < 20; ++i)
            {
                emit.particle(ParticleFire, 0, emit.randomBonePoint(), {0.1f, 0.8f, 0.6f}, 1.0f);
            }
        }
        break;
    case 33:
        // The draw stands last, so dead objects and other colour kinds leave the engine untouched.
        if (!pose.dead && pose.colourKind == 1 && emit.chance(4))
        {
            emit.smokePuff(12, 0);
        }
        break;
    case 37:
        if (pose.action == 3 || pose.action == 4)
        {
            // The glow climbs by 0.1 a tick during actions 3 and 4 and fades at the same rate
            // otherwise, so a full change takes about ten ticks. The clamps hold it between 0 and
            // 1.
            state.glowScale = std::min(state.glowScale + 0.1f, 1.0f);
        }
        else
        {
            state.glowScale = std::max(state.glowScale - 0.1f, 0.0f);
        }
        break;
    case 41:
        emit.walkDust();
        emit.deathSmoke();
        break;
    case 42:
        if (pose.type == 59)
        {
            emit.particle(ParticleFire, 0, emit.bonePoint(6), kWhite, 1.0f);
            emit.particle(ParticleFire, 0, emit.bonePoint(13), kWhite, 1.0f);
            emit.light(kDarkness, pose.position, 3);
        }
        else
        {
            emit.walkDust();
            emit.deathSmoke();
        }
        break;
    case 43:
    case 45:
        emit.walkDust();
        break;
    case 44:
        if (pose.type == 63)
        {
            emit.boneChainFlames();
        }
        else
        {
            emit.bonePairFlames();
            emit.walkDust();
            emit.deathSmoke();
        }
        break;
    case 48:
        if (emit.chance(5))
        {
            constexpr float kStep = 3.6571429f;
            // Steps of -10 to 10 times kStep spread the stain up to about 36.6 units either way on
            // each axis.
            const float dx = static_cast<float>(static_cast<std::int32_t>(emit.draw() % 21u) - 10) * kStep;
            const float dy = static_cast<float>(static_cast<std::int32_t>(emit.draw() % 21u) - 10) * kStep;
            SkillEffectPieceRequest stain;
            stain.position = {pose.position.x + dx, pose.position.y + dy, pose.position.z};
            stain.rotation = 0.0f;
            stain.colour = pose.lightColour;
            stain.size = 0.65f;
            out.stains.push_back(stain);
        }
        break;
    case 51:
    {
        // Bone pairs that form a tree rooted at bone 2 and forking again at bone 18. All 14 arcs
        // are queued anew on each tick.
        static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 14> kArcs{{{2, 3},
                                                                                      {3, 4},
                                                                                      {4, 5},
                                                                                      {2, 10},
                                                                                      {10, 11},
                                                                                      {2, 18},
                                                                                      {18, 22},
                                                                                      {22, 23},
                                                                                      {23, 24},
                                                                                      {24, 25},
                                                                                      {18, 31},
                                                                                      {31, 32},
                                                                                      {32, 33},
                                                                                      {33, 34}}};
        for (const auto& [a, b] : kArcs)
        {
            emit.joint(JointKind::Bolt, BoltArc, emit.bonePoint(a), emit.bonePoint(b), 14.0f);
        }
        break;
    }
    default:
        break;
    }
}

// A second set of rules, chosen by type and independent of the model kind, so one object can get
// effects from both. It reads flicker and shimmer, which must be drawn beforehand.
void typeRule(const MonsterPose& pose, ObjectGlow& state, Emitters& emit)
{
    const float f = state.flicker;
    const float s = state.shimmer;
    switch (pose.type)
    {
    case 69:
        for (int i = 0; i < 3; ++i)
        {
            const float x = static_cast<float>(static_cast<std::int32_t>(emit.draw() % 20u) - 10);
            const float y = static_cast<float>(static_cast<std::int32_t>(emit.draw() % 20u) - 10);
            const float z = static_cast<float>(static_cast<std::int32_t>(emit.draw() % 20u) - 10);
            emit.particle(ParticleBrightSpark, 3, emit.randomBonePoint({x, y, z}), {0.6f * s, 0.7f * s, 0.8f * s},
                          1.0f);
        }
        break;
    case 73:
    {
        // The loop steps through bones 13 to 26 but draws arcs only where the bone is listed:
        // 13-14, 14-15, 15-16 and 22-23. The previous point must be updated on skipped bones too,
        // or the last arc would start at bone 16.
        Vec3 before = emit.bonePoint(13);
        for (std::int32_t bone = 14; bone <= 26; ++bone)
        {
            const Vec3 at = emit.bonePoint(bone);
            if (oneOf(bone, {14, 15, 16, 23}))
            {
                emit.joint(JointKind::Bolt, BoltArc, before, at, 20.0f);
            }
            before = at;
        }
        break;
    }
    case 75:
        emit.particle(ParticleFire, 0, emit.bonePoint(18), kWhite, 0.3f);
        break;
    case 231:
        if (pose.action == 0)
        {
            const Vec3 colour{0.5f * f, 0.3f * f, 0.0f};
            emit.light(colour, pose.position, 3);
            emit.sparkBurst(emit.bonePoint(37, {0.0f, 5.0f, 10.0f}), colour, 90, true);
        }
        break;
    case 238:
        if ((emit.draw() & 63u) == 0)
        {
            emit.sound("Sound/nMix.wav");
        }
        break;
    case 242:
        if ((emit.draw() & 255u) == 0)
        {
            emit.sound("Sound/nHarp.wav");
        }
        break;
    case 251:
        // The sound is requested on every tick with the frame from 5 to 10, while the sparks below
        // keep to the narrower span from 5 to 6.
        if (emit.during(0, 5, 10))
        {
            emit.sound("Sound/nBlackSmith.wav");
        }
        // The glow and the light share this tick's flicker, so they brighten and dim together.
        state.glowScale = f;
        state.glowKind = 4;
        emit.light({f, 0.4f * f, 0.0f}, pose.position, 3);
        if (emit.during(0, 5, 6))
        {
            emit.sparkBurst(emit.bonePoint(17), kWhite, 150, false);
        }
        break;
    default:
        break;
    }
}

void glitter(std::int32_t k, const MonsterPose& pose, Emitters& emit)
{
    if (k != 28 || pose.skeleton == nullptr || (pose.action != 3 && pose.action != 4))
    {
        return;
    }
    const Vec3 colour = pose.colourKind == 0 ? kWhite : Vec3{0.2f, 0.7f, 0.1f};
    // The smaller of the two counts keeps the index valid for both the pose's bones and the
    // skeleton's keys.
    const std::size_t count = std::min(static_cast<std::size_t>(emit.boneCount()), pose.skeleton->boneCount());
    for (std::size_t i = 0; i < count; ++i)
    {
        // Bones without keys and those in the two index ranges are passed over before the draw, so
        // they use up no random numbers.
        if (!pose.skeleton->hasKeys(i) || (i >= 15 && i <= 20) || (i >= 27 && i <= 32))
        {
            continue;
        }
        if ((emit.draw() & 3u) == 0)
        {
            emit.particle(ParticleThunder, 0, emit.bonePoint(static_cast<std::int32_t>(i)), colour, 1.0f);
        }
    }
}

void emitterTrails(const MonsterPose& pose, ObjectGlow& state, Emitters& emit, MonsterTickOutput& out)
{
    const std::int32_t type = pose.type;
    if (pose.model == nullptr || pose.model->kind != 0 ||
        !(type == 53 || (type >= 57 && type <= 63) || type == 82 || type == 83))
    {
        return;
    }
    std::pair<std::int32_t, std::int32_t> bones;
    // This switch goes by the model's monster index, not by the type tested above, though the
    // numbers overlap. An index without a case leaves both trails as they are.
    switch (pose.model->monsterIndex)
    {
    case 39:
        bones = {28, 27};
        break;
    case 41:
    case 44:
    case 45:
        bones = {8, 9};
        break;
    case 42:
        bones = {24, 25};
        break;
    case 43:
        bones = {11, 12};
        break;
    default:
        return;
    }
    // Must come before the steps below, which set active. The heading is therefore taken once when
    // the trail starts, and later turns of the object do not change it.
    if (!state.trails[0].active)
    {
        state.trailHeading = pose.heading;
    }
    // The first trail follows the second bone of the pair and the other trail the first: for index
    // 39, trails[0] follows bone 27 and trails[1] bone 28.
    stepEmitterTrail(state.trails[0], emit.bonePoint(bones.second), state.trailHeading, pose.clockMs, out);
    stepEmitterTrail(state.trails[1], emit.bonePoint(bones.first), state.trailHeading, pose.clockMs, out);
}

} // namespace

// Runs one tick in a fixed order: appear smoke, the two shared random levels, then the rules by
// model kind and by type, the glitter and the trails. All of them draw from one engine, so the
// order is part of the result.
void objectEffectsTick(const MonsterPose& pose, ObjectGlow& state, std::mt19937& engine, MonsterTickOutput& out)
{
    Emitters emit(pose, engine, out);
    const std::int32_t k = pose.model != nullptr ? modelKindOf(*pose.model) : -1;
    appearSmoke(pose, state, emit, out);
    if (k == 60 && state.age <= 25)
    {
        emit.sound("Sound/eHitGate2.wav");
    }
    // Gives 0.2 to 0.9, and the shimmer below 0.70 to 0.99. Both are drawn on every tick, used or
    // not, and must precede the rules that read them.
    state.flicker = static_cast<float>((emit.draw() & 7u) + 2u) * 0.1f;
    state.shimmer = static_cast<float>(emit.draw() % 30u + 70u) * 0.01f;
    modelKindRule(k, pose, state, emit, out);
    typeRule(pose, state, emit);
    glitter(k, pose, emit);
    emitterTrails(pose, state, emit, out);
}

TailQuad emitterTrailSample(Vec3 point, float heading)
{
    return makeTailQuad(point, {0.0f, 0.0f, heading}, 30.0f);
}

void stepEmitterTrail(EmitterTrail& trail, Vec3 point, float heading, float clockMs, MonsterTickOutput& out)
{
    trail.active = true;
    // The new sample goes in before the oldest is dropped, so the vector briefly holds one more
    // than the limit. Reserving that extra place keeps later steps from reallocating.
    if (trail.samples.capacity() < EmitterTrail::kMaxSamples + 1)
    {
        trail.samples.reserve(EmitterTrail::kMaxSamples + 1);
    }
    // The newest sample is at the front and the oldest at the back, which is why trimming takes
    // from the end.
    trail.samples.insert(trail.samples.begin(), emitterTrailSample(point, heading));
    trail.samplesAdded = 1;
    if (trail.samples.size() > EmitterTrail::kMaxSamples)
    {
        trail.samples.pop_back();
    }
    trail.brightness = pulse08(clockMs);
    out.lights.push_back({point, {0.05f, 0.1f, 0.08f}, 3});
}

// Despite its name it clears no samples: it repeats the newest one at the front, so A, B, C
// becomes A, A, B, C. The active flag and the heading stay, and an empty trail just reports 0
// samples added.
void resetEmitterTrails(ObjectGlow& state)
{
    for (EmitterTrail& trail : state.trails)
    {
        trail.samplesAdded = 0;
        if (trail.samples.empty())
        {
            continue;
        }
        // Held by value, so it does not refer into the vector whose elements the insert is about
        // to shift.
        const TailQuad newest = trail.samples.front();
        trail.samples.insert(trail.samples.begin(), newest);
        trail.samplesAdded = 1;
        if (trail.samples.size() > EmitterTrail::kMaxSamples)
        {
            trail.samples.resize(EmitterTrail::kMaxSamples);
        }
    }
}

} // namespace zq

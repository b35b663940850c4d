// The joints' life: spawning by kind, recycling and removal, and each kind's step of its head and tail.
#include "effects/Joints.hpp"

#include "effects/MapBeams.hpp"
#include "graphics/TextureCache.hpp"
#include "world/CharacterMovement.hpp"
#include "world/RandomDraw.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zq
{

namespace
{

// Keeps a pool of short-lived trailing effects moving, one step per tick. A spawned joint gets its
// kind's defaults and waits in a pending list. A tick adopts the waiting joints, moves each active
// one along its angles, runs its kind's step, retires those whose life fell below zero and then
// adopts what the steps spawned. A kind's step either leaves the closing tail quad and the life
// decrement to shared code or finishes both itself. Retired joints hand their tail buffers to
// later spawns, and steps reach owners, effects, lights and sparks only through the world passed
// in.
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
/// The life of joints that end only when removed or when what they follow goes.
constexpr std::int32_t kUntilRemoved = 999999;
// Shared by startKind, which places the head on the circle, and stepSweep, which moves it along;
// both must use the same radius or the first stretch of the trail would jump.
constexpr float kSweepRadius = 180.0f;

// Keeps the low bits of one draw, so a mask of the form 2^n - 1 gives an even spread from 0 to the
// mask inclusive: 7 gives 0 to 7.
int randomBits(std::mt19937& engine, std::uint32_t mask)
{
    return static_cast<int>(engine() & mask);
}

float randomFloat(std::mt19937& engine, int n)
{
    return static_cast<float>(randomBelow(engine, n));
}

// Gives a displacement, not a unit vector: zero angles point along negative y, and the speed is
// the length. The sweep uses the same function with a radius in place of a speed.
Vec3 forward(Vec3 angles, float speed)
{
    return rotate(rotationFromAngles(angles), Vec3{0.0f, -speed, 0.0f});
}

// A smooth pseudo-random unit direction along t; kept in double precision so that large step counts stay smooth.
Vec3 wander(std::int64_t t, double a, double b, double c)
{
    const double td = static_cast<double>(t);
    // The fixed offsets keep the first two angles apart from each other and from the third, so
    // that step 0 does not start with all three at zero.
    const double angleA = (td + 55555.0) * a;
    const double angleB = (td + 11111.0) * b;
    const double angleC = td * c;
    // The squares of the three parts add up to 1 for any angles, so callers can multiply the
    // result by a radius directly.
    return Vec3{static_cast<float>(std::sin(angleC) * std::sin(angleA) * std::cos(angleB) -
                                   std::sin(angleB) * std::cos(angleA)),
                static_cast<float>(std::sin(angleC) * std::sin(angleA) * std::sin(angleB) +
                                   std::cos(angleB) * std::cos(angleA)),
                static_cast<float>(std::cos(angleC) * std::sin(angleA))};
}

// Odd ids run forwards through wander and even ids backwards, so neighbours do not circle the same
// way. The step is widened before it is negated, which keeps the negation in signed 64-bit
// arithmetic.
std::int64_t signedStep(const Joint& joint, const JointWorld& world)
{
    return joint.id % 2 != 0 ? world.step : -static_cast<std::int64_t>(world.step);
}

// An empty result does not tell a joint that never had an owner from one whose owner has no
// position now. Code that treats the two differently must look at hasOwner as well, as stepBolt
// does.
std::optional<Vec3> ownerPosition(const Joint& joint, const JointWorld& world)
{
    if (!joint.hasOwner)
    {
        return std::nullopt;
    }
    return world.position(joint.ownerKey);
}

std::optional<Vec3> effectPosition(const Joint& joint, const JointWorld& world)
{
    if (!joint.hasTargetEffect)
    {
        return std::nullopt;
    }
    return world.effectPosition(joint.targetEffectId);
}

// Step hides the flare again at the start of every step, so a kind has to call this in each step
// that should show it. Size and rotation are left to the caller.
void showFlare(Joint& joint, Vec3 at, Vec3 colour, bool shiny)
{
    joint.flareVisible = true;
    joint.flareShiny = shiny;
    joint.flarePosition = at;
    joint.flareColour = colour;
}

// Lets a joint spawned from another follow the same owner and effect.
JointLink linkOf(const Joint& joint)
{
    return JointLink{joint.ownerKey, joint.hasOwner, joint.targetEffectId, joint.hasTargetEffect};
}

// A kind's start: its speed, life and tail length, and its colour where it has one of its own.
void setRun(Joint& joint, float speed, std::int32_t life, std::int32_t maxTail,
            std::optional<Vec3> colour = std::nullopt)
{
    joint.speed = speed;
    // Life counts down after each step and the joint is retired below zero, so a life of 2
    // normally gives three steps, at 2, 1 and 0.
    joint.life = life;
    joint.maxTail = maxTail;
    // Without a colour the joint keeps the one a newly built Joint has, since recycling carries
    // over nothing but buffers.
    if (colour)
    {
        joint.colour = *colour;
    }
}

void startBolt(Joint& joint, Vec3 anchor, std::mt19937& engine)
{
    switch (joint.subtype)
    {
    case BoltSweepSpark:
        setRun(joint, 10.0f, 5, 10, Vec3{0.5f, 0.5f, 1.0f});
        break;
    case BoltArc:
        setRun(joint, 5.0f, 1, 3, Vec3{0.5f, 0.5f, 1.0f});
        // stepBoltArc starts again from this point every step, because position itself is moved to
        // the anchor at the end of each.
        joint.origin = joint.position;
        // A limit of 360 degrees lets the arc face its anchor at once instead of turning towards
        // it bit by bit. The returned distance is not needed here.
        steerTowards(joint.position, joint.angles, anchor, 360.0f);
        break;
    case BoltSplit:
    {
        // Drawn into a local first because the order in which function arguments are evaluated is
        // unspecified. Two draws inside one call could swap and change the random sequence.
        const float speed = 20.0f + randomFloat(engine, 10);
        setRun(joint, speed, 8 + randomBits(engine, 7), 50);
        break;
    }
    case BoltRed:
        setRun(joint, 50.0f, 2, 50, Vec3{1.0f, 0.1f, 0.0f});
        break;
    default:
        // Speed applies to each sub-step of stepBolt, not to the whole step: 50 sub-steps of 50
        // units let the bolt cover up to 2500 units in one step.
        setRun(joint, 50.0f, 2, 50);
        break;
    }
}

void startFlareSpark(Joint& joint, float width, std::mt19937& engine)
{
    const std::int32_t subtype = joint.subtype;
    if (subtype == FlareRiser || subtype == FlareSinker)
    {
        setRun(joint, 0.0f, 100, 20);
        // For risers and sinkers motion is not a wobble: z is the climb per step and y is a phase
        // that spreads the joints around their circle.
        joint.motion.z = randomFloat(engine, 150) * 0.01f;
        joint.motion.y = randomFloat(engine, 500) - 250.0f;
        // Wide ones live half as long but climb at least 2 units a step, where the narrow ones can
        // draw a climb close to zero.
        if (width > 10.0f)
        {
            joint.life = 50;
            joint.motion.z = (randomFloat(engine, 250) + 200.0f) * 0.01f;
        }
    }
    else if (subtype == FlareLoop || subtype == FlareSpiral || subtype == FlareSinkingLoop)
    {
        // The loops take several sub-steps per step and each uses up one life, so 110 here does
        // not mean 110 steps. Only the spiral spends one life a step.
        setRun(joint, 0.0f, subtype == FlareLoop ? 110 : (subtype == FlareSpiral ? 20 : 70),
               subtype == FlareSpiral ? 30 : 50);
        if (subtype == FlareSinkingLoop)
        {
            joint.colour = Vec3{0.1f, 0.1f, 1.0f};
        }
        // The anchor drifts backwards along the heading, twice as fast for the sinking loop.
        const float factor = subtype == FlareSinkingLoop ? -4.0f : -2.0f;
        const float heading = joint.angles.z * kDegreesToRadians;
        // The looping sparks give motion another meaning: x is the phase of the loop, while y and
        // z are the anchor's drift in world x and y for each sub-step. A heading of 90 degrees
        // with a factor of -2 drifts by -2 in x and about 0 in y.
        joint.motion.x = randomFloat(engine, 360);
        joint.motion.y = factor * std::sin(heading);
        joint.motion.z = factor * std::cos(heading);
    }
    else
    {
        joint.motion.z = 35.0f + randomFloat(engine, 20);
        // A late riser stands still until its life is down to 25, so the random part of the life
        // is its delay: a life of 60 waits 35 steps before it climbs.
        setRun(joint, 0.0f, 25 + randomBelow(engine, 50), 20);
    }
}

/// The kind's defaults over a joint that holds its spawn arguments; width is the width it was spawned with.
void startKind(Joint& joint, Vec3 anchor, float width, std::mt19937& engine)
{
    const std::int32_t subtype = joint.subtype;
    switch (joint.kind)
    {
    case JointKind::Bolt:
        startBolt(joint, anchor, engine);
        break;
    case JointKind::Spirit:
        if (subtype == SpiritSpeedingFlare)
        {
            setRun(joint, 50.0f, 20, 3, Vec3{0.5f, 0.5f, 0.5f});
        }
        else if (subtype == SpiritWanderingFlare)
        {
            setRun(joint, 140.0f, 49, 10, Vec3{1.0f, 0.5f, 0.1f});
        }
        else
        {
            // Shared by the violet flare and the dark spirit, which differ only in their steps.
            setRun(joint, 70.0f, 49, 6);
        }
        break;
    case JointKind::Energy:
        if (subtype == EnergyBall || subtype == EnergyBallCounterTurn)
        {
            setRun(joint, 3.0f, 120, 8);
            joint.colour = subtype == EnergyBall ? Vec3{0.4f, 0.3f, 0.2f} : Vec3{0.1f, 0.1f, 0.5f};
        }
        else
        {
            // The beam has no speed and no countdown that matters; stepEnergy ends it when its
            // effect can no longer be found.
            setRun(joint, 0.0f, kUntilRemoved, 10, Vec3{0.5f, 0.1f, 1.0f});
        }
        break;
    case JointKind::Orbit:
        if (subtype == OrbitConvergingSpirit)
        {
            setRun(joint, 0.0f, 20, 5, Vec3{1.0f, 0.3f, 0.3f});
        }
        else
        {
            setRun(joint, 0.0f, kUntilRemoved, 30);
            if (subtype == OrbitStateFlag)
            {
                joint.colour = Vec3{0.4f, 0.8f, 0.2f};
            }
        }
        break;
    case JointKind::Streak:
        if (subtype == StreakFlare)
        {
            setRun(joint, 0.0f, 12, 4, Vec3{1.0f, 1.0f, 0.5f});
        }
        else
        {
            setRun(joint, 0.0f, 12, 2);
        }
        break;
    case JointKind::FlareSpark:
        startFlareSpark(joint, width, engine);
        break;
    case JointKind::Spiral:
        setRun(joint, 0.0f, 30, 50, Vec3{0.5f, 0.5f, 0.5f});
        joint.width = 20.0f;
        // The radius comes from the width the joint was spawned with, which the line above has
        // already replaced by the drawn width: a spawn width of 40 gives a radius of 60.
        // stepSpiral turns this vector around the line.
        joint.motion = Vec3{1.5f * width, 0.0f, 0.0f};
        // Clamping keeps the index inside the table, so a subtype below 0 uses the first offset
        // and one above 3 the last.
        joint.orbitOffset = std::array<float, 4>{0.0f, 90.0f, 180.0f, 240.0f}[std::clamp(subtype, 0, 3)];
        break;
    case JointKind::Sweep:
        // The sweep starts 30 degrees to the side and circles its spawn point; it grows its tail from the first
        // step on.
        setRun(joint, 0.0f, 20, 18);
        // Order matters here: the heading is turned before it is copied to motion, and the spawn
        // point is saved as the anchor before position leaves it. From then on motion.z turns
        // around the circle while angles stay as they are for the quads.
        joint.angles.z += 30.0f;
        joint.motion = joint.angles;
        joint.anchor = joint.position;
        joint.position = joint.position + forward(joint.angles, kSweepRadius);
        break;
    case JointKind::Spark:
        if (subtype == SparkFading)
        {
            const float speed = 16.0f + randomFloat(engine, 20);
            setRun(joint, speed, 4 + randomBits(engine, 3), 2);
        }
        else
        {
            const float speed = 6.0f + randomFloat(engine, 20);
            setRun(joint, speed, 8 + randomBits(engine, 7), 2);
        }
        joint.width = 2.0f;
        break;
    case JointKind::ConvergingFlare:
        setRun(joint, 0.0f, 30, 15, Vec3{0.2f, 0.2f, 1.0f});
        joint.width = 30.0f;
        break;
    case JointKind::WanderingBolt:
    case JointKind::WanderingBlueBolt:
        setRun(joint, 40.0f, 2, 50);
        joint.width = 60.0f;
        if (subtype != WanderingWhite)
        {
            // The white subtype skips this and keeps the colour of a new Joint, whichever of the
            // two kinds it is.
            joint.colour = joint.kind == JointKind::WanderingBolt ? Vec3{0.35f, 0.1f, 1.0f} : Vec3{0.0f, 0.3f, 1.0f};
        }
        break;
    }
}

} // namespace

void Joint::addTailQuad(Vec3 tailAngles)
{
    // The newest quad is at the front and the oldest at the back. The quad is made at the current
    // position, so a step that wants one at its starting place must call this before it moves the
    // head.
    tail.insert(tail.begin(), makeTailQuad(position, tailAngles, width));
    quadsAdded += 1;
    // Dropping one quad for each one added keeps the length at maxTail at most. The tail holds
    // maxTail + 1 quads for a moment, 51 for a limit of 50, and the reserved room has to cover
    // that.
    if (static_cast<std::int64_t>(tail.size()) > maxTail)
    {
        // Kinds that rebuild their tail every step push old quads out all the time, so only the
        // other kinds record what fell off during the step.
        if (!rebuildsWholeTail(kind))
        {
            droppedTail.push_back(tail.back());
        }
        tail.pop_back();
    }
}

JointTextures::JointTextures(TextureCache& cache)
    : thunder(cache.get("Effect/JointThunder01.jpg", true)), spirit(cache.get("Effect/JointSpirit01.jpg", true)),
      laser(cache.get("Effect/JointLaser01.jpg", true)), flareBlue(cache.get("Effect/flareBlue.jpg", true)),
      energy(cache.get("Effect/JointEnergy01.jpg", true)), nSkill(cache.get("Effect/NSkill.jpg", true)),
      flare01(cache.get("Effect/flare01.jpg", true)), flare(cache.get("Effect/Flare.jpg", true)),
      flare02(cache.get("Effect/Flare02.jpg", true)), motionBlurR2(cache.get("Effect/motion_blur_r2.jpg", true)),
      spark(cache.get("Effect/Spark01.jpg", true)), shiny(cache.get("Effect/Shiny02.jpg", true)),
      laser2(cache.get("Effect/JointLaser02.jpg", true)), motionBlur(cache.get("Effect/motion_blur.jpg", true))
{
}

// Turns heading and pitch by at most maxStep degrees each, leaves angles.y alone and moves
// nothing. The returned distance is measured from the place passed in, so callers test for arrival
// with the distance before their next move.
float steerTowards(Vec3 from, Vec3& angles, Vec3 target, float maxStep)
{
    const float heading = facingAngle(from.x, from.y, target.x, target.y);
    angles.z = turnTowards(angles.z, heading, maxStep);
    const float horizontal = std::hypot(target.x - from.x, target.y - from.y);
    // Reduces the pitch to a flat problem: height on one axis and horizontal distance on the
    // other, with the target at horizontal distance 0.
    const float pitch = facingAngle(from.z, horizontal, target.z, 0.0f);
    angles.x = turnTowards(angles.x, 360.0f - pitch, maxStep);
    const Vec3 d = target - from;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

Joint Joints::recycled()
{
    if (mSpare.empty())
    {
        // Room for the longest tail and for what one step can drop, so that a joint reused for any kind never
        // grows.
        Joint joint;
        joint.tail.reserve(kTailRoom);
        joint.droppedTail.reserve(kTailRoom);
        return joint;
    }
    Joint spare = std::move(mSpare.back());
    mSpare.pop_back();
    // Starting from a new Joint and taking over only the two buffers ensures that no field of the
    // earlier life leaks into the next. Clearing a vector keeps its capacity, so the reserved room
    // survives.
    Joint joint;
    joint.tail = std::move(spare.tail);
    joint.tail.clear();
    joint.droppedTail = std::move(spare.droppedTail);
    joint.droppedTail.clear();
    return joint;
}

template <typename Predicate> void Joints::retire(std::vector<Joint>& list, Predicate matches)
{
    // Compacts the list in place and keeps the order of what remains. With A B C D and B matching,
    // B goes to the spares, C moves to index 1, D to index 2, and the list is cut to three.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        // Called exactly once per element, from front to back; the cap in tick counts its calls
        // and depends on that.
        if (matches(list[i]))
        {
            // More spares than the cap could ever use are let go.
            if (mSpare.size() < kMaxActive)
            {
                mSpare.push_back(std::move(list[i]));
            }
            continue;
        }
        // Skips moving an element onto itself, which could lose the contents of its vectors.
        if (kept != i)
        {
            list[kept] = std::move(list[i]);
        }
        ++kept;
    }
    list.resize(kept);
}

// The returned reference points into pending, so it is good for adjusting the new joint only until
// the next spawn, remove or tick.
Joint& Joints::spawn(JointKind kind, std::int32_t subtype, Vec3 position, Vec3 angles, JointLink link, Vec3 anchor,
                     float width, std::mt19937& engine)
{
    Joint joint = recycled();
    joint.kind = kind;
    joint.subtype = subtype;
    joint.id = nextId;
    // Ids wrap around at the cap and may repeat. The steps use them only to vary motion, not to
    // find a joint.
    nextId = (nextId + 1) % static_cast<std::int32_t>(kMaxActive);
    // With the previous state equal to the current one, a new joint shows no movement from some
    // default place before its first step.
    joint.position = joint.previousPosition = position;
    joint.angles = joint.previousAngles = joint.earlierAngles = angles;
    joint.ownerKey = link.ownerKey;
    joint.hasOwner = link.hasOwner;
    joint.targetEffectId = link.targetEffectId;
    joint.hasTargetEffect = link.hasTargetEffect;
    joint.anchor = anchor;
    joint.width = width;

    // Must follow the copies above, because the kinds' starts read subtype, position and angles
    // from the joint and overwrite some of them.
    startKind(joint, anchor, width, engine);
    if (kind != JointKind::Sweep)
    {
        joint.tail.push_back(makeTailQuad(joint.position, joint.angles, joint.width));
    }
    // Taken after startKind, which may have replaced the colour.
    joint.previousColour = joint.colour;
    pending.push_back(std::move(joint));
    return pending.back();
}

// Takes matching joints out at once instead of letting their life run down, including those that
// have not yet had a step. Joints without an owner never match. It must not be called from within
// a step, since it would compact active while tick is walking through it.
void Joints::remove(JointKind kind, std::int32_t subtype, std::uint16_t ownerKey)
{
    const auto matches = [&](const Joint& joint)
    { return joint.kind == kind && joint.subtype == subtype && joint.hasOwner && joint.ownerKey == ownerKey; };
    retire(active, matches);
    retire(pending, matches);
}

void Joints::tick(const JointWorld& world, std::mt19937& engine)
{
    // Joints spawned since the last tick are adopted first and get their first step now. Those
    // spawned by the steps below join after the loop and are first stepped in the next tick.
    for (Joint& joint : pending)
    {
        active.push_back(std::move(joint));
    }
    pending.clear();
    // Steps only spawn into pending, so references into active stay valid.
    for (Joint& joint : active)
    {
        step(joint, world, engine);
    }
    retire(active, [](const Joint& joint) { return joint.life < 0; });
    for (Joint& joint : pending)
    {
        active.push_back(std::move(joint));
    }
    pending.clear();
    if (active.size() > kMaxActive)
    {
        // The newest go first.
        std::size_t index = 0;
        // New joints are appended and retire keeps the order, so indexes from the cap upwards are
        // the latest arrivals. The counter lives outside the lambda because the predicate is
        // passed by value.
        retire(active, [&index](const Joint&) { return index++ >= kMaxActive; });
    }
}

void Joints::step(Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    joint.previousPosition = joint.position;
    // The older angles have to be saved before previousAngles is overwritten on the next line, or
    // both would hold the same values.
    joint.earlierAngles = joint.previousAngles;
    joint.previousAngles = joint.angles;
    joint.previousColour = joint.colour;
    // The count, the dropped quads and the flares describe a single step, so they are reset before
    // the kind's step fills them again.
    joint.quadsAdded = 0;
    joint.droppedTail.clear();
    joint.secondFlareSize = 0.0f;
    joint.flareVisible = false;
    // Every kind moves first with the angles of the step before. Kinds with speed 0 stay put here
    // and set their position in their own step.
    joint.position = joint.position + forward(joint.angles, joint.speed);
    kindStep(joint, world, engine);
}

namespace
{

// The kinds' steps. Each runs after the generic move; those that answer false have finished the joint's step
// themselves, the others leave the common tail to Joints::kindStep.

void moveHead(Joint& joint)
{
    // The wobble in motion is added for this move only and is not written to angles, so steering
    // keeps working from the undisturbed direction.
    joint.position = joint.position + forward(joint.angles + joint.motion, joint.speed);
}

// Callers that pass the joint's own anchor and store the result keep heading for the last known
// place once the owner can no longer be found.
Vec3 overOwner(const Joint& joint, const JointWorld& world, Vec3 fallback, float height)
{
    const std::optional<Vec3> owner = ownerPosition(joint, world);
    return owner ? *owner + Vec3{0.0f, 0.0f, height} : fallback;
}

// The arc is rebuilt from its origin every step with a wild wobble, ending on its anchor.
void stepBoltArc(Joint& joint, std::mt19937& engine)
{
    joint.position = joint.origin;
    for (std::int32_t n = 0; n < joint.maxTail; ++n)
    {
        steerTowards(joint.position, joint.angles, joint.anchor, 50.0f + randomFloat(engine, 100));
        joint.motion.x = 20.0f + randomFloat(engine, 100);
        joint.motion.z = 20.0f + randomFloat(engine, 100);
        // The quad comes before the move, so the first one sits at the origin.
        joint.addTailQuad(joint.angles + joint.motion);
        moveHead(joint);
    }
    // The closing quad that kindStep adds is made at this position, which is what joins the arc to
    // its anchor.
    joint.position = joint.anchor;
}

// A wide homing bolt arriving: its sparks, and now and then in the first half of each second a small bolt
// splitting off near the anchor.
void boltArrives(Joints& joints, const Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    // The exact comparison works because nothing here changes a bolt's width after spawning: only
    // bolts spawned at exactly 50 pass.
    if (joint.width != 50.0f)
    {
        return;
    }
    world.sparks(joint.position, joint.angles);
    // The clock is tested before the draw, so a random number is used up only in the first half of
    // a second; then the chance is 1 in 16.
    if (joint.subtype == BoltHoming && static_cast<std::int64_t>(world.clockMs) % 1000 < 500 &&
        randomBits(engine, 15) == 0)
    {
        const float dx = randomFloat(engine, 100) - 50.0f;
        const float dy = randomFloat(engine, 100) - 50.0f;
        const float dz = randomFloat(engine, 120) - 60.0f;
        const float width = static_cast<float>(randomBits(engine, 7) + 6);
        // Spawning goes to pending, so the reference to the joint being stepped stays valid. The
        // new bolt has another subtype and a width of 6 to 13, so it cannot split again.
        joints.spawn(JointKind::Bolt, BoltSplit, joint.anchor + Vec3{dx, dy, dz}, joint.angles, linkOf(joint),
                     joint.anchor, width, engine);
    }
}

// The whole tail is rebuilt every step: up to maxTail wobbling sub-steps towards the owner, the followed effect
// or the anchor, until the bolt arrives.
void stepBolt(Joints& joints, Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    if (joint.subtype == BoltArc)
    {
        stepBoltArc(joint, engine);
        return;
    }
    for (std::int32_t n = 0; n < joint.maxTail; ++n)
    {
        // The anchor is refreshed on every sub-step. If the joint has an owner that cannot be
        // found, the last anchor stays and the effect is not tried; the effect counts only for
        // joints without an owner.
        if (const auto owner = ownerPosition(joint, world))
        {
            joint.anchor = *owner + Vec3{0.0f, 0.0f, 80.0f};
        }
        else if (!joint.hasOwner)
        {
            if (const auto effect = effectPosition(joint, world))
            {
                joint.anchor = *effect + Vec3{0.0f, 0.0f, 80.0f};
            }
        }
        const float distance =
            steerTowards(joint.position, joint.angles, joint.anchor, joint.subtype == BoltSweepSpark ? 50.0f : 25.0f);
        if (joint.subtype == BoltSplit)
        {
            joint.motion.x = static_cast<float>(randomBits(engine, 255) - 128);
            joint.motion.z = static_cast<float>(randomBits(engine, 255) - 128);
        }
        else
        {
            // Thin bolts wobble more: the draw runs from -512 to 511, so a width of 50 gives about
            // 10 degrees either way and a width of 10 about 51. The width must not be zero. A
            // split bolt ignores its width and swings by up to 128 degrees.
            joint.motion.x = static_cast<float>(randomBits(engine, 1023) - 512) / joint.width;
            joint.motion.z = static_cast<float>(randomBits(engine, 1023) - 512) / joint.width;
        }
        joint.addTailQuad(joint.angles + joint.motion);
        if (joint.subtype == BoltSweepSpark)
        {
            // A spark that strays too far goes out, but its tail is still built.
            if (distance > 150.0f)
            {
                // A life of 0 rather than -1 still lets kindStep add its closing quad; the
                // decrement after it then retires the joint in the same tick.
                joint.life = 0;
            }
        }
        else if (distance < 1.5f * joint.speed)
        {
            boltArrives(joints, joint, world, engine);
            break;
        }
        if (joint.width >= 50.0f && (joint.subtype == BoltHoming || joint.subtype == BoltRed))
        {
            const float strength = static_cast<float>(randomBits(engine, 3) + 4) * 0.08f;
            const Vec3 tint = joint.subtype == BoltHoming ? Vec3{0.1f, 0.1f, 0.5f} : Vec3{0.4f, 0.1f, 0.1f};
            world.addLight(joint.position, tint * strength, 2);
        }
        moveHead(joint);
    }
}

// Speeds up and fades over its last ten steps; at its 19th step before the end a late riser starts below the
// anchor.
void stepSpeedingFlare(Joints& joints, Joint& joint, std::mt19937& engine)
{
    // Ten steps at five sixths each, from life 9 to 0, leave about 16 percent of the colour.
    if (joint.life < 10)
    {
        joint.colour = joint.colour * 0.8333333f;
    }
    // Life falls by one per step and starts at 20, so this is true once, on the second step.
    if (joint.life == 19)
    {
        const float dx = randomFloat(engine, 200) - 100.0f;
        const float dy = randomFloat(engine, 200) - 100.0f;
        const Vec3 at = joint.anchor + Vec3{dx, dy, -200.0f};
        const float heading = randomFloat(engine, 360);
        // The place is passed as the anchor too, because a late riser takes its x and y from the
        // anchor once it climbs.
        joints.spawn(JointKind::FlareSpark, FlareLateRiser, at, Vec3{0.0f, 0.0f, heading}, JointLink{}, at, 40.0f,
                     engine);
    }
    showFlare(joint, joint.position, joint.life < 10 ? joint.colour : Vec3{1.0f, 0.5f, 0.1f}, false);
    joint.speed += 5.0f;
    joint.flareRotation = randomFloat(engine, 360);
    // The whole-number division makes the flare grow in stages: 4 for lives 20 to 16, 5 from 15,
    // and 8 at life 0.
    joint.flareSize = static_cast<float>((20 - joint.life) / 5 + 4);
}

// Feeds the laser, follows its owner with a restless pitch and heading between 100 and 400 above the ground,
// dims with its life and darkens the ground under it.
void stepDarkSpirit(Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    world.laser(joint);
    joint.anchor = overOwner(joint, world, joint.anchor, 80.0f);
    steerTowards(joint.position, joint.angles, joint.anchor, 10.0f);
    // Adding a small draw and damping the sum makes the pitch drift instead of jitter. The damping
    // also bounds it: draws of at most 3.2 with a factor of 0.6 cannot build up beyond 8 degrees a
    // step.
    joint.motion.x += static_cast<float>(randomBits(engine, 31) - 16) * 0.2f;
    joint.angles.x += joint.motion.x;
    joint.motion.x *= 0.6f;
    joint.motion.z = joint.motion.z + static_cast<float>(randomBits(engine, 31) - 16) * 0.8f;
    joint.angles.z += joint.motion.z;
    joint.motion.z *= 0.8f;
    // Only the pitch is forced, not the height, so the spirit can pass either limit for a moment
    // before its next moves bring it back.
    const float ground = world.groundHeight(joint.position.x, joint.position.y);
    if (ground + 100.0f > joint.position.z)
    {
        joint.motion.x = 0.0f;
        joint.angles.x = -5.0f;
    }
    if (joint.position.z > ground + 400.0f)
    {
        joint.motion.x = 0.0f;
        joint.angles.x = 5.0f;
    }
    // At a life of 49 the level starts at 4.9 and falls below 1 only when life is under 10.
    const float level = 0.1f * static_cast<float>(joint.life);
    joint.colour = Vec3{level, level, level};
    const float dim = static_cast<float>(randomBits(engine, 3) + 4) * 0.01f;
    // The negative colour takes light away, 0.04 to 0.07 per channel.
    world.addLight(joint.position, Vec3{-dim, -dim, -dim}, 4);
}

void stepSpirit(Joints& joints, Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    if (joint.subtype == SpiritSpeedingFlare)
    {
        stepSpeedingFlare(joints, joint, engine);
    }
    else if (joint.subtype == SpiritVioletFlare)
    {
        joint.flareRotation = randomFloat(engine, 360);
        showFlare(joint, joint.position, Vec3{0.8f, 0.4f, 1.0f}, false);
        joint.flareSize = 4.0f;
    }
    else if (joint.subtype == SpiritWanderingFlare)
    {
        joint.flareRotation = randomFloat(engine, 360);
        // Added on top of the generic move. Using step plus id puts joints with neighbouring ids
        // one step apart on the same path.
        joint.position =
            joint.position + wander(world.step + static_cast<std::int64_t>(joint.id), 0.048, 0.1113, 0.0613) * 50.0f;
        showFlare(joint, joint.position, Vec3{1.0f, 0.5f, 0.1f}, false);
        joint.flareSize = 3.0f;
        joint.secondFlareSize = 1.5f;
        joint.secondFlareRotation = randomFloat(engine, 360);
    }
    else
    {
        stepDarkSpirit(joint, world, engine);
    }
}

// Rises in a spiral for its first 20 steps, then homes on its owner, slowing in tight turns, and bursts on
// arrival.
void stepEnergyBall(Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    const bool counterTurn = joint.subtype == EnergyBallCounterTurn;
    if (joint.life >= 100)
    {
        joint.angles.z += counterTurn ? -10.0f : 10.0f;
        joint.position.z += counterTurn ? 5.0f : 6.0f;
    }
    else
    {
        // The speed is also the turning limit in degrees for the steering below, so the ball turns
        // more sharply as it gets faster.
        joint.speed = std::min(joint.speed + 5.0f, 30.0f);
        joint.anchor = overOwner(joint, world, joint.anchor, 120.0f);
        const float headingBefore = joint.angles.z;
        const float distance = steerTowards(joint.position, joint.angles, joint.anchor, joint.speed);
        if (distance <= 35.0f)
        {
            // The ball still gets its closing quad from kindStep and is retired in the same tick.
            joint.life = 0;
            world.energyBurst(joint.position, joint.angles, joint.colour, 1);
        }
        else if (distance <= 70.0f && joint.angles.z != headingBefore && joint.speed >= 20.0f)
        {
            joint.speed -= 10.0f;
        }
    }
    const float strength = static_cast<float>(randomBits(engine, 3) + 8) * 0.03f;
    world.addLight(joint.position, Vec3{0.4f, 1.0f, 0.8f} * strength, 2);
    world.energyBurst(joint.position, joint.angles, joint.colour, 0);
}

bool stepEnergy(Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    if (joint.subtype == EnergyBall || joint.subtype == EnergyBallCounterTurn)
    {
        stepEnergyBall(joint, world, engine);
        return true;
    }
    // A beam sits on its effect and goes with it.
    if (const auto effect = effectPosition(joint, world))
    {
        joint.position = *effect;
        return true;
    }
    // False makes kindStep return at once, so no quad is added at a place the beam no longer has,
    // and the negative life retires it in this tick.
    joint.life = -1;
    return false;
}

void stepOrbit(Joint& joint, const JointWorld& world)
{
    if (joint.subtype == OrbitConvergingSpirit)
    {
        // Wanders around the anchor, then from its 20th step before the end glides onto the effect it follows.
        joint.width = 3.0f * static_cast<float>(joint.life);
        // The share of the wandering place: 1 at life 20, 0.5 at 15 and 0 from 10 down, when the
        // joint sits on its goal.
        const float away = std::clamp(static_cast<float>(joint.life - 10) * 0.1f, 0.0f, 1.0f);
        const Vec3 direction =
            wander(static_cast<std::int64_t>(joint.id) * 17721 + world.step, 0.0672, 0.15582, 0.08582);
        const Vec3 goal = effectPosition(joint, world).value_or(joint.anchor);
        joint.position = (joint.anchor + direction * 300.0f) * away + goal * (1.0f - away);
        return;
    }
    const std::optional<Vec3> owner = ownerPosition(joint, world);
    if (!owner)
    {
        joint.life = -1;
        return;
    }
    // The whole tail moves with the owner, so the orbit follows a walking character.
    const Vec3 newAnchor = *owner + Vec3{0.0f, 0.0f, 10.0f};
    // On the first step this is the difference from the anchor given at spawn, so the spawn quad
    // moves by that much as well.
    const Vec3 shift = newAnchor - joint.anchor;
    for (TailQuad& quad : joint.tail)
    {
        for (Vec3& point : quad.points)
        {
            point = point + shift;
        }
    }
    joint.anchor = newAnchor;
    const Vec3 direction =
        wander(signedStep(joint, world) + static_cast<std::int64_t>(joint.id) * 53731, 0.048, 0.1113, 0.0613);
    // The direction has length 1, so the height runs from -10 to 230 over the anchor, which is 0
    // to 240 over the owner's position.
    joint.position = joint.anchor + Vec3{80.0f * direction.x, 80.0f * direction.y, 120.0f * direction.z + 110.0f};
}

void stepStreak(Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    if (joint.subtype == StreakFlare)
    {
        // Flies straight on and flares up at its anchor over its last ten steps, brightest at the sixth.
        joint.speed += 2.0f;
        if (joint.life <= 10)
        {
            // Gives 0.3 at life 10, 0.9 at 6 and 0 at 0.
            const float level = static_cast<float>(6 - std::abs(joint.life - 6)) * 0.15f;
            showFlare(joint, joint.anchor, Vec3{level, level, level}, true);
            joint.flareRotation = randomFloat(engine, 360);
            joint.flareSize = static_cast<float>(randomBits(engine, 7) + 8) * 0.05f;
        }
        return;
    }
    joint.speed += 4.0f;
    // The goal is not stored in the anchor, so if the owner is lost the streak turns to the anchor
    // it was spawned with, not to the owner's last place.
    const Vec3 goal = overOwner(joint, world, joint.anchor, 120.0f);
    steerTowards(joint.position, joint.angles, goal, 10.0f);
    // Starts at 0 for life 12 and rises by 0.1 a step, so the streak appears out of black.
    const float level = static_cast<float>(12 - joint.life) * 0.1f;
    const Vec3 tint = joint.subtype == StreakBlue    ? Vec3{0.4f, 0.6f, 1.0f}
                      : joint.subtype == StreakGreen ? Vec3{0.4f, 1.0f, 0.6f}
                                                     : Vec3{1.0f, 0.6f, 0.4f};
    joint.colour = tint * level;
    if (joint.life == 1)
    {
        showFlare(joint, goal, joint.colour, true);
        joint.flareRotation = randomFloat(engine, 360);
        joint.flareSize = static_cast<float>(randomBits(engine, 7) + 8) * 0.2f;
    }
}

// The looping sparks run their own sub-steps, each with its tail quad and a step of life, until their life falls
// below 0 or reaches a multiple of 12 (the spiral takes one sub-step a step).
void stepFlareLoop(Joint& joint)
{
    while (true)
    {
        const float life = static_cast<float>(joint.life);
        float offset = 0.0f;
        float height = 0.0f;
        if (joint.subtype == FlareSpiral)
        {
            // The radius is twice the life, so the spiral closes from 40 units to 2.
            const float angle = 0.5f * life + joint.motion.x;
            const float radius = 2.0f * std::max(life, 1.0f);
            offset = -radius * std::cos(angle);
            height = radius * std::sin(angle);
        }
        else if (joint.subtype == FlareSinkingLoop)
        {
            // The radius stays at 26 while the loop sinks: 6 units below the anchor at life 70 and
            // 27 at life 0.
            const float angle = 0.1f * (life + joint.motion.x);
            offset = -26.0f * std::cos(angle);
            height = 26.0f * std::sin(angle) - 0.3f * (90.0f - life);
        }
        else
        {
            const float angle = 0.1f * (life + joint.motion.x);
            // The loop tightens with age, from a radius of 97.5 at life 110 to 26 at life 0.
            const float radius = 0.65f * std::max(life + 40.0f, 10.0f);
            offset = -radius * std::cos(angle);
            height = radius * std::sin(angle);
        }
        joint.anchor.x += joint.motion.y;
        joint.anchor.y += joint.motion.z;
        // Lays the loop in an upright plane: the offset goes along x for a heading of 0 and along
        // y for 90 degrees, while the height goes straight up.
        const float across = (90.0f - joint.angles.z) * kDegreesToRadians;
        joint.position = Vec3{joint.anchor.x + offset * std::sin(across), joint.anchor.y + offset * std::cos(across),
                              joint.anchor.z + height};
        if (joint.life < 10)
        {
            joint.colour = joint.colour * 0.7692308f;
        }
        joint.addTailQuad(joint.previousAngles);
        joint.life -= 1;
        // A loop starting at life 110 takes two sub-steps to reach 108, then twelve a step down to
        // 0, and one last sub-step to -1. Without the test for a negative life it would run on to
        // -12.
        if (joint.life < 0 || joint.life % 12 == 0 || joint.subtype == FlareSpiral)
        {
            break;
        }
    }
}

// Values of the owner that the world's action slot answers with, for which a riser stops and fades.
bool holdsRiser(std::int32_t value)
{
    return (value >= 13 && value <= 33) || (value >= 56 && value <= 60);
}

bool stepFlareSpark(Joint& joint, const JointWorld& world)
{
    if (joint.subtype == FlareLoop || joint.subtype == FlareSpiral || joint.subtype == FlareSinkingLoop)
    {
        stepFlareLoop(joint);
        return false;
    }
    if (joint.subtype == FlareRiser || joint.subtype == FlareSinker)
    {
        // One step turns the joint by 0.1 radians, about 63 steps to a full circle of radius 40.
        // Its x and y are rebuilt from the anchor, while the height builds up from step to step.
        const float angle = 0.1f * (static_cast<float>(joint.life) + joint.motion.y);
        const float climb = joint.subtype == FlareRiser ? joint.motion.z : -joint.motion.z;
        joint.position = Vec3{joint.anchor.x + 40.0f * std::cos(angle), joint.anchor.y - 40.0f * std::sin(angle),
                              joint.position.z + climb};
    }
    else if (joint.subtype == FlareLateRiser && joint.life <= 25)
    {
        // The climb itself grows by 5 each step, so the joint accelerates upwards.
        joint.motion.z += 5.0f;
        joint.position = Vec3{joint.anchor.x, joint.anchor.y, joint.position.z + joint.motion.z};
    }
    if (joint.life < 10)
    {
        joint.colour = joint.colour * 0.7692308f;
    }
    if (joint.subtype == FlareRiser && joint.width < 40.0f && joint.hasOwner && world.action)
    {
        const std::optional<std::int32_t> value = world.action(joint.ownerKey);
        if (value && holdsRiser(*value))
        {
            // The held subtype matches none of the moving branches, so the joint stays where it
            // is. A later remove must name this subtype to find it. The life is only ever
            // shortened, which brings the fade forward.
            joint.subtype = FlareRiserHeld;
            joint.life = std::min(joint.life, 10);
        }
    }
    return true;
}

// Winds around the line from the followed effect's anchor to its position in three parts of 30 degrees each.
bool stepSpiral(Joint& joint, const JointWorld& world)
{
    const std::optional<EffectFrame> frame =
        joint.hasTargetEffect && world.effectFrame ? world.effectFrame(joint.targetEffectId) : std::nullopt;
    if (!frame)
    {
        // Returning false skips the closing quad and the countdown, and the negative life gets the
        // joint retired at the end of this tick.
        joint.life = -1;
        joint.position = joint.anchor + Vec3{0.0f, 0.0f, 50.0f};
        return false;
    }
    // An anchor at x 0 and a position at x 90 put the three quads around x 30, 60 and 90. The
    // anchor starts afresh from the frame each step, so changes of the effect do not add up.
    const Vec3 third = (frame->position - frame->anchor) * (1.0f / 3.0f);
    joint.anchor = frame->anchor;
    // Three parts of 30 degrees cancel the 90 taken off here, so the last part ends exactly at the
    // joint's own offset plus the saved angle.
    float roll = joint.orbitOffset - 90.0f + frame->savedAngles.y;
    for (int part = 0; part < 3; ++part)
    {
        joint.anchor = joint.anchor + third;
        roll += 30.0f;
        joint.position =
            joint.anchor +
            rotate(rotationFromAngles(Vec3{frame->savedAngles.x, roll, frame->savedAngles.z}), joint.motion);
        // With one quad from the spawn and up to four more a step, the tail is full in the 13th
        // step. After that only kindStep's closing quad is added, and each pushes out the oldest.
        if (static_cast<std::int64_t>(joint.tail.size()) < joint.maxTail)
        {
            joint.addTailQuad(joint.previousAngles);
        }
    }
    if (joint.life < 15)
    {
        joint.colour = joint.colour * 0.6666667f;
    }
    return true;
}

// Eight sub-steps of 11 degrees around the anchor until the tail is full, each throwing two sparks; a sweep that
// carries hits hands itself to the scene on the first and sixth sub-step of its first two steps.
void stepSweep(Joints& joints, Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    for (int i = 0; i < 8; ++i)
    {
        // The tail starts empty and nothing is dropped, so it takes 18 sub-steps in all: eight,
        // eight and two over the first three steps, with 36 sparks.
        if (static_cast<std::int64_t>(joint.tail.size()) < joint.maxTail)
        {
            const Vec3 start = joint.position;
            joint.position = joint.anchor + forward(joint.motion, kSweepRadius);
            joint.addTailQuad(joint.angles);
            // Turned only after the quad is placed, so the first quad lies where startKind put the
            // head.
            joint.motion.z -= 11.0f;
            // The draw comes before the test for the callback, so the random sequence is the same
            // whether or not a burst is set.
            if (randomBits(engine, 1) == 0 && world.burst)
            {
                world.burst(joint.position, joint.angles, joint.colour);
            }
            const float firstWidth = 5.0f + randomFloat(engine, 10);
            const float secondWidth = 4.0f + static_cast<float>(randomBits(engine, 7));
            joints.spawn(JointKind::Bolt, BoltSweepSpark, start, joint.angles, JointLink{}, joint.position, firstWidth,
                         engine);
            joints.spawn(JointKind::Bolt, BoltSweepSpark, start, joint.angles, JointLink{}, joint.position, secondWidth,
                         engine);
        }
        // Life is 20 and 19 in the first two steps, which makes four calls in all. The test stands
        // outside the tail's check and does not depend on the tail having room.
        if (joint.sendsHits && joint.life > 18 && (i == 0 || i == 5) && world.jointEffect)
        {
            world.jointEffect(joint);
        }
    }
    // Falls evenly from 0.67 at life 20 to 0.33 at 10, then by a third each step. One channel is
    // enough to read because all three are written with the same level.
    const float level = joint.life < 10 ? 0.6666667f * joint.colour.x : static_cast<float>(joint.life) / 30.0f;
    joint.colour = Vec3{level, level, level};
    // kindStep returns straight after a sweep, so the countdown has to happen here.
    joint.life -= 1;
}

// Blends from a wide wandering place around its anchor onto the followed effect as its life runs out, with
// three turning sparks; it may drag the effect along with it.
void stepConvergingFlare(Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    const std::optional<Vec3> effect = effectPosition(joint, world);
    if (!effect)
    {
        joint.life = -1;
        return;
    }
    const std::int64_t phase = signedStep(joint, world) + static_cast<std::int64_t>(joint.id) * 53731;
    const Vec3 direction = wander(phase, 0.072, 0.16695, 0.09195);
    const float left = 1.3333334f * static_cast<float>(joint.life);
    // The share of the wandering place in percent: all of it early on, none at the end.
    const float blend = left < 20.0f ? 4.0f * left : left + 60.0f;
    // The wandering circle is 150 wide in radius at first, 50 at half life and 0 once the left
    // value is down to 10.
    const float radius = std::min(5.0f * std::max(left - 10.0f, 0.0f), 150.0f);
    const Vec3 goal = joint.anchor + direction * radius;
    const std::array<float, 3> p{effect->x, effect->y, effect->z};
    const std::array<float, 3> g{goal.x, goal.y, goal.z};
    std::array<float, 3> out{};
    for (std::int64_t axis = 0; axis < 3; ++axis)
    {
        const std::int64_t inner = 3711 * axis + phase / 10 + 51231 * static_cast<std::int64_t>(joint.id);
        const float jitter = static_cast<float>(std::cos(static_cast<double>(inner) * 0.01));
        const auto i = static_cast<std::size_t>(axis);
        // The jitter of up to 25 units belongs to the effect's share, so it is absent at the start
        // and strongest at the end.
        out[i] = ((25.0f * jitter + p[i]) * (100.0f - blend) + blend * g[i]) * 0.01f;
    }
    joint.position = Vec3{out[0], out[1], out[2]};
    if (joint.retargets && world.retarget)
    {
        world.retarget(joint.targetEffectId, joint.position);
    }
    const std::array<float, 3> sizeFactor{0.1f, 0.18f, 0.18f};
    for (std::size_t k = 0; k < 3; ++k)
    {
        joint.sparkRotations[k] = randomFloat(engine, 360);
        joint.sparkSizes[k] = static_cast<float>(randomBits(engine, 1) + 8) * sizeFactor[k];
    }
}

// Up to maxTail wobbling sub-steps towards the owner or the anchor, lighting the ground, until the bolt arrives.
void stepWanderingBolt(Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    for (std::int32_t n = 0; n < joint.maxTail; ++n)
    {
        // An unowned bolt keeps the anchor it was spawned with even if its link names an owner.
        if (joint.subtype != WanderingUnowned)
        {
            joint.anchor = overOwner(joint, world, joint.anchor, 80.0f);
        }
        const float distance = steerTowards(joint.position, joint.angles, joint.anchor, 25.0f);
        joint.motion.y *= 0.8f;
        // Unlike stepBolt, which draws a new wobble each time, this carries the old one on and
        // damps it, so the path bends smoothly. At the width of 60 the wobble settles within about
        // 8.5 degrees.
        joint.motion.x = (static_cast<float>(randomBits(engine, 255) - 128) / joint.width + joint.motion.x) * 0.8f;
        joint.motion.z = (static_cast<float>(randomBits(engine, 255) - 128) / joint.width + joint.motion.z) * 0.8f;
        joint.addTailQuad(joint.angles + joint.motion);
        // Twice the speed, 80 units at 40, ends the bolt before a sub-step could carry it past the
        // anchor. Leaving here also skips the light for this sub-step.
        if (distance <= 2.0f * joint.speed)
        {
            if (randomBits(engine, 1) == 0 && world.burst)
            {
                world.burst(joint.position, joint.angles, joint.colour);
            }
            break;
        }
        const float strength = static_cast<float>(randomBits(engine, 3) + 4) * 0.05f;
        Vec3 light{strength, 0.6f * strength, 0.3f * strength};
        if (joint.kind == JointKind::WanderingBlueBolt)
        {
            light = Vec3{0.0f, 0.1f * strength, 0.2f * strength};
        }
        else if (joint.subtype == WanderingRed)
        {
            light = Vec3{strength, 0.1f * strength, 0.1f * strength};
        }
        world.addLight(joint.position, light, 2);
        moveHead(joint);
    }
}

} // namespace

void Joints::kindStep(Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    // Cases that return have settled tail and life themselves; cases that break go on to the
    // common tail below. A new kind that counts its own life down must return, or it would age
    // twice a step.
    switch (joint.kind)
    {
    case JointKind::Bolt:
        stepBolt(*this, joint, world, engine);
        break;
    case JointKind::Spirit:
        stepSpirit(*this, joint, world, engine);
        break;
    case JointKind::Energy:
        if (!stepEnergy(joint, world, engine))
        {
            return;
        }
        break;
    case JointKind::Orbit:
        stepOrbit(joint, world);
        break;
    case JointKind::Streak:
        stepStreak(joint, world, engine);
        break;
    case JointKind::FlareSpark:
        if (!stepFlareSpark(joint, world))
        {
            return;
        }
        break;
    case JointKind::Spiral:
        if (!stepSpiral(joint, world))
        {
            return;
        }
        break;
    case JointKind::Sweep:
        stepSweep(*this, joint, world, engine);
        return;
    case JointKind::Spark:
        if (joint.subtype == SparkFading)
        {
            joint.speed += 0.3f;
            joint.colour = joint.colour * 0.71428573f;
        }
        break;
    case JointKind::ConvergingFlare:
        stepConvergingFlare(joint, world, engine);
        break;
    case JointKind::WanderingBolt:
    case JointKind::WanderingBlueBolt:
        stepWanderingBolt(joint, world, engine);
        break;
    }

    // The common tail: a quad at the head with the angles the step began with, and one step of life.
    if (joint.life >= 0)
    {
        joint.addTailQuad(joint.previousAngles);
    }
    // Taking 0 to -1 here is what makes tick retire the joint after this step.
    joint.life -= 1;
}

} // namespace zq

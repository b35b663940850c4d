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

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

int randomBits(std::mt19937& engine, std::uint32_t mask)
{
    return static_cast<int>(engine() & mask);
}

float randomFloat(std::mt19937& engine, int n)
{
    return static_cast<float>(randomBelow(engine, n));
}

Vec3 forward(Vec3 angles, float speed)
{
    return rotate(rotationFromAngles(angles), Vec3{0.0f, -speed, 0.0f});
}

// A smooth pseudo-random unit direction along t; kept in double precision so that large step counts stay smooth.
Vec3 wander(std::int64_t t, double a, double b, double c)
{
    const double td = static_cast<double>(t);
    const double angleA = (td + 55555.0) * a;
    const double angleB = (td + 11111.0) * b;
    const double angleC = td * c;
    return Vec3{static_cast<float>(std::sin(angleC) * std::sin(angleA) * std::cos(angleB) -
                                   std::sin(angleB) * std::cos(angleA)),
                static_cast<float>(std::sin(angleC) * std::sin(angleA) * std::sin(angleB) +
                                   std::cos(angleB) * std::cos(angleA)),
                static_cast<float>(std::cos(angleC) * std::sin(angleA))};
}

std::int64_t signedStep(const Joint& joint, const JointWorld& world)
{
    return joint.id % 2 != 0 ? world.step : -static_cast<std::int64_t>(world.step);
}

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

void showFlare(Joint& joint, Vec3 at, Vec3 colour, bool shiny)
{
    joint.flareVisible = true;
    joint.flareShiny = shiny;
    joint.flarePosition = at;
    joint.flareColour = colour;
}

JointLink linkOf(const Joint& joint)
{
    return JointLink{joint.ownerKey, joint.hasOwner, joint.targetEffectId, joint.hasTargetEffect};
}

} // namespace

void Joint::addTailQuad(Vec3 tailAngles)
{
    tail.insert(tail.begin(), makeTailQuad(position, tailAngles, width));
    quadsAdded += 1;
    if (static_cast<std::int64_t>(tail.size()) > maxTail)
    {
        if (kind != 0 && kind != 10 && kind != 11)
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

float steerTowards(Vec3 from, Vec3& angles, Vec3 target, float maxStep)
{
    const float heading = facingAngle(from.x, from.y, target.x, target.y);
    angles.z = turnTowards(angles.z, heading, maxStep);
    const float horizontal = std::hypot(target.x - from.x, target.y - from.y);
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
    Joint joint;
    joint.tail = std::move(spare.tail);
    joint.tail.clear();
    joint.droppedTail = std::move(spare.droppedTail);
    joint.droppedTail.clear();
    return joint;
}

template <typename Predicate> void Joints::retire(std::vector<Joint>& list, Predicate matches)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (matches(list[i]))
        {
            // More spares than the cap could ever use are let go.
            if (mSpare.size() < kMaxActive)
            {
                mSpare.push_back(std::move(list[i]));
            }
            continue;
        }
        if (kept != i)
        {
            list[kept] = std::move(list[i]);
        }
        ++kept;
    }
    list.resize(kept);
}

Joint& Joints::spawn(std::int32_t kind, std::int32_t subtype, Vec3 position, Vec3 angles, JointLink link, Vec3 anchor,
                     float width, std::mt19937& engine)
{
    Joint joint = recycled();
    joint.kind = kind;
    joint.subtype = subtype;
    joint.id = nextId;
    nextId = (nextId + 1) % static_cast<std::int32_t>(kMaxActive);
    joint.position = joint.previousPosition = position;
    joint.angles = joint.previousAngles = joint.earlierAngles = angles;
    joint.ownerKey = link.ownerKey;
    joint.hasOwner = link.hasOwner;
    joint.targetEffectId = link.targetEffectId;
    joint.hasTargetEffect = link.hasTargetEffect;
    joint.anchor = anchor;
    joint.width = width;

    // A kind's start: its speed, life and tail length, and its colour where it has one of its own.
    const auto set =
        [&joint](float speed, std::int32_t life, std::int32_t maxTail, std::optional<Vec3> colour = std::nullopt)
    {
        joint.speed = speed;
        joint.life = life;
        joint.maxTail = maxTail;
        if (colour)
        {
            joint.colour = *colour;
        }
    };
    switch (kind)
    {
    case 0:
        if (subtype == 3)
        {
            set(10.0f, 5, 10, Vec3{0.5f, 0.5f, 1.0f});
        }
        else if (subtype == 7)
        {
            set(5.0f, 1, 3, Vec3{0.5f, 0.5f, 1.0f});
            joint.origin = position;
            steerTowards(position, joint.angles, anchor, 360.0f);
        }
        else if (subtype == 1)
        {
            const float speed = 20.0f + randomFloat(engine, 10);
            set(speed, 8 + randomBits(engine, 7), 50);
        }
        else
        {
            set(50.0f, 2, 50);
            if (subtype == 2)
            {
                joint.colour = Vec3{1.0f, 0.1f, 0.0f};
            }
        }
        break;
    case 1:
        if (subtype == 2)
        {
            set(50.0f, 20, 3, Vec3{0.5f, 0.5f, 0.5f});
        }
        else if (subtype == 3)
        {
            set(140.0f, 49, 10, Vec3{1.0f, 0.5f, 0.1f});
        }
        else
        {
            set(70.0f, 49, 6);
        }
        break;
    case 2:
        if (subtype == 0)
        {
            set(3.0f, 120, 8, Vec3{0.4f, 0.3f, 0.2f});
        }
        else if (subtype == 1)
        {
            set(3.0f, 120, 8, Vec3{0.1f, 0.1f, 0.5f});
        }
        else
        {
            set(0.0f, 999999, 10, Vec3{0.5f, 0.1f, 1.0f});
        }
        break;
    case 3:
        if (subtype == 2)
        {
            set(0.0f, 20, 5, Vec3{1.0f, 0.3f, 0.3f});
        }
        else
        {
            set(0.0f, 999999, 30);
            if (subtype == 4)
            {
                joint.colour = Vec3{0.4f, 0.8f, 0.2f};
            }
        }
        break;
    case 4:
        if (subtype == 6)
        {
            set(0.0f, 12, 4, Vec3{1.0f, 1.0f, 0.5f});
        }
        else
        {
            set(0.0f, 12, 2);
        }
        break;
    case 5:
        if (subtype == 0 || subtype == 10)
        {
            set(0.0f, 100, 20);
            joint.motion.z = randomFloat(engine, 150) * 0.01f;
            joint.motion.y = randomFloat(engine, 500) - 250.0f;
            if (width > 10.0f)
            {
                joint.life = 50;
                joint.motion.z = (randomFloat(engine, 250) + 200.0f) * 0.01f;
            }
        }
        else if (subtype == 4 || subtype == 6 || subtype == 12)
        {
            set(0.0f, subtype == 4 ? 110 : (subtype == 6 ? 20 : 70), subtype == 6 ? 30 : 50);
            if (subtype == 12)
            {
                joint.colour = Vec3{0.1f, 0.1f, 1.0f};
            }
            const float factor = subtype == 12 ? -4.0f : -2.0f;
            const float h = angles.z * kDegreesToRadians;
            joint.motion.x = randomFloat(engine, 360);
            joint.motion.y = factor * std::sin(h);
            joint.motion.z = factor * std::cos(h);
        }
        else
        {
            joint.motion.z = 35.0f + randomFloat(engine, 20);
            set(0.0f, 25 + randomBelow(engine, 50), 20);
        }
        break;
    case 6:
        set(0.0f, 30, 50, Vec3{0.5f, 0.5f, 0.5f});
        joint.width = 20.0f;
        joint.motion = Vec3{1.5f * width, 0.0f, 0.0f};
        joint.orbitOffset = std::array<float, 4>{0.0f, 90.0f, 180.0f, 240.0f}[std::clamp(subtype, 0, 3)];
        break;
    case 7:
        set(0.0f, 20, 18);
        joint.angles.z += 30.0f;
        joint.motion = joint.angles;
        joint.anchor = position;
        joint.position = position + forward(joint.angles, 180.0f);
        break;
    case 8:
        if (subtype == 1)
        {
            const float speed = 16.0f + randomFloat(engine, 20);
            set(speed, 4 + randomBits(engine, 3), 2);
        }
        else
        {
            const float speed = 6.0f + randomFloat(engine, 20);
            set(speed, 8 + randomBits(engine, 7), 2);
        }
        joint.width = 2.0f;
        break;
    case 9:
        set(0.0f, 30, 15, Vec3{0.2f, 0.2f, 1.0f});
        joint.width = 30.0f;
        break;
    case 10:
    case 11:
        set(40.0f, 2, 50);
        joint.width = 60.0f;
        if (subtype != 0)
        {
            joint.colour = kind == 10 ? Vec3{0.35f, 0.1f, 1.0f} : Vec3{0.0f, 0.3f, 1.0f};
        }
        break;
    default:
        break;
    }
    if (kind != 7)
    {
        joint.tail.push_back(makeTailQuad(joint.position, joint.angles, joint.width));
    }
    joint.previousColour = joint.colour;
    pending.push_back(std::move(joint));
    return pending.back();
}

void Joints::remove(std::int32_t kind, std::int32_t subtype, std::uint16_t ownerKey)
{
    const auto matches = [&](const Joint& joint)
    { return joint.kind == kind && joint.subtype == subtype && joint.hasOwner && joint.ownerKey == ownerKey; };
    retire(active, matches);
    retire(pending, matches);
}

void Joints::tick(const JointWorld& world, std::mt19937& engine)
{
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
        retire(active, [&index](const Joint&) { return index++ >= kMaxActive; });
    }
}

void Joints::step(Joint& joint, const JointWorld& world, std::mt19937& engine)
{
    joint.previousPosition = joint.position;
    joint.earlierAngles = joint.previousAngles;
    joint.previousAngles = joint.angles;
    joint.previousColour = joint.colour;
    joint.quadsAdded = 0;
    joint.droppedTail.clear();
    joint.secondFlareSize = 0.0f;
    joint.flareVisible = false;
    joint.position = joint.position + forward(joint.angles, joint.speed);
    kindStep(joint, world, engine);
}

void Joints::kindStep(Joint& j, const JointWorld& world, std::mt19937& engine)
{
    const auto moveHead = [&j]() { j.position = j.position + forward(j.angles + j.motion, j.speed); };
    bool commonTail = true;

    switch (j.kind)
    {
    case 0:
        if (j.subtype == 7)
        {
            j.position = j.origin;
            for (std::int32_t n = 0; n < j.maxTail; ++n)
            {
                steerTowards(j.position, j.angles, j.anchor, 50.0f + randomFloat(engine, 100));
                j.motion.x = 20.0f + randomFloat(engine, 100);
                j.motion.z = 20.0f + randomFloat(engine, 100);
                j.addTailQuad(j.angles + j.motion);
                moveHead();
            }
            j.position = j.anchor;
            break;
        }
        for (std::int32_t n = 0; n < j.maxTail; ++n)
        {
            if (const auto owner = ownerPosition(j, world))
            {
                j.anchor = *owner + Vec3{0.0f, 0.0f, 80.0f};
            }
            else if (!j.hasOwner)
            {
                if (const auto effect = effectPosition(j, world))
                {
                    j.anchor = *effect + Vec3{0.0f, 0.0f, 80.0f};
                }
            }
            const float d = steerTowards(j.position, j.angles, j.anchor, j.subtype == 3 ? 50.0f : 25.0f);
            if (j.subtype == 1)
            {
                j.motion.x = static_cast<float>(randomBits(engine, 255) - 128);
                j.motion.z = static_cast<float>(randomBits(engine, 255) - 128);
            }
            else
            {
                j.motion.x = static_cast<float>(randomBits(engine, 1023) - 512) / j.width;
                j.motion.z = static_cast<float>(randomBits(engine, 1023) - 512) / j.width;
            }
            j.addTailQuad(j.angles + j.motion);
            if (j.subtype == 3)
            {
                if (d > 150.0f)
                {
                    j.life = 0;
                }
            }
            else if (d < 1.5f * j.speed)
            {
                if (j.width == 50.0f)
                {
                    world.sparks(j.position, j.angles);
                    if (j.subtype == 0 && static_cast<std::int64_t>(world.clockMs) % 1000 < 500 &&
                        randomBits(engine, 15) == 0)
                    {
                        const float dx = randomFloat(engine, 100) - 50.0f;
                        const float dy = randomFloat(engine, 100) - 50.0f;
                        const float dz = randomFloat(engine, 120) - 60.0f;
                        const float width = static_cast<float>(randomBits(engine, 7) + 6);
                        spawn(0, 1, j.anchor + Vec3{dx, dy, dz}, j.angles, linkOf(j), j.anchor, width, engine);
                    }
                }
                break;
            }
            if (j.width >= 50.0f && (j.subtype == 0 || j.subtype == 2))
            {
                const float s = static_cast<float>(randomBits(engine, 3) + 4) * 0.08f;
                const Vec3 tint = j.subtype == 0 ? Vec3{0.1f, 0.1f, 0.5f} : Vec3{0.4f, 0.1f, 0.1f};
                world.addLight(j.position, tint * s, 2);
            }
            moveHead();
        }
        break;

    case 1:
        if (j.subtype == 2)
        {
            if (j.life < 10)
            {
                j.colour = j.colour * 0.8333333f;
            }
            if (j.life == 19)
            {
                const float dx = randomFloat(engine, 200) - 100.0f;
                const float dy = randomFloat(engine, 200) - 100.0f;
                const Vec3 at = j.anchor + Vec3{dx, dy, -200.0f};
                const float heading = randomFloat(engine, 360);
                spawn(5, 2, at, Vec3{0.0f, 0.0f, heading}, JointLink{}, at, 40.0f, engine);
            }
            showFlare(j, j.position, j.life < 10 ? j.colour : Vec3{1.0f, 0.5f, 0.1f}, false);
            j.speed += 5.0f;
            j.flareRotation = randomFloat(engine, 360);
            j.flareSize = static_cast<float>((20 - j.life) / 5 + 4);
        }
        else if (j.subtype == 1 || j.subtype == 3)
        {
            j.flareRotation = randomFloat(engine, 360);
            if (j.subtype == 1)
            {
                showFlare(j, j.position, Vec3{0.8f, 0.4f, 1.0f}, false);
                j.flareSize = 4.0f;
            }
            else
            {
                j.position =
                    j.position + wander(world.step + static_cast<std::int64_t>(j.id), 0.048, 0.1113, 0.0613) * 50.0f;
                showFlare(j, j.position, Vec3{1.0f, 0.5f, 0.1f}, false);
                j.flareSize = 3.0f;
                j.secondFlareSize = 1.5f;
                j.secondFlareRotation = randomFloat(engine, 360);
            }
        }
        else
        {
            world.laser(j);
            if (const auto owner = ownerPosition(j, world))
            {
                j.anchor = *owner + Vec3{0.0f, 0.0f, 80.0f};
            }
            steerTowards(j.position, j.angles, j.anchor, 10.0f);
            j.motion.x += static_cast<float>(randomBits(engine, 31) - 16) * 0.2f;
            j.angles.x += j.motion.x;
            j.motion.x *= 0.6f;
            j.motion.z = j.motion.z + static_cast<float>(randomBits(engine, 31) - 16) * 0.8f;
            j.angles.z += j.motion.z;
            j.motion.z *= 0.8f;
            const float ground = world.groundHeight(j.position.x, j.position.y);
            if (ground + 100.0f > j.position.z)
            {
                j.motion.x = 0.0f;
                j.angles.x = -5.0f;
            }
            if (j.position.z > ground + 400.0f)
            {
                j.motion.x = 0.0f;
                j.angles.x = 5.0f;
            }
            const float level = 0.1f * static_cast<float>(j.life);
            j.colour = Vec3{level, level, level};
            const float k = static_cast<float>(randomBits(engine, 3) + 4) * 0.01f;
            world.addLight(j.position, Vec3{-k, -k, -k}, 4);
        }
        break;

    case 2:
        if (j.subtype == 0 || j.subtype == 1)
        {
            if (j.life >= 100)
            {
                j.angles.z += j.subtype == 0 ? 10.0f : -10.0f;
                j.position.z += j.subtype == 0 ? 6.0f : 5.0f;
            }
            else
            {
                j.speed = std::min(j.speed + 5.0f, 30.0f);
                if (const auto owner = ownerPosition(j, world))
                {
                    j.anchor = *owner + Vec3{0.0f, 0.0f, 120.0f};
                }
                const float headingBefore = j.angles.z;
                const float d = steerTowards(j.position, j.angles, j.anchor, j.speed);
                if (d <= 35.0f)
                {
                    j.life = 0;
                    world.energyBurst(j.position, j.angles, j.colour, 1);
                }
                else if (d <= 70.0f && j.angles.z != headingBefore && j.speed >= 20.0f)
                {
                    j.speed -= 10.0f;
                }
            }
            const float s = static_cast<float>(randomBits(engine, 3) + 8) * 0.03f;
            world.addLight(j.position, Vec3{0.4f, 1.0f, 0.8f} * s, 2);
            world.energyBurst(j.position, j.angles, j.colour, 0);
        }
        else if (const auto effect = effectPosition(j, world))
        {
            j.position = *effect;
        }
        else
        {
            j.life = -1;
            commonTail = false;
        }
        break;

    case 3:
        if (j.subtype == 2)
        {
            j.width = 3.0f * static_cast<float>(j.life);
            const float k = std::clamp(static_cast<float>(j.life - 10) * 0.1f, 0.0f, 1.0f);
            const Vec3 w = wander(static_cast<std::int64_t>(j.id) * 17721 + world.step, 0.0672, 0.15582, 0.08582);
            const Vec3 goal = effectPosition(j, world).value_or(j.anchor);
            j.position = (j.anchor + w * 300.0f) * k + goal * (1.0f - k);
        }
        else if (const auto owner = ownerPosition(j, world))
        {
            const Vec3 newAnchor = *owner + Vec3{0.0f, 0.0f, 10.0f};
            const Vec3 shift = newAnchor - j.anchor;
            for (TailQuad& quad : j.tail)
            {
                for (Vec3& point : quad.points)
                {
                    point = point + shift;
                }
            }
            j.anchor = newAnchor;
            const Vec3 w =
                wander(signedStep(j, world) + static_cast<std::int64_t>(j.id) * 53731, 0.048, 0.1113, 0.0613);
            j.position = j.anchor + Vec3{80.0f * w.x, 80.0f * w.y, 120.0f * w.z + 110.0f};
        }
        else
        {
            j.life = -1;
        }
        break;

    case 4:
        if (j.subtype == 6)
        {
            j.speed += 2.0f;
            if (j.life <= 10)
            {
                const float f = static_cast<float>(6 - std::abs(j.life - 6)) * 0.15f;
                showFlare(j, j.anchor, Vec3{f, f, f}, true);
                j.flareRotation = randomFloat(engine, 360);
                j.flareSize = static_cast<float>(randomBits(engine, 7) + 8) * 0.05f;
            }
        }
        else
        {
            j.speed += 4.0f;
            Vec3 goal = j.anchor;
            if (const auto owner = ownerPosition(j, world))
            {
                goal = *owner + Vec3{0.0f, 0.0f, 120.0f};
            }
            steerTowards(j.position, j.angles, goal, 10.0f);
            const float f = static_cast<float>(12 - j.life) * 0.1f;
            const Vec3 tint = j.subtype == 1   ? Vec3{0.4f, 0.6f, 1.0f}
                              : j.subtype == 2 ? Vec3{0.4f, 1.0f, 0.6f}
                                               : Vec3{1.0f, 0.6f, 0.4f};
            j.colour = tint * f;
            if (j.life == 1)
            {
                showFlare(j, goal, j.colour, true);
                j.flareRotation = randomFloat(engine, 360);
                j.flareSize = static_cast<float>(randomBits(engine, 7) + 8) * 0.2f;
            }
        }
        break;

    case 5:
        if (j.subtype == 4 || j.subtype == 6 || j.subtype == 12)
        {
            while (true)
            {
                const float life = static_cast<float>(j.life);
                float offset = 0.0f;
                float height = 0.0f;
                if (j.subtype == 6)
                {
                    const float a = 0.5f * life + j.motion.x;
                    const float r = 2.0f * std::max(life, 1.0f);
                    offset = -r * std::cos(a);
                    height = r * std::sin(a);
                }
                else if (j.subtype == 12)
                {
                    const float a = 0.1f * (life + j.motion.x);
                    offset = -26.0f * std::cos(a);
                    height = 26.0f * std::sin(a) - 0.3f * (90.0f - life);
                }
                else
                {
                    const float a = 0.1f * (life + j.motion.x);
                    const float s = 0.65f * std::max(life + 40.0f, 10.0f);
                    offset = -s * std::cos(a);
                    height = s * std::sin(a);
                }
                j.anchor.x += j.motion.y;
                j.anchor.y += j.motion.z;
                const float g = (90.0f - j.angles.z) * kDegreesToRadians;
                j.position =
                    Vec3{j.anchor.x + offset * std::sin(g), j.anchor.y + offset * std::cos(g), j.anchor.z + height};
                if (j.life < 10)
                {
                    j.colour = j.colour * 0.7692308f;
                }
                j.addTailQuad(j.previousAngles);
                j.life -= 1;
                if (j.life < 0 || j.life % 12 == 0 || j.subtype == 6)
                {
                    break;
                }
            }
            commonTail = false;
            break;
        }
        if (j.subtype == 0 || j.subtype == 10)
        {
            const float a = 0.1f * (static_cast<float>(j.life) + j.motion.y);
            const float climb = j.subtype == 0 ? j.motion.z : -j.motion.z;
            j.position = Vec3{j.anchor.x + 40.0f * std::cos(a), j.anchor.y - 40.0f * std::sin(a), j.position.z + climb};
        }
        else if (j.subtype == 2 && j.life <= 25)
        {
            j.motion.z += 5.0f;
            j.position = Vec3{j.anchor.x, j.anchor.y, j.position.z + j.motion.z};
        }
        if (j.life < 10)
        {
            j.colour = j.colour * 0.7692308f;
        }
        if (j.subtype == 0 && j.width < 40.0f && j.hasOwner && world.action)
        {
            const std::optional<std::int32_t> value = world.action(j.ownerKey);
            if (value && ((*value >= 13 && *value <= 33) || (*value >= 56 && *value <= 60)))
            {
                j.subtype = 1;
                j.life = std::min(j.life, 10);
            }
        }
        break;

    case 6:
    {
        const std::optional<EffectFrame> frame =
            j.hasTargetEffect && world.effectFrame ? world.effectFrame(j.targetEffectId) : std::nullopt;
        if (!frame)
        {
            j.life = -1;
            j.position = j.anchor + Vec3{0.0f, 0.0f, 50.0f};
            commonTail = false;
            break;
        }
        const Vec3 third = (frame->position - frame->anchor) * (1.0f / 3.0f);
        j.anchor = frame->anchor;
        float roll = j.orbitOffset - 90.0f + frame->savedAngles.y;
        for (int part = 0; part < 3; ++part)
        {
            j.anchor = j.anchor + third;
            roll += 30.0f;
            j.position =
                j.anchor + rotate(rotationFromAngles(Vec3{frame->savedAngles.x, roll, frame->savedAngles.z}), j.motion);
            if (static_cast<std::int64_t>(j.tail.size()) < j.maxTail)
            {
                j.addTailQuad(j.previousAngles);
            }
        }
        if (j.life < 15)
        {
            j.colour = j.colour * 0.6666667f;
        }
        break;
    }

    case 7:
        for (int i = 0; i < 8; ++i)
        {
            if (static_cast<std::int64_t>(j.tail.size()) < j.maxTail)
            {
                const Vec3 start = j.position;
                j.position = j.anchor + forward(j.motion, 180.0f);
                j.addTailQuad(j.angles);
                j.motion.z -= 11.0f;
                if (randomBits(engine, 1) == 0 && world.burst)
                {
                    world.burst(j.position, j.angles, j.colour);
                }
                const float a = 5.0f + randomFloat(engine, 10);
                const float b = 4.0f + static_cast<float>(randomBits(engine, 7));
                spawn(0, 3, start, j.angles, JointLink{}, j.position, a, engine);
                spawn(0, 3, start, j.angles, JointLink{}, j.position, b, engine);
            }
            if (j.sendsHits && j.life > 18 && (i == 0 || i == 5) && world.jointEffect)
            {
                world.jointEffect(j);
            }
        }
        {
            const float c = j.life < 10 ? 0.6666667f * j.colour.x : static_cast<float>(j.life) / 30.0f;
            j.colour = Vec3{c, c, c};
        }
        j.life -= 1;
        commonTail = false;
        break;

    case 8:
        if (j.subtype == 1)
        {
            j.speed += 0.3f;
            j.colour = j.colour * 0.71428573f;
        }
        break;

    case 9:
        if (const auto effect = effectPosition(j, world))
        {
            const std::int64_t phase = signedStep(j, world) + static_cast<std::int64_t>(j.id) * 53731;
            const Vec3 w = wander(phase, 0.072, 0.16695, 0.09195);
            const float f = 1.3333334f * static_cast<float>(j.life);
            const float blend = f < 20.0f ? 4.0f * f : f + 60.0f;
            const float radius = std::min(5.0f * std::max(f - 10.0f, 0.0f), 150.0f);
            const Vec3 goal = j.anchor + w * radius;
            const std::array<float, 3> p{effect->x, effect->y, effect->z};
            const std::array<float, 3> g{goal.x, goal.y, goal.z};
            std::array<float, 3> out{};
            for (std::int64_t axis = 0; axis < 3; ++axis)
            {
                const std::int64_t inner = 3711 * axis + phase / 10 + 51231 * static_cast<std::int64_t>(j.id);
                const float jitter = static_cast<float>(std::cos(static_cast<double>(inner) * 0.01));
                const auto i = static_cast<std::size_t>(axis);
                out[i] = ((25.0f * jitter + p[i]) * (100.0f - blend) + blend * g[i]) * 0.01f;
            }
            j.position = Vec3{out[0], out[1], out[2]};
            if (j.retargets && world.retarget)
            {
                world.retarget(j.targetEffectId, j.position);
            }
            const std::array<float, 3> sizeFactor{0.1f, 0.18f, 0.18f};
            for (std::size_t k = 0; k < 3; ++k)
            {
                j.sparkRotations[k] = randomFloat(engine, 360);
                j.sparkSizes[k] = static_cast<float>(randomBits(engine, 1) + 8) * sizeFactor[k];
            }
        }
        else
        {
            j.life = -1;
        }
        break;

    case 10:
    case 11:
        for (std::int32_t n = 0; n < j.maxTail; ++n)
        {
            if (j.subtype != 2)
            {
                if (const auto owner = ownerPosition(j, world))
                {
                    j.anchor = *owner + Vec3{0.0f, 0.0f, 80.0f};
                }
            }
            const float d = steerTowards(j.position, j.angles, j.anchor, 25.0f);
            j.motion.y *= 0.8f;
            j.motion.x = (static_cast<float>(randomBits(engine, 255) - 128) / j.width + j.motion.x) * 0.8f;
            j.motion.z = (static_cast<float>(randomBits(engine, 255) - 128) / j.width + j.motion.z) * 0.8f;
            j.addTailQuad(j.angles + j.motion);
            if (d <= 2.0f * j.speed)
            {
                if (randomBits(engine, 1) == 0 && world.burst)
                {
                    world.burst(j.position, j.angles, j.colour);
                }
                break;
            }
            const float s = static_cast<float>(randomBits(engine, 3) + 4) * 0.05f;
            Vec3 light{s, 0.6f * s, 0.3f * s};
            if (j.kind == 11)
            {
                light = Vec3{0.0f, 0.1f * s, 0.2f * s};
            }
            else if (j.subtype == 1)
            {
                light = Vec3{s, 0.1f * s, 0.1f * s};
            }
            world.addLight(j.position, light, 2);
            moveHead();
        }
        break;

    default:
        break;
    }

    if (commonTail)
    {
        if (j.life >= 0)
        {
            j.addTailQuad(j.previousAngles);
        }
        j.life -= 1;
    }
}

} // namespace zq

// Item sparks, set sparkles and the chains and glow sprites of wings, swords and full sets.
#include "world/ItemEffects.hpp"

#include "world/ItemGlow.hpp"
#include "world/JointKinds.hpp"

#include <cmath>

namespace zq
{
namespace
{

// Turns item types, set levels and bone poses into sparks, joint chains and glow sprites. Each
// effect tied to an item type or set level tests it first and adds nothing when it does not match.
// Local points are carried by a bone, then scaled and moved to the body's place. The spark and
// sparkle functions draw from the caller's engine, so the order of their draws is part of the
// result.
float offset(std::mt19937& engine, std::uint32_t range, float shift)
{
    return static_cast<float>(engine() % range) - shift;
}

Vec3 carried(const Matrix3x4& bone, Vec3 p, const Placement& placement)
{
    // Scale comes before position; the other way round, the body's place in the world would be
    // scaled too.
    return transformPoint(bone, p) * placement.scale + placement.position;
}

} // namespace

void addSwingSparks(std::int32_t itemType, std::int32_t action, std::span<const Matrix3x4> itemPose,
                    const Placement& placement, float heading, bool skyMap, std::mt19937& engine, EffectRequests& out)
{
    // Bone 1 is read below, so the pose needs at least two bones. These tests come before the
    // first draw, so other items leave the engine untouched.
    if (itemType != 31 || action != 80 || skyMap || itemPose.size() < 2)
        return;
    if ((engine() & 1u) != 0)
        return;
    Vec3 p = placedBonePoint(itemPose, 1, {}, placement);
    // A range of 30 less 15 shifts the point by -15 to 14. This happens once, so all four sparks
    // start at the same point and differ only in their angle of 150 to 209.
    p.x += offset(engine, 30, 15.0f);
    p.y += offset(engine, 30, 15.0f);
    p.z += 20.0f;
    for (int i = 0; i < 4; ++i)
    {
        const float a = static_cast<float>(engine() % 60 + 150);
        const Vec3 angles{a, 0.0f, heading};
        out.joints.push_back(JointRequest{JointKind::Spark, SparkPlain, p, angles, p, 10.0f, false});
        out.particles.push_back(ParticleRequest{ParticleSpark, p, angles, Vec3{1.0f, 1.0f, 1.0f}, 0, 1.0f, false});
    }
}

void addStaffSparks(std::int32_t itemType, const Matrix3x4& handBone, const Placement& placement, Vec3 angles,
                    std::mt19937& engine, EffectRequests& out)
{
    if (itemType != 166)
        return;
    // One brightness of 0.70 to 0.99 is shared by the four particles of a call.
    const float c = static_cast<float>(engine() % 30 + 70) * 0.01f;
    for (int i = 0; i < 4; ++i)
    {
        const float x = offset(engine, 20, 10.0f);
        // The larger shift puts y at -100 to -81, while x and z stay within -10 to 9, so the
        // sparks gather far out along the bone's negative y axis.
        const float y = offset(engine, 20, 100.0f);
        const float z = offset(engine, 20, 10.0f);
        out.particles.push_back(ParticleRequest{ParticleSpark, carried(handBone, Vec3{x, y, z}, placement), angles,
                                                Vec3{c, 0.6f * c, 0.4f * c}, 1, 1.0f, false});
    }
}

void addSetSparkles(std::int32_t setLevel, Vec3 position, Vec3 angles, std::mt19937& engine, EffectRequests& out)
{
    // Below level 10 the engine is not drawn from; from 10 upwards about one call in twenty goes
    // on.
    if (setLevel < 10 || engine() % 20 != 0)
        return;
    // At level 11 one in eight of the remaining calls, about one in 160 overall, adds a joint
    // instead of the flare particle.
    if (setLevel == 11 && (engine() & 7u) == 0)
    {
        out.joints.push_back(JointRequest{JointKind::FlareSpark, FlareRiser, position, angles, position, 10.0f, true});
        return;
    }
    if (setLevel > 11)
        return;
    out.particles.push_back(ParticleRequest{ParticleFlare, position, angles, Vec3{1.0f, 1.0f, 1.0f}, 0, 0.19f, true});
}

void addWingJointChains(std::int32_t itemType, std::span<const Matrix3x4> itemPose, const Placement& placement,
                        float timeMs, const Texture* flare, std::vector<JointChain>* chains, SpriteSink& sink)
{
    // The highest bone in kPairs is 30, so the pose must hold at least 31.
    if (itemType != 390 || itemPose.size() <= 30)
        return;
    static constexpr std::int32_t kPairs[10][2] = {{22, 30}, {21, 29}, {20, 28}, {19, 27}, {18, 26},
                                                   {7, 11},  {6, 12},  {5, 13},  {4, 14},  {3, 15}};
    // The sine plus 1 runs from 0 to 2, so the width swings between 20 and 26.
    const float w = (std::sin(timeMs * 0.004f) + 1.0f) * 0.3f * 10.0f + 20.0f;
    for (const auto& pair : kPairs)
    {
        const Vec3 a = placedBonePoint(itemPose, pair[0], {}, placement);
        const Vec3 b = placedBonePoint(itemPose, pair[1], {}, placement);
        // Without a chain list only the glow sprites are added. The two chains of a pair run in
        // opposite directions, the second one 5 wider.
        if (chains != nullptr)
        {
            chains->push_back(JointChain{ChainLightning, 14, b, a, w, 0});
            chains->push_back(JointChain{ChainSpirit, 4, a, b, w + 5.0f, 0});
        }
        addGlowSprite(sink, flare, a, w / 28.0f, Vec3{0.6f, 0.3f, 0.8f}, 0.0f);
    }
}

void addWeaponJointChains(std::int32_t itemType, const Matrix3x4& handBone, const Placement& placement, float timeMs,
                          std::uint32_t& state, std::vector<JointChain>& chains)
{
    const auto at = [&](float x, float y, float z) { return carried(handBone, Vec3{x, y, z}, placement); };
    if (itemType == 17)
    {
        // Here the sine is not lifted above 0, so the width swings between 10 and 30.
        const float w = std::sin(timeMs * 0.004f) * 10.0f + 20.0f;
        chains.push_back(JointChain{ChainDark, 4, at(0.0f, -20.0f, -40.0f), at(0.0f, -160.0f, -10.0f), w, 0});
        chains.push_back(JointChain{ChainDark, 4, at(0.0f, -10.0f, 28.0f), at(0.0f, -145.0f, 18.0f), w, 0});
    }
    else if (itemType == 18)
    {
        const float w = (std::sin(timeMs * 0.004f) + 1.0f) * 0.3f * 20.0f + 20.0f;
        for (int i = 0; i < 3; ++i)
        {
            // Adding 1 turns a random 0 into seed 1, apart from the 0 that the other chains pass.
            // The three chains share their ends, and each takes a new seed from the caller's
            // state.
            const auto seed = static_cast<std::uint32_t>(nextRandom(state, 0x7FFFFFFF)) + 1u;
            chains.push_back(
                JointChain{ChainLightning, kChainCrackling, at(0.0f, -20.0f, 15.0f), at(0.0f, -133.0f, 7.0f), w, seed});
        }
    }
}

void addSetGlowSprites(std::int32_t bootsItem, float alpha, const ClientInfo* info, std::span<const Matrix3x4> bodyPose,
                       const Placement& placement, const Texture* flare, SpriteSink& sink)
{
    const Vec3 colour = itemLevelGlowColour(bootsItem, alpha * 0.5f, info);
    // Each bone is checked on its own, so a shorter skeleton loses just the sprites of the bones
    // it lacks.
    for (const std::int32_t bone : {33, 27, 26, 42, 36, 35})
        if (static_cast<std::size_t>(bone) < bodyPose.size())
            addGlowSprite(sink, flare, placedBonePoint(bodyPose, bone, {}, placement), 1.3f, colour, 0.0f);
}

} // namespace zq

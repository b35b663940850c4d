// What equipment gives off besides its models: per-step spark and sparkle requests for the scene, and the
// per-frame light chains and glow sprites of wings, certain swords and full armour sets.
#pragma once

#include "core/Math.hpp"
#include "world/ItemGlowSprites.hpp"
#include "world/JointChain.hpp"
#include "world/JointRequest.hpp"
#include "world/ParticleRequest.hpp"

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace zq
{

struct ClientInfo;
class Texture;

/// The particles and joints a body asks for in one step; the caller empties both before each step.
struct EffectRequests
{
    std::vector<ParticleRequest> particles;
    std::vector<JointRequest> joints;
};

/// Sparks flying off item 31 during action 80, on about half the steps; never on the sky map.
void addSwingSparks(std::int32_t itemType, std::int32_t action, std::span<const Matrix3x4> itemPose,
                    const Placement& placement, float heading, bool skyMap, std::mt19937& engine, EffectRequests& out);
/// Four warm sparks around the head of staff 166, carried by the hand bone.
void addStaffSparks(std::int32_t itemType, const Matrix3x4& handBone, const Placement& placement, Vec3 angles,
                    std::mt19937& engine, EffectRequests& out);
/// The occasional sparkle of a full set of level 10 or 11; level 11 sometimes sends a joint instead.
void addSetSparkles(std::int32_t setLevel, Vec3 position, Vec3 angles, std::mt19937& engine, EffectRequests& out);

/// The strands of wings 390 (needs more than 30 bones): chains only when a chain list is given, the flares always.
void addWingJointChains(std::int32_t itemType, std::span<const Matrix3x4> itemPose, const Placement& placement,
                        float timeMs, const Texture* flare, std::vector<JointChain>* chains, SpriteSink& sink);
/// The dark strands of sword 17 and the crackling of sword 18, carried by the hand bone.
void addWeaponJointChains(std::int32_t itemType, const Matrix3x4& handBone, const Placement& placement, float timeMs,
                          std::uint32_t& state, std::vector<JointChain>& chains);
/// Glowing hands and feet of a full set, coloured by the boots; bones outside the pose are skipped.
void addSetGlowSprites(std::int32_t bootsItem, float alpha, const ClientInfo* info, std::span<const Matrix3x4> bodyPose,
                       const Placement& placement, const Texture* flare, SpriteSink& sink);

} // namespace zq

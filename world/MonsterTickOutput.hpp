// What one monster's effect step reads (its pose) and what it leaves for the scene (the tick output).
#pragma once

#include "core/Math.hpp"
#include "world/JointRequest.hpp"
#include "world/ParticleRequest.hpp"
#include "world/SkillEffectPieceRequest.hpp"
#include "world/SkillEffectRequest.hpp"

#include <cstdint>
#include <vector>

namespace zq
{

class Skeleton;
struct CharacterModelInfo;

/// A dynamic light the step adds to the world.
struct LightRequest
{
    Vec3 position;
    Vec3 colour;
    std::int32_t radius = 0; ///< in cells

    friend bool operator==(const LightRequest&, const LightRequest&) = default;
};

/// One monster as its effect steps see it in this tick; every pointer is borrowed for the step.
struct MonsterPose
{
    std::int32_t type = 0;
    const CharacterModelInfo* model = nullptr;
    std::int32_t mapNumber = 0;
    float clockMs = 0.0f;
    std::int32_t action = 0;
    float frame = 0.0f;
    std::int32_t colourKind = 0;
    bool dead = false;
    Vec3 position; ///< with the gate offset on y and the height offset and sinking on z
    float heading = 0.0f;
    Vec3 lightColour;
    float scale = 1.0f;
    const Matrix3x4* bones = nullptr;
    std::int32_t boneCount = 0;
    const Skeleton* skeleton = nullptr;
};

/// The scratch lists of one monster's step; emptied before each monster, kept for their capacity.
struct MonsterTickOutput
{
    std::vector<ParticleRequest> particles;
    std::vector<JointRequest> joints;
    std::vector<LightRequest> lights;
    std::vector<const char*> sounds; ///< sound path literals
    std::vector<Vec3> shards;        ///< shard bursts
    std::vector<SkillEffectPieceRequest> stains;
    std::vector<SkillEffectRequest> skills;

    void clear()
    {
        particles.clear();
        joints.clear();
        lights.clear();
        sounds.clear();
        shards.clear();
        stains.clear();
        skills.clear();
    }
};

} // namespace zq

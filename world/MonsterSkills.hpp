// The visuals of a monster's skill: once per tick while its pending effect runs, the step turns the monster's
// type, skill number, step and pose into skill effect, particle and sound requests. It creates nothing itself;
// the owning scene spawns the requests after the monster's step.
#pragma once

#include "world/MonsterTickOutput.hpp"
#include "world/ObjectGlow.hpp"

#include <cstdint>
#include <optional>
#include <random>

namespace zq
{

/// One call's view of a monster and where its requests go; built fresh for every step.
struct MonsterSkillContext
{
    MonsterSkillContext(const MonsterPose& monster, std::int32_t stepNumber, std::optional<std::uint16_t> targetKey,
                        std::mt19937& randomEngine, MonsterTickOutput& requests);

    const MonsterPose* pose = nullptr;
    std::int32_t step = 0; ///< after the forcing rule
    std::optional<std::uint16_t> target;
    std::mt19937& engine;
    MonsterTickOutput* output = nullptr;
    std::int32_t boneA = 33; ///< right-hand bone of a numbered monster model
    std::int32_t boneB = 42; ///< left-hand bone
    Vec3 baseAngles;         ///< (0, 0, heading)

    /// The visuals that depend on the monster type (and some on the skill).
    void byType(std::int32_t skill);
    /// The visuals aimed at the target, by skill and type; nothing without a target.
    void bySkill(std::int32_t skill);

    /// boneA (which 0) or boneB (which 1) turned onto the offset, scaled and placed; the monster position for a
    /// bone the pose lacks.
    Vec3 bonePoint(std::int32_t which, Vec3 offset) const;
    /// The same rule for a bone by its index.
    Vec3 namedBonePoint(std::int32_t bone, Vec3 offset) const;

    /// A request of the kind with every field at the monster's defaults: its position, baseAngles, its light
    /// colour, subtype 0, joint kind 0, scale 10, no target, not following the caster.
    SkillEffectRequest request(SkillRequestKind kind) const;
    SkillEffectRequest& add(const SkillEffectRequest& value);
    void sound(const char* path);

    void addInferno(std::int32_t subtype);
    void addRandomMeteor();
    void staffRing();
    void evilBeams();
    /// n pairs of beams from the bone pair: boneA for the first m, boneB after; subtype s.
    void beamPairs(std::int32_t n, std::int32_t m, std::int32_t s);
    void thunderBeams();
    void addBeam(JointKind jointKind, std::int32_t subtype, Vec3 point, Vec3 angles, float scale);
    void addParticleRequest(std::int32_t subtype, Vec3 point, Vec3 colour);
    /// The start heading of the thunder beams at this step and clock.
    float thunderAngle() const;

private:
    std::uint32_t draw() { return static_cast<std::uint32_t>(engine()); }
    float below(std::uint32_t n) { return static_cast<float>(draw() % n); }
    float masked(std::uint32_t mask) { return static_cast<float>(draw() & mask); }
};

/// One tick of a monster's pending skill effect: forces the step of short skills to 15, writes the requests,
/// advances the step and clears the effect after step 14 (or after a forced step).
void playCharacterSkillEffect(const MonsterPose& pose, PendingEffect& pending, std::mt19937& engine,
                              MonsterTickOutput& output);

/// The thunder beams' start heading: 225 - ((trunc(clock / 10) + 3 step) mod 90), remainder truncated.
float thunderStartAngle(float clockMs, std::int32_t step);

} // namespace zq

// The soul barrier around a character, and the particle bodies of the joints' callbacks into the scene.
#pragma once

#include "core/Math.hpp"

#include <cstdint>

namespace zq
{

struct SkillEffectWorld;

/// Five orbiting barrier joints around the owner and their sound; an earlier barrier of the owner goes first.
void startSoulBarrier(std::uint16_t ownerKey, Vec3 position, const SkillEffectWorld& world);
/// Takes the owner's barrier joints away; nothing when it has none.
void removeSoulBarrier(std::uint16_t ownerKey, const SkillEffectWorld& world);

/// Where a bolt arrives: a white spark, and one time in eight a dark puff.
void jointSparkParticles(Vec3 position, Vec3 angles, const SkillEffectWorld& world);
/// Energy particles in a colour; `arrived` (0 or 1) is their subtype, and 1 also plays the arrival sound.
void jointEnergyBurst(Vec3 position, Vec3 angles, Vec3 colour, std::int32_t arrived, const SkillEffectWorld& world);

} // namespace zq

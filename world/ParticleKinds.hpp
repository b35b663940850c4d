// What a particle is (Particle::type, ParticleRequest::type): its sprite sheet, its spawn rule and its step.
#pragma once

#include <cstdint>

namespace zq
{

/// Any other type spawns nothing.
enum ParticleType : std::int32_t
{
    ParticleFire = 0,         ///< rising fire in four frames
    ParticleSmoke = 1,        ///< smoke and puffs; the subtype picks the colour and the drift
    ParticleSpark = 2,        ///< a spark that falls and bounces on the ground
    ParticleShine = 3,        ///< a short shine that swells and shrinks
    ParticleBlood = 4,        ///< blood flying back from a hit
    ParticleExplosion = 5,    ///< an explosion in sixteen frames, lighting its surroundings
    ParticleBrightSpark = 6,  ///< a brief spark; subtype 1 flies off, subtype 2 is drawn to a target
    ParticleThunder = 7,      ///< a brief spinning flash of lightning
    ParticleFlame = 8,        ///< a flame, or a flame stretched between two points
    ParticleRing = 9,         ///< a pulsing ring
    ParticleOtherFire = 10,   ///< burns like ParticleFire, from another fire sheet
    ParticleLightning = 11,   ///< lightning lighting its surroundings
    ParticleGroundSmoke = 12, ///< smoke drifting over the ground
    ParticleFlare = 13,       ///< a rising, circling flare that stops when its owner acts
    ParticlePetal = 14,       ///< a petal that drifts down and lies on the ground
    ParticleBubble = 15,      ///< rising drops and bubbles
    ParticleFlameBurst = 16,  ///< a short flame in four frames
    ParticleSwellingFire = 17 ///< fire that swells, speeds up and rises
};

} // namespace zq

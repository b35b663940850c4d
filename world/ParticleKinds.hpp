// What a particle is (Particle::type, ParticleRequest::type): its sprite sheet, its spawn rule and its step.
#pragma once

#include <cstdint>

namespace zq
{

/// A number past these (a cast one) spawns nothing.
enum class ParticleType : std::int32_t
{
    Fire = 0,         ///< rising fire in four frames
    Smoke = 1,        ///< smoke and puffs; the subtype picks the colour and the drift
    Spark = 2,        ///< a spark that falls and bounces on the ground
    Shine = 3,        ///< a short shine that swells and shrinks
    Blood = 4,        ///< blood flying back from a hit
    Explosion = 5,    ///< an explosion in sixteen frames, lighting its surroundings
    BrightSpark = 6,  ///< a brief spark; subtype 1 flies off, subtype 2 is drawn to a target
    Thunder = 7,      ///< a brief spinning flash of lightning
    Flame = 8,        ///< a flame, or a flame stretched between two points
    Ring = 9,         ///< a pulsing ring
    OtherFire = 10,   ///< burns like Fire, from another fire sheet
    Lightning = 11,   ///< lightning lighting its surroundings
    GroundSmoke = 12, ///< smoke drifting over the ground
    Flare = 13,       ///< a rising, circling flare that stops when its owner acts
    Petal = 14,       ///< a petal that drifts down and lies on the ground
    Bubble = 15,      ///< rising drops and bubbles
    FlameBurst = 16,  ///< a short flame in four frames
    SwellingFire = 17 ///< fire that swells, speeds up and rises
};

} // namespace zq

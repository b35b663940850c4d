// What a joint does (Joint::kind) and the variants its step and drawing tell apart (Joint::subtype).
#pragma once

#include <cstdint>

namespace zq
{

/// Any other kind only moves by its speed, grows a tail and expires.
enum JointKind : std::int32_t
{
    JointBolt = 0,              ///< lightning homing on a point or a character
    JointSpirit = 1,            ///< spirits; some carry a flare
    JointEnergy = 2,            ///< homing energy balls, and beams glued to a skill effect
    JointOrbit = 3,             ///< lights circling an owner, and spirits converging on an effect
    JointStreak = 4,            ///< accelerating energy streaks
    JointFlareSpark = 5,        ///< rising, sinking or circling flare sparks
    JointSpiral = 6,            ///< spirals around a flying skill effect
    JointSweep = 7,             ///< an arc sweeping at radius 180 around its spawn point
    JointSpark = 8,             ///< fast sparks
    JointConvergingFlare = 9,   ///< flares converging on a skill effect
    JointWanderingBolt = 10,    ///< wandering bolts in a warm light
    JointWanderingBlueBolt = 11 ///< wandering bolts in a blue light
};

/// Kinds that rebuild their whole tail every step: they keep no dropped quads and are drawn as they are, without
/// blending between steps.
constexpr bool rebuildsWholeTail(std::int32_t kind)
{
    return kind == JointBolt || kind == JointWanderingBolt || kind == JointWanderingBlueBolt;
}

/// Subtypes of JointBolt; any other subtype homes like BoltHoming without its sparks.
enum BoltSubtype : std::int32_t
{
    BoltHoming = 0,     ///< sparks where it arrives, now and then a split-off bolt; a blue light
    BoltSplit = 1,      ///< the small bolt that splits off on arrival
    BoltRed = 2,        ///< a red light
    BoltSweepSpark = 3, ///< the tiny sparks a sweep throws off
    BoltArc = 7,        ///< a short arc rebuilt from its origin to its anchor every step
};

/// Subtypes of JointSpirit; any other subtype flies like SpiritDark.
enum SpiritSubtype : std::int32_t
{
    SpiritDark = 0,           ///< feeds the laser, darkens the ground under it
    SpiritVioletFlare = 1,    ///< carries a violet flare
    SpiritSpeedingFlare = 2,  ///< speeds up, drops a late riser and carries a fading flare
    SpiritWanderingFlare = 3, ///< wanders with a double flare
};

/// Subtypes of JointEnergy; every subtype from 2 on is a beam.
enum EnergySubtype : std::int32_t
{
    EnergyBall = 0,            ///< rises turning one way, then homes
    EnergyBallCounterTurn = 1, ///< rises turning the other way, then homes
    EnergyBeam = 5,
};

/// Subtypes of JointOrbit; any subtype but OrbitConvergingSpirit circles its owner.
enum OrbitSubtype : std::int32_t
{
    OrbitSoulBarrier = 0,
    OrbitConvergingSpirit = 2,
    OrbitStateFlag = 4, ///< the orbit of a character's state flag
};

/// Subtypes of JointStreak; any other subtype is tinted like StreakOrange.
enum StreakSubtype : std::int32_t
{
    StreakBlue = 1,
    StreakGreen = 2,
    StreakOrange = 3,
    StreakFlare = 6, ///< ends in a flare at its anchor
};

/// Subtypes of JointFlareSpark; any other subtype only fades.
enum FlareSparkSubtype : std::int32_t
{
    FlareRiser = 0,       ///< circles while it rises
    FlareRiserHeld = 1,   ///< a riser whose owner acts: it stops and fades
    FlareLateRiser = 2,   ///< rises from its 25th step before the end
    FlareLoop = 4,        ///< loops in growing circles
    FlareSpiral = 6,      ///< spirals in to its anchor
    FlareSinker = 10,     ///< circles while it sinks
    FlareSinkingLoop = 12 ///< loops while it sinks
};

/// Subtypes of JointSpark.
enum SparkSubtype : std::int32_t
{
    SparkPlain = 0,
    SparkFading = 1, ///< quicker, shorter and fading
};

/// Subtypes of the wandering bolts.
enum WanderingSubtype : std::int32_t
{
    WanderingWhite = 0,    ///< keeps the white of its spawn
    WanderingRed = 1,      ///< a red light (warm bolts only)
    WanderingDeepBlue = 1, ///< a deeper blue (blue bolts only)
    WanderingUnowned = 2,  ///< never follows its owner
};

} // namespace zq

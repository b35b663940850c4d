// What a joint does (Joint::kind) and the variants its step and drawing tell apart (Joint::subtype).
#pragma once

#include <cstdint>

namespace zq
{

/// Every joint is one of these; a switch over them lists every kind, so that a new kind must join each of them.
enum class JointKind : std::int32_t
{
    Bolt = 0,              ///< lightning homing on a point or a character
    Spirit = 1,            ///< spirits; some carry a flare
    Energy = 2,            ///< homing energy balls, and beams glued to a skill effect
    Orbit = 3,             ///< lights circling an owner, and spirits converging on an effect
    Streak = 4,            ///< accelerating energy streaks
    FlareSpark = 5,        ///< rising, sinking or circling flare sparks
    Spiral = 6,            ///< spirals around a flying skill effect
    Sweep = 7,             ///< an arc sweeping at radius 180 around its spawn point
    Spark = 8,             ///< fast sparks
    ConvergingFlare = 9,   ///< flares converging on a skill effect
    WanderingBolt = 10,    ///< wandering bolts in a warm light
    WanderingBlueBolt = 11 ///< wandering bolts in a blue light
};

/// Kinds that rebuild their whole tail every step: they keep no dropped quads and are drawn as they are, without
/// blending between steps.
constexpr bool rebuildsWholeTail(JointKind kind)
{
    return kind == JointKind::Bolt || kind == JointKind::WanderingBolt || kind == JointKind::WanderingBlueBolt;
}

/// Subtypes of JointKind::Bolt; any other subtype homes like BoltHoming without its sparks.
enum BoltSubtype : std::int32_t
{
    BoltHoming = 0,     ///< sparks where it arrives, now and then a split-off bolt; a blue light
    BoltSplit = 1,      ///< the small bolt that splits off on arrival
    BoltRed = 2,        ///< a red light
    BoltSweepSpark = 3, ///< the tiny sparks a sweep throws off
    BoltArc = 7,        ///< a short arc rebuilt from its origin to its anchor every step
};

/// Subtypes of JointKind::Spirit; any other subtype flies like SpiritDark.
enum SpiritSubtype : std::int32_t
{
    SpiritDark = 0,           ///< feeds the laser, darkens the ground under it
    SpiritVioletFlare = 1,    ///< carries a violet flare
    SpiritSpeedingFlare = 2,  ///< speeds up, drops a late riser and carries a fading flare
    SpiritWanderingFlare = 3, ///< wanders with a double flare
};

/// Subtypes of JointKind::Energy; every subtype from 2 on is a beam.
enum EnergySubtype : std::int32_t
{
    EnergyBall = 0,            ///< rises turning one way, then homes
    EnergyBallCounterTurn = 1, ///< rises turning the other way, then homes
    EnergyBeam = 5,
};

/// Subtypes of JointKind::Orbit; any subtype but OrbitConvergingSpirit circles its owner.
enum OrbitSubtype : std::int32_t
{
    OrbitSoulBarrier = 0,
    OrbitConvergingSpirit = 2,
    OrbitStateFlag = 4, ///< the orbit of a character's state flag
};

/// Subtypes of JointKind::Streak; any other subtype is tinted like StreakOrange.
enum StreakSubtype : std::int32_t
{
    StreakBlue = 1,
    StreakGreen = 2,
    StreakOrange = 3,
    StreakFlare = 6, ///< ends in a flare at its anchor
};

/// Subtypes of JointKind::FlareSpark; any other subtype only fades.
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

/// Subtypes of JointKind::Spark.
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

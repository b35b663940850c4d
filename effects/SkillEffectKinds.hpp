// What a skill effect does (SkillEffect::kind) and the variants its step and drawing tell apart
// (SkillEffect::subtype). The skill numbers come with it: the spawning and the steps choose by them.
#pragma once

#include "data/SkillNumbers.hpp"

#include <cstdint>

namespace zq
{

/// Every skill effect is one of these; a switch over them lists every kind, so that a new kind must join each of them.
/// A kind without a rule of its own only moves by its velocity and ages.
enum class SkillEffectKind : std::int32_t
{
    GlowBall = 0,         ///< a glowing ball flying at its character
    FireBall = 1,         ///< a fire ball flying at its character, bursting into shards there
    Meteor = 2,           ///< falls and bursts on the ground
    MagicBall = 3,        ///< flies straight on
    Ice = 4,              ///< ice that forms, then melts away
    Poison = 6,           ///< a cloud over its target
    Shard = 7,            ///< a stone or ice piece flying off, bouncing on the ground
    Flames = 8,           ///< a burning patch of ground
    Tornado = 9,          ///< a storm wandering over the ground, struck by lightning
    MeteorStorm = 10,     ///< drops meteors around itself for a while
    MeteorGlow = 11,      ///< the glow where a storm's meteor lands
    Laser = 12,           ///< the one-step beam of a laser joint
    InnerCircle = 13,     ///< the inner ring of fire
    OuterCircle = 14,     ///< the outer ring, shaking the camera
    FlashBeam = 15,       ///< a line of lights and sparks along its velocity
    FallingBlast = 16,    ///< falls and bursts on the ground
    Inferno = 17,         ///< darkens the ground around it
    LightPillar = 18,     ///< a pillar of light
    Shot = 19,            ///< an arrow or other shot, by its arrow kind
    AfterimageMaker = 20, ///< leaves a sweep trail every step
    SweepTrail = 21,      ///< the afterimage of a sweeping weapon
    ThrownWeapon = 22,    ///< circles its anchor, smashes into the ground and cracks it
    FallingTail = 23,     ///< drops ever faster
    Flashing = 24,        ///< the flash of the thrown weapon's impact
    GroundCrack = 25,     ///< a piece of an earthquake's cracks
    GroundRing = 26,      ///< a glowing ring on the ground
    IceCrystal = 27,      ///< stays with its character while it is frozen
    Charge = 28,          ///< a charge ahead of its character
    BoneSparks = 29,      ///< sparks rising from its character's bones while a state flag lasts
    RisingSpark = 30,     ///< one spark rising from a bone
    PiercingFlash = 31,   ///< rides on the effect that made it
    DelayedStrike = 32,   ///< counts down, then strikes with a sweep
    OrbitSparks = 33,     ///< sparks and bolts around its character's hand
    BouncingStone = 34,   ///< a falling stone that bounces
    CastGlow = 35,        ///< the glow in a casting character's hand
    FlareLoops = 36,      ///< lets flare sparks loop around itself
    Streaks = 37,         ///< draws energy streaks into itself
    Spear = 38,           ///< one spear of the riding spear
    RidingSpear = 39,     ///< the charge and spears at its character
    FallingStaff = 40,    ///< falls and bursts on the ground
    FallingStar = 41,     ///< sways down from high above
    PiercingOrb = 42,     ///< flies on with fire particles
    GrowingBall = 43,     ///< grows as it flies and bursts at its end
    Snowball = 44,        ///< homes on its character and breaks there
    EventRing = 45,       ///< turning rings and a ground glow marking a cell
    MagicCircle = 46,     ///< the magic circle under an arriving character
    Spinner = 47,         ///< spins about its heading
    SparkTrail = 48,      ///< leaves sparks behind
    CoffinPiece = 49,     ///< a fragment of a stone coffin
    GatePiece = 50,       ///< a fragment of a gate
};

/// Subtypes of SkillEffectKind::Meteor.
enum MeteorSubtype : std::int32_t
{
    MeteorLit = 0,
    MeteorUnlit = 2, ///< its model does not glow
};

/// Subtypes of SkillEffectKind::MagicBall.
enum MagicBallSubtype : std::int32_t
{
    MagicBallPlain = 0,
    MagicBallSparkling = 2, ///< throws sparks and turning flares
};

/// Subtypes of SkillEffectKind::Shard; any subtype but ShardBouncing rises ever faster.
enum ShardSubtype : std::int32_t
{
    ShardBouncing = 0, ///< flies off, falls and bounces on the ground
    ShardLifted = 1,   ///< rises from where it was thrown
    ShardWhirled = 2,  ///< flies off rising and turning
};

/// Subtypes of SkillEffectKind::GroundRing.
enum GroundRingSubtype : std::int32_t
{
    RingEvent = 0,
    RingBlue = 1, ///< rings 1 to 3 draw energy streaks of their own colour into their character
    RingGreen = 2,
    RingOrange = 3,
    RingSwelling = 4, ///< sized by its scale and swelling with the life it has left
};

/// Subtypes of SkillEffectKind::Shot.
enum ShotSubtype : std::int32_t
{
    ShotPlain = 0,
    ShotFliesOn = 2, ///< a piercing shot that flies on after a hit and waits before it may hit again
};

/// What a SkillEffectKind::Shot is (SkillEffect::arrowKind), named after its model; it picks the look, the flight, the
/// light and the trail.
enum class ArrowKind : std::int32_t
{
    None = 0, ///< no arrow: nothing is shot
    Plain = 1,
    Steel = 2,
    Thunder = 3,
    Laser = 4,
    Vee = 5,
    Saw = 6,
    Nature = 7,
    Bomb = 8, ///< falls, bounces and explodes at its end
    Wing = 9,
    FlareBolt = 10, ///< no model: flares drawn along a moving anchor
    Double = 11,
    Spark = 12,
    Impact = 13,
    Lace = 14,
    Netherwing = 15,
};

/// Subtypes of SkillEffectKind::IceCrystal.
enum CrystalSubtype : std::int32_t
{
    CrystalTurning = 1, ///< turns above its character with sparks; one per character
    CrystalLying = 2,
};

/// Subtypes of SkillEffectKind::PiercingFlash.
enum PiercingSubtype : std::int32_t
{
    PiercingNarrow = 0,
    PiercingWide = 1, ///< wider spirals and a turning sparkle
};

/// Subtypes of SkillEffectKind::FlareLoops.
enum FlareLoopsSubtype : std::int32_t
{
    FlareLoopsWide = 0,    ///< loops in narrowing circles
    FlareLoopsSinking = 1, ///< blue loops that sink
};

/// Subtypes of the coffin and gate fragments.
enum FragmentSubtype : std::int32_t
{
    FragmentPlain = 0,
    FragmentRising = 1, ///< thrown higher and slowed less
};

} // namespace zq

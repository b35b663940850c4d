// What a skill effect does (SkillEffect::kind) and the variants its step and drawing tell apart
// (SkillEffect::subtype). The skill numbers come with it: the spawning and the steps choose by them.
#pragma once

#include "data/SkillNumbers.hpp"

#include <cstdint>

namespace zq
{

/// Any kind without a rule of its own only moves by its velocity and ages.
enum SkillEffectKind : std::int32_t
{
    EffectGlowBall = 0,         ///< a glowing ball flying at its character
    EffectFireBall = 1,         ///< a fire ball flying at its character, bursting into shards there
    EffectMeteor = 2,           ///< falls and bursts on the ground
    EffectMagicBall = 3,        ///< flies straight on
    EffectIce = 4,              ///< ice that forms, then melts away
    EffectPoison = 6,           ///< a cloud over its target
    EffectShard = 7,            ///< a stone or ice piece flying off, bouncing on the ground
    EffectFlames = 8,           ///< a burning patch of ground
    EffectTornado = 9,          ///< a storm wandering over the ground, struck by lightning
    EffectMeteorStorm = 10,     ///< drops meteors around itself for a while
    EffectMeteorGlow = 11,      ///< the glow where a storm's meteor lands
    EffectLaser = 12,           ///< the one-step beam of a laser joint
    EffectInnerCircle = 13,     ///< the inner ring of fire
    EffectOuterCircle = 14,     ///< the outer ring, shaking the camera
    EffectFlashBeam = 15,       ///< a line of lights and sparks along its velocity
    EffectFallingBlast = 16,    ///< falls and bursts on the ground
    EffectInferno = 17,         ///< darkens the ground around it
    EffectLightPillar = 18,     ///< a pillar of light
    EffectShot = 19,            ///< an arrow or other shot, by its arrow kind
    EffectAfterimageMaker = 20, ///< leaves a sweep trail every step
    EffectSweepTrail = 21,      ///< the afterimage of a sweeping weapon
    EffectThrownWeapon = 22,    ///< circles its anchor, smashes into the ground and cracks it
    EffectFallingTail = 23,     ///< drops ever faster
    EffectFlashing = 24,        ///< the flash of the thrown weapon's impact
    EffectGroundCrack = 25,     ///< a piece of an earthquake's cracks
    EffectGroundRing = 26,      ///< a glowing ring on the ground
    EffectIceCrystal = 27,      ///< stays with its character while it is frozen
    EffectCharge = 28,          ///< a charge ahead of its character
    EffectBoneSparks = 29,      ///< sparks rising from its character's bones while a state flag lasts
    EffectRisingSpark = 30,     ///< one spark rising from a bone
    EffectPiercingFlash = 31,   ///< rides on the effect that made it
    EffectDelayedStrike = 32,   ///< counts down, then strikes with a sweep
    EffectOrbitSparks = 33,     ///< sparks and bolts around its character's hand
    EffectBouncingStone = 34,   ///< a falling stone that bounces
    EffectCastGlow = 35,        ///< the glow in a casting character's hand
    EffectFlareLoops = 36,      ///< lets flare sparks loop around itself
    EffectStreaks = 37,         ///< draws energy streaks into itself
    EffectSpear = 38,           ///< one spear of the riding spear
    EffectRidingSpear = 39,     ///< the charge and spears at its character
    EffectFallingStaff = 40,    ///< falls and bursts on the ground
    EffectFallingStar = 41,     ///< sways down from high above
    EffectPiercingOrb = 42,     ///< flies on with fire particles
    EffectGrowingBall = 43,     ///< grows as it flies and bursts at its end
    EffectSnowball = 44,        ///< homes on its character and breaks there
    EffectEventRing = 45,       ///< turning rings and a ground glow marking a cell
    EffectMagicCircle = 46,     ///< the magic circle under an arriving character
    EffectSpinner = 47,         ///< spins about its heading
    EffectSparkTrail = 48,      ///< leaves sparks behind
    EffectCoffinPiece = 49,     ///< a fragment of a stone coffin
    EffectGatePiece = 50,       ///< a fragment of a gate
};

/// Subtypes of EffectMeteor.
enum MeteorSubtype : std::int32_t
{
    MeteorLit = 0,
    MeteorUnlit = 2, ///< its model does not glow
};

/// Subtypes of EffectMagicBall.
enum MagicBallSubtype : std::int32_t
{
    MagicBallPlain = 0,
    MagicBallSparkling = 2, ///< throws sparks and turning flares
};

/// Subtypes of EffectShard; any subtype but ShardBouncing rises ever faster.
enum ShardSubtype : std::int32_t
{
    ShardBouncing = 0, ///< flies off, falls and bounces on the ground
    ShardLifted = 1,   ///< rises from where it was thrown
    ShardWhirled = 2,  ///< flies off rising and turning
};

/// Subtypes of EffectGroundRing.
enum GroundRingSubtype : std::int32_t
{
    RingEvent = 0,
    RingBlue = 1, ///< rings 1 to 3 draw energy streaks of their own colour into their character
    RingGreen = 2,
    RingOrange = 3,
    RingSwelling = 4, ///< sized by its scale and swelling with the life it has left
};

/// Subtypes of EffectShot.
enum ShotSubtype : std::int32_t
{
    ShotPlain = 0,
    ShotFliesOn = 2, ///< a piercing shot that flies on after a hit and waits before it may hit again
};

/// What an EffectShot is (SkillEffect::arrowKind), named after its model; it picks the look, the flight, the light
/// and the trail.
enum ArrowKind : std::int32_t
{
    ArrowNone = 0, ///< no arrow: nothing is shot
    ArrowPlain = 1,
    ArrowSteel = 2,
    ArrowThunder = 3,
    ArrowLaser = 4,
    ArrowVee = 5,
    ArrowSaw = 6,
    ArrowNature = 7,
    ArrowBomb = 8, ///< falls, bounces and explodes at its end
    ArrowWing = 9,
    ArrowFlareBolt = 10, ///< no model: flares drawn along a moving anchor
    ArrowDouble = 11,
    ArrowSpark = 12,
    ArrowImpact = 13,
    ArrowLace = 14,
    ArrowNetherwing = 15,
};

/// Subtypes of EffectIceCrystal.
enum CrystalSubtype : std::int32_t
{
    CrystalTurning = 1, ///< turns above its character with sparks; one per character
    CrystalLying = 2,
};

/// Subtypes of EffectPiercingFlash.
enum PiercingSubtype : std::int32_t
{
    PiercingNarrow = 0,
    PiercingWide = 1, ///< wider spirals and a turning sparkle
};

/// Subtypes of EffectFlareLoops.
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

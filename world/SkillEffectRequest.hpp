// A skill visual that a monster's skill step asks the scene to spawn; copied by value into the tick output.
#pragma once

#include "core/Math.hpp"
#include "world/JointKinds.hpp"

#include <cstdint>
#include <optional>

namespace zq
{

/// What a SkillEffectRequest creates (SkillEffectRequest::kind); a switch over them lists every kind.
enum class SkillRequestKind : std::int32_t
{
    StoneRing = 0,    ///< eight bursts of stone around the point
    Inferno = 1,      ///< darkened ground; subtype 1 burns hotter and longer
    FireCircles = 2,  ///< an inner and an outer ring of fire
    Meteor = 3,       ///< a meteor falling from above and ahead of the point
    FireBall = 4,     ///< a fire ball; subtype 2 an unlit meteor at the point instead
    FlashBeam = 5,    ///< a line of lights and sparks; subtype 1 in orange
    FallingStaff = 6, ///< a staff falling from above
    Bomb = 7,         ///< a bomb shot along the heading
    Blast = 8,        ///< a blast falling near the point with a beam glued to it
    FallingStar = 9,  ///< a star falling on the target
    PiercingOrb = 10, ///< an orb flying on with a wide piercing flash
    Joint = 11,       ///< the joint of jointKind and subtype, homing on the target
    Particle = 12,    ///< one particle; subtype 1 picks a second type
};

/// One request; the skill effects turn it into effects, joints or particles. Writers set every field.
struct SkillEffectRequest
{
    SkillRequestKind kind = SkillRequestKind::StoneRing; ///< a number cast past the kinds creates nothing
    Vec3 position;
    Vec3 angles; ///< degrees; z is the heading
    Vec3 colour; ///< light colour handed to what is created
    std::int32_t subtype = 0;
    JointKind jointKind = JointKind::Bolt; ///< the joint of a SkillRequestKind::Joint
    float scale = 10.0f;                   ///< the joint's width of a SkillRequestKind::Joint
    std::optional<std::uint16_t> target;
    bool followCaster = false; ///< SkillRequestKind::FireBall: the effect follows the caster

    friend bool operator==(const SkillEffectRequest&, const SkillEffectRequest&) = default;
};

} // namespace zq

// A skill visual that a monster's skill step asks the scene to spawn; copied by value into the tick output.
#pragma once

#include "core/Math.hpp"
#include "world/JointKinds.hpp"

#include <cstdint>
#include <optional>

namespace zq
{

/// What a SkillEffectRequest creates (SkillEffectRequest::kind).
enum SkillRequestKind : std::int32_t
{
    SkillRequestStoneRing = 0,    ///< eight bursts of stone around the point
    SkillRequestInferno = 1,      ///< darkened ground; subtype 1 burns hotter and longer
    SkillRequestFireCircles = 2,  ///< an inner and an outer ring of fire
    SkillRequestMeteor = 3,       ///< a meteor falling from above and ahead of the point
    SkillRequestFireBall = 4,     ///< a fire ball; subtype 2 an unlit meteor at the point instead
    SkillRequestFlashBeam = 5,    ///< a line of lights and sparks; subtype 1 in orange
    SkillRequestFallingStaff = 6, ///< a staff falling from above
    SkillRequestBomb = 7,         ///< a bomb shot along the heading
    SkillRequestBlast = 8,        ///< a blast falling near the point with a beam glued to it
    SkillRequestFallingStar = 9,  ///< a star falling on the target
    SkillRequestPiercingOrb = 10, ///< an orb flying on with a wide piercing flash
    SkillRequestJoint = 11,       ///< the joint of jointKind and subtype, homing on the target
    SkillRequestParticle = 12,    ///< one particle; subtype 1 picks a second type
};

/// One request; the skill effects turn it into effects, joints or particles. Writers set every field.
struct SkillEffectRequest
{
    std::int32_t kind = SkillRequestStoneRing; ///< a SkillRequestKind; any other value creates nothing
    Vec3 position;
    Vec3 angles; ///< degrees; z is the heading
    Vec3 colour; ///< light colour handed to what is created
    std::int32_t subtype = 0;
    JointKind jointKind = JointKind::Bolt; ///< the joint of a SkillRequestJoint
    float scale = 10.0f;                   ///< the joint's width of a SkillRequestJoint
    std::optional<std::uint16_t> target;
    bool followCaster = false; ///< SkillRequestFireBall: the effect follows the caster

    friend bool operator==(const SkillEffectRequest&, const SkillEffectRequest&) = default;
};

} // namespace zq

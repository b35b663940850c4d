// A joint that a character or body asks the owning scene to spawn after the step.
#pragma once

#include "core/Math.hpp"
#include "world/JointKinds.hpp"

#include <cstdint>

namespace zq
{

/// One joint spawn request; the scene hands it to the joint container.
struct JointRequest
{
    JointKind kind = JointKind::Bolt;
    std::int32_t subtype = 0;
    Vec3 position;
    Vec3 angles; ///< degrees
    Vec3 anchor; ///< the point the joint homes on
    float width = 0.0f;
    bool owned = false; ///< the scene makes the requesting character the joint's owner

    friend bool operator==(const JointRequest&, const JointRequest&) = default;
};
static_assert(sizeof(JointRequest) == 52);

} // namespace zq

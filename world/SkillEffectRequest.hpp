// A skill visual that a monster's skill step asks the scene to spawn; copied by value into the tick output.
#pragma once

#include "app/core/Math.hpp"

#include <cstdint>
#include <optional>

namespace zq
{

/// One request; the skill effects turn it into effects, joints or particles. Writers set every field.
struct SkillEffectRequest
{
    std::int32_t kind = 0; ///< 0 to 12; any other value creates nothing
    Vec3 position;
    Vec3 angles; ///< degrees; z is the heading
    Vec3 colour; ///< light colour handed to what is created
    std::int32_t subtype = 0;
    std::int32_t jointKind = 0; ///< kind 11's joint
    float scale = 10.0f;        ///< kind 11's joint scale
    std::optional<std::uint16_t> target;
    bool followCaster = false; ///< kind 4: the effect follows the caster

    friend bool operator==(const SkillEffectRequest&, const SkillEffectRequest&) = default;
};

} // namespace zq

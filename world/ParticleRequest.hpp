// A particle that a character or body asks the owning scene to spawn after the step.
#pragma once

#include "core/Math.hpp"
#include "world/ParticleKinds.hpp"

#include <cstdint>

namespace zq
{

/// One particle spawn request; the scene hands it to the particle container.
struct ParticleRequest
{
    ParticleType type = ParticleType::Fire;
    Vec3 position;
    Vec3 angles; ///< degrees
    Vec3 light;  ///< colour
    std::int32_t subtype = 0;
    float scale = 1.0f;
    bool owned = false; ///< the scene stamps the particle with the requesting character's key

    friend bool operator==(const ParticleRequest&, const ParticleRequest&) = default;
};

} // namespace zq

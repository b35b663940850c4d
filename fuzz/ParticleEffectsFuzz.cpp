// Feeds random bytes to the particle-effect file reader: it must never crash, and what it accepts is in range.
#include "graphics/ParticleEffects.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto result = zq::readParticleEffects(std::span(data, size));
    if (!result)
    {
        return 0;
    }
    for (const zq::ParticleEmitterDef& e : *result)
    {
        const bool inRange = e.rate > 0.0f && e.rate <= 100.0f && e.columns >= 1 && e.columns <= 64 && e.rows >= 1 &&
                             e.rows <= 64 && e.blending >= 0 && e.blending <= 7 && !e.color.empty() &&
                             !e.alpha.empty() && !e.scale.empty() && !e.cell.empty() && e.alpha.size() <= 32 &&
                             zq::isParticleTextureName(e.texture);
        if (!inRange)
        {
            std::abort();
        }
    }
    return 0;
}

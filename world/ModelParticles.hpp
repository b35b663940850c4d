// The particles of a model's emitters as a stateless system: every frame recomputes the visible particles
// from the clock, so equal clocks give equal sprites.
#pragma once

#include "graphics/Sprite.hpp"
#include "world/ItemGlowSprites.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

struct Model;

/// Most particle sprites of one model per frame, and of one emitter.
inline constexpr std::int32_t kMaxModelParticles = 192;
inline constexpr std::int32_t kMaxEmitterParticles = 64;

/// Appends the sprites of the model's emitters at the clock, carried by pose[0] and placed. Nothing for a
/// null model or an empty pose. Keeps no state and allocates nothing beyond the caller's vector growing.
void addModelParticles(const Model* model, std::span<const Matrix3x4> pose, const Placement& placement, float timeMs,
                       std::vector<Sprite>& sprites);

} // namespace zq

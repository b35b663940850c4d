// Stateless ribbons between two points, rebuilt every frame from the frame's chain list.
#pragma once

#include "world/JointChain.hpp"
#include "world/TailQuad.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace zq
{

class SpriteBatch;
struct SpriteQuad;
struct JointTextures;

/// The ten cross-sections of a chain, listed from its end towards its start.
std::array<TailQuad, 10> buildChainQuads(const JointChain& chain);

/// One ribbon quad between the point pairs a and b with u running from u0 at a to u1 at b; with clip only the
/// part where u lies in 0..1 is drawn (nothing when none of it does). The template gives texture, sampler and blend.
void addRibbonSegment(SpriteBatch& batch, const SpriteQuad& quadTemplate, std::array<std::uint8_t, 4> colour,
                      std::array<Vec3, 2> a, std::array<Vec3, 2> b, float v, float u0, float u1, bool clip);

/// Draws every chain in list order; timeMs is the scene clock.
void drawJointChains(SpriteBatch& batch, const JointTextures& textures, float timeMs,
                     const std::vector<JointChain>& chains);

} // namespace zq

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

/// How a ribbon's texture runs along it: stretched once over its length, twice and scrolling with the scene's
/// phase (the vertical ribbon one way, the horizontal one the other), a quarter a segment with only the vertical
/// ribbon scrolling fast, or an eighth a segment with both scrolling together.
enum class RibbonUv
{
    Stretched,
    Scrolling,
    Squeezed,
    Flowing,
};

/// The u at both ends of one segment, for the vertical ribbon (va, vb) and the horizontal one (ha, hb).
struct RibbonSegmentUv
{
    float va = 0.0f;
    float vb = 0.0f;
    float ha = 0.0f;
    float hb = 0.0f;
};

/// The scene's phase that scrolling ribbons follow: 0 to 1 each second of the scene clock (in ms).
float ribbonScroll(float timeMs);

/// The segment from step a to step b (counted from the ribbon's far end) of a ribbon `length` steps long;
/// `scroll` is the ribbonScroll of the frame.
RibbonSegmentUv ribbonSegmentUv(RibbonUv uv, float a, float b, float length, float scroll);

/// Draws every chain in list order; timeMs is the scene clock.
void drawJointChains(SpriteBatch& batch, const JointTextures& textures, float timeMs,
                     const std::vector<JointChain>& chains);

} // namespace zq

// The numbers that rise above a character when it is hit, and the miss glyph.
#pragma once

#include "core/Math.hpp"
#include "graphics/SpriteBatch.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace zq
{

class Texture;

struct DamageNumber
{
    Vec3 position;
    Vec3 previousPosition;
    float speed = 0.0f; ///< rise per step
    float size = 0.0f;  ///< glyph size, world units
    float previousSize = 0.0f;
    Vec3 colour;            ///< RGB
    std::int32_t value = 0; ///< -1: a miss
};

/// Owned by the world scene for its whole life; the numbers expire by themselves. Main thread only.
class DamageNumbers
{
public:
    static constexpr std::size_t kCapacity = 100;
    static constexpr std::int32_t kMiss = -1;

    /// Ignored while 100 numbers live.
    void add(Vec3 position, std::int32_t value, Vec3 colour, float size);
    /// One 0.04 s step.
    void tick();
    /// Glyph quads facing the camera, whose right and up axes are the view matrix's first two rows. The digit
    /// texture holds the digits in the first ten of sixteen cells of its upper half, the miss glyph in its lower
    /// left quarter.
    void draw(SpriteBatch& batch, const Texture* digits, const Matrix4x4& view, float alpha) const;

    std::vector<DamageNumber> numbers;
};

/// A width x height quad around centre spanned by the right and up axes, top left first: clamped sampling,
/// blend type 1 with the alpha test. uv is left, top, right, bottom; colour is packed RGBA.
SpriteQuad makeFacingQuad(const Texture* texture, Vec3 centre, Vec3 right, Vec3 up, float width, float height,
                          const std::array<float, 4>& uv, std::uint32_t colour);

} // namespace zq

// A texture laid on the terrain: one quad per cell around the point, each corner at the ground's height.
#include "effects/TerrainDecal.hpp"

#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

// Lays a texture over the terrain by adding one quad per covered grid cell to the sprite batch. It
// rejects unusable sizes and positions, clips the cell range to the grid, and then lets the corner
// lambda build each vertex from the ground height and a turned texture coordinate. All quads share
// one packed colour, texture and blend mode.
void addTerrainDecal(SpriteBatch& batch, const Texture* texture, const World& world, float x, float y, float size,
                     Vec3 colour, float rotation, std::int32_t blend, float alpha)
{
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(size > 0.0f) || !std::isfinite(size) || !std::isfinite(x) || !std::isfinite(y))
        return;
    const float cx = x / 100.0f;
    const float cy = y / 100.0f;
    // Kept as double until after the clipping, since a far position or huge size might not fit an
    // int32.
    const double ix = std::trunc(static_cast<double>(cx));
    const double iy = std::trunc(static_cast<double>(cy));
    const double reach = std::trunc(static_cast<double>(size)) + 1.0;
    // The grid runs reach cells each way, but only cells 0 to 254 get a quad: clip first, so that a huge
    // decal costs no more than the terrain.
    constexpr double kLastCell = 254.0;
    const double firstX = std::max(ix - reach, 0.0);
    const double lastX = std::min(ix + reach, kLastCell);
    const double firstY = std::max(iy - reach, 0.0);
    const double lastY = std::min(iy + reach, kLastCell);
    if (firstX > lastX || firstY > lastY)
        return;

    const Matrix3x4 turn = rotationFromAngles(Vec3{0.0f, 0.0f, rotation});
    const std::uint32_t packed =
        packColour(colourByte(colour.x), colourByte(colour.y), colourByte(colour.z), colourByte(alpha));
    // Shifts cell offsets so that the decal's centre maps to 0.5. With x = 1050 and size 2, fx is
    // 0.5, and the left edge of cell 10 gets u = 0.25 when unturned.
    const float fx = static_cast<float>(ix) - cx + 0.5f * size;
    const float fy = static_cast<float>(iy) - cy + 0.5f * size;
    const float k = 1.0f / size;

    const auto corner = [&](std::int32_t a, std::int32_t b, float p, float q)
    {
        const float wx = 100.0f * static_cast<float>(a);
        const float wy = 100.0f * static_cast<float>(b);
        // Coordinates are centred on 0 for the turn, which makes it pivot on the decal's middle;
        // 0.5 is added back afterwards.
        const Vec3 uv = rotate(turn, Vec3{(p + fx) * k - 0.5f, (q + fy) * k - 0.5f, 0.0f});
        return SpriteVertex{wx, wy, world.heightAt(wx, wy) + 1.0f, uv.x + 0.5f, uv.y + 0.5f, packed};
    };

    const auto x0 = static_cast<std::int32_t>(firstX);
    const auto x1 = static_cast<std::int32_t>(lastX);
    const auto y0 = static_cast<std::int32_t>(firstY);
    const auto y1 = static_cast<std::int32_t>(lastY);
    SpriteQuad quad;
    quad.texture = texture;
    quad.samplerKind = 1;
    quad.blend = blend;
    for (std::int32_t Y = y0; Y <= y1; ++Y)
    {
        const auto j = static_cast<float>(static_cast<double>(Y) - iy);
        for (std::int32_t X = x0; X <= x1; ++X)
        {
            const auto i = static_cast<float>(static_cast<double>(X) - ix);
            // Neighbouring cells compute a shared corner from the same grid point, so their
            // heights agree and no gap opens.
            quad.vertices = {corner(X, Y, i, j), corner(X + 1, Y, i + 1.0f, j),
                             corner(X + 1, Y + 1, i + 1.0f, j + 1.0f), corner(X, Y + 1, i, j + 1.0f)};
            batch.add(quad);
        }
    }
}

} // namespace zq

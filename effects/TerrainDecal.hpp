// A texture laid on the terrain around a point, one quad per cell with its corners on the ground.
#pragma once

#include "core/Math.hpp"

#include <cstdint>

namespace zq
{

class SpriteBatch;
class Texture;
class World;

/// Covers the cells around (x, y) with quads one unit above the terrain, the texture spanning a square of
/// `size` cells centred there and turned by `rotation` degrees. Colour and alpha are clamped to 0..1. Cells off
/// the 255 x 255 drawable part of the grid are skipped; a size of 0 or less adds nothing.
void addTerrainDecal(SpriteBatch& batch, const Texture* texture, const World& world, float x, float y, float size,
                     Vec3 colour, float rotation, std::int32_t blend, float alpha);

} // namespace zq

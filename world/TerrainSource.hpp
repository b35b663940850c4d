// The read-only view of a world's grids and textures that the terrain is built from.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zq
{

class Texture;

/// Valid, and unchanged, while the world it came from lives.
struct TerrainSource
{
    std::span<const float> heights;
    std::span<const std::uint8_t> layer1;
    std::span<const std::uint8_t> layer2;
    std::span<const std::uint8_t> alpha;
    std::span<const std::uint8_t> attributes;
    std::array<const Texture*, 16> tileTextures{};
    std::array<const Texture*, 3> grassTextures{}; // all empty on map 7 and on maps 11 to 16
    std::span<const float> grassPhases;
    bool underwater = false; // map 7
};

} // namespace zq

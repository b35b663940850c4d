// The record of one posed ground item model that the world scene's frame hands to its drawing.
#pragma once

#include "core/Math.hpp"
#include "world/ItemGlow.hpp"

#include <cstdint>

namespace zq
{

struct Model;

/// One posed ground item model as the frame hands it to the body renderer.
struct GroundItemDraw
{
    const Model* model = nullptr;
    std::int32_t paletteBase = 0;
    float scale = 1.0f;
    Vec3 light; ///< the terrain light with the item's highlight
    Vec3 position;
    int viewType = 0;
    int level = 0;
    int excellentBits = 0; ///< the option byte's low six bits
    ItemGlow glow;
    float clockMs = 0.0f;
};

} // namespace zq

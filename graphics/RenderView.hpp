// The view a scene renders with: camera matrices, viewport and fog.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>

namespace zq
{

/// Filled by a scene each frame and passed to the renderers and to the billboard builder.
struct RenderView
{
    Matrix4x4 view;
    Matrix4x4 projection;
    std::int32_t viewportX = 0; ///< pixels, origin top left
    std::int32_t viewportY = 0;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
    std::array<float, 4> fogColour{}; ///< fog RGB; the fourth value is the density of exponential fog
    float fogStart = 0.0f;            ///< view-space distance where linear fog begins
    float fogEnd = 0.0f;              ///< view-space distance where linear fog is full
};

} // namespace zq

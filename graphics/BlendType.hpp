// How a quad or mesh is blended over what is already drawn: the eight blend types and their factors.
#pragma once

#include "graphics/gpu/Gpu.hpp"

#include <cstdint>

namespace zq
{

/// Blend types by number, as data files and renderers carry them. Colour and alpha use the same factors.
enum class BlendType : std::int32_t
{
    Opaque = 0,      ///< no blending
    Alpha = 1,       ///< source alpha / one minus source alpha
    Additive = 2,    ///< one / one
    Darken = 3,      ///< zero / one minus source colour
    InverseAdd = 4,  ///< one minus source colour / one
    Multiply = 5,    ///< zero / source colour
    AlphaSecond = 6, ///< source alpha / one minus source alpha, like 1
    AlphaAdd = 7,    ///< source alpha / one
};

/// The colour-target blend state of a blend type number; numbers outside 0..7 blend like 0 (not at all).
gpu::BlendState blendState(std::int32_t blendType);

inline gpu::BlendState blendState(BlendType blendType)
{
    return blendState(static_cast<std::int32_t>(blendType));
}

} // namespace zq

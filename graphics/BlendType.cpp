// The factor table of the blend types.
#include "graphics/BlendType.hpp"

namespace zq
{

// Turns a blend type number into the source and destination factors of a GPU blend state, using
// one pair for both colour and alpha.
gpu::BlendState blendState(std::int32_t blendType)
{
    using gpu::BlendFactor;
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::Zero;
    switch (blendType)
    {
    case 1:
    case 6:
        src = BlendFactor::SrcAlpha;
        dst = BlendFactor::OneMinusSrcAlpha;
        break;
    case 2:
        src = BlendFactor::One;
        dst = BlendFactor::One;
        break;
    case 3:
        // The source adds nothing itself: a source channel of 0.25 leaves 0.75 of what is already
        // drawn.
        src = BlendFactor::Zero;
        dst = BlendFactor::OneMinusSrcColor;
        break;
    case 4:
        src = BlendFactor::OneMinusSrcColor;
        dst = BlendFactor::One;
        break;
    case 5:
        src = BlendFactor::Zero;
        dst = BlendFactor::SrcColor;
        break;
    case 7:
        src = BlendFactor::SrcAlpha;
        dst = BlendFactor::One;
        break;
    default:
        // Type 0 and unknown numbers return the default-built state, before enabled is set.
        return {};
    }
    gpu::BlendState state;
    state.enabled = true;
    state.srcFactorRgb = src;
    state.dstFactorRgb = dst;
    state.srcFactorAlpha = src;
    state.dstFactorAlpha = dst;
    return state;
}

} // namespace zq

// What the model and terrain renderers' shaders share: the fog in GLSL, the shader's resources (a vertex and a
// fragment uniform block, the texture drawn through one filtering sampler, and a float table the vertex stage
// reads by texel), and that table's image.
#pragma once

#include "graphics/gpu/Gpu.hpp"

#include <cstdint>

namespace zq
{

struct RenderView;

/// The fog a view asks for: linear from fogStart to fogEnd when fogEnd is above 0, else exponential when the
/// fog colour's fourth value (the density) is above 0, else none.
enum class FogKind : std::int32_t
{
    None = 0,
    Linear = 1,
    Exponential = 2,
};

FogKind fogKindOf(const RenderView& view);

/// GLSL 330: `vec3 fogged(vec3 colour, float depth)`, linear fog from FogRange.x to FogRange.y when that range is
/// set, else exponential fog of density Fog.a, else none. The shader declares the uniforms Fog and FogRange. A
/// shader compiled with "#define FOG n", n a FogKind's value, has only that kind's steps. The share of the colour
/// each kind leaves, `float linearFogFactor(float depth)` and `float exponentialFogFactor(float depth)`, serves a
/// shader that fogs more than one colour.
extern const char* const kFogGlsl;

/// GLSL 330: `vec3 blendedOver(vec4 over, vec3 under)`, the colour that drawing `over` with SrcAlpha /
/// OneMinusSrcAlpha blending leaves on a pixel where `under` was drawn unblended, to the byte, as the software
/// driver does it in an 8-bit colour buffer: both colours and the alpha converted to bytes as it converts a
/// shader's output, each product of bytes brought back to 0..255 with its rounding, the sum saturated. A shader
/// that draws two layers at once thereby gives the picture of drawing them one over the other; other drivers
/// round their blending their own way, within one step.
extern const char* const kBlendedOverGlsl;

/// The shader over the sources with the blocks VertexParams and FragmentParams of the given sizes, the texture
/// "Image" and the vertex stage's table `tableName`; with `secondImageName`, a second texture in view slot 2 through
/// sampler slot 1.
gpu::Shader makeLitShader(const char* vertexSource, const char* fragmentSource, std::uint32_t vertexParamsSize,
                          std::uint32_t fragmentParamsSize, const char* tableName, const char* label,
                          const char* secondImageName = nullptr);

/// The float table a lit shader's vertex stage reads by texel: an image refilled every frame, and its view.
struct VertexTable
{
    gpu::Image image;
    gpu::View view;
};

VertexTable makeVertexTable(int width, int height, gpu::PixelFormat format, const char* label);

} // namespace zq

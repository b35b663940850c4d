// The fog and the resources the lit renderers' shaders share.
#include "graphics/LitShader.hpp"

#include "graphics/RenderView.hpp"

namespace zq
{

// Picks a view's fog, holds the GLSL text that lit shaders paste in for fog and blending, and
// makes the GPU objects those shaders need. The order of the tests here repeats the one in the
// GLSL's fogged(), so a shader compiled for the returned kind draws the same fog as one that
// decides at run time. makeLitShader fixes the slot numbers that drawing code has to bind to, and
// makeVertexTable makes the image and view meant for the vertex stage's slot.
FogKind fogKindOf(const RenderView& view)
{
    // Linear wins when both are set: a fogEnd of 3000 with a density of 0.001 gives Linear.
    if (view.fogEnd > 0.0f)
    {
        return FogKind::Linear;
    }
    return view.fogColour[3] > 0.0f ? FogKind::Exponential : FogKind::None;
}

// The software driver runs both sides of a branch, so a shader that knows its fog kind leaves the others out.
const char* const kFogGlsl = R"(
float linearFogFactor(float depth)
{
    // A range of zero length fogs everything from its end on.
    float span = max(FogRange.y - FogRange.x, 1e-6);
    return clamp((FogRange.y - depth) / span, 0.0, 1.0);
}

float exponentialFogFactor(float depth)
{
    return clamp(exp(-Fog.a * depth), 0.0, 1.0);
}

vec3 linearFog(vec3 colour, float depth)
{
    return mix(Fog.rgb, colour, linearFogFactor(depth));
}

vec3 exponentialFog(vec3 colour, float depth)
{
    return mix(Fog.rgb, colour, exponentialFogFactor(depth));
}

vec3 fogged(vec3 colour, float depth)
{
#if !defined(FOG)
    if (FogRange.y > 0.0)
    {
        return linearFog(colour, depth);
    }
    if (Fog.a > 0.0)
    {
        return exponentialFog(colour, depth);
    }
    return colour;
#elif FOG == 1
    return linearFog(colour, depth);
#elif FOG == 2
    return exponentialFog(colour, depth);
#else
    return colour;
#endif
}
)";

const char* const kBlendedOverGlsl = R"(
ivec4 colourBytes(vec4 colour)
{
    // Ties go to the even byte, as in the driver's conversion. The clamp stays for colours within 0..1 too: without
    // it the compiler rounded some exact ties of a colour made by arithmetic otherwise than the driver.
    return ivec4(roundEven(clamp(colour, 0.0, 1.0) * 255.0));
}

// x * y / 255 for bytes, rounded as the driver's blending rounds it (not always to nearest).
ivec3 byteProduct(ivec3 x, int y)
{
    ivec3 p = x * y;
    return (p + (p >> 8) + 128) >> 8;
}

vec3 blendedOver(vec4 over, vec3 under)
{
    ivec4 s = colourBytes(over);
    ivec3 d = colourBytes(vec4(under, 0.0)).rgb;
    // The driver saturates the sum, but with both products so rounded it never passes 255. A whole byte times the
    // reciprocal lands within far less than half a step of byte / 255, so the driver writes the same byte, and the
    // software driver multiplies where it would divide lane by lane.
    return vec3(byteProduct(s.rgb, s.a) + byteProduct(d, 255 - s.a)) * (1.0 / 255.0);
}
)";

gpu::Shader makeLitShader(const char* vertexSource, const char* fragmentSource, std::uint32_t vertexParamsSize,
                          std::uint32_t fragmentParamsSize, const char* tableName, const char* label,
                          const char* secondImageName)
{
    gpu::ShaderDesc shader;
    shader.vertexFunc.source = vertexSource;
    shader.fragmentFunc.source = fragmentSource;
    shader.uniformBlocks[0] = {gpu::ShaderStage::Vertex, vertexParamsSize, "VertexParams"};
    shader.uniformBlocks[1] = {gpu::ShaderStage::Fragment, fragmentParamsSize, "FragmentParams"};
    shader.views[0] = {gpu::ShaderStage::Fragment, gpu::ImageSampleType::Float, "Image"};
    // The table in view slot 1 gets no sampler pair, since the vertex stage reads it by texel.
    shader.views[1] = {gpu::ShaderStage::Vertex, gpu::ImageSampleType::UnfilterableFloat, tableName};
    shader.samplers[0] = {gpu::ShaderStage::Fragment, gpu::SamplerType::Filtering};
    shader.textureSamplerPairs[0] = {gpu::ShaderStage::Fragment, 0, 0};
    if (secondImageName != nullptr)
    {
        // View slot 1 is taken by the table, so the second texture's view and sampler numbers
        // differ: view 2 goes with sampler 1.
        shader.views[2] = {gpu::ShaderStage::Fragment, gpu::ImageSampleType::Float, secondImageName};
        shader.samplers[1] = {gpu::ShaderStage::Fragment, gpu::SamplerType::Filtering};
        shader.textureSamplerPairs[1] = {gpu::ShaderStage::Fragment, 2, 1};
    }
    shader.label = label;
    return gpu::makeShader(shader);
}

VertexTable makeVertexTable(int width, int height, gpu::PixelFormat format, const char* label)
{
    gpu::ImageDesc image;
    image.width = width;
    image.height = height;
    image.pixelFormat = format;
    // No pixels are given here; the content comes with each frame's refill.
    image.usage = gpu::Usage::Stream;
    image.label = label;
    VertexTable table;
    table.image = gpu::makeImage(image);
    gpu::ViewDesc view;
    view.image = table.image;
    view.label = label;
    // The view refers to the image, so the image is made first. VertexTable has no destructor, so
    // both handles are the caller's to release.
    table.view = gpu::makeView(view);
    return table;
}

} // namespace zq

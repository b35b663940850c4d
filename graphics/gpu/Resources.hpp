// Resource slot records shared by the validating front half and the two backends.
#pragma once

#include "graphics/gpu/Gpu.hpp"
#include "graphics/gpu/Pool.hpp"

#include <cstdint>

namespace zq::gpu
{

struct BufferSlot
{
    SlotHeader header;
    std::size_t size = 0;
    BufferType type = BufferType::VertexBuffer;
    Usage usage = Usage::Immutable;
    std::uint64_t updateFrame = ~0ull;
    std::uint32_t glBuffer = 0;
};

struct ImageSlot
{
    SlotHeader header;
    int width = 0;
    int height = 0;
    int numMipmaps = 1;
    PixelFormat pixelFormat = PixelFormat::Rgba8;
    Usage usage = Usage::Immutable;
    std::uint64_t updateFrame = ~0ull;
    std::uint32_t glTexture = 0;
};

struct ViewSlot
{
    SlotHeader header;
    Image image;
};

struct SamplerSlot
{
    SlotHeader header;
    SamplerDesc desc; ///< defaults resolved; label not kept here
    std::uint32_t glSampler = 0;
};

struct ShaderSlot
{
    SlotHeader header;
    ShaderUniformBlock uniformBlocks[kMaxUniformBlocks]; ///< glslName not kept
    ShaderStage viewStages[kMaxViews] = {};
    ShaderStage samplerStages[kMaxSamplers] = {};
    int viewSampler[kMaxViews] = {}; ///< sampler slot filtering each view, -1 for none
    std::uint32_t glProgram = 0;
};

/// Where one vertex attribute comes from, defaults resolved.
struct ResolvedAttribute
{
    bool used = false;
    int bufferIndex = 0;
    int offset = 0;
    VertexFormat format = VertexFormat::Invalid;
};

struct PipelineSlot
{
    SlotHeader header;
    Shader shader;
    ResolvedAttribute attrs[kMaxVertexAttributes];
    int strides[kMaxVertexBuffers] = {};
    int attributeEnds[kMaxVertexBuffers] = {}; ///< bytes of one element the attributes read

    bool bufferUsed[kMaxVertexBuffers] = {};
    VertexStep stepFuncs[kMaxVertexBuffers] = {};
    int stepRates[kMaxVertexBuffers] = {};
    CompareFunc depthCompare = CompareFunc::Always;
    bool depthWrite = false;
    StencilState stencil; ///< resolved
    ColorMask writeMask = ColorMask::Rgba;
    BlendState blend;
    PrimitiveType primitiveType = PrimitiveType::Triangles;
    IndexType indexType = IndexType::None;
    CullMode cullMode = CullMode::None;
    FaceWinding faceWinding = FaceWinding::Cw;
    int viewSampler[kMaxViews] = {}; ///< per view slot: sampler slot, -1 read without sampler, -2 unused
    bool needsBindings = false;
    std::uint32_t uniformBlockMask = 0; ///< bit per uniform block the shader declares
    std::uint32_t glProgram = 0;
};

/// Bytes of one vertex attribute.
int vertexFormatSize(VertexFormat format);
/// Bytes of one texel.
int pixelFormatSize(PixelFormat format);
/// Bytes of one mip level of an image.
std::size_t mipLevelSize(int width, int height, int level, PixelFormat format);

} // namespace zq::gpu

// One small frame drawn through the graphics layer, used both on the recording backend and on OpenGL.
#pragma once

#include "graphics/gpu/Gpu.hpp"

#include <array>
#include <cstdint>

namespace zq::gpu::testing
{

// A quad covering the leftmost quarter of a 64x32 pass, drawn as three instances shifted by a quarter each
// (the instance buffer is bound 8 bytes in, past a junk entry), tinted green; then, under a 16x16 scissor at
// the top left, one instance tinted red. The right quarter keeps the blue clear colour.
inline constexpr int kFrameWidth = 64;
inline constexpr int kFrameHeight = 32;

// Params holds two vec4s, 32 bytes under std140, which must agree with the block size given in
// makeScriptedResources. The block and input names are matched there by string as well.
inline constexpr const char* kScriptedVertexShader = R"(#version 330
layout(std140) uniform Params
{
    vec4 tint;
    vec4 shift;
};
in vec2 position;
in vec4 color;
in vec2 instanceOffset;
out vec4 vColor;
out vec2 vUv;
void main()
{
    gl_Position = vec4(position + instanceOffset + shift.xy, 0.5, 1.0);
    vColor = color * tint;
    vUv = position * 0.5 + 0.5;
}
)";

inline constexpr const char* kScriptedFragmentShader = R"(#version 330
uniform sampler2D image;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main()
{
    fragColor = vColor * texture(image, vUv);
}
)";

struct ScriptedResources
{
    Buffer vertices;
    Buffer instances;
    Buffer indices;
    Image white;
    View whiteView;
    Sampler sampler;
    Shader shader;
    Pipeline pipeline;
};

// Two floats and four bytes make 12 bytes without padding. The field order must follow attributes
// 0 and 1 of the pipeline, whose offsets are packed from their formats.
struct ScriptedVertex
{
    float x, y;
    std::uint8_t rgba[4];
};

// Makes the resources in dependency order: the view needs the image and the pipeline needs the
// shader. The caller owns the handles, and nothing here destroys them. Labels show up in the
// recorded calls that tests compare.
inline ScriptedResources makeScriptedResources()
{
    ScriptedResources r;
    static const std::array<ScriptedVertex, 4> vertices{{
        {-1.0f, -1.0f, {255, 255, 255, 255}},
        {-0.5f, -1.0f, {255, 255, 255, 255}},
        {-0.5f, 1.0f, {255, 255, 255, 255}},
        {-1.0f, 1.0f, {255, 255, 255, 255}},
    }};
    // Read from byte 8, the instances get x shifts of 0, 0.5 and 1.0. Each 0.5 is a quarter of the
    // clip-space width, or 16 of 64 pixels. The 99s would push an instance off screen if the
    // binding offset were ignored.
    static const std::array<float, 8> offsets{99.0f, 99.0f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f};
    // Both triangles run counter-clockwise, matching the pipeline's winding; reversed, they would
    // be culled as back faces.
    static const std::array<std::uint16_t, 6> indices{0, 1, 2, 0, 2, 3};
    static const std::array<std::uint8_t, 4> white{255, 255, 255, 255};

    BufferDesc vb;
    vb.data = {vertices.data(), sizeof vertices};
    vb.label = "quad vertices";
    r.vertices = makeBuffer(vb);
    BufferDesc inst;
    inst.data = {offsets.data(), sizeof offsets};
    inst.label = "instance offsets";
    r.instances = makeBuffer(inst);
    BufferDesc ib;
    ib.type = BufferType::IndexBuffer;
    ib.data = {indices.data(), sizeof indices};
    ib.label = "quad indices";
    r.indices = makeBuffer(ib);

    ImageDesc image;
    image.width = 1;
    image.height = 1;
    image.data.mipLevels[0] = {white.data(), white.size()};
    image.label = "white";
    r.white = makeImage(image);
    ViewDesc view;
    view.image = r.white;
    view.label = "white view";
    r.whiteView = makeView(view);
    SamplerDesc sampler;
    sampler.label = "nearest";
    r.sampler = makeSampler(sampler);

    ShaderDesc shader;
    shader.vertexFunc.source = kScriptedVertexShader;
    shader.fragmentFunc.source = kScriptedFragmentShader;
    shader.attrs[0].glslName = "position";
    shader.attrs[1].glslName = "color";
    shader.attrs[2].glslName = "instanceOffset";
    shader.uniformBlocks[0] = {ShaderStage::Vertex, 32, "Params"};
    shader.views[0] = {ShaderStage::Fragment, ImageSampleType::Float, "image"};
    shader.samplers[0] = {ShaderStage::Fragment, SamplerType::Filtering};
    // Joins view slot 0 and sampler slot 0 for the fragment stage.
    shader.textureSamplerPairs[0] = {ShaderStage::Fragment, 0, 0};
    shader.label = "quad shader";
    r.shader = makeShader(shader);

    PipelineDesc pipeline;
    pipeline.shader = r.shader;
    // Attributes 0 and 1 leave buffer and offset at zero, so they are packed at bytes 0 and 8 with
    // a stride of 12.
    pipeline.layout.attrs[0].format = VertexFormat::Float2;
    pipeline.layout.attrs[1].format = VertexFormat::UByte4N;
    pipeline.layout.attrs[2] = {1, 0, VertexFormat::Float2};
    pipeline.layout.buffers[1].stepFunc = VertexStep::PerInstance;
    pipeline.indexType = IndexType::Uint16;
    // The red quad is drawn at the same depth as the green one beneath it, so a strict less-than
    // test would reject it.
    pipeline.depth.compare = CompareFunc::LessEqual;
    pipeline.depth.writeEnabled = true;
    pipeline.cullMode = CullMode::Back;
    pipeline.faceWinding = FaceWinding::Ccw;
    pipeline.label = "quad";
    r.pipeline = makePipeline(pipeline);
    return r;
}

// Must be called outside a pass, as it begins its own and commits the frame.
inline void runScriptedFrame(const ScriptedResources& r)
{
    Pass pass;
    pass.action.color = {LoadAction::Clear, {0.0f, 0.0f, 1.0f, 1.0f}};
    pass.action.depth = {LoadAction::Clear, 1.0f};
    pass.swapchain.width = kFrameWidth;
    pass.swapchain.height = kFrameHeight;
    beginPass(pass);
    applyPipeline(r.pipeline);
    Bindings b;
    b.vertexBuffers[0] = r.vertices;
    b.vertexBuffers[1] = r.instances;
    b.vertexBufferOffsets[1] = 8;
    b.indexBuffer = r.indices;
    b.views[0] = r.whiteView;
    b.samplers[0] = r.sampler;
    applyBindings(b);
    // The first four floats are the tint and the last four the shift, which stays zero.
    const std::array<float, 8> green{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    applyUniforms(0, {green.data(), sizeof green});
    draw(0, 6, 3);
    // Set after the green draw so that it clips the red one alone.
    applyScissorRect(0, 0, 16, 16);
    const std::array<float, 8> red{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    applyUniforms(0, {red.data(), sizeof red});
    draw(0, 6, 1);
    endPass();
    commit();
}

} // namespace zq::gpu::testing

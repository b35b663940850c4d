// Draws textured, tinted rectangles through the graphics layer with a chosen blend type and depth test.
#pragma once

#include "graphics/BlendType.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Texture.hpp"
#include "graphics/gpu/Gpu.hpp"

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace zq::testing
{

// The positions are in clip space already, so no matrix is applied and w is 1.
inline constexpr const char* kQuadVertex = R"(#version 330
in vec3 position;
in vec2 uv;
out vec2 vUv;
void main()
{
    gl_Position = vec4(position, 1.0);
    vUv = uv;
}
)";

// The tint is multiplied into the texel, so a white texture shows the plain tint and a white tint
// leaves the texture unchanged. The block holds one vec4, 16 bytes in std140.
inline constexpr const char* kQuadFragment = R"(#version 330
layout(std140) uniform FragmentParams
{
    vec4 tint;
};
uniform sampler2D image;
in vec2 vUv;
out vec4 fragColor;
void main()
{
    fragColor = texture(image, vUv) * tint;
}
)";

/// Rectangles in clip space (x0, y0)-(x1, y1) at clip depth z, as two counter-clockwise triangles.
class QuadPainter
{
public:
    QuadPainter()
    {
        gpu::ShaderDesc sd;
        sd.vertexFunc.source = kQuadVertex;
        sd.fragmentFunc.source = kQuadFragment;
        // The attribute slots tie the shader to the vertex layout in pipeline(): slot 0 is the
        // position and slot 1 the uv. The names must match the GLSL source.
        sd.attrs[0].glslName = "position";
        sd.attrs[1].glslName = "uv";
        // The size must equal the four floats of Quad::tint, which draw() uploads to slot 0.
        sd.uniformBlocks[0] = {gpu::ShaderStage::Fragment, 16, "FragmentParams"};
        sd.views[0] = {gpu::ShaderStage::Fragment, gpu::ImageSampleType::Float, "image"};
        sd.samplers[0].stage = gpu::ShaderStage::Fragment;
        sd.textureSamplerPairs[0] = {gpu::ShaderStage::Fragment, 0, 0};
        sd.label = "quad painter";
        mShader = gpu::makeShader(sd);
        gpu::BufferDesc bd;
        // Five floats for a vertex and six vertices for a quad give 4 * 5 * 6 * 16 = 1920 bytes,
        // so one draw() call may carry at most 16 quads.
        bd.size = sizeof(float) * 5 * 6 * kMaxQuads;
        bd.usage = gpu::Usage::Stream;
        mVertices = gpu::makeBuffer(bd);
    }

    ~QuadPainter()
    {
        // The pipelines refer to the shader, so they go before it.
        for (const auto& [key, pipeline] : mPipelines)
        {
            gpu::destroyPipeline(pipeline);
        }
        gpu::destroyBuffer(mVertices);
        gpu::destroyShader(mShader);
    }

    // The texture is borrowed and has to stay alive until draw() returns.
    struct Quad
    {
        float x0, y0, x1, y1, z;
        const Texture* texture;
        std::array<float, 4> tint;
        BlendType blend;
        gpu::CompareFunc compare;
    };

    /// Draws the quads in order inside the open pass (their vertices go up in one update per frame).
    void draw(const std::vector<Quad>& quads, const Samplers& samplers)
    {
        std::vector<float> v;
        for (const Quad& q : quads)
        {
            // Each corner is x, y, u, v. The v coordinate is 0 at y1, which puts the first image
            // row at the upper edge. Both triangles run counter-clockwise only if x0 < x1 and y0 <
            // y1; with one pair swapped, back-face culling removes the quad.
            const float corners[6][4] = {{q.x0, q.y0, 0, 1}, {q.x1, q.y0, 1, 1}, {q.x1, q.y1, 1, 0},
                                         {q.x0, q.y0, 0, 1}, {q.x1, q.y1, 1, 0}, {q.x0, q.y1, 0, 0}};
            for (const auto& c : corners)
            {
                v.insert(v.end(), {c[0], c[1], q.z, c[2], c[3]});
            }
        }
        // All quads are uploaded before the first draw, and the second loop only picks ranges out
        // of the buffer.
        gpu::updateBuffer(mVertices, {v.data(), v.size() * sizeof(float)});
        for (std::size_t i = 0; i < quads.size(); ++i)
        {
            const Quad& q = quads[i];
            gpu::applyPipeline(pipeline(q.blend, q.compare));
            gpu::Bindings b;
            b.vertexBuffers[0] = mVertices;
            b.views[0] = q.texture->view;
            b.samplers[0] = samplers.get(SamplerKind::Interface);
            gpu::applyBindings(b);
            gpu::applyUniforms(0, {q.tint.data(), sizeof q.tint});
            // The first vertex follows from the index: quad 2 starts at vertex 12.
            gpu::draw(static_cast<int>(i) * 6, 6, 1);
        }
    }

private:
    static constexpr int kMaxQuads = 16;

    // Pipelines are made on first use and kept for each pair of blend type and compare function,
    // so repeated quads and frames share them until the destructor.
    gpu::Pipeline pipeline(BlendType blend, gpu::CompareFunc compare)
    {
        const auto key = std::make_pair(static_cast<int>(blend), static_cast<int>(compare));
        const auto found = mPipelines.find(key);
        if (found != mPipelines.end())
        {
            return found->second;
        }
        gpu::PipelineDesc pd;
        pd.shader = mShader;
        pd.layout.attrs[0].format = gpu::VertexFormat::Float3;
        pd.layout.attrs[1].format = gpu::VertexFormat::Float2;
        pd.depth.compare = compare;
        // Depth is written for blended quads too, so a later quad's compare function is tested
        // against the z of those drawn before it.
        pd.depth.writeEnabled = true;
        pd.color.blend = blendState(blend);
        pd.cullMode = gpu::CullMode::Back;
        pd.faceWinding = gpu::FaceWinding::Ccw;
        pd.label = "quad painter";
        const gpu::Pipeline made = gpu::makePipeline(pd);
        mPipelines.emplace(key, made);
        return made;
    }

    gpu::Shader mShader;
    gpu::Buffer mVertices;
    std::map<std::pair<int, int>, gpu::Pipeline> mPipelines;
};

} // namespace zq::testing

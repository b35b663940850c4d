// Textured quads collected during a frame's preparation and drawn in order, merged into runs of equal state.
#pragma once

#include "core/Math.hpp"
#include "graphics/gpu/Gpu.hpp"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zq
{

class Samplers;
class Texture;

/// One corner of a quad as the GPU reads it: 24 bytes.
struct SpriteVertex
{
    float x = 0.0f; // 0
    float y = 0.0f; // 4
    float z = 0.0f; // 8
    float u = 0.0f; // 12
    float v = 0.0f; // 16
    /// Packed RGBA: red in the lowest byte, alpha in the highest; the shader reads each byte as 0..1.
    std::uint32_t colour = 0xFFFFFFFFu; // 20

    friend bool operator==(const SpriteVertex&, const SpriteVertex&) = default;
};

/// A vertex at a world point with its texture coordinates and packed colour.
inline SpriteVertex spriteVertex(Vec3 p, float u, float v, std::uint32_t colour)
{
    return SpriteVertex{p.x, p.y, p.z, u, v, colour};
}
static_assert(sizeof(SpriteVertex) == 24);

/// One quad handed to SpriteBatch::add. Corners are top-left, top-right, bottom-right, bottom-left; the batch
/// draws the triangles (0, 1, 2) and (0, 2, 3).
struct SpriteQuad
{
    const Texture* texture = nullptr; ///< null: untextured (the vertex colour alone)
    std::int32_t samplerKind = 0;     ///< a SamplerKind
    std::int32_t blend = 0;           ///< a BlendType number
    bool alphaTest = false;           ///< discard fragments whose alpha is at most 0.25
    bool depthWrite = false;          ///< only matters for blended quads of a depth-tested batch
    std::array<SpriteVertex, 4> vertices{};
};

/// Depth and culling of one batch pipeline; kept apart so the rule can be checked without a GPU.
struct SpritePipelineState
{
    gpu::CompareFunc compare = gpu::CompareFunc::Always;
    bool depthWrite = false;
    gpu::CullMode cull = gpu::CullMode::None;
};

/// Depth-tested batches test less-or-equal; blend 0 writes depth and culls back faces, other blends write depth
/// only when asked and cull nothing. Batches without depth never test, write or cull.
SpritePipelineState spritePipelineState(bool depthBatch, std::int32_t blend, bool depthWrite);

/// A quad list with one vertex buffer, rewritten each frame, and a fixed index buffer. Per frame: clear, add and
/// markLayer during preparation, upload once, render inside the pass (once per layer). Main thread only; lives
/// while the graphics layer is set up.
class SpriteBatch
{
public:
    /// One merged draw: quads [firstQuad, firstQuad + quadCount) sharing texture and state.
    struct Run
    {
        const Texture* texture = nullptr;
        std::int32_t samplerKind = 0;
        std::int32_t blend = 0;
        bool alphaTest = false;
        bool depthWrite = false;
        std::int32_t firstQuad = 0;
        std::int32_t quadCount = 0;
    };

    /// capacity in quads (at least 1); depth selects the depth-tested pipelines; the label names the buffers.
    SpriteBatch(std::int32_t capacity, bool depth, const char* label);
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    /// Appends one quad; a quad beyond the capacity is dropped and nothing else changes.
    void add(const SpriteQuad& quad);
    /// Empties quads, runs and layer marks.
    void clear();
    /// Closes the current layer: the next quad starts a new run even with equal state. Returns the mark count.
    int markLayer();
    /// Writes this frame's vertices into the vertex buffer (nothing when empty). Once per frame, before the pass.
    void upload();
    /// Draws the runs of one layer (-1: all) inside the open pass. Runs without texture sample the fallback.
    /// The viewport is in pixels with its origin at the top left.
    void render(const Matrix4x4& viewProjection, std::int32_t viewportX, std::int32_t viewportY,
                std::int32_t viewportWidth, std::int32_t viewportHeight, const Samplers& samplers,
                const Texture& fallback, int layer);

    /// The run range [first, end) of a layer as render() draws it; empty for a layer that does not exist.
    std::pair<std::size_t, std::size_t> layerRuns(int layer) const;

    std::int32_t capacity() const { return mCapacity; }
    std::int32_t quadCount() const { return static_cast<std::int32_t>(mVertices.size() / 4); }
    const std::vector<SpriteVertex>& vertices() const { return mVertices; }
    const std::vector<Run>& runs() const { return mRuns; }
    const std::vector<std::int32_t>& layerMarks() const { return mLayerMarks; }

private:
    gpu::Pipeline pipeline(std::int32_t blend, bool depthWrite);

    std::int32_t mCapacity;
    bool mDepth;
    gpu::Shader mShader;
    gpu::Buffer mVertexBuffer;
    gpu::Buffer mIndexBuffer;
    std::unordered_map<std::int32_t, gpu::Pipeline> mPipelines;
    std::vector<SpriteVertex> mVertices;
    std::vector<Run> mRuns;
    std::vector<std::int32_t> mLayerMarks;
    bool mMergeBarrier = false;
};

} // namespace zq

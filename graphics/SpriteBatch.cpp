// The sprite batch: run merging, layer marks, its quad shader and its pipelines per blend type.
#include "graphics/SpriteBatch.hpp"

#include "graphics/BlendType.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Texture.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace zq
{
namespace
{

// Collects quads in CPU memory, merges neighbours of equal state into runs and issues one indexed
// draw per run. Vertices and runs grow together in add, and a run refers to its quads by number,
// so upload has to follow the last add and precede render, which reads the GPU copy. Layer marks
// are positions in the run list, which is why markLayer also stops add from merging across them.
// Pipelines are made on first use and kept until the batch is destroyed.
constexpr const char* kSpriteVertexSource = R"(#version 330
layout(std140) uniform VertexParams
{
    mat4 viewProjection;
};
in vec3 position;
in vec2 texCoord;
in vec4 colour;
out vec2 vTexCoord;
out vec4 vColour;
void main()
{
    gl_Position = viewProjection * vec4(position, 1.0);
    vTexCoord = texCoord;
    vColour = colour;
}
)";

// Flags.x: alpha-test threshold (0 = off); Flags.y > 0.5: multiply by the texture.
constexpr const char* kFragmentSource = R"(#version 330
layout(std140) uniform FragmentParams
{
    vec4 flags;
};
uniform sampler2D image;
in vec2 vTexCoord;
in vec4 vColour;
out vec4 fragColour;
void main()
{
    vec4 colour = vColour;
    if (flags.y > 0.5)
    {
        colour *= texture(image, vTexCoord);
    }
    if (flags.x > 0.0 && colour.a <= flags.x)
    {
        discard;
    }
    fragColour = colour;
}
)";

// Compares everything render derives from a run: texture and sampler, pipeline, and shader flags.
// A state field added to SpriteQuad must be compared here too, or quads that differ in it would
// merge and be drawn with the first quad's value.
bool sameState(const SpriteBatch::Run& run, const SpriteQuad& quad)
{
    return run.texture == quad.texture && run.samplerKind == quad.samplerKind && run.blend == quad.blend &&
           run.alphaTest == quad.alphaTest && run.depthWrite == quad.depthWrite;
}

} // namespace

SpritePipelineState spritePipelineState(bool depthBatch, std::int32_t blend, bool depthWrite)
{
    SpritePipelineState state;
    if (!depthBatch)
    {
        // The defaults are the no-depth rule: compare Always, no depth write, no culling, whatever
        // the blend.
        return state;
    }
    state.compare = gpu::CompareFunc::LessEqual;
    if (blend == 0)
    {
        // Blend 0 ignores the depthWrite argument.
        state.depthWrite = true;
        state.cull = gpu::CullMode::Back;
    }
    else
    {
        state.depthWrite = depthWrite;
    }
    return state;
}

SpriteBatch::SpriteBatch(std::int32_t capacity, bool depth, const char* label)
    : mCapacity(std::max(capacity, 1)), mDepth(depth)
{
    gpu::ShaderDesc sd;
    sd.vertexFunc.source = kSpriteVertexSource;
    sd.fragmentFunc.source = kFragmentSource;
    sd.attrs[0].glslName = "position";
    sd.attrs[1].glslName = "texCoord";
    sd.attrs[2].glslName = "colour";
    // Block sizes in bytes: a mat4 is 16 floats, a vec4 is 4. They must match the shader sources
    // and the sizes render passes to applyUniforms.
    sd.uniformBlocks[0] = {gpu::ShaderStage::Vertex, 64, "VertexParams"};
    sd.uniformBlocks[1] = {gpu::ShaderStage::Fragment, 16, "FragmentParams"};
    sd.views[0] = {gpu::ShaderStage::Fragment, gpu::ImageSampleType::Float, "image"};
    sd.samplers[0].stage = gpu::ShaderStage::Fragment;
    sd.textureSamplerPairs[0] = {gpu::ShaderStage::Fragment, 0, 0};
    sd.label = "quads";
    mShader = gpu::makeShader(sd);

    const auto quads = static_cast<std::size_t>(mCapacity);
    gpu::BufferDesc vd;
    // The size is fixed at 96 bytes per quad, so the capacity check in add is what keeps upload
    // within the buffer.
    vd.size = quads * 4 * sizeof(SpriteVertex);
    vd.type = gpu::BufferType::VertexBuffer;
    vd.usage = gpu::Usage::Stream;
    vd.label = label;
    mVertexBuffer = gpu::makeBuffer(vd);

    std::vector<std::uint32_t> indices(quads * 6);
    for (std::size_t q = 0; q < quads; ++q)
    {
        // Quad 1 starts at vertex 4 and gets the indices 4, 5, 6, 4, 6, 7. The pattern depends
        // only on the quad number, so the index buffer can be immutable.
        const auto base = static_cast<std::uint32_t>(q * 4);
        const std::array<std::uint32_t, 6> six{base, base + 1, base + 2, base, base + 2, base + 3};
        std::copy(six.begin(), six.end(), indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    gpu::BufferDesc id;
    id.type = gpu::BufferType::IndexBuffer;
    id.usage = gpu::Usage::Immutable;
    id.data = {indices.data(), indices.size() * sizeof(std::uint32_t)};
    id.label = label;
    mIndexBuffer = gpu::makeBuffer(id);

    mVertices.reserve(quads * 4);
    // A run per quad at worst (every quad changing texture or blend): a full batch never grows the list.
    mRuns.reserve(quads);
}

SpriteBatch::~SpriteBatch()
{
    // Pipelines are built on the shader, so they are destroyed before it.
    for (const auto& [key, made] : mPipelines)
    {
        gpu::destroyPipeline(made);
    }
    gpu::destroyBuffer(mIndexBuffer);
    gpu::destroyBuffer(mVertexBuffer);
    gpu::destroyShader(mShader);
}

void SpriteBatch::add(const SpriteQuad& quad)
{
    // Taken before the insert, because quadCount is derived from the vertex list and would
    // afterwards be one too high for firstQuad.
    const std::int32_t number = quadCount();
    if (number >= mCapacity)
    {
        return;
    }
    mVertices.insert(mVertices.end(), quad.vertices.begin(), quad.vertices.end());
    if (!mRuns.empty() && !mMergeBarrier && sameState(mRuns.back(), quad))
    {
        ++mRuns.back().quadCount;
        return;
    }
    mRuns.push_back({quad.texture, quad.samplerKind, quad.blend, quad.alphaTest, quad.depthWrite, number, 1});
    // A raised barrier forces the path to this line, so it is lowered exactly when the first quad
    // of the new layer has its own run.
    mMergeBarrier = false;
}

void SpriteBatch::clear()
{
    mVertices.clear();
    mRuns.clear();
    mLayerMarks.clear();
    mMergeBarrier = false;
}

int SpriteBatch::markLayer()
{
    // The mark is the index the next run will get. Two marks without a quad between them are equal
    // and enclose an empty layer.
    mLayerMarks.push_back(static_cast<std::int32_t>(mRuns.size()));
    mMergeBarrier = true;
    return static_cast<int>(mLayerMarks.size());
}

void SpriteBatch::upload()
{
    // Without vertices there are no runs either, so old buffer contents are not drawn.
    if (!mVertices.empty())
    {
        gpu::updateBuffer(mVertexBuffer, {mVertices.data(), mVertices.size() * sizeof(SpriteVertex)});
    }
}

// Layer n lies between mark n - 1 and mark n. With marks 2 and 5 and 7 runs, layer 0 is [0, 2),
// layer 1 is [2, 5), layer 2 is [5, 7) and layer 3 is empty; a negative layer gives [0, 7).
std::pair<std::size_t, std::size_t> SpriteBatch::layerRuns(int layer) const
{
    const std::size_t runCount = mRuns.size();
    if (layer < 0)
    {
        return {0, runCount};
    }
    const auto index = static_cast<std::size_t>(layer);
    // An index equal to the mark count is valid: it is the layer still open after the last mark.
    if (index > mLayerMarks.size())
    {
        return {0, 0};
    }
    const std::size_t first = index == 0 ? 0 : static_cast<std::size_t>(mLayerMarks[index - 1]);
    const std::size_t end = index < mLayerMarks.size() ? static_cast<std::size_t>(mLayerMarks[index]) : runCount;
    return {std::min(first, runCount), std::min(std::max(first, end), runCount)};
}

void SpriteBatch::render(const Matrix4x4& viewProjection, std::int32_t viewportX, std::int32_t viewportY,
                         std::int32_t viewportWidth, std::int32_t viewportHeight, const Samplers& samplers,
                         const Texture& fallback, int layer)
{
    const auto [first, end] = layerRuns(layer);
    if (first >= end)
    {
        return;
    }
    gpu::applyViewport(viewportX, viewportY, viewportWidth, viewportHeight);

    gpu::Pipeline applied;
    gpu::View lastView;
    gpu::Sampler lastSampler;
    std::array<float, 4> lastFlags{};
    // These flags make the first run send its state even when it equals the initial values; an
    // untextured run without alpha test has all-zero flags, just like lastFlags.
    bool haveBindings = false;
    bool haveVertexUniforms = false;
    bool haveFlags = false;
    for (std::size_t i = first; i < end; ++i)
    {
        const Run& run = mRuns[i];
        const gpu::Pipeline wanted = pipeline(run.blend, run.depthWrite);
        const bool pipelineChanged = wanted.id != applied.id;
        if (pipelineChanged)
        {
            gpu::applyPipeline(wanted);
            applied = wanted;
        }
        // The shader declares a texture slot in every case, so an untextured run binds the
        // fallback to fill it; its second flag of 0 keeps the texture out of the colour.
        const gpu::View view = run.texture != nullptr ? run.texture->view : fallback.view;
        const gpu::Sampler sampler = samplers.forDraw(run.texture, run.samplerKind);
        // A pipeline change counts as losing the bindings and both uniform blocks, so all of them
        // are sent again even if their values are unchanged.
        if (pipelineChanged || !haveBindings || view.id != lastView.id || sampler.id != lastSampler.id)
        {
            gpu::Bindings bindings;
            bindings.vertexBuffers[0] = mVertexBuffer;
            bindings.indexBuffer = mIndexBuffer;
            bindings.views[0] = view;
            bindings.samplers[0] = sampler;
            gpu::applyBindings(bindings);
            lastView = view;
            lastSampler = sampler;
            haveBindings = true;
        }
        // The matrix is the same for the whole call, so it only goes again after a pipeline change.
        if (pipelineChanged || !haveVertexUniforms)
        {
            gpu::applyUniforms(0, {viewProjection.m.data(), sizeof(float) * 16});
            haveVertexUniforms = true;
        }
        // The shader discards alpha at or below the threshold: a final alpha of 63/255 is dropped,
        // 64/255 is kept.
        const std::array<float, 4> flags{run.alphaTest ? 0.25f : 0.0f, run.texture != nullptr ? 1.0f : 0.0f, 0.0f,
                                         0.0f};
        if (pipelineChanged || !haveFlags || flags != lastFlags)
        {
            gpu::applyUniforms(1, {flags.data(), sizeof(float) * 4});
            lastFlags = flags;
            haveFlags = true;
        }
        // Six indices per quad: a run of 2 quads starting at quad 3 draws 12 indices from index
        // 18.
        gpu::draw(run.firstQuad * 6, run.quadCount * 6, 1);
    }
}

gpu::Pipeline SpriteBatch::pipeline(std::int32_t blend, bool depthWrite)
{
    // Keys stay distinct while blend is within 0..255: blend 2 gives 2 without depth write and 258
    // with it. mDepth is left out because it is fixed for the batch.
    const std::int32_t key = blend + 256 * (depthWrite ? 1 : 0);
    const auto found = mPipelines.find(key);
    if (found != mPipelines.end())
    {
        return found->second;
    }
    const SpritePipelineState state = spritePipelineState(mDepth, blend, depthWrite);
    gpu::PipelineDesc pd;
    pd.shader = mShader;
    pd.layout.buffers[0].stride = static_cast<int>(sizeof(SpriteVertex));
    // Offsets follow SpriteVertex, and slots follow the attribute names set in the constructor.
    // UByte4N turns the packed colour into four floats in 0..1.
    pd.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float3};
    pd.layout.attrs[1] = {0, 12, gpu::VertexFormat::Float2};
    pd.layout.attrs[2] = {0, 20, gpu::VertexFormat::UByte4N};
    pd.depth.compare = state.compare;
    pd.depth.writeEnabled = state.depthWrite;
    pd.color.blend = blendState(blend);
    pd.indexType = gpu::IndexType::Uint32;
    pd.cullMode = state.cull;
    pd.faceWinding = gpu::FaceWinding::Ccw;
    pd.label = "quads";
    const gpu::Pipeline made = gpu::makePipeline(pd);
    mPipelines.emplace(key, made);
    return made;
}

} // namespace zq

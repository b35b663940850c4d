// The terrain: the CPU build of the mesh and its batches, the light image, the shader and the draw.
#include "world/TerrainRenderer.hpp"

#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/Texture.hpp"

#include <algorithm>
#include <functional>
#include <map>

namespace zq
{

namespace
{

constexpr int kSide = 256;
constexpr std::size_t kCells = 65536;
constexpr std::uint8_t kNoGround = 0x08;
constexpr std::uint8_t kWaterTile = 5;
constexpr float kWindAmplitude = 10.0f;
constexpr float kWindToV = 0.002f;
constexpr float kCutOff = 0.25f;

constexpr const char* kVertexSource = R"(#version 330
layout(location = 0) in vec3 Position;
layout(location = 1) in vec2 Cell;
layout(location = 2) in vec2 TexCoord;
layout(location = 3) in vec2 AlphaMode;

layout(std140) uniform VertexParams
{
    mat4 ViewProjection;
    mat4 View;
    vec4 TextureParams;
    vec4 Wind;
};
uniform sampler2D LightMap;

out vec4 vColor;
out vec2 vTexCoord;
out float vDepth;

void main()
{
    float wind = sin(Cell.x * Wind.y + Wind.x) * Wind.z;
    vec2 uv = TexCoord * TextureParams.xy;
    vec3 position = Position;
    int mode = int(AlphaMode.y + 0.5);
    if (mode == 1)
    {
        uv += vec2(TextureParams.z, wind * Wind.w);
    }
    else if (mode == 2)
    {
        position.y += wind;
    }
    ivec2 texel = clamp(ivec2(Cell + vec2(0.5)), ivec2(0), ivec2(255));
    vColor = vec4(texelFetch(LightMap, texel, 0).rgb, AlphaMode.x);
    if (mode == 3)
    {
        vColor = vec4(AlphaMode.x, AlphaMode.x, AlphaMode.x, 1.0);
    }
    vTexCoord = uv;
    vDepth = -(View * vec4(position, 1.0)).z;
    gl_Position = ViewProjection * vec4(position, 1.0);
}
)";

constexpr const char* kFragmentSource = R"(#version 330
layout(std140) uniform FragmentParams
{
    vec4 Fog;
    vec4 FogRange;
    vec4 Flags;
};
uniform sampler2D Image;

in vec4 vColor;
in vec2 vTexCoord;
in float vDepth;
out vec4 FragColor;

void main()
{
    vec4 colour = vColor * texture(Image, vTexCoord);
    if (Flags.x > 0.0 && colour.a <= Flags.x)
    {
        discard;
    }
    if (FogRange.y > 0.0)
    {
        // A range of zero length fogs everything from its end on.
        float span = max(FogRange.y - FogRange.x, 1e-6);
        colour.rgb = mix(Fog.rgb, colour.rgb, clamp((FogRange.y - vDepth) / span, 0.0, 1.0));
    }
    else if (Fog.a > 0.0)
    {
        colour.rgb = mix(Fog.rgb, colour.rgb, clamp(exp(-Fog.a * vDepth), 0.0, 1.0));
    }
    FragColor = colour;
}
)";

struct BatchKey
{
    TerrainPass pass;
    const Texture* texture;
};

struct BatchKeyOrder
{
    bool operator()(const BatchKey& a, const BatchKey& b) const
    {
        if (a.pass != b.pass)
        {
            return a.pass < b.pass;
        }
        return std::less<const Texture*>()(a.texture, b.texture);
    }
};

class MeshBuilder
{
public:
    explicit MeshBuilder(const TerrainSource& source) : mSource(source) {}

    void cell(int x, int y);
    TerrainMesh finish();

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * kSide + x); }
    const Texture* tile(std::uint8_t number) const { return number < 16 ? mSource.tileTextures[number] : nullptr; }
    void quad(int x, int y, const std::array<float, 4>& alphas, float mode, TerrainPass pass, const Texture* texture);
    void grass(int x, int y, const Texture& texture);
    void append(TerrainPass pass, const Texture* texture, const std::array<TerrainVertex, 4>& corners);

    const TerrainSource& mSource;
    std::vector<TerrainVertex> mVertices;
    std::map<BatchKey, std::vector<std::uint32_t>, BatchKeyOrder> mLists;
};

void MeshBuilder::cell(int x, int y)
{
    if ((mSource.attributes[index(x, y)] & kNoGround) != 0)
    {
        return;
    }
    const std::array<std::size_t, 4> corners{index(x, y), index(x + 1, y), index(x + 1, y + 1), index(x, y + 1)};
    std::array<float, 4> alphas{};
    bool someBelowOne = false;
    bool someAboveZero = false;
    for (std::size_t c = 0; c < 4; ++c)
    {
        const std::uint8_t a = mSource.alpha[corners[c]];
        alphas[c] = static_cast<float>(a) / 255.0f;
        someBelowOne = someBelowOne || a < 255;
        someAboveZero = someAboveZero || a > 0;
    }
    const std::uint8_t l1 = mSource.layer1[index(x, y)];
    const std::uint8_t l2 = mSource.layer2[index(x, y)];
    const std::array<float, 4> opaque{1.0f, 1.0f, 1.0f, 1.0f};

    if (!someBelowOne)
    {
        quad(x, y, opaque, 0.0f, TerrainPass::Base, tile(l2));
    }
    else if (l1 == kWaterTile)
    {
        quad(x, y, opaque, 1.0f, TerrainPass::Base, tile(kWaterTile));
    }
    else
    {
        quad(x, y, opaque, 0.0f, TerrainPass::Base, tile(l1));
    }

    if (mSource.underwater && l2 == kWaterTile && someAboveZero)
    {
        quad(x, y, alphas, 3.0f, TerrainPass::Overlay, nullptr);
    }
    else if (!someBelowOne)
    {
        // Wholly layer 2: the base quad already shows it.
    }
    else if (someAboveZero)
    {
        if (l2 != 255)
        {
            const bool water = l1 == kWaterTile && l2 == kWaterTile;
            quad(x, y, alphas, water ? 1.0f : 0.0f, TerrainPass::Blend, water ? tile(kWaterTile) : tile(l2));
        }
    }
    else if (l1 <= 2 && mSource.grassTextures[l1] != nullptr)
    {
        grass(x, y, *mSource.grassTextures[l1]);
    }
}

void MeshBuilder::quad(int x, int y, const std::array<float, 4>& alphas, float mode, TerrainPass pass,
                       const Texture* texture)
{
    if (texture == nullptr && pass != TerrainPass::Overlay)
    {
        return;
    }
    static constexpr int kCornerX[4] = {0, 1, 1, 0};
    static constexpr int kCornerY[4] = {0, 0, 1, 1};
    std::array<TerrainVertex, 4> corners{};
    for (std::size_t c = 0; c < 4; ++c)
    {
        const int cx = x + kCornerX[c];
        const int cy = y + kCornerY[c];
        const auto fx = static_cast<float>(cx);
        const auto fy = static_cast<float>(cy);
        corners[c] = {fx * 100.0f, fy * 100.0f, mSource.heights[index(cx, cy)], fx, fy, fx, fy, alphas[c], mode};
    }
    append(pass, texture, corners);
}

void MeshBuilder::grass(int x, int y, const Texture& texture)
{
    const int height = nextPowerOfTwo(texture.height / std::max(1, texture.scale));
    const auto blade = static_cast<float>(2 * std::max(1, height));
    const float phase = static_cast<std::size_t>(y) < mSource.grassPhases.size()
                            ? mSource.grassPhases[static_cast<std::size_t>(y)]
                            : 0.0f;
    const float u = static_cast<float>(x) * 0.25f + phase;
    const float h0 = mSource.heights[index(x, y)];
    const float h1 = mSource.heights[index(x + 1, y + 1)];
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    // The blade stands on the cell's diagonal and leans 50 units towards -x at its top.
    const std::array<TerrainVertex, 4> corners{{
        {100 * fx - 50, 100 * fy, h0 + blade, fx, fy, u, 0, 1, 2},
        {100 * fx + 50, 100 * fy + 100, h1 + blade, fx + 1, fy, u + 0.25f, 0, 1, 2},
        {100 * fx + 100, 100 * fy + 100, h1, fx + 1, fy + 1, u + 0.25f, 1, 1, 0},
        {100 * fx, 100 * fy, h0, fx, fy + 1, u, 1, 1, 0},
    }};
    append(TerrainPass::Grass, &texture, corners);
}

void MeshBuilder::append(TerrainPass pass, const Texture* texture, const std::array<TerrainVertex, 4>& corners)
{
    const auto first = static_cast<std::uint32_t>(mVertices.size());
    mVertices.insert(mVertices.end(), corners.begin(), corners.end());
    std::vector<std::uint32_t>& list = mLists[{pass, texture}];
    for (const std::uint32_t offset : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        list.push_back(first + offset);
    }
}

TerrainMesh MeshBuilder::finish()
{
    TerrainMesh mesh;
    if (mVertices.empty())
    {
        return mesh;
    }
    mesh.vertices = std::move(mVertices);
    std::size_t total = 0;
    for (const auto& entry : mLists)
    {
        total += entry.second.size();
    }
    mesh.indices.reserve(total);
    for (const auto& [key, list] : mLists)
    {
        mesh.batches.push_back({key.pass, key.texture, static_cast<std::int32_t>(mesh.indices.size()),
                                static_cast<std::int32_t>(list.size())});
        mesh.indices.insert(mesh.indices.end(), list.begin(), list.end());
    }
    return mesh;
}

// How many cells one repeat of the texture covers along an axis: numerator / padded size.
float textureScale(float numerator, std::int32_t size, std::int32_t scale)
{
    return numerator / static_cast<float>(nextPowerOfTwo(size / std::max(1, scale)));
}

std::array<float, 16> toArray(const Matrix4x4& m)
{
    return m.m;
}

bool sameBindings(const gpu::Bindings& a, const gpu::Bindings& b)
{
    return a.vertexBuffers[0].id == b.vertexBuffers[0].id && a.indexBuffer.id == b.indexBuffer.id &&
           a.views[0].id == b.views[0].id && a.views[1].id == b.views[1].id && a.samplers[0].id == b.samplers[0].id;
}

std::uint8_t lightByte(float channel)
{
    // NaN falls to 0 with the negative values.
    const float c = channel > 0.0f ? (channel < 1.0f ? channel : 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(c * 255.0f + 0.5f);
}

} // namespace

TerrainMesh buildTerrainMesh(const TerrainSource& source)
{
    if (source.heights.size() < kCells || source.layer1.size() < kCells || source.layer2.size() < kCells ||
        source.alpha.size() < kCells || source.attributes.size() < kCells)
    {
        return {};
    }
    MeshBuilder builder(source);
    for (int y = 0; y < kSide - 1; ++y)
    {
        for (int x = 0; x < kSide - 1; ++x)
        {
            builder.cell(x, y);
        }
    }
    return builder.finish();
}

TerrainVertexParams terrainVertexParams(TerrainPass pass, const Texture& texture, const RenderView& view,
                                        const TerrainDrawParams& params)
{
    TerrainVertexParams p;
    p.viewProjection = toArray(multiply(view.projection, view.view));
    p.view = toArray(view.view);
    float uScale = 1.0f;
    float vScale = 1.0f;
    if (pass != TerrainPass::Grass)
    {
        const float numerator = pass == TerrainPass::Overlay ? 16.0f : 64.0f;
        uScale = textureScale(numerator, texture.width, texture.scale);
        vScale = textureScale(numerator, texture.height, texture.scale);
    }
    p.textureParams = {uScale, vScale, params.scrollPhase, 0.0f};
    p.wind = {params.windPhase, params.windFrequency, kWindAmplitude, kWindToV};
    return p;
}

TerrainFragmentParams terrainFragmentParams(TerrainPass pass, const RenderView& view)
{
    TerrainFragmentParams p;
    p.fog = view.fogColour;
    p.fogRange = {view.fogStart, view.fogEnd, 0.0f, 0.0f};
    const bool cut = pass == TerrainPass::Blend || pass == TerrainPass::Grass;
    p.flags = {cut ? kCutOff : 0.0f, 0.0f, 0.0f, 0.0f};
    return p;
}

TerrainDrawParams terrainAnimation(std::int32_t mapNumber, std::int64_t clockMs, bool eventFlag)
{
    TerrainDrawParams params;
    params.scrollPhase = mapNumber == 8 ? static_cast<float>(clockMs % 40000) * 0.000025f
                                        : static_cast<float>(clockMs % 20000) * 0.00005f;
    params.windPhase =
        eventFlag ? static_cast<float>(clockMs % 36000) * 0.01f : static_cast<float>(clockMs % 720000) * 0.002f;
    params.windFrequency = mapNumber == 8 ? 50.0f : 5.0f;
    return params;
}

TerrainRenderer::TerrainRenderer() : mLight(static_cast<std::size_t>(kLightSide * kLightSide * 4), 255)
{
    gpu::ShaderDesc shader;
    shader.vertexFunc.source = kVertexSource;
    shader.fragmentFunc.source = kFragmentSource;
    shader.uniformBlocks[0] = {gpu::ShaderStage::Vertex, sizeof(TerrainVertexParams), "VertexParams"};
    shader.uniformBlocks[1] = {gpu::ShaderStage::Fragment, sizeof(TerrainFragmentParams), "FragmentParams"};
    shader.views[0] = {gpu::ShaderStage::Fragment, gpu::ImageSampleType::Float, "Image"};
    shader.views[1] = {gpu::ShaderStage::Vertex, gpu::ImageSampleType::UnfilterableFloat, "LightMap"};
    shader.samplers[0] = {gpu::ShaderStage::Fragment, gpu::SamplerType::Filtering};
    shader.textureSamplerPairs[0] = {gpu::ShaderStage::Fragment, 0, 0};
    shader.label = "terrain";
    mShader = gpu::makeShader(shader);

    gpu::ImageDesc image;
    image.width = kLightSide;
    image.height = kLightSide;
    image.pixelFormat = gpu::PixelFormat::Rgba8;
    image.usage = gpu::Usage::Stream;
    image.label = "terrain light";
    mLightImage = gpu::makeImage(image);
    gpu::ViewDesc view;
    view.image = mLightImage;
    view.label = "terrain light";
    mLightView = gpu::makeView(view);
}

TerrainRenderer::~TerrainRenderer()
{
    resetDrawLists();
    for (const gpu::Pipeline made : mPipelines)
    {
        gpu::destroyPipeline(made);
    }
    gpu::destroyView(mLightView);
    gpu::destroyImage(mLightImage);
    gpu::destroyShader(mShader);
}

void TerrainRenderer::build(const TerrainSource& source)
{
    resetDrawLists();
    const TerrainMesh mesh = buildTerrainMesh(source);
    if (mesh.batches.empty())
    {
        return;
    }
    gpu::BufferDesc vertices;
    vertices.type = gpu::BufferType::VertexBuffer;
    vertices.data = {mesh.vertices.data(), mesh.vertices.size() * sizeof(TerrainVertex)};
    vertices.label = "terrain vertices";
    mVertexBuffer = gpu::makeBuffer(vertices);
    gpu::BufferDesc indices;
    indices.type = gpu::BufferType::IndexBuffer;
    indices.data = {mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t)};
    indices.label = "terrain indices";
    mIndexBuffer = gpu::makeBuffer(indices);
    mBatches = mesh.batches;
}

void TerrainRenderer::resetDrawLists()
{
    gpu::destroyBuffer(mVertexBuffer);
    gpu::destroyBuffer(mIndexBuffer);
    mVertexBuffer = {};
    mIndexBuffer = {};
    mBatches.clear();
}

void TerrainRenderer::setLight(std::span<const Vec3> colours)
{
    const std::size_t count = std::min(colours.size(), kCells);
    for (std::size_t i = 0; i < count; ++i)
    {
        mLight[4 * i] = lightByte(colours[i].x);
        mLight[4 * i + 1] = lightByte(colours[i].y);
        mLight[4 * i + 2] = lightByte(colours[i].z);
    }
}

void TerrainRenderer::uploadLight()
{
    if (mBatches.empty())
    {
        return;
    }
    gpu::ImageData data;
    data.mipLevels[0] = {mLight.data(), mLight.size()};
    gpu::updateImage(mLightImage, data);
}

gpu::Pipeline TerrainRenderer::pipeline(TerrainPass pass)
{
    gpu::Pipeline& made = mPipelines[static_cast<std::size_t>(pass)];
    if (made.id != 0)
    {
        return made;
    }
    gpu::PipelineDesc desc;
    desc.shader = mShader;
    desc.layout.buffers[0].stride = sizeof(TerrainVertex);
    desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float3};
    desc.layout.attrs[1] = {0, 12, gpu::VertexFormat::Float2};
    desc.layout.attrs[2] = {0, 20, gpu::VertexFormat::Float2};
    desc.layout.attrs[3] = {0, 28, gpu::VertexFormat::Float2};
    desc.primitiveType = gpu::PrimitiveType::Triangles;
    desc.indexType = gpu::IndexType::Uint32;
    desc.faceWinding = gpu::FaceWinding::Ccw;
    desc.depth.compare = gpu::CompareFunc::LessEqual;
    desc.depth.writeEnabled = pass != TerrainPass::Overlay;
    desc.cullMode = pass == TerrainPass::Base ? gpu::CullMode::Back : gpu::CullMode::None;
    gpu::BlendState& blend = desc.color.blend;
    if (pass == TerrainPass::Overlay)
    {
        blend = {true,
                 gpu::BlendFactor::One,
                 gpu::BlendFactor::One,
                 gpu::BlendOp::Add,
                 gpu::BlendFactor::One,
                 gpu::BlendFactor::One,
                 gpu::BlendOp::Add};
    }
    else if (pass != TerrainPass::Base)
    {
        blend = {true,
                 gpu::BlendFactor::SrcAlpha,
                 gpu::BlendFactor::OneMinusSrcAlpha,
                 gpu::BlendOp::Add,
                 gpu::BlendFactor::SrcAlpha,
                 gpu::BlendFactor::OneMinusSrcAlpha,
                 gpu::BlendOp::Add};
    }
    desc.label = "terrain";
    made = gpu::makePipeline(desc);
    return made;
}

void TerrainRenderer::draw(const RenderView& view, const TerrainDrawParams& params, const Samplers& samplers)
{
    if (mBatches.empty())
    {
        return;
    }
    gpu::applyViewport(view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight);
    const TerrainPass none = static_cast<TerrainPass>(-1);
    TerrainPass appliedPass = none;
    gpu::Bindings appliedBindings;
    TerrainVertexParams appliedVertex;
    TerrainFragmentParams appliedFragment;
    for (const TerrainBatch& batch : mBatches)
    {
        const Texture* texture = batch.pass == TerrainPass::Overlay ? params.overlayTexture : batch.texture;
        if (texture == nullptr || batch.indexCount <= 0)
        {
            continue;
        }
        const bool fresh = batch.pass != appliedPass;
        if (fresh)
        {
            gpu::applyPipeline(pipeline(batch.pass));
            appliedPass = batch.pass;
        }
        gpu::Bindings bindings;
        bindings.vertexBuffers[0] = mVertexBuffer;
        bindings.indexBuffer = mIndexBuffer;
        bindings.views[0] = texture->view;
        bindings.views[1] = mLightView;
        bindings.samplers[0] = samplers.get(SamplerKind::World);
        if (fresh || !sameBindings(bindings, appliedBindings))
        {
            gpu::applyBindings(bindings);
            appliedBindings = bindings;
        }
        const TerrainVertexParams vertex = terrainVertexParams(batch.pass, *texture, view, params);
        if (fresh || vertex != appliedVertex)
        {
            gpu::applyUniforms(0, {&vertex, sizeof vertex});
            appliedVertex = vertex;
        }
        const TerrainFragmentParams fragment = terrainFragmentParams(batch.pass, view);
        if (fresh || fragment != appliedFragment)
        {
            gpu::applyUniforms(1, {&fragment, sizeof fragment});
            appliedFragment = fragment;
        }
        gpu::draw(batch.firstIndex, batch.indexCount, 1);
    }
}

} // namespace zq

// The terrain: the CPU build of the mesh and its batches, the light image, the shader and the draw.
#include "world/TerrainRenderer.hpp"

#include "graphics/LitShader.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/Texture.hpp"
#include "world/CellAttributes.hpp"
#include "world/ViewHelpers.hpp"
#include "world/WorldConstants.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

namespace zq
{

namespace
{

using worldconstants::kSide;
constexpr std::size_t kCells = 65536;
constexpr std::uint8_t kWaterTile = 5;
constexpr float kWindAmplitude = 10.0f;
constexpr float kWindToV = 0.002f;
constexpr float kCutOff = 0.25f;
constexpr auto kBlocks = static_cast<std::size_t>(kTerrainBlocks);
// Added around every block's box, so that rounding in the frustum test never drops a sliver at the view's edge.
constexpr float kBlockMargin = 1.0f;

// Compiled behind "#version 330" and the define MIXED (0 or 1): a Mixed quad's shader takes the texture
// coordinates of both its layers.
constexpr const char* kVertexSource = R"(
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
    vec4 BlendTextureParams;
};
uniform sampler2D LightMap;

out vec4 vColor;
out vec2 vTexCoord;
#if MIXED
out vec2 vBlendTexCoord;
#endif
out float vDepth;

void main()
{
    float wind = sin(Cell.x * Wind.y + Wind.x) * Wind.z;
    vec2 uv = TexCoord * TextureParams.xy;
    vec3 position = Position;
    int mode = int(AlphaMode.y + 0.5);
#if MIXED
    vec2 blendUv = TexCoord * BlendTextureParams.xy;
    if (mode == 1 || mode == 4)
    {
        uv += vec2(TextureParams.z, wind * Wind.w);
    }
    if (mode == 1)
    {
        blendUv += vec2(TextureParams.z, wind * Wind.w);
    }
    vBlendTexCoord = blendUv;
#else
    if (mode == 1)
    {
        uv += vec2(TextureParams.z, wind * Wind.w);
    }
    else if (mode == 2)
    {
        position.y += wind;
    }
#endif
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

// Compiled once per variant, behind "#version 330" and the defines CUT_OFF (0 or 1) and FOG (a FogKind): the
// software driver runs both sides of a branch and shades a draw whose shader may discard before it tests depth,
// so each pass and fog kind gets a shader with only its own steps. A Mixed quad's shader follows the head with
// kMixedFragmentMain instead.
constexpr const char* kFragmentHead = R"(
layout(std140) uniform FragmentParams
{
    vec4 Fog;
    vec4 FogRange;
    vec4 Flags;
    vec4 LayerFog;
};
uniform sampler2D Image;

in vec4 vColor;
in vec2 vTexCoord;
in float vDepth;
out vec4 FragColor;

)";

constexpr const char* kFragmentMain = R"(
void main()
{
    vec4 colour = vColor * texture(Image, vTexCoord);
#if CUT_OFF
    if (Flags.x > 0.0 && colour.a <= Flags.x)
    {
        discard;
    }
#endif
    colour.rgb = fogged(colour.rgb, vDepth);
    FragColor = colour;
}
)";

// The ground tile as the base pass draws it, and tile layer 2 as the blend pass draws it over that, each step as
// those passes take it so that the colours are the same to the bit; where layer 2 passes the cut-off, the two are
// mixed as the driver's blending would, so the byte written is the one the two passes leave. The alpha written
// is never read. Both layers take the one fog factor, but layer 2 mixes with its own copy of the fog colour
// (LayerFog.rgb), by the factor times an exact 1 that the compiler cannot see through (LayerFog.a): the compiler
// rounds two mixes that share their colour in another way than a mix alone, which is what each pass has, and may
// choose so for a factor it sees shared as well.
constexpr const char* kMixedFragmentMain = R"(
uniform sampler2D BlendImage;
in vec2 vBlendTexCoord;

void main()
{
    vec4 under = vec4(vColor.rgb, 1.0) * texture(Image, vTexCoord);
    vec4 over = vColor * texture(BlendImage, vBlendTexCoord);
#if FOG == 1 || FOG == 2
#if FOG == 1
    float fog = linearFogFactor(vDepth);
#else
    float fog = exponentialFogFactor(vDepth);
#endif
    under.rgb = mix(Fog.rgb, under.rgb, fog);
    over.rgb = mix(LayerFog.rgb, over.rgb, fog * LayerFog.a);
#endif
    if (!(Flags.x > 0.0 && over.a <= Flags.x))
    {
        under.rgb = blendedOver(over, under.rgb);
    }
    FragColor = vec4(under.rgb, 1.0);
}
)";

struct BatchKey
{
    TerrainPass pass;
    const Texture* texture;
    const Texture* blendTexture = nullptr;
};

struct BatchKeyOrder
{
    bool operator()(const BatchKey& a, const BatchKey& b) const
    {
        if (a.pass != b.pass)
        {
            return a.pass < b.pass;
        }
        if (a.texture != b.texture)
        {
            return std::less<const Texture*>()(a.texture, b.texture);
        }
        return std::less<const Texture*>()(a.blendTexture, b.blendTexture);
    }
};

// The two triangles of a quad, corners 0-1-2 and 0-2-3.
constexpr std::array<std::array<std::uint32_t, 3>, 2> kTriangles{{{0, 1, 2}, {0, 2, 3}}};
using TriangleMask = std::array<bool, 2>;
constexpr TriangleMask kBothTriangles{true, true};

TerrainBlockBounds emptyBox()
{
    constexpr float kHigh = std::numeric_limits<float>::max();
    constexpr float kLow = std::numeric_limits<float>::lowest();
    return {Vec3{kHigh, kHigh, kHigh}, Vec3{kLow, kLow, kLow}};
}

void include(TerrainBlockBounds& box, const TerrainBlockBounds& other)
{
    box.min = {std::min(box.min.x, other.min.x), std::min(box.min.y, other.min.y), std::min(box.min.z, other.min.z)};
    box.max = {std::max(box.max.x, other.max.x), std::max(box.max.y, other.max.y), std::max(box.max.z, other.max.z)};
}

// The steeper of the slopes along x and y of the triangle's plane, whose normal (b - a) x (c - a) must point up;
// infinite where it does not.
float upSlope(const TerrainVertex& a, const TerrainVertex& b, const TerrainVertex& c)
{
    const Vec3 n = cross(Vec3{b.x - a.x, b.y - a.y, b.z - a.z}, Vec3{c.x - a.x, c.y - a.y, c.z - a.z});
    if (!(n.z > 0.0f))
    {
        return std::numeric_limits<float>::infinity();
    }
    return std::max(std::fabs(n.x), std::fabs(n.y)) / n.z;
}

class MeshBuilder
{
public:
    MeshBuilder(const TerrainSource& source, bool dropClear, bool mix)
        : mSource(source), mDropClear(dropClear), mMix(mix)
    {
        // A cell gives at most two quads. Room for all of them up front spares the copies of a growing list of
        // some 10 MB; the pages that no quad reaches are never touched.
        mVertices.reserve(static_cast<std::size_t>(kSide - 1) * static_cast<std::size_t>(kSide - 1) * 8);
    }

    void cell(int x, int y);
    TerrainMesh finish();

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * kSide + x); }
    const Texture* tile(std::uint8_t number) const { return number < 16 ? mSource.tileTextures[number] : nullptr; }
    std::array<TerrainVertex, 4> cornersOf(int x, int y, const std::array<float, 4>& alphas, float mode) const;
    /// The triangles of a blended quad that some corner at or above the cut-off shows (both unless dropping).
    TriangleMask shown(const std::array<float, 4>& alphas) const;
    void quad(int x, int y, const std::array<float, 4>& alphas, float mode, TerrainPass pass, const Texture* texture);
    void grass(int x, int y, const Texture& texture);
    void append(int x, int y, const BatchKey& key, const std::array<TerrainVertex, 4>& corners,
                TriangleMask triangles = kBothTriangles);

    // The indices of a key in the cells' row order, and the ranges of its blocks (first index within the list).
    struct List
    {
        std::vector<std::uint32_t> indices;
        std::vector<TerrainBlockRange> ranges;
    };

    const TerrainSource& mSource;
    bool mDropClear;
    bool mMix;
    std::vector<TerrainVertex> mVertices;
    std::map<BatchKey, List, BatchKeyOrder> mLists;
    std::vector<TerrainBlockBounds> mBlocks{kBlocks, emptyBox()};
    std::vector<TerrainBlockBounds> mGrassBlades;
    std::vector<std::int32_t> mGrassBladeFirst = std::vector<std::int32_t>(kBlocks + 1, 0); // counts until finish
    std::vector<float> mMixedSlopes = std::vector<float>(kBlocks, 0.0f);
};

void MeshBuilder::cell(int x, int y)
{
    if ((mSource.attributes[index(x, y)] & kCellNoGround) != 0)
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

    const bool waterBase = someBelowOne && l1 == kWaterTile;
    const Texture* base = !someBelowOne ? tile(l2) : waterBase ? tile(kWaterTile) : tile(l1);
    const float baseMode = waterBase ? 1.0f : 0.0f;
    const bool overlay = mSource.underwater && l2 == kWaterTile && someAboveZero;
    const bool blended = !overlay && someBelowOne && someAboveZero && l2 != 255;
    const bool waterOverWater = l1 == kWaterTile && l2 == kWaterTile;
    const Texture* over = waterOverWater ? tile(kWaterTile) : tile(l2);

    if (blended && mMix && base != nullptr && over != nullptr)
    {
        // One quad draws both layers; a triangle that layer 2 shows nowhere is plain ground.
        const TriangleMask mixed = shown(alphas);
        const float mode = waterOverWater ? 1.0f : waterBase ? 4.0f : 0.0f;
        append(x, y, {TerrainPass::Mixed, base, over}, cornersOf(x, y, alphas, mode), mixed);
        append(x, y, {TerrainPass::Base, base}, cornersOf(x, y, opaque, baseMode), {!mixed[0], !mixed[1]});
        return;
    }
    quad(x, y, opaque, baseMode, TerrainPass::Base, base);
    if (overlay)
    {
        quad(x, y, alphas, 3.0f, TerrainPass::Overlay, nullptr);
    }
    else if (blended)
    {
        quad(x, y, alphas, waterOverWater ? 1.0f : 0.0f, TerrainPass::Blend, over);
    }
    else if (!someBelowOne)
    {
        // Wholly layer 2: the base quad already shows it.
    }
    else if (!someAboveZero && l1 <= 2 && mSource.grassTextures[l1] != nullptr)
    {
        grass(x, y, *mSource.grassTextures[l1]);
    }
}

std::array<TerrainVertex, 4> MeshBuilder::cornersOf(int x, int y, const std::array<float, 4>& alphas, float mode) const
{
    static constexpr int kCornerX[4] = {0, 1, 1, 0};
    static constexpr int kCornerY[4] = {0, 0, 1, 1};
    std::array<TerrainVertex, 4> made{};
    for (std::size_t c = 0; c < 4; ++c)
    {
        const int cx = x + kCornerX[c];
        const int cy = y + kCornerY[c];
        const auto fx = static_cast<float>(cx);
        const auto fy = static_cast<float>(cy);
        made[c] = {fx * 100.0f, fy * 100.0f, mSource.heights[index(cx, cy)], fx, fy, fx, fy, alphas[c], mode};
    }
    return made;
}

TriangleMask MeshBuilder::shown(const std::array<float, 4>& alphas) const
{
    TriangleMask kept = kBothTriangles;
    for (std::size_t t = 0; mDropClear && t < kTriangles.size(); ++t)
    {
        kept[t] = std::any_of(kTriangles[t].begin(), kTriangles[t].end(),
                              [&alphas](std::uint32_t c) { return alphas[c] >= kCutOff; });
    }
    return kept;
}

void MeshBuilder::quad(int x, int y, const std::array<float, 4>& alphas, float mode, TerrainPass pass,
                       const Texture* texture)
{
    if (texture == nullptr && pass != TerrainPass::Overlay)
    {
        return;
    }
    // A blended triangle whose corners all lie below the cut-off is discarded at every pixel: it is left out.
    append(x, y, {pass, texture}, cornersOf(x, y, alphas, mode),
           pass == TerrainPass::Blend ? shown(alphas) : kBothTriangles);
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
    append(x, y, {TerrainPass::Grass, &texture}, corners);
}

void MeshBuilder::append(int x, int y, const BatchKey& key, const std::array<TerrainVertex, 4>& corners,
                         TriangleMask kept)
{
    if (!kept[0] && !kept[1])
    {
        return;
    }
    const auto first = static_cast<std::uint32_t>(mVertices.size());
    mVertices.insert(mVertices.end(), corners.begin(), corners.end());
    const std::int32_t block = y * kTerrainBlocksPerRow + x / kTerrainBlockCells;
    List& list = mLists[key];
    // Cells come row by row, so a block's quads of one key follow each other.
    if (list.ranges.empty() || list.ranges.back().block != block)
    {
        list.ranges.push_back({block, static_cast<std::int32_t>(list.indices.size()), 0});
    }
    for (std::size_t t = 0; t < kTriangles.size(); ++t)
    {
        if (kept[t])
        {
            for (const std::uint32_t corner : kTriangles[t])
            {
                list.indices.push_back(first + corner);
            }
            list.ranges.back().indexCount += 3;
            if (key.pass == TerrainPass::Mixed)
            {
                float& slope = mMixedSlopes[static_cast<std::size_t>(block)];
                slope = std::max(
                    slope, upSlope(corners[kTriangles[t][0]], corners[kTriangles[t][1]], corners[kTriangles[t][2]]));
            }
        }
    }
    TerrainBlockBounds box = emptyBox();
    for (const TerrainVertex& corner : corners)
    {
        // Grass tops sway along y by up to the wind's amplitude.
        const float sway = (corner.mode == 2.0f ? kWindAmplitude : 0.0f) + kBlockMargin;
        include(box, {Vec3{corner.x - kBlockMargin, corner.y - sway, corner.z - kBlockMargin},
                      Vec3{corner.x + kBlockMargin, corner.y + sway, corner.z + kBlockMargin}});
    }
    include(mBlocks[static_cast<std::size_t>(block)], box);
    if (key.pass == TerrainPass::Grass)
    {
        // Cells come row by row, so the blades are in block order.
        mGrassBlades.push_back(box);
        ++mGrassBladeFirst[static_cast<std::size_t>(block) + 1];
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
    mesh.indices.reserve(mesh.vertices.size() / 4 * 6);
    std::vector<TerrainBatch> backFaces;
    for (const auto& [key, list] : mLists)
    {
        const auto first = static_cast<std::int32_t>(mesh.indices.size());
        const TerrainBatch batch{key.pass,
                                 key.texture,
                                 key.blendTexture,
                                 first,
                                 static_cast<std::int32_t>(list.indices.size()),
                                 static_cast<std::int32_t>(mesh.ranges.size()),
                                 static_cast<std::int32_t>(list.ranges.size())};
        if (key.pass > TerrainPass::MixedBack && !backFaces.empty())
        {
            mesh.batches.insert(mesh.batches.end(), backFaces.begin(), backFaces.end());
            backFaces.clear();
        }
        mesh.batches.push_back(batch);
        if (key.pass == TerrainPass::Mixed)
        {
            TerrainBatch back = batch;
            back.pass = TerrainPass::MixedBack;
            back.texture = key.blendTexture;
            back.blendTexture = nullptr;
            backFaces.push_back(back);
        }
        for (const TerrainBlockRange& range : list.ranges)
        {
            mesh.ranges.push_back({range.block, first + range.firstIndex, range.indexCount});
        }
        mesh.indices.insert(mesh.indices.end(), list.indices.begin(), list.indices.end());
    }
    mesh.batches.insert(mesh.batches.end(), backFaces.begin(), backFaces.end());
    mesh.groups.assign(static_cast<std::size_t>(kTerrainGroups), emptyBox());
    for (std::size_t block = 0; block < mBlocks.size(); ++block)
    {
        const std::size_t row = block / kTerrainBlocksPerRow;
        const std::size_t column = block % kTerrainBlocksPerRow;
        include(mesh.groups[row / kTerrainGroupRows * kTerrainBlocksPerRow + column], mBlocks[block]);
    }
    mesh.blocks = std::move(mBlocks);
    for (std::size_t block = 0; block < kBlocks; ++block)
    {
        mGrassBladeFirst[block + 1] += mGrassBladeFirst[block];
    }
    mesh.grassBlades = std::move(mGrassBlades);
    mesh.grassBladeFirst = std::move(mGrassBladeFirst);
    mesh.mixedSlopes = std::move(mMixedSlopes);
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

// The passes whose fragments below the cut-off are discarded (or, mixed, leave the ground tile alone).
bool cutsOff(TerrainPass pass)
{
    return pass != TerrainPass::Base && pass != TerrainPass::Overlay;
}

bool sameBindings(const gpu::Bindings& a, const gpu::Bindings& b)
{
    return a.vertexBuffers[0].id == b.vertexBuffers[0].id && a.indexBuffer.id == b.indexBuffer.id &&
           a.views[0].id == b.views[0].id && a.views[1].id == b.views[1].id && a.views[2].id == b.views[2].id &&
           a.samplers[0].id == b.samplers[0].id && a.samplers[1].id == b.samplers[1].id;
}

std::uint8_t lightByte(float channel)
{
    // NaN falls to 0 with the negative values.
    const float c = channel > 0.0f ? (channel < 1.0f ? channel : 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(c * 255.0f + 0.5f);
}

} // namespace

TerrainMesh buildTerrainMesh(const TerrainSource& source, bool keepClearTriangles, bool twoPassGround)
{
    if (source.heights.size() < kCells || source.layer1.size() < kCells || source.layer2.size() < kCells ||
        source.alpha.size() < kCells || source.attributes.size() < kCells)
    {
        return {};
    }
    MeshBuilder builder(source, !keepClearTriangles, !twoPassGround);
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
                                        const TerrainDrawParams& params, const Texture* blendTexture)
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
    if (pass == TerrainPass::Mixed && blendTexture != nullptr)
    {
        p.blendTextureParams = {textureScale(64.0f, blendTexture->width, blendTexture->scale),
                                textureScale(64.0f, blendTexture->height, blendTexture->scale), 0.0f, 0.0f};
    }
    return p;
}

TerrainFragmentParams terrainFragmentParams(TerrainPass pass, const RenderView& view)
{
    TerrainFragmentParams p;
    p.fog = view.fogColour;
    p.fogRange = {view.fogStart, view.fogEnd, 0.0f, 0.0f};
    p.flags = {cutsOff(pass) ? kCutOff : 0.0f, 0.0f, 0.0f, 0.0f};
    p.layerFog = {p.fog[0], p.fog[1], p.fog[2], 1.0f};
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

    const VertexTable light = makeVertexTable(kLightSide, kLightSide, gpu::PixelFormat::Rgba8, "terrain light");
    mLightImage = light.image;
    mLightView = light.view;
    // The image holds nothing yet: the first upload sends every row.
    mLightRowsChanged.set();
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
    for (const gpu::Shader made : mShaders)
    {
        gpu::destroyShader(made);
    }
}

void TerrainRenderer::build(const TerrainSource& source, bool keepClearTriangles, bool twoPassGround)
{
    resetDrawLists();
    const TerrainMesh mesh = buildTerrainMesh(source, keepClearTriangles, twoPassGround);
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
    mRanges = mesh.ranges;
    mBlocks = mesh.blocks;
    mGroups = mesh.groups;
    mGrassBlades = mesh.grassBlades;
    mGrassBladeFirst = mesh.grassBladeFirst;
    mMixedSlopes = mesh.mixedSlopes;
    mBlockVisible.assign(mBlocks.size(), 1);
    mBackVisible.assign(mBlocks.size(), 1);
}

void TerrainRenderer::resetDrawLists()
{
    gpu::destroyBuffer(mVertexBuffer);
    gpu::destroyBuffer(mIndexBuffer);
    mVertexBuffer = {};
    mIndexBuffer = {};
    mBatches.clear();
    mRanges.clear();
    mBlocks.clear();
    mGrassBlades.clear();
    mGrassBladeFirst.clear();
    mGroups.clear();
    mBlockVisible.clear();
}

void TerrainRenderer::setLight(std::span<const Vec3> colours, const MapRows& rows)
{
    const std::size_t count = std::min(colours.size(), kCells);
    constexpr auto kRow = static_cast<std::size_t>(kLightSide);
    // A row is converted whole and then compared and copied at once: a loop without branches, which the
    // compiler unrolls, where comparing texel by texel cost several times more every frame.
    std::array<std::uint8_t, kRow * 4> bytes{};
    for (std::size_t row = 0; row * kRow < count; ++row)
    {
        if (!rows[row])
        {
            continue;
        }
        const std::size_t first = row * kRow;
        const std::size_t texels = std::min(count - first, kRow);
        for (std::size_t i = 0; i < texels; ++i)
        {
            const Vec3& colour = colours[first + i];
            bytes[4 * i] = lightByte(colour.x);
            bytes[4 * i + 1] = lightByte(colour.y);
            bytes[4 * i + 2] = lightByte(colour.z);
            bytes[4 * i + 3] = 255;
        }
        std::uint8_t* const light = mLight.data() + 4 * first;
        if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(4 * texels), light))
        {
            std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(4 * texels), light);
            mLightRowsChanged[row] = true;
        }
    }
}

void TerrainRenderer::uploadLight()
{
    if (mBatches.empty() || mLightRowsChanged.none())
    {
        return;
    }
    std::size_t first = 0;
    while (!mLightRowsChanged[first])
    {
        ++first;
    }
    std::size_t last = mLightRowsChanged.size() - 1;
    while (!mLightRowsChanged[last])
    {
        --last;
    }
    constexpr auto kRowBytes = static_cast<std::size_t>(kLightSide) * 4;
    gpu::ImageData data;
    data.firstRow = static_cast<int>(first);
    data.mipLevels[0] = {mLight.data() + first * kRowBytes, (last + 1 - first) * kRowBytes};
    gpu::updateImage(mLightImage, data);
    mLightRowsChanged.reset();
}

gpu::Shader TerrainRenderer::shader(ShaderKind kind, FogKind fog)
{
    gpu::Shader& made = mShaders[static_cast<std::size_t>(kind) * kFogKinds + static_cast<std::size_t>(fog)];
    if (made.id != 0)
    {
        return made;
    }
    const bool mixed = kind == ShaderKind::Mixed;
    const std::string vertex = std::string("#version 330\n#define MIXED ") + (mixed ? "1" : "0") + "\n" + kVertexSource;
    const std::string fragment = "#version 330\n#define CUT_OFF " + std::to_string(kind == ShaderKind::CutOff ? 1 : 0) +
                                 "\n#define FOG " + std::to_string(static_cast<int>(fog)) + "\n" + kFragmentHead +
                                 kFogGlsl +
                                 (mixed ? std::string(kBlendedOverGlsl) + kMixedFragmentMain : kFragmentMain);
    made = makeLitShader(vertex.c_str(), fragment.c_str(), sizeof(TerrainVertexParams), sizeof(TerrainFragmentParams),
                         "LightMap", "terrain", mixed ? "BlendImage" : nullptr);
    return made;
}

gpu::Pipeline TerrainRenderer::pipeline(TerrainPass pass, FogKind fog, bool overMarkedBodies)
{
    gpu::Pipeline& made = mPipelines[(overMarkedBodies ? kTerrainPasses * kFogKinds : 0) +
                                     static_cast<std::size_t>(pass) * kFogKinds + static_cast<std::size_t>(fog)];
    if (made.id != 0)
    {
        return made;
    }
    // A Mixed quad is the ground tile and what lies over it in one: it takes the base pass's state.
    const bool ground = pass == TerrainPass::Base || pass == TerrainPass::Mixed;
    gpu::PipelineDesc desc;
    desc.shader = shader(pass == TerrainPass::Mixed ? ShaderKind::Mixed
                         : cutsOff(pass)            ? ShaderKind::CutOff
                                                    : ShaderKind::Plain,
                         fog);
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
    if (overMarkedBodies)
    {
        // Bodies drawn after the ground win where they meet it at equal depth: over them the base layer passes only
        // in front, and clears their mark where it does; the layers over the base keep off the marks left.
        if (ground)
        {
            desc.depth.compare = gpu::CompareFunc::Less;
            desc.stencil = {true, gpu::CompareFunc::Always, gpu::StencilOp::Zero, 0};
        }
        else
        {
            desc.stencil = {true, gpu::CompareFunc::Equal, gpu::StencilOp::Keep, 0};
        }
    }
    // The blend pass draws both faces: the Mixed quads' front faces, the MixedBack draw their back faces.
    desc.cullMode = ground                           ? gpu::CullMode::Back
                    : pass == TerrainPass::MixedBack ? gpu::CullMode::Front
                                                     : gpu::CullMode::None;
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
    else if (!ground)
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

void TerrainRenderer::markVisibleBlocks(const RenderView& view)
{
    if (mBlockTest)
    {
        // A group wholly outside the view leaves out its blocks untested.
        const FrustumPlanes planes = frustumPlanes(multiply(view.projection, view.view));
        for (std::size_t group = 0; group < mGroups.size(); ++group)
        {
            const bool groupSeen = boxInFrustum(planes, mGroups[group].min, mGroups[group].max);
            const std::size_t firstRow = group / kTerrainBlocksPerRow * kTerrainGroupRows;
            const std::size_t column = group % kTerrainBlocksPerRow;
            for (std::size_t row = firstRow; row < firstRow + kTerrainGroupRows; ++row)
            {
                const std::size_t block = row * kTerrainBlocksPerRow + column;
                mBlockVisible[block] =
                    groupSeen && boxInFrustum(planes, mBlocks[block].min, mBlocks[block].max) ? 1 : 0;
            }
        }
    }
    else
    {
        std::fill(mBlockVisible.begin(), mBlockVisible.end(), std::uint8_t{1});
    }
}

void TerrainRenderer::markVisibleBacks(const RenderView& view)
{
    mBackVisible = mBlockVisible;
    if (!mBlockTest || mMixedSlopes.size() != mBlocks.size())
    {
        return;
    }
    // The eye, where the view is a turn and a move (rows of unit length); else every block may show back faces.
    const Matrix4x4& v = view.view;
    for (int row = 0; row < 3; ++row)
    {
        const float length =
            std::sqrt(v.at(row, 0) * v.at(row, 0) + v.at(row, 1) * v.at(row, 1) + v.at(row, 2) * v.at(row, 2));
        if (!(std::fabs(length - 1.0f) < 1e-3f))
        {
            return;
        }
    }
    Vec3 eye;
    for (int i = 0; i < 3; ++i)
    {
        const float component = -(v.at(0, i) * v.at(0, 3) + v.at(1, i) * v.at(1, 3) + v.at(2, i) * v.at(2, 3));
        (i == 0 ? eye.x : i == 1 ? eye.y : eye.z) = component;
    }
    for (std::size_t block = 0; block < mBlocks.size(); ++block)
    {
        const float slope = mMixedSlopes[block];
        if (mBackVisible[block] == 0 || !std::isfinite(slope))
        {
            continue;
        }
        // Over the block, a plane through its box with at most this slope lies below `top` under the eye; the
        // margin keeps clear of triangles the driver might see edge on.
        const TerrainBlockBounds& box = mBlocks[block];
        const float dx = std::max(std::fabs(eye.x - box.min.x), std::fabs(eye.x - box.max.x));
        const float dy = std::max(std::fabs(eye.y - box.min.y), std::fabs(eye.y - box.max.y));
        const float top = box.max.z + slope * (dx + dy);
        const float margin = 1.0f + 1e-3f * (dx + dy + std::fabs(eye.z - box.max.z));
        if (std::isfinite(top) && eye.z > top + margin)
        {
            mBackVisible[block] = 0;
        }
    }
}

bool TerrainRenderer::seen(const TerrainBatch& batch) const
{
    const auto ranges = std::span(mRanges).subspan(static_cast<std::size_t>(batch.firstRange),
                                                   static_cast<std::size_t>(batch.rangeCount));
    const std::vector<std::uint8_t>& visible = batch.pass == TerrainPass::MixedBack ? mBackVisible : mBlockVisible;
    return std::any_of(ranges.begin(), ranges.end(),
                       [&visible](const TerrainBlockRange& range)
                       { return visible[static_cast<std::size_t>(range.block)] != 0; });
}

bool TerrainRenderer::drawsGrass(const RenderView& view)
{
    markVisibleBlocks(view);
    return std::any_of(mBatches.begin(), mBatches.end(),
                       [this](const TerrainBatch& batch)
                       { return batch.pass == TerrainPass::Grass && batch.indexCount > 0 && seen(batch); });
}

void TerrainRenderer::visibleGrassBlades(const RenderView& view, std::vector<TerrainBlockBounds>& out)
{
    out.clear();
    if (mGrassBladeFirst.size() != mBlocks.size() + 1)
    {
        return;
    }
    markVisibleBlocks(view);
    for (std::size_t block = 0; block < mBlocks.size(); ++block)
    {
        if (mBlockVisible[block] != 0)
        {
            out.insert(out.end(), mGrassBlades.begin() + mGrassBladeFirst[block],
                       mGrassBlades.begin() + mGrassBladeFirst[block + 1]);
        }
    }
}

void TerrainRenderer::draw(const RenderView& view, const TerrainDrawParams& params, const Samplers& samplers,
                           bool overMarkedBodies)
{
    if (mBatches.empty())
    {
        return;
    }
    gpu::applyViewport(view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight);
    markVisibleBlocks(view);
    const FogKind fog = fogKindOf(view);
    const TerrainPass none = static_cast<TerrainPass>(-1);
    TerrainPass appliedPass = none;
    bool backsMarked = false;
    gpu::Bindings appliedBindings;
    TerrainVertexParams appliedVertex;
    TerrainFragmentParams appliedFragment;
    for (const TerrainBatch& batch : mBatches)
    {
        const Texture* texture = batch.pass == TerrainPass::Overlay ? params.overlayTexture : batch.texture;
        if (texture == nullptr || batch.indexCount <= 0 ||
            (batch.pass == TerrainPass::Mixed && batch.blendTexture == nullptr))
        {
            continue;
        }
        const auto ranges = std::span(mRanges).subspan(static_cast<std::size_t>(batch.firstRange),
                                                       static_cast<std::size_t>(batch.rangeCount));
        if (batch.pass == TerrainPass::MixedBack && !backsMarked)
        {
            markVisibleBacks(view);
            backsMarked = true;
        }
        const std::vector<std::uint8_t>& shown = batch.pass == TerrainPass::MixedBack ? mBackVisible : mBlockVisible;
        const auto visible = [&shown](const TerrainBlockRange& range)
        { return shown[static_cast<std::size_t>(range.block)] != 0; };
        // A batch wholly out of view changes no state.
        if (!seen(batch))
        {
            continue;
        }
        const bool fresh = batch.pass != appliedPass;
        if (fresh)
        {
            gpu::applyPipeline(pipeline(batch.pass, fog, overMarkedBodies));
            appliedPass = batch.pass;
        }
        gpu::Bindings bindings;
        bindings.vertexBuffers[0] = mVertexBuffer;
        bindings.indexBuffer = mIndexBuffer;
        bindings.views[0] = texture->view;
        bindings.views[1] = mLightView;
        bindings.samplers[0] = samplers.forDraw(texture, static_cast<std::int32_t>(SamplerKind::World));
        if (batch.pass == TerrainPass::Mixed)
        {
            bindings.views[2] = batch.blendTexture->view;
            bindings.samplers[1] = samplers.forDraw(batch.blendTexture, static_cast<std::int32_t>(SamplerKind::World));
        }
        if (fresh || !sameBindings(bindings, appliedBindings))
        {
            gpu::applyBindings(bindings);
            appliedBindings = bindings;
        }
        const TerrainVertexParams vertex = terrainVertexParams(batch.pass, *texture, view, params, batch.blendTexture);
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
        // Each run of visible blocks is one draw: their ranges follow each other in the index list.
        for (auto range = ranges.begin(); range != ranges.end();)
        {
            if (!visible(*range))
            {
                ++range;
                continue;
            }
            const std::int32_t first = range->firstIndex;
            std::int32_t count = 0;
            for (; range != ranges.end() && visible(*range); ++range)
            {
                count += range->indexCount;
            }
            gpu::draw(first, count, 1);
        }
    }
}

} // namespace zq

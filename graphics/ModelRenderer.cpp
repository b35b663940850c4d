// The model renderer: bone palette texture, per-layer ordering, instance buffer and instanced draws.
#include "graphics/ModelRenderer.hpp"

#include "graphics/BlendType.hpp"
#include "graphics/LitShader.hpp"
#include "graphics/ModelMesh.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Texture.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace zq
{

namespace
{

constexpr int kInstanceBytes = static_cast<int>(sizeof(ModelInstance));

// Compiled behind the palette's shape (PALETTE_WIDTH, a power of two, PALETTE_WIDTH_SHIFT its log2 and
// PALETTE_TEXELS): the software driver's vertex stage divides integer vectors lane by lane, six times two divisions
// a vertex when the width was a uniform; a known power of two makes them a mask and a shift. With SHARED_BONES 1,
// for a mesh whose every normal takes its vertex's bone, the normal turns by the texels read for the vertex: the
// palette reads are most of the vertex stage's work there. The driver also runs every side of a branch for every
// vertex: SHADING_KIND, the instances' shading kind (0 for the kinds drawn like Plain, -1 to read it per instance),
// WAVE 0 for instances without a wave and LIT 0 for unlit ones leave out the sides their draw never takes.
// SHADOW_REACH and SHADOW_POLE are the planar shadow's flattening (ModelRenderer::kShadowReach, kShadowPole).
constexpr const char* kModelVertexSource = R"(
layout(location = 0) in vec4 PositionBone;   // position, vertex bone
layout(location = 1) in vec4 NormalBone;     // normal, normal bone
layout(location = 2) in vec4 TexCoordSource; // texture coordinates, source vertex
layout(location = 3) in vec4 Origin;
layout(location = 4) in vec4 DrawSkin;
layout(location = 5) in vec4 LightVector;
layout(location = 6) in vec4 Color;
layout(location = 7) in vec4 Shading;
layout(location = 8) in vec4 Chrome;
layout(location = 9) in vec4 Wave;
layout(location = 10) in vec4 Flags;

layout(std140) uniform VertexParams
{
    mat4 ViewProjection;
    mat4 View;
};
uniform sampler2D PaletteTexels;

out vec4 vColor;
out vec2 vTexCoord;
out float vDepth;
flat out vec4 vFlags;

vec4 paletteTexel(int t)
{
    int clamped = clamp(t, 0, PALETTE_TEXELS - 1);
    return texelFetch(PaletteTexels, ivec2(clamped & (PALETTE_WIDTH - 1), clamped >> PALETTE_WIDTH_SHIFT), 0);
}

void main()
{
    vec3 Position = PositionBone.xyz;
    vec3 Normal = NormalBone.xyz;
    vec2 TexCoord = TexCoordSource.xy;
    vec3 Skin = vec3(PositionBone.w, NormalBone.w, TexCoordSource.z);
    int base = int(DrawSkin.x + 0.5);
    int vertexBone = base + 3 * int(floor(Skin.x + 0.5));
#if !SHARED_BONES
    int normalBone = base + 3 * int(floor(Skin.y + 0.5));
#endif
    vec4 v0 = paletteTexel(vertexBone);
    vec4 v1 = paletteTexel(vertexBone + 1);
    vec4 v2 = paletteTexel(vertexBone + 2);
#if SHARED_BONES
    vec4 n0 = v0;
    vec4 n1 = v1;
    vec4 n2 = v2;
#else
    vec4 n0 = paletteTexel(normalBone);
    vec4 n1 = paletteTexel(normalBone + 1);
    vec4 n2 = paletteTexel(normalBone + 2);
#endif

    vec3 rotated = vec3(dot(v0.xyz, Position), dot(v1.xyz, Position), dot(v2.xyz, Position));
    vec3 position = rotated * DrawSkin.y + vec3(v0.w, v1.w, v2.w);
    position = position * Origin.w + Origin.xyz;
    vec3 normal = vec3(dot(n0.xyz, Normal), dot(n1.xyz, Normal), dot(n2.xyz, Normal));

#if WAVE
    if (Wave.y != 0.0)
    {
        position += sin((Skin.z * 931.0 + Wave.x) * 0.007) * normal * Wave.y;
    }
#endif
#if SHADING_KIND < 0
    int kind = int(Shading.x + 0.5);
#else
    const int kind = SHADING_KIND;
#endif
    if (kind == 5)
    {
        vec3 local = position - Origin.xyz;
        position = vec3(local.x + ((local.x + SHADOW_REACH) * local.z) / (local.z - SHADOW_POLE), local.y, 5.0) +
                   Origin.xyz;
    }

    vec4 colour = Color;
#if LIT
    if (LightVector.w > 0.5)
    {
        float intensity = max(dot(LightVector.xyz, normal) * 0.8 + 0.4, 0.2);
        colour.rgb = intensity * Color.rgb;
    }
#endif
    vColor = clamp(colour, 0.0, 1.0);

    if (kind == 2)
    {
        vTexCoord = vec2(normal.z * Chrome.x + Chrome.y, normal.y * Chrome.x + Chrome.z);
    }
    else if (kind == 3)
    {
        vTexCoord = vec2((normal.z + normal.x) * Chrome.x + Chrome.y, (normal.y + normal.x) + Chrome.z);
    }
    else if (kind == 4)
    {
        vTexCoord = vec2(normal.z * Chrome.x + Chrome.y, (normal.y + 1.0) * Chrome.x);
    }
    else
    {
        vTexCoord = TexCoord + Shading.yz;
    }

    vDepth = -(View * vec4(position, 1.0)).z;
    vFlags = Flags;
    gl_Position = ViewProjection * vec4(position, 1.0);
}
)";

constexpr const char* kFragmentHead = R"(#version 330
layout(std140) uniform FragmentParams
{
    vec4 Fog;
    vec4 FogRange;
};
uniform sampler2D Image;

in vec4 vColor;
in vec2 vTexCoord;
in float vDepth;
flat in vec4 vFlags;
out vec4 FragColor;

)";

// Compiled once per variant, behind the defines TEXTURED and ALPHA_TEST (0 or 1) and FOG (a FogKind, or none to
// pick it at run time): the software driver samples the texture of a draw that never uses it (at up to the
// anisotropy's probes a pixel, and without bound where a planar shadow squeezes the texture coordinates), shades a
// draw whose shader may discard before it tests depth, and works out every kind of fog where the shader branches
// between them; a variant without those steps leaves them out. A variant also knows the instance's flags (its
// draws sample, cut at the one threshold and, with the fog kind none for the blends without fog, are fogged), so
// that it tests none of them per pixel: KNOWN_FLAGS with ALPHA_CUT; the shader that picks at run time reads them.
constexpr const char* kFragmentMain = R"(
#if KNOWN_FLAGS
#define SAMPLES true
#define CUT ALPHA_CUT
#define FOGGED true
#else
#define SAMPLES (vFlags.y > 0.5)
#define CUT vFlags.x
#define FOGGED (vFlags.z > 0.5)
#endif

void main()
{
    vec4 colour = vColor;
#if TEXTURED
    if (SAMPLES)
    {
        colour *= texture(Image, vTexCoord);
    }
#endif
#if ALPHA_TEST
    if (CUT > 0.0 && colour.a <= CUT)
    {
        discard;
    }
#endif
    if (FOGGED)
    {
        colour.rgb = fogged(colour.rgb, vDepth);
    }
    FragColor = colour;
}
)";

struct VertexParams
{
    std::array<float, 16> viewProjection;
    std::array<float, 16> view;
};
static_assert(sizeof(VertexParams) == 128);
static_assert(std::has_single_bit(static_cast<std::uint32_t>(ModelRenderer::kPaletteWidth)));

struct FragmentParams
{
    std::array<float, 4> fog;
    std::array<float, 4> fogRange;
};
static_assert(sizeof(FragmentParams) == 32);

/// Items of one instance: same palette base, position and scale (compared as floats; -0 equals 0).
struct InstanceKey
{
    std::int32_t paletteBase;
    float x;
    float y;
    float z;
    float scale;

    bool operator==(const InstanceKey& o) const
    {
        return paletteBase == o.paletteBase && x == o.x && y == o.y && z == o.z && scale == o.scale;
    }
};

struct InstanceKeyHash
{
    std::size_t operator()(const InstanceKey& k) const noexcept
    {
        std::uint64_t h = 0xcbf29ce484222325ull;
        const auto mix = [&h](std::uint32_t v)
        {
            h ^= v;
            h *= 0x100000001b3ull;
        };
        mix(static_cast<std::uint32_t>(k.paletteBase));
        for (const float f : {k.x, k.y, k.z, k.scale})
        {
            mix(std::bit_cast<std::uint32_t>(f + 0.0f)); // -0 and 0 hash alike
        }
        return h;
    }
};

struct InstanceState
{
    bool blendedSeen = false;
    std::uint64_t meshBits = 0;
};

bool sameBindings(const gpu::Bindings& a, const gpu::Bindings& b)
{
    for (int i = 0; i < 2; ++i)
    {
        if (a.vertexBuffers[i].id != b.vertexBuffers[i].id || a.vertexBufferOffsets[i] != b.vertexBufferOffsets[i] ||
            a.views[i].id != b.views[i].id)
        {
            return false;
        }
    }
    return a.indexBuffer.id == b.indexBuffer.id && a.samplers[0].id == b.samplers[0].id;
}

// Of the sorted draws, those that write depth and are no shadow: they may be drawn before the ground they hide.
bool depthFirst(const MeshDraw& draw)
{
    return ModelRenderer::effectiveDepthWrite(draw.blend, draw.depthWrite) &&
           draw.shading != static_cast<std::int32_t>(ShadingKind::Shadow);
}

bool sameRun(const MeshDraw& a, const MeshDraw& b)
{
    return a.mesh == b.mesh && a.meshIndex == b.meshIndex && a.texture == b.texture && a.samplerKind == b.samplerKind &&
           a.blend == b.blend && ModelRenderer::shaderVariant(a) == ModelRenderer::shaderVariant(b) &&
           ModelRenderer::effectiveDepthWrite(a.blend, a.depthWrite) ==
               ModelRenderer::effectiveDepthWrite(b.blend, b.depthWrite);
}

} // namespace

ModelRenderer::ModelRenderer()
{
    mPalette.reserve(std::size_t{16384} * 4);

    const VertexTable palette = makeVertexTable(kPaletteWidth, kPaletteRows, gpu::PixelFormat::Rgba32F, "bone palette");
    mPaletteImage = palette.image;
    mPaletteView = palette.view;
}

ModelRenderer::~ModelRenderer()
{
    for (const auto& [key, pipe] : mPipelines)
    {
        gpu::destroyPipeline(pipe);
    }
    gpu::destroyBuffer(mInstanceBuffer);
    gpu::destroyView(mPaletteView);
    gpu::destroyImage(mPaletteImage);
    for (const gpu::Shader made : mShaders)
    {
        gpu::destroyShader(made);
    }
}

void ModelRenderer::beginFrame()
{
    mItems.clear();
    mInstances.clear();
    mDrawInstances.clear();
    mOrder.clear();
    mLayerRanges.clear();
    mPalette.clear();
    layer = 0;
    mPaletteCount = 0;
    mFirstTiles = nullptr;
}

void ModelRenderer::limitDepthFirst(std::int32_t whichLayer, const RenderView& view, const DepthTiles& inFront)
{
    mFirstTiles = &inFront;
    mFirstLayer = whichLayer;
    mFirstViewProjection = multiply(view.projection, view.view);
    mFirstWidth = static_cast<float>(view.viewportWidth);
    mFirstHeight = static_cast<float>(view.viewportHeight);
}

bool ModelRenderer::localBox(const MeshDraw& draw, Vec3& low, Vec3& high) const
{
    const MeshReaches& reaches = draw.mesh->reaches;
    const auto mesh = static_cast<std::size_t>(draw.meshIndex);
    if (draw.waveAmplitude != 0.0f || mesh + 1 >= reaches.first.size() ||
        reaches.first[mesh] == reaches.first[mesh + 1])
    {
        return false;
    }
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    low = {kInfinity, kInfinity, kInfinity};
    high = {-kInfinity, -kInfinity, -kInfinity};
    for (std::uint32_t r = reaches.first[mesh]; r < reaches.first[mesh + 1]; ++r)
    {
        const BoneReach& reach = reaches.reaches[r];
        // The three texels the shader fetches, each clamped as it clamps them; one not written this frame is
        // not known.
        std::array<const float*, 3> rows{};
        for (std::int32_t i = 0; i < 3; ++i)
        {
            const std::int64_t texel = std::clamp<std::int64_t>(
                std::int64_t{draw.paletteBase} + 3 * std::int64_t{reach.bone} + i, 0, kMaxPaletteTexels - 1);
            if (texel >= mPaletteCount)
            {
                return false;
            }
            rows[static_cast<std::size_t>(i)] = mPalette.data() + texel * 4;
        }
        // The reach's box turned by the bone: its centre goes where the bone takes it, and along each axis it
        // stretches by the absolute values of that row.
        const Vec3 middle{(reach.min.x + reach.max.x) * 0.5f, (reach.min.y + reach.max.y) * 0.5f,
                          (reach.min.z + reach.max.z) * 0.5f};
        const Vec3 half{(reach.max.x - reach.min.x) * 0.5f, (reach.max.y - reach.min.y) * 0.5f,
                        (reach.max.z - reach.min.z) * 0.5f};
        std::array<float, 3> centre{};
        std::array<float, 3> extent{};
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            const float* row = rows[axis];
            const float turned = row[0] * middle.x + row[1] * middle.y + row[2] * middle.z;
            const float stretch = std::fabs(row[0]) * half.x + std::fabs(row[1]) * half.y + std::fabs(row[2]) * half.z;
            centre[axis] = (turned * draw.skinScale + row[3]) * draw.scale;
            extent[axis] = stretch * std::fabs(draw.skinScale * draw.scale);
            if (!std::isfinite(centre[axis]) || !std::isfinite(extent[axis]))
            {
                return false;
            }
        }
        low = {std::min(low.x, centre[0] - extent[0]), std::min(low.y, centre[1] - extent[1]),
               std::min(low.z, centre[2] - extent[2])};
        high = {std::max(high.x, centre[0] + extent[0]), std::max(high.y, centre[1] + extent[1]),
                std::max(high.z, centre[2] + extent[2])};
    }
    return std::isfinite(low.x + low.y + low.z + high.x + high.y + high.z);
}

ScreenBox ModelRenderer::drawBox(const MeshDraw& draw) const
{
    Vec3 low;
    Vec3 high;
    if (!localBox(draw, low, high))
    {
        return {};
    }
    const Vec3 origin = draw.position;
    low = {origin.x + low.x, origin.y + low.y, origin.z + low.z};
    high = {origin.x + high.x, origin.y + high.y, origin.z + high.z};
    if (!std::isfinite(low.x + low.y + low.z + high.x + high.y + high.z))
    {
        return {};
    }
    return screenBox(mFirstViewProjection, mFirstWidth, mFirstHeight, low, high);
}

bool ModelRenderer::shadowBeforeFog(const MeshDraw& draw, const RenderView& view) const
{
    // Black under linear fog stays black to the byte where the fog's factor is 1, at every depth up to its start.
    if (!readsPositionsOnly(draw) || draw.colour[0] != 0.0f || draw.colour[1] != 0.0f || draw.colour[2] != 0.0f ||
        fogKindOf(view) != FogKind::Linear || !(view.fogEnd - view.fogStart >= 1.0f))
    {
        return false;
    }
    Vec3 low;
    Vec3 high;
    // The flattening below is monotonic along z only on one side of its pole.
    if (!localBox(draw, low, high) || !(high.z < kShadowPole - 1000.0f))
    {
        return false;
    }
    // The shader's flattening moves x by z and keeps y: linear in x and monotonic in z, so the flattened box's x
    // reaches its ends at the box's corners.
    const auto flattened = [](float x, float z) { return x + ((x + kShadowReach) * z) / (z - kShadowPole); };
    const std::array<float, 4> xs{flattened(low.x, low.z), flattened(low.x, high.z), flattened(high.x, low.z),
                                  flattened(high.x, high.z)};
    const float z = draw.position.z + 5.0f;
    const Matrix4x4& v = view.view;
    float deepest = -std::numeric_limits<float>::infinity();
    for (const float x : xs)
    {
        for (const float y : {low.y, high.y})
        {
            const Vec3 p{draw.position.x + x, draw.position.y + y, z};
            deepest = std::max(deepest, -(v.at(2, 0) * p.x + v.at(2, 1) * p.y + v.at(2, 2) * p.z + v.at(2, 3)));
        }
    }
    // Room for the driver's rounding of the depth it interpolates.
    return std::isfinite(deepest) && deepest + 1.0f + std::fabs(deepest) * 1e-3f < view.fogStart;
}

const ModelRenderer::LayerRange* ModelRenderer::findLayer(std::int32_t whichLayer) const
{
    const auto range = std::find_if(mLayerRanges.begin(), mLayerRanges.end(),
                                    [whichLayer](const LayerRange& r) { return r.layer == whichLayer; });
    return range == mLayerRanges.end() ? nullptr : &*range;
}

std::int32_t ModelRenderer::depthFirstCount(std::int32_t whichLayer) const
{
    const LayerRange* range = findLayer(whichLayer);
    return range == nullptr ? 0 : range->depthFirstSplit - range->depthFirst;
}

void ModelRenderer::splitDepthFirst(LayerRange& range)
{
    range.depthFirstSplit = range.depthFirstEnd;
    if (mFirstTiles == nullptr || range.layer != mFirstLayer || mFirstTiles->empty() ||
        range.depthFirst == range.depthFirstEnd)
    {
        return;
    }
    const auto from = static_cast<std::size_t>(range.depthFirst - range.first);
    const auto count = static_cast<std::size_t>(range.depthFirstEnd - range.depthFirst);
    // Each draw that goes after the ground is compared with every one that may not: beyond this many, all go after.
    constexpr std::size_t kMaxTested = 1024;
    mAfter.assign(count, 1);
    if (count <= kMaxTested)
    {
        mBoxes.clear();
        for (std::size_t i = 0; i < count; ++i)
        {
            mBoxes.push_back(drawBox(mItems[static_cast<std::size_t>(mScratch[from + i])].draw));
            mAfter[i] = mFirstTiles->nothingInFront(mBoxes[i]) ? 0 : 1;
        }
        // A draw that goes first and one after it that goes after the ground keep their order; one that goes first
        // and may meet an earlier one that goes after at a common pixel and depth would win ties it lost: it goes
        // after too.
        for (std::size_t i = 0; i < count; ++i)
        {
            for (std::size_t earlier = 0; earlier < i && mAfter[i] == 0; ++earlier)
            {
                if (mAfter[earlier] != 0 && overlap(mBoxes[i], mBoxes[earlier]))
                {
                    mAfter[i] = 1;
                }
            }
        }
    }
    mUnsorted.clear();
    std::size_t firstCount = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::int32_t index = mScratch[from + i];
        if (mAfter[i] == 0)
        {
            mScratch[from + firstCount++] = index;
        }
        else
        {
            mUnsorted.push_back(index);
        }
    }
    std::copy(mUnsorted.begin(), mUnsorted.end(), mScratch.begin() + static_cast<std::ptrdiff_t>(from + firstCount));
    range.depthFirstSplit = range.depthFirst + static_cast<std::int32_t>(firstCount);
}

std::int32_t ModelRenderer::addBonePalette(std::span<const Matrix3x4> bones)
{
    const std::int64_t needed = static_cast<std::int64_t>(bones.size()) * 3;
    if (mPaletteCount + needed > kMaxPaletteTexels)
    {
        return 0;
    }
    const std::int32_t base = mPaletteCount;
    for (const Matrix3x4& bone : bones)
    {
        mPalette.insert(mPalette.end(), bone.m.begin(), bone.m.end());
    }
    mPaletteCount += static_cast<std::int32_t>(needed);
    return base;
}

bool ModelRenderer::effectiveDepthWrite(std::int32_t blend, bool depthWrite)
{
    if (blend == 0 || blend == 1)
    {
        return depthWrite;
    }
    return blend == 5;
}

std::int32_t ModelRenderer::shaderVariant(const MeshDraw& draw)
{
    const bool shared = draw.mesh != nullptr && draw.meshIndex >= 0 &&
                        static_cast<std::size_t>(draw.meshIndex) < draw.mesh->ranges.size() &&
                        draw.mesh->ranges[static_cast<std::size_t>(draw.meshIndex)].normalsOnVertexBones;
    // The shader's kinds other than Chrome, Chrome2, Shiny and Shadow take the plain path.
    const bool ownPath = draw.shading >= static_cast<std::int32_t>(ShadingKind::Chrome) &&
                         draw.shading <= static_cast<std::int32_t>(ShadingKind::Shadow);
    const std::int32_t shading = ownPath ? draw.shading : kPlainShading;
    return (textured(draw) ? kTexturedVariant : 0) | (draw.alphaTest ? kAlphaTestVariant : 0) |
           (shared ? kSharedBonesVariant : 0) | (draw.waveAmplitude != 0.0f ? kWaveVariant : 0) |
           (lit(draw) ? kLitVariant : 0) | kShadingVariantStep * shading;
}

std::int32_t ModelRenderer::pipelineKey(const MeshDraw& draw)
{
    return (effectiveDepthWrite(draw.blend, draw.depthWrite) ? 1 : 0) + 2 * draw.blend +
           kVariantKeyStep * shaderVariant(draw);
}

bool ModelRenderer::fogged(std::int32_t blend)
{
    return blend != 2 && blend != 4;
}

bool ModelRenderer::lit(const MeshDraw& draw)
{
    return draw.lit && draw.shading == static_cast<std::int32_t>(ShadingKind::Plain);
}

bool ModelRenderer::readsPositionsOnly(const MeshDraw& draw)
{
    // The shadow's shader takes its colour, fog and flags from the instance and its place from the position and
    // the vertex bone; the normal and the texture coordinates feed only the texture and the wave.
    return draw.shading == static_cast<std::int32_t>(ShadingKind::Shadow) && !textured(draw) &&
           draw.waveAmplitude == 0.0f;
}

bool ModelRenderer::textured(const MeshDraw& draw)
{
    return draw.texture != nullptr && draw.shading != static_cast<std::int32_t>(ShadingKind::Flat);
}

ModelInstance ModelRenderer::makeInstance(const MeshDraw& d)
{
    ModelInstance i{};
    i.origin = {d.position.x, d.position.y, d.position.z, d.scale};
    i.drawSkin = {static_cast<float>(d.paletteBase), d.skinScale, 0.0f, 0.0f};
    i.lightVector = {d.lightVector.x, d.lightVector.y, d.lightVector.z, lit(d) ? 1.0f : 0.0f};
    i.color = d.colour;
    const float shading = d.shading >= 1 && d.shading <= 5 ? static_cast<float>(d.shading) : 0.0f;
    i.shading = {shading, d.uvOffset[0], d.uvOffset[1], 0.0f};
    i.chrome = {d.chrome[0], d.chrome[1], d.chrome[2], 0.0f};
    i.wave = {d.wavePhase, d.waveAmplitude, 0.0f, 0.0f};
    i.flags = {d.alphaTest ? kAlphaCut : 0.0f, textured(d) ? 1.0f : 0.0f, fogged(d.blend) ? 1.0f : 0.0f, 0.0f};
    return i;
}

void ModelRenderer::submit(const MeshDraw& draw)
{
    if (draw.mesh == nullptr || draw.mesh->vertexBuffer.id == 0 || draw.meshIndex < 0 ||
        static_cast<std::size_t>(draw.meshIndex) >= draw.mesh->ranges.size() ||
        draw.mesh->ranges[static_cast<std::size_t>(draw.meshIndex)].indexCount == 0)
    {
        return;
    }
    mItems.push_back({layer, draw});
    mInstances.push_back(makeInstance(draw));
}

void ModelRenderer::order()
{
    const std::size_t count = mItems.size();
    mSortable.assign(count, false);
    mOrder.clear();
    mLayerRanges.clear();

    mLayers.clear();
    for (const Item& item : mItems)
    {
        if (std::find(mLayers.begin(), mLayers.end(), item.layer) == mLayers.end())
        {
            mLayers.push_back(item.layer);
        }
    }

    for (const std::int32_t current : mLayers)
    {
        mScratch.clear();
        for (std::size_t i = 0; i < count; ++i)
        {
            if (mItems[i].layer == current)
            {
                mScratch.push_back(static_cast<std::int32_t>(i));
            }
        }
        // A fresh, empty table for the layer: at least twice as many slots as items, so probing ends.
        std::size_t slots = std::max<std::size_t>(mInstanceTable.size(), 64);
        while (slots < mScratch.size() * 2)
        {
            slots *= 2;
        }
        if (slots != mInstanceTable.size())
        {
            mInstanceTable.assign(slots, InstanceSlot{});
            mInstanceGeneration = 0;
        }
        if (++mInstanceGeneration == 0)
        {
            std::fill(mInstanceTable.begin(), mInstanceTable.end(), InstanceSlot{});
            mInstanceGeneration = 1;
        }
        const std::size_t mask = slots - 1;
        for (const std::int32_t index : mScratch)
        {
            const MeshDraw& d = mItems[static_cast<std::size_t>(index)].draw;
            if (d.shading == static_cast<std::int32_t>(ShadingKind::Shadow))
            {
                mSortable[static_cast<std::size_t>(index)] = d.blend == 0;
                continue;
            }
            const InstanceKey key{d.paletteBase, d.position.x, d.position.y, d.position.z, d.scale};
            std::size_t at = InstanceKeyHash()(key) & mask;
            for (;; at = (at + 1) & mask)
            {
                InstanceSlot& slot = mInstanceTable[at];
                if (slot.generation != mInstanceGeneration)
                {
                    slot = InstanceSlot{key.paletteBase, key.x, key.y, key.z, key.scale, mInstanceGeneration};
                    break;
                }
                if (InstanceKey{slot.paletteBase, slot.x, slot.y, slot.z, slot.scale} == key)
                {
                    break;
                }
            }
            InstanceSlot& state = mInstanceTable[at];
            const std::uint64_t bit = std::uint64_t{1} << std::min(d.meshIndex, 63);
            mSortable[static_cast<std::size_t>(index)] =
                d.blend == 0 && !state.blendedSeen && (state.meshBits & bit) == 0;
            if (d.blend == 0)
            {
                state.meshBits |= bit;
            }
            else
            {
                state.blendedSeen = true;
            }
        }
        // Sortable items first, each part in submission order (without the temporary buffer that the
        // standard stable algorithms would allocate every frame).
        mUnsorted.clear();
        std::size_t sortableCount = 0;
        for (const std::int32_t index : mScratch)
        {
            if (mSortable[static_cast<std::size_t>(index)])
            {
                mScratch[sortableCount++] = index;
            }
            else
            {
                mUnsorted.push_back(index);
            }
        }
        std::copy(mUnsorted.begin(), mUnsorted.end(), mScratch.begin() + static_cast<std::ptrdiff_t>(sortableCount));
        // The sortable part is in increasing item order, so ties broken by the item index keep the order a
        // stable sort would.
        std::sort(mScratch.begin(), mScratch.begin() + static_cast<std::ptrdiff_t>(sortableCount),
                  [this](std::int32_t ia, std::int32_t ib)
                  {
                      const MeshDraw& a = mItems[static_cast<std::size_t>(ia)].draw;
                      const MeshDraw& b = mItems[static_cast<std::size_t>(ib)].draw;
                      const bool da = depthFirst(a);
                      const bool db = depthFirst(b);
                      if (da != db)
                      {
                          return !da;
                      }
                      // Keys that keep one mesh's draws together as their addresses would, but order them the
                      // same whatever the heap's layout: where equal depths meet, the later draw wins.
                      if (a.mesh != b.mesh)
                      {
                          return a.mesh->loadOrder < b.mesh->loadOrder;
                      }
                      if (a.meshIndex != b.meshIndex)
                      {
                          return a.meshIndex < b.meshIndex;
                      }
                      if (a.texture != b.texture)
                      {
                          const std::uint32_t ta = a.texture != nullptr ? a.texture->image.id : 0;
                          const std::uint32_t tb = b.texture != nullptr ? b.texture->image.id : 0;
                          if (ta != tb)
                          {
                              return ta < tb;
                          }
                      }
                      if (a.samplerKind != b.samplerKind)
                      {
                          return a.samplerKind < b.samplerKind;
                      }
                      return ia < ib;
                  });
        LayerRange range;
        range.layer = current;
        range.first = static_cast<std::int32_t>(mOrder.size());
        // The depth-first draws close the sorted part.
        range.depthFirstEnd = range.first + static_cast<std::int32_t>(sortableCount);
        range.depthFirst = range.depthFirstEnd;
        while (
            range.depthFirst > range.first &&
            depthFirst(
                mItems[static_cast<std::size_t>(mScratch[static_cast<std::size_t>(range.depthFirst - 1 - range.first)])]
                    .draw))
        {
            --range.depthFirst;
        }
        splitDepthFirst(range);
        mOrder.insert(mOrder.end(), mScratch.begin(), mScratch.end());
        range.end = static_cast<std::int32_t>(mOrder.size());
        mLayerRanges.push_back(range);
    }

    mDrawInstances.clear();
    for (const std::int32_t index : mOrder)
    {
        mDrawInstances.push_back(mInstances[static_cast<std::size_t>(index)]);
    }
}

void ModelRenderer::upload()
{
    const std::int32_t rows = std::max((mPaletteCount + kPaletteWidth - 1) / kPaletteWidth, 1);
    const std::size_t rowFloats = std::size_t{kPaletteWidth} * 4;
    mPalette.resize(static_cast<std::size_t>(rows) * rowFloats, 0.0f);
    // Only the rows in use are written; the rest of the texture keeps older texels, which no draw of this
    // frame reads.
    mUploadedRows = rows;
    gpu::ImageData data;
    data.mipLevels[0] = {mPalette.data(), mPalette.size() * sizeof(float)};
    gpu::updateImage(mPaletteImage, data);

    if (mItems.empty())
    {
        return;
    }
    order();

    const auto count = static_cast<std::int32_t>(mDrawInstances.size());
    if (count > mInstanceCapacity)
    {
        gpu::destroyBuffer(mInstanceBuffer);
        std::int32_t capacity = std::max(kMinInstanceCapacity, mInstanceCapacity * 2);
        while (capacity < count)
        {
            capacity *= 2;
        }
        mInstanceCapacity = capacity;
        gpu::BufferDesc desc;
        desc.size = static_cast<std::size_t>(capacity) * sizeof(ModelInstance);
        desc.type = gpu::BufferType::VertexBuffer;
        desc.usage = gpu::Usage::Stream;
        desc.label = "model instances";
        mInstanceBuffer = gpu::makeBuffer(desc);
    }
    gpu::updateBuffer(mInstanceBuffer, {mDrawInstances.data(), mDrawInstances.size() * sizeof(ModelInstance)});
}

gpu::Pipeline ModelRenderer::pipeline(std::int32_t key)
{
    const auto found = mPipelines.find(key);
    if (found != mPipelines.end())
    {
        return found->second;
    }
    const std::int32_t blend = key % kVariantKeyStep / 2;
    gpu::PipelineDesc desc;
    desc.shader = shader(key % kMarkKey / kVariantKeyStep, key / kFogKeyStep);
    const std::int32_t stencil = key % kFogKeyStep;
    desc.layout.buffers[0] = {static_cast<int>(sizeof(ModelVertex)), gpu::VertexStep::PerVertex, 0};
    desc.layout.buffers[1] = {kInstanceBytes, gpu::VertexStep::PerInstance, 0};
    desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float4};
    desc.layout.attrs[1] = {0, 16, gpu::VertexFormat::Float4};
    desc.layout.attrs[2] = {0, 32, gpu::VertexFormat::Float4};
    for (int i = 0; i < 8; ++i)
    {
        desc.layout.attrs[3 + i] = {1, 16 * i, gpu::VertexFormat::Float4};
    }
    desc.depth.compare = gpu::CompareFunc::LessEqual;
    desc.depth.writeEnabled = (key & 1) != 0;
    if (stencil >= kUnmarkedKey)
    {
        desc.stencil = {true, gpu::CompareFunc::Equal, gpu::StencilOp::Keep, 0};
    }
    else if (stencil >= kMarkKey)
    {
        desc.stencil = {true, gpu::CompareFunc::Always, gpu::StencilOp::Replace, 1};
    }
    desc.color.blend = blendState(blend);
    desc.indexType = gpu::IndexType::Uint32;
    desc.cullMode = blend == 0 || blend == 5 ? gpu::CullMode::Back : gpu::CullMode::None;
    desc.faceWinding = gpu::FaceWinding::Ccw;
    desc.label = "model";
    const gpu::Pipeline made = gpu::makePipeline(desc);
    mPipelines.emplace(key, made);
    return made;
}

gpu::Shader ModelRenderer::shader(std::int32_t variant, std::int32_t fogSlot)
{
    gpu::Shader& made = mShaders[static_cast<std::size_t>(variant + kVariants * fogSlot)];
    if (made.id != 0)
    {
        return made;
    }
    const std::string fragment =
        std::string(kFragmentHead) + "#define TEXTURED " + std::to_string((variant & kTexturedVariant) != 0 ? 1 : 0) +
        "\n#define ALPHA_TEST " + std::to_string((variant & kAlphaTestVariant) != 0 ? 1 : 0) + "\n" +
        (fogSlot != kAnyFog ? "#define FOG " + std::to_string(fogSlot) + "\n#define KNOWN_FLAGS 1\n#define ALPHA_CUT " +
                                  std::to_string(kAlphaCut) + "\n"
                            : std::string("#define KNOWN_FLAGS 0\n")) +
        kFogGlsl + kFragmentMain;
    const std::int32_t shading = variant / kShadingVariantStep;
    const std::string vertex =
        "#version 330\n#define PALETTE_WIDTH " + std::to_string(kPaletteWidth) + "\n#define PALETTE_WIDTH_SHIFT " +
        std::to_string(std::countr_zero(static_cast<std::uint32_t>(kPaletteWidth))) + "\n#define PALETTE_TEXELS " +
        std::to_string(kMaxPaletteTexels) + "\n#define SHADOW_REACH " + std::to_string(kShadowReach) +
        "\n#define SHADOW_POLE " + std::to_string(kShadowPole) + "\n#define SHARED_BONES " +
        std::to_string((variant & kSharedBonesVariant) != 0 ? 1 : 0) + "\n#define WAVE " +
        std::to_string((variant & kWaveVariant) != 0 ? 1 : 0) + "\n#define LIT " +
        std::to_string((variant & kLitVariant) != 0 ? 1 : 0) + "\n#define SHADING_KIND " +
        std::to_string(shading == kAnyShading     ? -1
                       : shading == kPlainShading ? 0
                                                  : shading) +
        "\n" + kModelVertexSource;
    made = makeLitShader(vertex.c_str(), fragment.c_str(), sizeof(VertexParams), sizeof(FragmentParams),
                         "PaletteTexels", "model");
    return made;
}

void ModelRenderer::render(const RenderView& view, const Samplers& samplers, const Texture& fallback,
                           std::int32_t whichLayer, Part part)
{
    const LayerRange* range = findLayer(whichLayer);
    if (range == nullptr || range->first == range->end || mInstanceBuffer.id == 0)
    {
        return;
    }
    switch (part)
    {
    case Part::All:
        renderRange(view, samplers, fallback, range->first, range->end);
        break;
    case Part::DepthFirst:
        renderRange(view, samplers, fallback, range->depthFirst, range->depthFirstSplit, kMarkKey);
        break;
    case Part::Rest:
        renderRange(view, samplers, fallback, range->first, range->depthFirst, kUnmarkedKey);
        renderRange(view, samplers, fallback, range->depthFirstSplit, range->end);
        break;
    }
}

void ModelRenderer::renderRange(const RenderView& view, const Samplers& samplers, const Texture& fallback,
                                std::int32_t from, std::int32_t to, std::int32_t stencilKey)
{
    if (from >= to)
    {
        return;
    }
    gpu::applyViewport(view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight);

    VertexParams vertexParams{};
    vertexParams.viewProjection = multiply(view.projection, view.view).m;
    vertexParams.view = view.view.m;
    FragmentParams fragmentParams{};
    fragmentParams.fog = view.fogColour;
    fragmentParams.fogRange = {view.fogStart, view.fogEnd, 0.0f, 0.0f};

    const std::int32_t viewFog = static_cast<std::int32_t>(fogKindOf(view));
    bool anyPipeline = false;
    std::int32_t appliedKey = 0;
    gpu::Bindings applied;
    std::int32_t position = from;
    while (position < to)
    {
        const MeshDraw& first = mItems[static_cast<std::size_t>(mOrder[static_cast<std::size_t>(position)])].draw;
        std::int32_t runEnd = position + 1;
        while (runEnd < to &&
               sameRun(mItems[static_cast<std::size_t>(mOrder[static_cast<std::size_t>(runEnd)])].draw,
                       mItems[static_cast<std::size_t>(mOrder[static_cast<std::size_t>(runEnd - 1)])].draw))
        {
            ++runEnd;
        }

        std::int32_t fog = !splitShaders         ? kAnyFog
                           : fogged(first.blend) ? viewFog
                                                 : static_cast<std::int32_t>(FogKind::None);
        if (splitShaders && unfogNearShadows && fog == static_cast<std::int32_t>(FogKind::Linear) &&
            readsPositionsOnly(first))
        {
            // The run's near and far instances take turns as draws of their own, in their order, the near ones
            // without the fog: the same pixels in the same order.
            const auto nearAt = [&](std::int32_t at) {
                return shadowBeforeFog(mItems[static_cast<std::size_t>(mOrder[static_cast<std::size_t>(at)])].draw,
                                       view);
            };
            const bool near = nearAt(position);
            std::int32_t end = position + 1;
            while (end < runEnd && nearAt(end) == near)
            {
                ++end;
            }
            runEnd = end;
            fog = near ? static_cast<std::int32_t>(FogKind::None) : fog;
        }
        const std::int32_t key =
            (splitShaders ? pipelineKey(first)
                          : pipelineKey(first) % kVariantKeyStep + kVariantKeyStep * kFullVariant) +
            stencilKey + kFogKeyStep * fog;
        bool freshPipeline = false;
        if (!anyPipeline || key != appliedKey)
        {
            gpu::applyPipeline(pipeline(key));
            anyPipeline = true;
            appliedKey = key;
            freshPipeline = true;
        }

        gpu::Bindings bindings;
        bindings.vertexBuffers[0] = first.mesh->vertexBuffer;
        bindings.vertexBuffers[1] = mInstanceBuffer;
        bindings.vertexBufferOffsets[1] = position * kInstanceBytes;
        bindings.indexBuffer = first.mesh->indexBuffer;
        bindings.views[0] = first.texture != nullptr ? first.texture->view : fallback.view;
        bindings.views[1] = mPaletteView;
        bindings.samplers[0] = samplers.forDraw(first.texture, first.samplerKind);
        if (freshPipeline || !sameBindings(bindings, applied))
        {
            gpu::applyBindings(bindings);
            applied = bindings;
        }
        if (freshPipeline)
        {
            gpu::applyUniforms(0, {&vertexParams, sizeof vertexParams});
            gpu::applyUniforms(1, {&fragmentParams, sizeof fragmentParams});
        }
        const MeshRange& mesh = first.mesh->ranges[static_cast<std::size_t>(first.meshIndex)];
        const std::uint32_t firstIndex =
            cornersByPosition && readsPositionsOnly(first) ? mesh.positionFirstIndex : mesh.firstIndex;
        gpu::draw(static_cast<int>(firstIndex), static_cast<int>(mesh.indexCount), runEnd - position);
        position = runEnd;
    }
}

} // namespace zq

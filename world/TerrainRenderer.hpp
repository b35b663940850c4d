// The terrain: one static mesh built from a map's grids, drawn with its own shaders in passes, lit from a
// 256 x 256 light image refilled every frame so that dynamic lights need no rebuild.
#pragma once

#include "core/Math.hpp"
#include "graphics/LitShader.hpp"
#include "graphics/gpu/Gpu.hpp"
#include "world/MapFiles.hpp"
#include "world/TerrainSource.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

struct RenderView;
class Samplers;
class Texture;

/// The passes in their drawing order. A blended cell draws either as Base under Blend (the two-pass ground) or as
/// one Mixed quad, which gives the same picture at half the rasterising.
enum class TerrainPass : std::int32_t
{
    Base = 0,      ///< the cell's ground tile, opaque
    Mixed = 1,     ///< the cell's ground tile with tile layer 2 over it by the alpha layer, front faces in one draw
    MixedBack = 2, ///< the back faces of the Mixed quads: tile layer 2 alone over what is there, as Blend has them
    Blend = 3,     ///< tile layer 2 over layer 1 by the alpha layer
    Overlay = 4,   ///< the additive water overlay of the underwater map
    Grass = 5,
};
inline constexpr std::size_t kTerrainPasses = 6;

/// Vertex modes: 0 plain, 1 scrolling texture (water), 2 swaying in the wind (grass tops), 3 the alpha as a grey
/// level without the light image (the underwater overlay), 4 a Mixed quad whose ground tile scrolls (water) under a
/// layer 2 that does not (mode 1 on a Mixed quad scrolls both).
struct TerrainVertex
{
    float x = 0.0f; // world units
    float y = 0.0f;
    float z = 0.0f;
    float cellX = 0.0f; // the cell whose light the vertex takes
    float cellY = 0.0f;
    float u = 0.0f; // before scaling
    float v = 0.0f;
    float alpha = 0.0f;
    float mode = 0.0f;
};
static_assert(sizeof(TerrainVertex) == 36);

/// One pass and texture (none for the overlay pass, which takes the frame's) over an index range, its quads in
/// the cells' row order; its block ranges are ranges[firstRange .. firstRange + rangeCount) of the mesh. A
/// MixedBack batch draws the indices and ranges of the Mixed batch with its blendTexture.
struct TerrainBatch
{
    TerrainPass pass = TerrainPass::Base;
    const Texture* texture = nullptr;
    const Texture* blendTexture = nullptr; ///< a Mixed batch's tile layer 2, over `texture`
    std::int32_t firstIndex = 0;
    std::int32_t indexCount = 0;
    std::int32_t firstRange = 0;
    std::int32_t rangeCount = 0;
};

/// The indices of one batch that belong to one terrain block.
struct TerrainBlockRange
{
    std::int32_t block = 0; ///< index into TerrainMesh::blocks
    std::int32_t firstIndex = 0;
    std::int32_t indexCount = 0;
};

/// The box around everything a terrain block draws, grass blades and their sway included.
struct TerrainBlockBounds
{
    Vec3 min;
    Vec3 max;
};

/// What the owner gives every frame.
struct TerrainDrawParams
{
    float scrollPhase = 0.0f;
    float windPhase = 0.0f;
    float windFrequency = 0.0f;
    const Texture* overlayTexture = nullptr; // for every overlay batch; may be null
};

/// A terrain block is a run of 16 neighbouring cells of one row, the unit in which the draw leaves out what the
/// camera cannot see. A batch's quads of one block follow each other in its indices, so leaving blocks out keeps
/// the order of the rest. Block b holds cells (16 (b mod 16) .. + 15, b / 16).
inline constexpr int kTerrainBlockCells = 16;
inline constexpr int kTerrainBlocksPerRow = 256 / kTerrainBlockCells;
inline constexpr int kTerrainBlocks = 256 * kTerrainBlocksPerRow;
/// The blocks of 16 rows in one column of blocks form a group, whose box is tested first.
inline constexpr int kTerrainGroupRows = 16;
inline constexpr int kTerrainGroups = kTerrainBlocks / kTerrainGroupRows;

/// The CPU side of a build: vertices, the combined index list and the batches in (pass, texture, blend texture)
/// order, with one range per block a batch has quads in.
struct TerrainMesh
{
    std::vector<TerrainVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<TerrainBatch> batches;
    std::vector<TerrainBlockRange> ranges;
    /// kTerrainBlocks boxes; a block without quads has an empty box (min above max).
    std::vector<TerrainBlockBounds> blocks;
    /// kTerrainGroups boxes: group g holds the blocks of column g mod 16 in rows 16 (g / 16) .. + 15.
    std::vector<TerrainBlockBounds> groups;
    /// The box of each grass blade, sway included, in block order: block b's are
    /// grassBlades[grassBladeFirst[b] .. grassBladeFirst[b + 1]).
    std::vector<TerrainBlockBounds> grassBlades;
    std::vector<std::int32_t> grassBladeFirst;
    /// kTerrainBlocks values: the steepest slope (height over distance, along x or y) of a block's Mixed
    /// triangles; 0 without any, infinite where one does not face up.
    std::vector<float> mixedSlopes;
};

/// Builds the mesh of a map: cells 0..254 on both axes except those without ground (0x08); base, blended,
/// overlay and grass quads as the layers, alphas and textures ask. Empty when no cell makes a quad. A blended
/// triangle whose three corners lie below the cut-off shows nowhere and is left out (its quad too when both
/// halves are), unless keepClearTriangles asks for every one, as the frame test's reference. A blended cell
/// whose two tiles exist is one Mixed quad (a triangle left out of the blend draws in the base pass), with its
/// MixedBack batch after the Mixed ones; twoPassGround draws it as a base and a blend quad instead, as the
/// reference the Mixed quads are checked against.
TerrainMesh buildTerrainMesh(const TerrainSource& source, bool keepClearTriangles = false, bool twoPassGround = false);

/// The shader's vertex-stage uniform block (std140, 176 bytes).
struct TerrainVertexParams
{
    std::array<float, 16> viewProjection{};
    std::array<float, 16> view{};
    std::array<float, 4> textureParams{};      // u scale, v scale, scroll phase, 0
    std::array<float, 4> wind{};               // phase, frequency, amplitude, wind-to-v factor
    std::array<float, 4> blendTextureParams{}; // a Mixed batch's tile layer 2: u scale, v scale, 0, 0

    friend bool operator==(const TerrainVertexParams&, const TerrainVertexParams&) = default;
};
static_assert(sizeof(TerrainVertexParams) == 176);

/// The shader's fragment-stage uniform block (std140, 64 bytes).
struct TerrainFragmentParams
{
    std::array<float, 4> fog{};      // colour, density
    std::array<float, 4> fogRange{}; // start, end, 0, 0
    std::array<float, 4> flags{};    // alpha cut-off, 0, 0, 0
    std::array<float, 4> layerFog{}; // the fog colour again and 1, for a Mixed quad's tile layer 2

    friend bool operator==(const TerrainFragmentParams&, const TerrainFragmentParams&) = default;
};
static_assert(sizeof(TerrainFragmentParams) == 64);

/// The vertex uniforms of one batch drawn with `texture` (and `blendTexture` over it in a Mixed batch): a ground
/// texture repeats every 64 / its padded width cells (16 for the overlay), grass is not scaled.
TerrainVertexParams terrainVertexParams(TerrainPass pass, const Texture& texture, const RenderView& view,
                                        const TerrainDrawParams& params, const Texture* blendTexture = nullptr);
/// The fragment uniforms of one pass: the view's fog, and cut-off 0.25 for the passes of tile layer 2 and grass.
TerrainFragmentParams terrainFragmentParams(TerrainPass pass, const RenderView& view);

/// The scroll and wind phases for map N at the clock in whole milliseconds (the overlay texture left empty).
TerrainDrawParams terrainAnimation(std::int32_t mapNumber, std::int64_t clockMs, bool eventFlag);

/// Owned by a scene; main thread only, inside the graphics context's life.
class TerrainRenderer
{
public:
    static constexpr int kLightSide = 256;

    /// The light image (all bytes 255); no mesh. Shaders and pipelines are made at their first draw.
    TerrainRenderer();
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    /// Replaces the mesh and the batches with those of the source (see buildTerrainMesh).
    void build(const TerrainSource& source, bool keepClearTriangles = false, bool twoPassGround = false);
    /// Destroys the buffers and empties the batches: nothing is drawn until the next build.
    void resetDrawLists();
    /// Writes the light bytes of the first 65536 colours (each channel clamped to 0..1, x 255, rounded) in the
    /// given rows of the grid, the others left as they are; the fourth byte of a texel stays 255.
    void setLight(std::span<const Vec3> colours, const MapRows& rows = MapRows().set());
    /// Copies the rows whose light bytes changed since the last upload into the light image, as one run from the
    /// first to the last of them; nothing when none changed or while there are no batches. Once per frame.
    void uploadLight();
    /// Draws inside the open render pass; applies pipelines, bindings and uniforms only when they change. With
    /// the block test on (the default), each batch draws only the ranges of blocks whose box meets the view's
    /// frustum, neighbouring ranges merged into one draw; a batch with none is skipped. The MixedBack batches also
    /// leave out the blocks where the eye lies provably above the plane of every Mixed triangle: the driver would
    /// cull all of their back faces. `overMarkedBodies`: bodies
    /// drawn before the ground marked the stencil where they stand (ModelRenderer::Part::DepthFirst); the ground
    /// then gives the picture of bodies drawn after it, and leaves the mark only where a body stays in front.
    void draw(const RenderView& view, const TerrainDrawParams& params, const Samplers& samplers,
              bool overMarkedBodies = false);
    /// Off: every batch draws its whole index range, as for a view that sees the whole map, back faces included.
    void setBlockTest(bool on) { mBlockTest = on; }
    /// Whether a draw from this view draws grass blades.
    bool drawsGrass(const RenderView& view);
    /// Fills `out` with the boxes of the grass blades in the blocks a draw from this view draws.
    void visibleGrassBlades(const RenderView& view, std::vector<TerrainBlockBounds>& out);

    const std::vector<TerrainBatch>& batches() const { return mBatches; }
    std::span<const std::uint8_t> lightBytes() const { return mLight; }

private:
    static constexpr std::size_t kFogKinds = 3;

    /// What a shader draws: one texture without or with the cut-off, or a Mixed quad's two.
    enum class ShaderKind : std::size_t
    {
        Plain = 0,
        CutOff = 1,
        Mixed = 2,
    };

    /// Made at first use: one shader per kind and fog, one pipeline per pass, fog and whether it goes over marked
    /// bodies.
    gpu::Shader shader(ShaderKind kind, FogKind fog);
    gpu::Pipeline pipeline(TerrainPass pass, FogKind fog, bool overMarkedBodies);
    /// Fills mBlockVisible for the view (every block without the block test).
    void markVisibleBlocks(const RenderView& view);
    /// Fills mBackVisible for the view from mBlockVisible: the blocks whose Mixed back faces may show.
    void markVisibleBacks(const RenderView& view);
    /// Whether some block range of the batch is visible (a MixedBack batch's by mBackVisible).
    bool seen(const TerrainBatch& batch) const;

    std::array<gpu::Shader, 3 * kFogKinds> mShaders{};
    std::array<gpu::Pipeline, 2 * kTerrainPasses * kFogKinds> mPipelines{};
    gpu::Buffer mVertexBuffer;
    gpu::Buffer mIndexBuffer;
    gpu::Image mLightImage;
    gpu::View mLightView;
    std::vector<std::uint8_t> mLight;
    MapRows mLightRowsChanged; // since the last upload
    std::vector<TerrainBatch> mBatches;
    std::vector<TerrainBlockRange> mRanges;
    std::vector<TerrainBlockBounds> mBlocks;
    std::vector<TerrainBlockBounds> mGroups;
    std::vector<TerrainBlockBounds> mGrassBlades;
    std::vector<std::int32_t> mGrassBladeFirst;
    std::vector<float> mMixedSlopes;
    std::vector<std::uint8_t> mBlockVisible; // per block, refilled by every draw
    std::vector<std::uint8_t> mBackVisible;  // per block, refilled by every draw with a MixedBack batch in view
    bool mBlockTest = true;
};

} // namespace zq

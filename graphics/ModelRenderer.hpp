// Collects the frame's skinned mesh draws with their bone poses and draws them per layer as instanced draws.
#pragma once

#include "core/Math.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/ScreenBox.hpp"
#include "graphics/gpu/Gpu.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace zq
{

class ModelMesh;
class Samplers;
class Texture;

/// How a mesh is shaded; only Plain can be lit. Other values draw like Plain, unlit.
enum class ShadingKind : std::int32_t
{
    Plain = 0,
    Flat = 1,    ///< colour only, the texture is not sampled
    Chrome = 2,  ///< texture coordinates from the normal
    Chrome2 = 3, ///< texture coordinates from the normal, second form
    Shiny = 4,   ///< texture coordinates from the normal, third form
    Shadow = 5,  ///< flattened onto the ground as a planar shadow
};

/// One mesh of one posed model instance.
struct MeshDraw
{
    const ModelMesh* mesh = nullptr;
    std::int32_t meshIndex = 0;
    const Texture* texture = nullptr; ///< null: the fallback texture is bound and not sampled
    std::int32_t samplerKind = 0;     ///< a SamplerKind
    std::int32_t blend = 0;           ///< a BlendType
    bool depthWrite = true;
    bool alphaTest = false;
    std::int32_t shading = 0; ///< a ShadingKind
    std::int32_t paletteBase = 0;
    float skinScale = 1.0f; ///< applied to the bone-rotated vertex before the bone's translation
    float scale = 1.0f;
    Vec3 position;
    bool lit = false;
    Vec3 lightVector;
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 2> uvOffset{};
    std::array<float, 3> chrome{};
    float wavePhase = 0.0f;
    float waveAmplitude = 0.0f;
};

/// The per-instance record the shader reads, 128 bytes.
struct ModelInstance
{
    std::array<float, 4> origin;      ///< position, scale
    std::array<float, 4> drawSkin;    ///< palette base, skin scale
    std::array<float, 4> lightVector; ///< light vector, 1 when lit
    std::array<float, 4> color;
    std::array<float, 4> shading; ///< kind, uv offset
    std::array<float, 4> chrome;
    std::array<float, 4> wave;  ///< phase, amplitude
    std::array<float, 4> flags; ///< alpha-test threshold, textured, fogged
};
static_assert(sizeof(ModelInstance) == 128);

/// One per application, built after the model library; main thread only. Per frame: beginFrame, any
/// addBonePalette and submit calls, upload once, then render once per wanted layer inside the pass.
class ModelRenderer
{
public:
    static constexpr std::int32_t kPaletteWidth = 1024; ///< a power of two
    static constexpr std::int32_t kPaletteRows = 128;
    static constexpr std::int32_t kMaxPaletteTexels = kPaletteWidth * kPaletteRows;
    static constexpr std::int32_t kMinInstanceCapacity = 4096;
    /// A planar shadow flattens each point (x, y, z) of its model, taken from the model's origin, onto
    /// (x + (x + kShadowReach) * z / (z - kShadowPole), y, 5): the vertex shader and the bound of where a shadow
    /// lies both take it from here.
    static constexpr float kShadowReach = 2000.0f;
    static constexpr float kShadowPole = 4000.0f;

    struct Item
    {
        std::int32_t layer = 0;
        MeshDraw draw;
    };

    struct LayerRange
    {
        std::int32_t layer = 0;
        std::int32_t first = 0; ///< position in the drawing order
        std::int32_t end = 0;
        /// The depth-first draws [depthFirst, depthFirstEnd) within: the sorted opaque draws that write depth,
        /// shadows aside.
        std::int32_t depthFirst = 0;
        std::int32_t depthFirstEnd = 0;
        /// Of those, [depthFirst, depthFirstSplit) may go before the ground (Part::DepthFirst) and the rest go
        /// after it, in Part::Rest: all of them may unless limitDepthFirst says otherwise.
        std::int32_t depthFirstSplit = 0;
    };

    /// What a render call draws of a layer.
    enum class Part
    {
        All,
        /// The depth-first draws that may go first alone, setting the stencil to 1 where they pass the depth test: they
        /// may go before what they hide (the ground), which must set it back to 0 where it passes in front of them and
        /// keep off the marks elsewhere.
        DepthFirst,
        /// All but the depth-first draws that went first, in their order; the sorted draws that came before them
        /// (opaque shadows) only where the stencil is 0, since in Part::All a depth-first draw in front covers them:
        /// the picture of Part::All.
        Rest,
    };

    ModelRenderer();
    ~ModelRenderer();
    ModelRenderer(const ModelRenderer&) = delete;
    ModelRenderer& operator=(const ModelRenderer&) = delete;

    void beginFrame();
    /// Appends a pose (one matrix per bone) and returns its first texel; 0 and nothing appended when the
    /// palette would overflow.
    std::int32_t addBonePalette(std::span<const Matrix3x4> bones);
    /// Takes the current layer; draws without geometry or with an empty mesh range are dropped.
    void submit(const MeshDraw& draw);
    /// Writes the palette texture, orders the items and writes the instance buffer.
    void upload();
    /// Before upload, for this frame: of the depth-first draws of `layer`, only those in front of which `inFront`
    /// (the nearest depth of what must stay in front of them, seen through `view`) has nothing within their
    /// screen box may go before the ground, and none that may meet an earlier one that goes after it at a common
    /// pixel and depth (it would win their ties). The tiles must live until upload.
    void limitDepthFirst(std::int32_t layer, const RenderView& view, const DepthTiles& inFront);
    /// Where a draw of this frame may show on screen in the view given to limitDepthFirst, from its mesh's reach
    /// and its bones in the palette written so far; whole when that is not known (a wave, a bone past the palette).
    ScreenBox drawBox(const MeshDraw& draw) const;
    /// The draws of a layer that Part::DepthFirst draws.
    std::int32_t depthFirstCount(std::int32_t whichLayer) const;
    /// Inside the pass: draws the items of one layer. The fallback is bound where an item has no texture.
    void render(const RenderView& view, const Samplers& samplers, const Texture& fallback, std::int32_t whichLayer,
                Part part = Part::All);

    /// The layer the next submissions take; callers set it around what they submit.
    std::int32_t layer = 0;

    /// Depth writes as drawn: the flag for blend 0 and 1, always for 5, never for the others.
    static bool effectiveDepthWrite(std::int32_t blend, bool depthWrite);
    /// Whether draws of this blend take the fog (the additive ones do not).
    static bool fogged(std::int32_t blend);
    /// The alpha at or below which an alpha-tested draw's pixels are dropped.
    static constexpr float kAlphaCut = 0.25f;
    /// Whether the draw is lit: asked for, and plain shaded.
    static bool lit(const MeshDraw& draw);
    /// Whether the draw samples its texture: it has one and is not flat shaded.
    static bool textured(const MeshDraw& draw);
    /// The shader a draw needs: kTexturedVariant when textured, kAlphaTestVariant with the alpha test,
    /// kSharedBonesVariant when every normal of its mesh takes its vertex's bone (the bone is read once),
    /// kWaveVariant with a wave, kLitVariant when lit, and kShadingVariantStep times its shading kind where the vertex
    /// stage has a path of that kind's own (Chrome, Chrome2, Shiny, Shadow), else times kPlainShading. kFullVariant has
    /// all of them and reads the kind per instance (kAnyShading).
    static constexpr std::int32_t kTexturedVariant = 1;
    static constexpr std::int32_t kAlphaTestVariant = 2;
    static constexpr std::int32_t kSharedBonesVariant = 4;
    static constexpr std::int32_t kWaveVariant = 8;
    static constexpr std::int32_t kLitVariant = 16;
    static constexpr std::int32_t kShadingVariantStep = 32;
    static constexpr std::int32_t kAnyShading = 0;
    static constexpr std::int32_t kPlainShading = 1;
    static constexpr std::int32_t kVariants =
        kShadingVariantStep * (static_cast<std::int32_t>(ShadingKind::Shadow) + 1);
    static constexpr std::int32_t kFullVariant = kTexturedVariant | kAlphaTestVariant | kWaveVariant | kLitVariant;
    static std::int32_t shaderVariant(const MeshDraw& draw);
    /// The pipeline cache's key: effective depth write + 2 x blend + kVariantKeyStep x shader variant.
    static constexpr std::int32_t kVariantKeyStep = 64;
    static std::int32_t pipelineKey(const MeshDraw& draw);

    /// On (the default): each draw takes the shader of its variant and of its view's fog kind, without the
    /// texture, the alpha test, the fog kinds, the normal's own bone, the wave or the shading kinds it does not use.
    /// Off: every draw takes the shader with all of them that picks the fog and the kind at run time, for the same
    /// picture (the frame test's reference).
    bool splitShaders = true;
    /// Whether the draw's vertex stage reads only its vertices' positions and vertex bones: an untextured planar
    /// shadow without a wave.
    static bool readsPositionsOnly(const MeshDraw& draw);
    /// On (the default): such draws take their mesh's corners by position (MeshRange::positionFirstIndex), which
    /// shade each position once; off: its own vertices, for the same picture (the frame test's reference).
    bool cornersByPosition = true;
    /// On (the default): a run of black shadows that read only positions, all nearer than the start of the view's
    /// linear fog, takes the shader without fog, for the same bytes; off: the fog's shader (the frame test's
    /// reference).
    bool unfogNearShadows = true;
    static ModelInstance makeInstance(const MeshDraw& draw);

    // Read-only views of the frame, for tests and tools.
    const std::vector<Item>& items() const { return mItems; }
    const std::vector<std::int32_t>& drawingOrder() const { return mOrder; }
    const std::vector<LayerRange>& layerRanges() const { return mLayerRanges; }
    const std::vector<ModelInstance>& drawingInstances() const { return mDrawInstances; }
    std::int32_t instanceCapacity() const { return mInstanceCapacity; }
    std::int32_t paletteTexelCount() const { return mPaletteCount; }
    /// Palette rows written by the last upload.
    std::int32_t uploadedPaletteRows() const { return mUploadedRows; }
    std::size_t pipelineCount() const { return mPipelines.size(); }

private:
    void order();
    /// The range of a layer of this frame, null when it has no draws.
    const LayerRange* findLayer(std::int32_t whichLayer) const;
    /// The box of the draw's vertices from its mesh's reaches and its bones in the palette written so far, around
    /// its position (before its place is added); false when that is not known (a wave, a bone past the palette).
    bool localBox(const MeshDraw& draw, Vec3& low, Vec3& high) const;
    /// Whether every pixel of the draw, a black planar shadow that reads only positions, lies nearer than the start
    /// of the view's linear fog.
    bool shadowBeforeFog(const MeshDraw& draw, const RenderView& view) const;
    /// Moves the depth-first draws of the range (positions in mScratch) that must go after the ground behind the
    /// others, keeping the order within both parts, and sets its split.
    void splitDepthFirst(LayerRange& range);
    /// Draws positions [from, to) of the drawing order, adding `stencilKey` (0, kMarkKey or kUnmarkedKey) to
    /// their pipeline keys.
    void renderRange(const RenderView& view, const Samplers& samplers, const Texture& fallback, std::int32_t from,
                     std::int32_t to, std::int32_t stencilKey = 0);
    /// Added to a pipeline key: the draw sets the stencil to 1 where it passes the depth test.
    static constexpr std::int32_t kMarkKey = kVariants * kVariantKeyStep;
    /// Added to a pipeline key: the draw passes only where the stencil is 0.
    static constexpr std::int32_t kUnmarkedKey = 2 * kMarkKey;
    /// Added to a pipeline key times the fog slot: a FogKind's value, or kAnyFog for the shader that picks the
    /// fog at run time.
    static constexpr std::int32_t kFogKeyStep = 4 * kMarkKey;
    static constexpr std::int32_t kAnyFog = 3;
    gpu::Pipeline pipeline(std::int32_t key);
    /// Made at first use.
    gpu::Shader shader(std::int32_t variant, std::int32_t fogSlot);

    std::array<gpu::Shader, kVariants*(kAnyFog + 1)> mShaders{};
    gpu::Image mPaletteImage;
    gpu::View mPaletteView;
    std::unordered_map<std::int32_t, gpu::Pipeline> mPipelines;
    std::vector<float> mPalette; ///< 4 floats a texel
    std::vector<Item> mItems;
    std::vector<ModelInstance> mInstances;
    std::vector<ModelInstance> mDrawInstances;
    gpu::Buffer mInstanceBuffer;
    std::int32_t mInstanceCapacity = 0;
    std::vector<std::int32_t> mOrder;
    std::vector<bool> mSortable;
    std::vector<LayerRange> mLayerRanges;
    std::int32_t mPaletteCount = 0;
    std::int32_t mUploadedRows = 0;
    std::vector<std::int32_t> mScratch;

    // The instances of one layer while ordering: an open-addressing table kept between frames, so a warm
    // renderer orders without allocating. A slot is in use when its generation is the current one.
    struct InstanceSlot
    {
        std::int32_t paletteBase = 0;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float scale = 0.0f;
        std::uint32_t generation = 0;
        bool blendedSeen = false;
        std::uint64_t meshBits = 0;
    };
    std::vector<InstanceSlot> mInstanceTable;
    std::uint32_t mInstanceGeneration = 0;
    /// limitDepthFirst's test, cleared by beginFrame.
    const DepthTiles* mFirstTiles = nullptr;
    std::int32_t mFirstLayer = 0;
    Matrix4x4 mFirstViewProjection;
    float mFirstWidth = 0.0f;
    float mFirstHeight = 0.0f;
    std::vector<ScreenBox> mBoxes;       ///< per depth-first draw of the tested layer, while ordering
    std::vector<std::uint8_t> mAfter;    ///< whether it goes after the ground
    std::vector<std::int32_t> mLayers;   ///< the frame's layers in order of first submission
    std::vector<std::int32_t> mUnsorted; ///< a layer's items that keep their place, while ordering
};

} // namespace zq

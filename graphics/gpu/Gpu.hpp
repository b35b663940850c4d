// The graphics layer: pooled GPU resources, render passes and draws over OpenGL 3.3 core or a recording stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Resource model, in short:
// - setup() creates the pools; every make*() returns a handle (pool slot + generation in one 32-bit id, so a
//   stale handle of a destroyed resource is recognised). Handles of different kinds are different types.
// - In every description struct, zero means "default"; the defaults are named next to each field.
// - A description that fails validation still takes a pool slot: the resource is in state Failed, the error
//   is logged, and any draw that uses it is skipped. Only an exhausted pool returns the invalid handle (id 0).
// - Errors go to the logger of the setup description as (tag "gpu", level 1, item id, message, line).
// - Frame: beginPass, applyViewport / applyScissorRect / applyPipeline / applyBindings / applyUniforms, draw,
//   endPass, commit. Viewports and scissor rectangles have their origin at the top left.
// - Clip-space depth runs from 0 (near) to 1 (far).
// Main thread only; the OpenGL backend needs the GL context current on that thread.
namespace zq::gpu
{

constexpr int kMaxVertexBuffers = 8;
constexpr int kMaxVertexAttributes = 16;
constexpr int kMaxUniformBlocks = 8;
constexpr int kMaxViews = 16;
constexpr int kMaxSamplers = 16;
constexpr int kMaxTextureSamplerPairs = 16;
constexpr int kMaxMipmaps = 16;
constexpr int kMaxImageSize = 16384;

struct Buffer
{
    std::uint32_t id = 0;
};
struct Image
{
    std::uint32_t id = 0;
};
struct View
{
    std::uint32_t id = 0;
};
struct Sampler
{
    std::uint32_t id = 0;
};
struct Shader
{
    std::uint32_t id = 0;
};
struct Pipeline
{
    std::uint32_t id = 0;
};

/// A borrowed span of bytes.
struct Range
{
    const void* ptr = nullptr;
    std::size_t size = 0;
};

enum class Backend
{
    Default, ///< OpenGl
    OpenGl,
    Dummy, ///< no GPU: records the calls that pass validation (see dummyCalls)
};

enum class ResourceState
{
    Initial, ///< slot not in use
    Alloc,
    Valid,
    Failed,
    Invalid, ///< handle of a destroyed resource or of no resource
};

enum class BufferType
{
    Default, ///< VertexBuffer
    VertexBuffer,
    IndexBuffer,
};

enum class Usage
{
    Default,   ///< Immutable
    Immutable, ///< data given at creation, never updated
    Dynamic,   ///< updated now and then, at most once per frame
    Stream,    ///< rewritten every frame, at most once per frame
};

enum class PixelFormat
{
    Default, ///< Rgba8 for images; for passes the environment's format
    None,
    Rgba8,
    Bgra8,
    Rgba32F,
    Depth,
    DepthStencil,
};

enum class Filter
{
    Default, ///< Nearest
    Nearest,
    Linear,
};

enum class Wrap
{
    Default, ///< Repeat
    Repeat,
    ClampToEdge,
    MirroredRepeat,
};

enum class VertexStep
{
    Default, ///< PerVertex
    PerVertex,
    PerInstance,
};

enum class VertexFormat
{
    Invalid, ///< attribute unused
    Float,
    Float2,
    Float3,
    Float4,
    UByte4,  ///< integer attribute
    UByte4N, ///< normalised to 0..1
    Short2,
    Short2N,
    Short4,
    Short4N,
    Int,
    UInt,
};

enum class PrimitiveType
{
    Default, ///< Triangles
    Points,
    Lines,
    LineStrip,
    Triangles,
    TriangleStrip,
};

enum class IndexType
{
    Default, ///< None
    None,
    Uint16,
    Uint32,
};

enum class CullMode
{
    Default, ///< None
    None,
    Front,
    Back,
};

enum class FaceWinding
{
    Default, ///< Cw
    Ccw,     ///< counter-clockwise triangles face front
    Cw,
};

enum class CompareFunc
{
    Default, ///< Always
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

enum class BlendFactor
{
    Default, ///< One for source factors, Zero for destination factors
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstColor,
    OneMinusDstColor,
    DstAlpha,
    OneMinusDstAlpha,
    SrcAlphaSaturated,
};

enum class BlendOp
{
    Default, ///< Add
    Add,
    Subtract,
    ReverseSubtract,
    Min,
    Max,
};

/// Channel write mask; Default writes all four channels, None writes nothing.
enum class ColorMask : std::uint8_t
{
    Default = 0,
    R = 1,
    G = 2,
    B = 4,
    A = 8,
    Rgb = 7,
    Rgba = 15,
    None = 16,
};

enum class LoadAction
{
    Default, ///< Clear with the default value: colour (0.5, 0.5, 0.5, 1), depth 1, stencil 0
    Clear,   ///< clear with the given value
    Load,
    DontCare,
};

enum class ShaderStage
{
    None, ///< slot unused
    Vertex,
    Fragment,
};

enum class ImageSampleType
{
    Default, ///< Float
    Float,
    UnfilterableFloat,
    Sint,
    Uint,
};

enum class SamplerType
{
    Default, ///< Filtering
    Filtering,
    NonFiltering,
};

struct BufferDesc
{
    std::size_t size = 0; ///< bytes; 0 = data.size
    BufferType type = BufferType::Default;
    Usage usage = Usage::Default;
    Range data; ///< required for immutable buffers (all of size); optional first content otherwise
    const char* label = nullptr;
};

/// Pixel bytes per mip level, tightly packed rows from the top.
struct ImageData
{
    Range mipLevels[kMaxMipmaps];
    /// Updates only: the row where level 0's bytes start when they are whole rows short of the full level.
    int firstRow = 0;
};

/// A two-dimensional texture: Rgba8 (4 bytes a texel) or Rgba32F (16 bytes a texel).
struct ImageDesc
{
    int width = 0;      ///< 1..kMaxImageSize
    int height = 0;     ///< 1..kMaxImageSize
    int numMipmaps = 0; ///< 0 = 1; at most the full chain down to 1x1 and at most kMaxMipmaps
    PixelFormat pixelFormat = PixelFormat::Default;
    Usage usage = Usage::Default;
    ImageData data; ///< immutable images need every level; updatable ones may give none
    const char* label = nullptr;
};

/// A texture view: how a shader sees an image.
struct ViewDesc
{
    Image image;
    const char* label = nullptr;
};

struct SamplerDesc
{
    Filter minFilter = Filter::Default;
    Filter magFilter = Filter::Default;
    Filter mipmapFilter = Filter::Default;
    Wrap wrapU = Wrap::Default;
    Wrap wrapV = Wrap::Default;
    Wrap wrapW = Wrap::Default;
    float minLod = 0.0f;
    float maxLod = 0.0f;             ///< 0 = no limit
    std::uint32_t maxAnisotropy = 0; ///< 0 = 1; above the device's limit is lowered to it
    const char* label = nullptr;
};

struct ShaderFunction
{
    const char* source = nullptr; ///< GLSL 330 core, starting with "#version 330"
};

struct ShaderAttribute
{
    const char* glslName = nullptr; ///< bound to the attribute's slot; null when the source uses layout(location)
};

/// A std140 uniform block; its slot is also its binding point. size is a multiple of 16 bytes.
struct ShaderUniformBlock
{
    ShaderStage stage = ShaderStage::None;
    std::uint32_t size = 0;
    const char* glslName = nullptr; ///< the block's name in the GLSL source
};

/// A texture read by the shader; the view slot is its texture unit.
struct ShaderView
{
    ShaderStage stage = ShaderStage::None;
    ImageSampleType sampleType = ImageSampleType::Default;
    const char* glslName = nullptr; ///< the sampler2D uniform's name
};

struct ShaderSampler
{
    ShaderStage stage = ShaderStage::None;
    SamplerType type = SamplerType::Default;
};

/// Which sampler filters which view. A view that no pair names is read without a sampler (texelFetch).
struct ShaderTextureSamplerPair
{
    ShaderStage stage = ShaderStage::None;
    int viewSlot = 0;
    int samplerSlot = 0;
};

struct ShaderDesc
{
    ShaderFunction vertexFunc;
    ShaderFunction fragmentFunc;
    ShaderAttribute attrs[kMaxVertexAttributes];
    ShaderUniformBlock uniformBlocks[kMaxUniformBlocks];
    ShaderView views[kMaxViews];
    ShaderSampler samplers[kMaxSamplers];
    ShaderTextureSamplerPair textureSamplerPairs[kMaxTextureSamplerPairs];
    const char* label = nullptr;
};

struct VertexBufferLayout
{
    int stride = 0; ///< 0 = the packed size of the buffer's attributes
    VertexStep stepFunc = VertexStep::Default;
    int stepRate = 0; ///< 0 = 1; instances per step for per-instance buffers
};

struct VertexAttribute
{
    int bufferIndex = 0;
    int offset = 0; ///< when every attribute of a buffer has offset 0, they are packed in slot order
    VertexFormat format = VertexFormat::Invalid;
};

struct VertexLayout
{
    VertexBufferLayout buffers[kMaxVertexBuffers];
    VertexAttribute attrs[kMaxVertexAttributes];
};

struct DepthState
{
    PixelFormat pixelFormat = PixelFormat::Default;
    CompareFunc compare = CompareFunc::Default;
    bool writeEnabled = false;
};

enum class StencilOp
{
    Default, ///< Keep
    Keep,
    Zero,
    Replace, ///< with the reference
};

/// One test for both faces: a fragment passes where `compare(reference, stored)`; where it passes the stencil and
/// the depth test, `depthPass` changes the stored value (a fragment that fails either leaves it).
struct StencilState
{
    bool enabled = false;
    CompareFunc compare = CompareFunc::Default;
    StencilOp depthPass = StencilOp::Default;
    std::uint8_t reference = 0;
};

struct BlendState
{
    bool enabled = false;
    BlendFactor srcFactorRgb = BlendFactor::Default;
    BlendFactor dstFactorRgb = BlendFactor::Default;
    BlendOp opRgb = BlendOp::Default;
    BlendFactor srcFactorAlpha = BlendFactor::Default;
    BlendFactor dstFactorAlpha = BlendFactor::Default;
    BlendOp opAlpha = BlendOp::Default;
};

struct ColorTargetState
{
    PixelFormat pixelFormat = PixelFormat::Default;
    ColorMask writeMask = ColorMask::Default;
    BlendState blend;
};

struct PipelineDesc
{
    Shader shader;
    VertexLayout layout;
    DepthState depth;
    StencilState stencil;
    ColorTargetState color;
    PrimitiveType primitiveType = PrimitiveType::Default;
    IndexType indexType = IndexType::Default;
    CullMode cullMode = CullMode::Default;
    FaceWinding faceWinding = FaceWinding::Default;
    const char* label = nullptr;
};

struct Color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct ColorAttachmentAction
{
    LoadAction loadAction = LoadAction::Default;
    Color clearValue;
};

struct DepthAttachmentAction
{
    LoadAction loadAction = LoadAction::Default;
    float clearValue = 0.0f;
};

struct StencilAttachmentAction
{
    LoadAction loadAction = LoadAction::Default;
    std::uint8_t clearValue = 0;
};

struct PassAction
{
    ColorAttachmentAction color;
    DepthAttachmentAction depth;
    StencilAttachmentAction stencil;
};

/// Formats of the window's buffers; the defaults for pipelines that leave theirs at Default.
struct Environment
{
    PixelFormat colorFormat = PixelFormat::Default; ///< Default = Rgba8
    PixelFormat depthFormat = PixelFormat::Default; ///< Default = DepthStencil
    int sampleCount = 0;                            ///< 0 = 1
};

/// The window's buffers that a pass draws into.
struct Swapchain
{
    int width = 0;
    int height = 0;
    int sampleCount = 0;
    PixelFormat colorFormat = PixelFormat::Default;
    PixelFormat depthFormat = PixelFormat::Default;
    std::uint32_t glFramebuffer = 0; ///< 0 = the window's own framebuffer
};

struct Pass
{
    PassAction action;
    Swapchain swapchain;
    const char* label = nullptr;
};

struct Bindings
{
    Buffer vertexBuffers[kMaxVertexBuffers];
    int vertexBufferOffsets[kMaxVertexBuffers] = {};
    Buffer indexBuffer;
    int indexBufferOffset = 0;
    View views[kMaxViews];
    Sampler samplers[kMaxSamplers];
};

/// Receives every error and warning: tag "gpu", level (0 panic, 1 error, 2 warning, 3 info), item id (a LogItem),
/// message (may be null), the source line that raised it, the source file, user data.
struct Logger
{
    void (*func)(const char* tag, std::uint32_t level, std::uint32_t itemId, const char* message, std::uint32_t line,
                 const char* file, void* userData) = nullptr;
    void* userData = nullptr;
};

struct Desc
{
    int bufferPoolSize = 0;    ///< 0 = 128
    int imagePoolSize = 0;     ///< 0 = 128
    int samplerPoolSize = 0;   ///< 0 = 64
    int shaderPoolSize = 0;    ///< 0 = 32
    int pipelinePoolSize = 0;  ///< 0 = 64
    int viewPoolSize = 0;      ///< 0 = 128
    int uniformBufferSize = 0; ///< bytes of uniform data per frame; 0 = 4 MiB
    Backend backend = Backend::Default;
    bool disableClipControl = false; ///< remap depth in the vertex shaders even where glClipControl exists
    Environment environment;
    Logger logger;
};

/// Error and warning ids handed to the logger.
enum class LogItem : std::uint32_t
{
    Ok = 0,
    NoGlContext,
    GlVersionTooOld,
    PoolExhausted,
    BufferSizeZero,
    BufferImmutableNeedsData,
    BufferDataTooLarge,
    ImageSizeInvalid,
    ImageFormatUnsupported,
    ImageMipmapCountInvalid,
    ImageDataSizeMismatch,
    ImageImmutableNeedsData,
    ViewImageInvalid,
    ShaderSourceMissing,
    ShaderCompileFailed,
    ShaderLinkFailed,
    ShaderUniformBlockSizeInvalid,
    ShaderUniformBlockTooSmall,
    ShaderSlotInvalid,
    PipelineShaderInvalid,
    PipelineAttributeInvalid,
    PassAlreadyBegun,
    PassNotBegun,
    PassSizeInvalid,
    CommitInsidePass,
    PipelineInvalid,
    BindingsWithoutPipeline,
    BindingsVertexBufferMissing,
    BindingsVertexBufferInvalid,
    BindingsIndexBufferMissing,
    BindingsIndexBufferUnexpected,
    BindingsIndexBufferInvalid,
    BindingsViewMissing,
    BindingsViewInvalid,
    BindingsSamplerMissing,
    BindingsSamplerInvalid,
    BindingsOffsetInvalid,
    UniformsWithoutPipeline,
    UniformsSlotUnused,
    UniformsSizeMismatch,
    UniformBufferExhausted,
    DrawWithoutPipeline,
    DrawWithoutBindings,
    DrawWithoutUniforms,
    DrawOutOfRange,
    UpdateNotUpdatable,
    UpdateTwiceInFrame,
    UpdateDataTooLarge,
    UpdateResourceInvalid,
    DeviceRefused,
};

/// Starts the layer; check isValid() afterwards (the OpenGL backend needs a current GL 3.3 context).
void setup(const Desc& desc);
/// Destroys every resource still alive and the pools.
void shutdown();
bool isValid();
/// True when depth 0..1 comes from glClipControl, false when the vertex shaders remap it; the tests check the
/// depth range both ways through it.
bool usesClipControl();
/// True when the current OpenGL context draws with a software rasteriser.
bool softwareRasteriser();

Buffer makeBuffer(const BufferDesc& desc);
Image makeImage(const ImageDesc& desc);
View makeView(const ViewDesc& desc);
Sampler makeSampler(const SamplerDesc& desc);
Shader makeShader(const ShaderDesc& desc);
Pipeline makePipeline(const PipelineDesc& desc);

/// Destroying a stale or zero handle does nothing.
void destroyBuffer(Buffer buffer);
void destroyImage(Image image);
void destroyView(View view);
void destroySampler(Sampler sampler);
void destroyShader(Shader shader);
void destroyPipeline(Pipeline pipeline);

/// A resource's state: the renderers never ask, the tests of the layer do.
ResourceState queryBufferState(Buffer buffer);
ResourceState queryImageState(Image image);
ResourceState queryViewState(View view);
ResourceState queryShaderState(Shader shader);
ResourceState queryPipelineState(Pipeline pipeline);

/// Replaces the start of a dynamic or stream buffer; once per buffer and frame.
void updateBuffer(Buffer buffer, Range data);
/// Replaces the given levels of a dynamic or stream image (each level whole); once per image and frame.
/// Level 0 may instead be given as a run of whole rows starting at `firstRow` (0 = the top): those rows are
/// replaced and the rest keep what they held. A run that does not fit in the level is refused.
void updateImage(Image image, const ImageData& data);

void beginPass(const Pass& pass);
/// Top-left origin, in pixels of the pass.
void applyViewport(int x, int y, int width, int height);
void applyScissorRect(int x, int y, int width, int height);
void applyPipeline(Pipeline pipeline);
void applyBindings(const Bindings& bindings);
/// Copies one uniform block's bytes for the next draws; the size must equal the block's declared size.
void applyUniforms(int slot, Range data);
/// Draws count elements from base (indices when the pipeline has an index type), numInstances times.
/// Skipped, with an error, when no valid pipeline and bindings were applied in this pass, or when the draw
/// would read past the end of the index buffer, a per-instance buffer or (without indices) a vertex buffer.
void draw(int baseElement, int numElements, int numInstances);
void endPass();
/// Ends the frame: uniform space and the once-per-frame update marks start over.
void commit();

/// Hands the commands issued so far to the device, inside a pass or outside, without waiting for them: a
/// device that draws on threads of its own can start on them while the caller issues the rest.
void flush();

/// Dummy backend only: one line per call that passed validation, in call order, resources named by label; the
/// tests read what a renderer issued from it.
const std::vector<std::string>& dummyCalls();
void clearDummyCalls();

} // namespace zq::gpu

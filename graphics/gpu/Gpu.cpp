// The front half of the graphics layer: pools, handles, defaults, validation and the frame's state machine.
#include "graphics/gpu/Gpu.hpp"

#include "graphics/gpu/Backend.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace zq::gpu
{
namespace
{

// Used when the caller leaves uniformBufferSize at zero. The 4 MiB are shared by all applyUniforms
// calls between two commits.
constexpr int kDefaultUniformBufferSize = 4 * 1024 * 1024;

// Everything the layer knows lives in the one instance g below: the pools, the chosen backend's
// function table, the frame's uniform fill level and the checks of the open pass. The free
// functions validate against it first and call ops only when a call is usable. Assigning State{}
// returns the layer to "no device", so any new field needs a default that means just that.
struct State
{
    // Set last in setup and cleared by shutdown. While it is false ops may be null, so each public
    // call that reaches the backend tests it first.
    bool valid = false;
    Backend backend = Backend::OpenGl;
    const BackendOps* ops = nullptr;
    BackendInfo info;
    // A copy of the caller's description, with uniformBufferSize already resolved. The logger is
    // read from here too, so once g is reset nothing can be logged.
    Desc desc;
    Pool<BufferSlot> buffers;
    Pool<ImageSlot> images;
    Pool<ViewSlot> views;
    Pool<SamplerSlot> samplers;
    Pool<ShaderSlot> shaders;
    Pool<PipelineSlot> pipelines;
    int uniformSize = 0;
    // First free byte of the uniform buffer in this frame. It grows over all passes of the frame
    // and goes back to zero in commit, not in beginPass.
    int uniformOffset = 0;
    // Counts commits. Buffers and images store the value at their last update, and equality means
    // they were already updated in this frame.
    std::uint64_t frame = 0;

    // The open pass.
    bool inPass = false;
    // A pass with a bad size is open but not valid: inPass is true and this is false. Calls inside
    // it are dropped without a log, and endPass still closes it.
    bool passValid = false;
    int passWidth = 0;
    int passHeight = 0;
    // The id is kept instead of a pointer, and currentPipeline looks it up for every use, so a
    // pipeline that leaves the pool during the pass is noticed.
    std::uint32_t pipelineId = 0;
    bool pipelineApplied = false; ///< some apply of a pipeline happened in this pass
    bool drawValid = false;       ///< the applied pipeline is usable
    // Kept apart from bindingsValid so that draw can tell bindings that were never applied, which
    // it logs, from bindings that were refused, which it skips in silence.
    bool bindingsApplied = false;
    bool bindingsValid = false;
    int indexBufferOffset = 0;
    // The index and vertex sizes and offsets are copied from the last valid applyBindings.
    // drawFits checks ranges against these numbers and does not look the buffers up again.
    std::size_t indexBufferSize = 0;
    std::size_t vertexBufferSizes[kMaxVertexBuffers] = {};
    int vertexBufferOffsets[kMaxVertexBuffers] = {};
    // Bit n is set once uniform block n has been applied since the last applyPipeline. A draw
    // needs all bits of the pipeline's uniformBlockMask to be set here.
    std::uint32_t uniformsMask = 0;
};

State g;

// Returns string literals, so the pointers stay good forever. The switch has no default, which
// lets the compiler warn about a new item without a text; a value outside the list falls through
// to the last return.
const char* itemText(LogItem item)
{
    switch (item)
    {
    case LogItem::Ok:
        return "ok";
    case LogItem::NoGlContext:
        return "no current OpenGL context";
    case LogItem::GlVersionTooOld:
        return "OpenGL 3.3 core or newer is needed";
    case LogItem::PoolExhausted:
        return "resource pool exhausted";
    case LogItem::BufferSizeZero:
        return "buffer size is zero";
    case LogItem::BufferImmutableNeedsData:
        return "an immutable buffer needs data of its full size";
    case LogItem::BufferDataTooLarge:
        return "buffer data larger than the buffer";
    case LogItem::ImageSizeInvalid:
        return "image width and height must be 1 to 16384";
    case LogItem::ImageFormatUnsupported:
        return "image pixel format must be RGBA8 or RGBA32F";
    case LogItem::ImageMipmapCountInvalid:
        return "image mipmap count beyond the full chain";
    case LogItem::ImageDataSizeMismatch:
        return "image level data size does not match the level";
    case LogItem::ImageImmutableNeedsData:
        return "an immutable image needs data for every level";
    case LogItem::ViewImageInvalid:
        return "view of an image that does not exist";
    case LogItem::ShaderSourceMissing:
        return "shader needs vertex and fragment source";
    case LogItem::ShaderCompileFailed:
        return "shader compilation failed";
    case LogItem::ShaderLinkFailed:
        return "shader linking failed";
    case LogItem::ShaderUniformBlockSizeInvalid:
        return "uniform block size must be a non-zero multiple of 16";
    case LogItem::ShaderUniformBlockTooSmall:
        return "uniform block declared smaller than in the shader source";
    case LogItem::ShaderSlotInvalid:
        return "texture-sampler pair names an unused view or sampler slot";
    case LogItem::PipelineShaderInvalid:
        return "pipeline shader does not exist";
    case LogItem::PipelineAttributeInvalid:
        return "vertex attribute outside its buffer slot or stride";
    case LogItem::PassAlreadyBegun:
        return "begin pass inside a pass";
    case LogItem::PassNotBegun:
        return "call outside a pass";
    case LogItem::PassSizeInvalid:
        return "pass width and height must be positive";
    case LogItem::CommitInsidePass:
        return "commit inside a pass";
    case LogItem::PipelineInvalid:
        return "apply of a pipeline that does not exist";
    case LogItem::BindingsWithoutPipeline:
        return "apply bindings without a pipeline";
    case LogItem::BindingsVertexBufferMissing:
        return "a vertex buffer the pipeline reads is not bound";
    case LogItem::BindingsVertexBufferInvalid:
        return "bound vertex buffer is not a live vertex buffer";
    case LogItem::BindingsIndexBufferMissing:
        return "the pipeline draws indexed but no index buffer is bound";
    case LogItem::BindingsIndexBufferUnexpected:
        return "index buffer bound for a pipeline without indices";
    case LogItem::BindingsIndexBufferInvalid:
        return "bound index buffer is not a live index buffer";
    case LogItem::BindingsViewMissing:
        return "a texture view the shader reads is not bound";
    case LogItem::BindingsViewInvalid:
        return "bound texture view or its image does not exist";
    case LogItem::BindingsSamplerMissing:
        return "a sampler the shader uses is not bound";
    case LogItem::BindingsSamplerInvalid:
        return "bound sampler does not exist";
    case LogItem::BindingsOffsetInvalid:
        return "buffer offset negative or beyond the buffer";
    case LogItem::UniformsWithoutPipeline:
        return "apply uniforms without a pipeline";
    case LogItem::UniformsSlotUnused:
        return "uniform slot not declared by the shader";
    case LogItem::UniformsSizeMismatch:
        return "uniform data size differs from the block size";
    case LogItem::UniformBufferExhausted:
        return "uniform buffer exhausted in this frame";
    case LogItem::DrawWithoutPipeline:
        return "draw without a pipeline";
    case LogItem::DrawWithoutBindings:
        return "draw without bindings after apply pipeline";
    case LogItem::DrawWithoutUniforms:
        return "draw without the uniform blocks the shader declares";
    case LogItem::UpdateNotUpdatable:
        return "update of an immutable resource";
    case LogItem::UpdateTwiceInFrame:
        return "update of the same resource twice in one frame";
    case LogItem::UpdateDataTooLarge:
        return "update data does not fit the resource";
    case LogItem::UpdateResourceInvalid:
        return "update of a resource that does not exist";
    case LogItem::DrawOutOfRange:
        return "draw reads past the end of a bound buffer";
    case LogItem::DeviceRefused:
        return "the device refused to create the resource";
    }
    return "unknown error";
}

// The caller's place for the log, through the builtins both compilers have as default arguments (clang 14
// cannot compile std::source_location against libstdc++ 12).
struct CallSite
{
    std::uint32_t line;
    const char* file;

    // The builtins sit in default arguments so that they take the position of the call and not of
    // this function. The same holds when here() is itself a default argument, as in logError: the
    // line reported is that of the logError call. A helper that should report its caller must take
    // a CallSite and pass it on.
    static CallSite here(std::uint32_t line = __builtin_LINE(), const char* file = __builtin_FILE())
    {
        return {line, file};
    }
};

// Builds the item's text plus an optional ": detail" and hands it to the caller's logger. Without
// a logger function errors are dropped, but the failed call is still refused. The message text is
// a local string, so a logger that wants to keep it must copy it.
void logError(LogItem item, std::string_view detail = {}, CallSite where = CallSite::here())
{
    if (g.desc.logger.func == nullptr)
    {
        return;
    }
    std::string message = itemText(item);
    if (!detail.empty())
    {
        message += ": ";
        message += detail;
    }
    g.desc.logger.func("gpu", 1, static_cast<std::uint32_t>(item), message.c_str(), where.line, where.file,
                       g.desc.logger.userData);
}

// Zero means "not set" in all descriptions: a value equal to T{} is replaced by the fallback. A
// caller therefore cannot ask for the zero value itself; a color write mask of zero, for example,
// becomes Rgba.
template <class T> T resolve(T value, T fallback)
{
    return value == T{} ? fallback : value;
}

int resolve(int value, int fallback)
{
    return value == 0 ? fallback : value;
}

Usage resolveUsage(Usage usage)
{
    return resolve(usage, Usage::Immutable);
}

// Copies the label, so the caller's string need not outlive the make call. A null label becomes an
// empty one, which logError leaves out of the message.
std::string labelOf(const char* label)
{
    return label != nullptr ? std::string(label) : std::string();
}

// Checks the resolved size and usage in the slot, so makeBuffer must fill those first. An
// immutable buffer can never be filled later and needs data of exactly its size: 16 bytes for a
// size of 64 are refused. With any other usage the same 16 bytes pass, since only data larger than
// the buffer is an error.
bool bufferDescValid(const BufferSlot& slot, const BufferDesc& desc)
{
    if (slot.size == 0)
    {
        logError(LogItem::BufferSizeZero, slot.header.label);
        return false;
    }
    if (slot.usage == Usage::Immutable && (desc.data.ptr == nullptr || desc.data.size != slot.size))
    {
        logError(LogItem::BufferImmutableNeedsData, slot.header.label);
        return false;
    }
    if (desc.data.size > slot.size)
    {
        logError(LogItem::BufferDataTooLarge, slot.header.label);
        return false;
    }
    return true;
}

// Levels from the full size down to 1x1, halving the longer side and rounding down. 256x64 gives
// 256, 128, 64, 32, 16, 8, 4, 2, 1, which is 9 levels. A side below 1 would also give 1, so the
// size is checked before.
int fullChainLength(int width, int height)
{
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side /= 2)
    {
        ++levels;
    }
    return levels;
}

bool imageDescValid(const ImageSlot& slot, const ImageDesc& desc)
{
    const std::string& label = slot.header.label;
    if (slot.width < 1 || slot.height < 1 || slot.width > kMaxImageSize || slot.height > kMaxImageSize)
    {
        logError(LogItem::ImageSizeInvalid, label);
        return false;
    }
    if (slot.pixelFormat != PixelFormat::Rgba8 && slot.pixelFormat != PixelFormat::Rgba32F)
    {
        logError(LogItem::ImageFormatUnsupported, label);
        return false;
    }
    // Besides the fixed limit, the count may not go past the level where both sides are 1. A 4x4
    // image can have 3 levels at most: 4, 2 and 1.
    if (slot.numMipmaps < 1 || slot.numMipmaps > kMaxMipmaps ||
        slot.numMipmaps > fullChainLength(slot.width, slot.height))
    {
        logError(LogItem::ImageMipmapCountInvalid, label);
        return false;
    }
    // Runs over all possible levels and not just numMipmaps, so that data given for a level the
    // image does not have is reported and not ignored.
    for (int level = 0; level < kMaxMipmaps; ++level)
    {
        const Range& data = desc.data.mipLevels[level];
        if (data.ptr == nullptr)
        {
            // A level without data is an error only for an immutable image, as updateImage would
            // refuse to fill it later. Other images may start with some or all levels empty.
            if (slot.usage == Usage::Immutable && level < slot.numMipmaps)
            {
                logError(LogItem::ImageImmutableNeedsData, label);
                return false;
            }
            continue;
        }
        // The level test comes first, so the size is only worked out for levels the image has. The
        // match must be exact: level 1 of a 256x64 Rgba8 image is 128 * 32 * 4 = 16384 bytes.
        if (level >= slot.numMipmaps || data.size != mipLevelSize(slot.width, slot.height, level, slot.pixelFormat))
        {
            logError(LogItem::ImageDataSizeMismatch, label + " level " + std::to_string(level));
            return false;
        }
    }
    return true;
}

bool shaderDescValid(const ShaderDesc& desc, const std::string& label)
{
    if (desc.vertexFunc.source == nullptr || desc.fragmentFunc.source == nullptr)
    {
        logError(LogItem::ShaderSourceMissing, label);
        return false;
    }
    for (const ShaderUniformBlock& block : desc.uniformBlocks)
    {
        // A block with stage None is an unused entry and may have any size. For the others 64
        // passes, while 0 and 72 are refused. applyUniforms later demands exactly this size.
        if (block.stage != ShaderStage::None && (block.size == 0 || block.size % 16 != 0))
        {
            logError(LogItem::ShaderUniformBlockSizeInvalid, label);
            return false;
        }
    }
    for (const ShaderTextureSamplerPair& pair : desc.textureSamplerPairs)
    {
        if (pair.stage == ShaderStage::None)
        {
            continue;
        }
        // The ranges are tested before the slots index desc.views and desc.samplers; the order of
        // the conditions matters. fillShaderSlot relies on this check when it writes through the
        // same slot numbers.
        if (pair.viewSlot < 0 || pair.viewSlot >= kMaxViews || pair.samplerSlot < 0 ||
            pair.samplerSlot >= kMaxSamplers || desc.views[pair.viewSlot].stage == ShaderStage::None ||
            desc.samplers[pair.samplerSlot].stage == ShaderStage::None)
        {
            logError(LogItem::ShaderSlotInvalid, label);
            return false;
        }
    }
    return true;
}

// Copies what later checks need, so the caller's description is not used after makeShader returns.
// It must run after shaderDescValid, as it indexes with the pair's slots unchecked.
void fillShaderSlot(ShaderSlot& slot, const ShaderDesc& desc)
{
    for (int i = 0; i < kMaxUniformBlocks; ++i)
    {
        slot.uniformBlocks[i].stage = desc.uniformBlocks[i].stage;
        slot.uniformBlocks[i].size = desc.uniformBlocks[i].size;
    }
    for (int i = 0; i < kMaxViews; ++i)
    {
        slot.viewStages[i] = desc.views[i].stage;
        // -1 stands for a view that no pair names. The loop over the pairs below overwrites it, so
        // it has to run after this one; if two pairs name the same view, the later one wins.
        slot.viewSampler[i] = -1;
    }
    for (int i = 0; i < kMaxSamplers; ++i)
    {
        slot.samplerStages[i] = desc.samplers[i].stage;
    }
    for (const ShaderTextureSamplerPair& pair : desc.textureSamplerPairs)
    {
        if (pair.stage != ShaderStage::None)
        {
            slot.viewSampler[pair.viewSlot] = pair.samplerSlot;
        }
    }
}

// Turns the description into a slot without open defaults: attribute offsets, strides, render
// states and the masks that the apply and draw calls test. It may return false with the slot half
// filled, which is fine because make then marks it Failed. It only adds to bufferUsed and
// uniformBlockMask, so it needs a fresh slot.
bool resolvePipeline(PipelineSlot& slot, const PipelineDesc& desc, const ShaderSlot& shader)
{
    const VertexLayout& layout = desc.layout;
    for (int i = 0; i < kMaxVertexAttributes; ++i)
    {
        const VertexAttribute& attr = layout.attrs[i];
        if (attr.format == VertexFormat::Invalid)
        {
            continue;
        }
        // bufferIndex is used as an index two lines down and in the draw checks, so it must be in
        // range before the attribute is stored.
        if (attr.bufferIndex < 0 || attr.bufferIndex >= kMaxVertexBuffers || attr.offset < 0)
        {
            logError(LogItem::PipelineAttributeInvalid, slot.header.label + " attribute " + std::to_string(i));
            return false;
        }
        slot.attrs[i] = {true, attr.bufferIndex, attr.offset, attr.format};
        slot.bufferUsed[attr.bufferIndex] = true;
    }
    for (int b = 0; b < kMaxVertexBuffers; ++b)
    {
        if (!slot.bufferUsed[b])
        {
            continue;
        }
        // Offsets are either all given or all derived, per buffer. If every attribute of the
        // buffer has offset 0, they are laid out one after the other; a single non-zero offset
        // means that the caller's offsets are taken as they are, zeros included.
        bool anyOffset = false;
        for (const ResolvedAttribute& attr : slot.attrs)
        {
            anyOffset = anyOffset || (attr.used && attr.bufferIndex == b && attr.offset != 0);
        }
        int packed = 0;
        for (ResolvedAttribute& attr : slot.attrs)
        {
            if (attr.used && attr.bufferIndex == b)
            {
                if (!anyOffset)
                {
                    attr.offset = packed;
                }
                // The end of the furthest attribute so far. For Float3, Float2 and UByte4N with no
                // offsets, the attributes land at 0, 12 and 20 and packed ends at 24. With given
                // offsets the maximum matters, since the attributes need not be in ascending
                // order.
                packed = std::max(packed, attr.offset + vertexFormatSize(attr.format));
            }
        }
        const int stride = resolve(layout.buffers[b].stride, packed);
        // A given stride may be larger than the attributes, to leave padding, but not smaller.
        // With a stride of zero it equals packed and this cannot fail.
        if (packed > stride)
        {
            logError(LogItem::PipelineAttributeInvalid, slot.header.label + " buffer " + std::to_string(b));
            return false;
        }
        slot.strides[b] = stride;
        // Kept next to the stride because the last element of a draw is only read up to here, not
        // to the end of its stride; holds uses it.
        slot.attributeEnds[b] = packed;
        slot.stepFuncs[b] = resolve(layout.buffers[b].stepFunc, VertexStep::PerVertex);
        slot.stepRates[b] = resolve(layout.buffers[b].stepRate, 1);
    }
    slot.depthCompare = resolve(desc.depth.compare, CompareFunc::Always);
    slot.depthWrite = desc.depth.writeEnabled;
    slot.stencil = {desc.stencil.enabled, resolve(desc.stencil.compare, CompareFunc::Always),
                    resolve(desc.stencil.depthPass, StencilOp::Keep), desc.stencil.reference};
    slot.writeMask = resolve(desc.color.writeMask, ColorMask::Rgba);
    const BlendState& blend = desc.color.blend;
    slot.blend.enabled = blend.enabled;
    slot.blend.srcFactorRgb = resolve(blend.srcFactorRgb, BlendFactor::One);
    slot.blend.dstFactorRgb = resolve(blend.dstFactorRgb, BlendFactor::Zero);
    slot.blend.opRgb = resolve(blend.opRgb, BlendOp::Add);
    slot.blend.srcFactorAlpha = resolve(blend.srcFactorAlpha, BlendFactor::One);
    slot.blend.dstFactorAlpha = resolve(blend.dstFactorAlpha, BlendFactor::Zero);
    slot.blend.opAlpha = resolve(blend.opAlpha, BlendOp::Add);
    slot.primitiveType = resolve(desc.primitiveType, PrimitiveType::Triangles);
    slot.indexType = resolve(desc.indexType, IndexType::None);
    slot.cullMode = resolve(desc.cullMode, CullMode::None);
    slot.faceWinding = resolve(desc.faceWinding, FaceWinding::Cw);
    // From here on, collects whether the pipeline reads anything from Bindings: indices, a vertex
    // buffer, a view or a sampler. If not, for instance when the shader makes its vertices from
    // the vertex id, draw does not ask for applyBindings.
    slot.needsBindings = slot.indexType != IndexType::None;
    for (int b = 0; b < kMaxVertexBuffers; ++b)
    {
        slot.needsBindings = slot.needsBindings || slot.bufferUsed[b];
    }
    for (int v = 0; v < kMaxViews; ++v)
    {
        const bool used = shader.viewStages[v] != ShaderStage::None;
        // Three cases in one number: -2 for a view the shader does not use, -1 for one it uses
        // without a sampler, and 0 or more for the sampler slot paired with it.
        slot.viewSampler[v] = used ? shader.viewSampler[v] : -2;
        slot.needsBindings = slot.needsBindings || used;
    }
    for (int s = 0; s < kMaxSamplers; ++s)
    {
        slot.needsBindings = slot.needsBindings || shader.samplerStages[s] != ShaderStage::None;
    }
    for (int u = 0; u < kMaxUniformBlocks; ++u)
    {
        if (shader.uniformBlocks[u].stage != ShaderStage::None)
        {
            // One bit per declared block: blocks 0 and 2 give 1 | 4 = 5. draw compares this mask
            // with g.uniformsMask.
            slot.uniformBlockMask |= 1u << u;
        }
    }
    return true;
}

/// Calls inside a pass need an open, valid pass; false means skip (an error was logged when it was misuse).
bool passOpen(CallSite where = CallSite::here())
{
    // No log without a device, as every call of every frame would repeat it. A pass of invalid
    // size is silent too, because beginPass has already logged it.
    if (!g.valid)
    {
        return false;
    }
    if (!g.inPass)
    {
        logError(LogItem::PassNotBegun, {}, where);
        return false;
    }
    return g.passValid;
}

// Null when the applied pipeline cannot be drawn with or is no longer in the pool. Callers test
// pipelineApplied first to log a missing applyPipeline, and then treat null as a quiet skip.
PipelineSlot* currentPipeline()
{
    return g.drawValid ? g.pipelines.lookup(g.pipelineId) : nullptr;
}

void finish(SlotHeader& header, bool ok)
{
    header.state = ok ? ResourceState::Valid : ResourceState::Failed;
}

void logBackendFailure(LogItem item, const std::string& label, const std::string& error)
{
    logError(item, label.empty() ? error : label + ": " + error);
}

} // namespace

// Starts the device, replacing a running one. Pools and defaults are ready before the backend
// starts, and valid is set only after it succeeded; on failure all later calls do nothing and
// isValid tells the caller.
void setup(const Desc& desc)
{
    if (g.valid)
    {
        shutdown();
    }
    g = State{};
    g.desc = desc;
    g.backend = resolve(desc.backend, Backend::OpenGl);
    g.ops = g.backend == Backend::Dummy ? &dummyBackend() : &glBackend();
    // Zero takes the fallback, then the result is clamped: 0 gives 128 for buffers, a negative
    // size gives 1, and a huge one gives kMaxPoolSize.
    const auto poolSize = [](int size, int fallback) { return std::clamp(resolve(size, fallback), 1, kMaxPoolSize); };
    g.buffers.init(poolSize(desc.bufferPoolSize, 128));
    g.images.init(poolSize(desc.imagePoolSize, 128));
    g.samplers.init(poolSize(desc.samplerPoolSize, 64));
    g.shaders.init(poolSize(desc.shaderPoolSize, 32));
    g.pipelines.init(poolSize(desc.pipelinePoolSize, 64));
    g.views.init(poolSize(desc.viewPoolSize, 128));
    // At least 256 bytes, even if the caller asks for less: 100 becomes 256. The result is written
    // back to g.desc so that the backend and the check in applyUniforms use the same size.
    g.uniformSize = std::max(resolve(desc.uniformBufferSize, kDefaultUniformBufferSize), 256);
    g.desc.uniformBufferSize = g.uniformSize;
    const LogItem result = g.ops->setup(g.desc, g.info);
    if (result != LogItem::Ok)
    {
        // Must come before the reset, which also clears the logger.
        logError(result);
        g = State{};
        return;
    }
    g.valid = true;
}

void shutdown()
{
    if (!g.valid)
    {
        return;
    }
    // Users go before what they use: pipelines before shaders, views before images. The public
    // destroy functions do the work, so g.valid has to stay true and the backend has to stay up
    // until all pools are empty.
    g.pipelines.forEachLive([](PipelineSlot& s) { destroyPipeline({s.header.id}); });
    g.shaders.forEachLive([](ShaderSlot& s) { destroyShader({s.header.id}); });
    g.views.forEachLive([](ViewSlot& s) { destroyView({s.header.id}); });
    g.samplers.forEachLive([](SamplerSlot& s) { destroySampler({s.header.id}); });
    g.images.forEachLive([](ImageSlot& s) { destroyImage({s.header.id}); });
    g.buffers.forEachLive([](BufferSlot& s) { destroyBuffer({s.header.id}); });
    g.ops->shutdown();
    g = State{};
}

bool isValid()
{
    return g.valid;
}

bool usesClipControl()
{
    return g.valid && g.info.clipControl;
}

// >>creation

// Every make function: a free slot of `pool` carrying the label, which `fill` completes and checks (true when the
// resource is valid); its state is set from that. An invalid handle when there is no device or the pool is full
// (logged at the caller's line).
template <class Handle, class T, class Fill>
Handle make(Pool<T>& pool, const char* kind, const char* label, Fill fill, CallSite where = CallSite::here())
{
    if (!g.valid)
    {
        return {};
    }
    T* slot = pool.alloc();
    if (slot == nullptr)
    {
        logError(LogItem::PoolExhausted, kind + (" " + labelOf(label)), where);
        return {};
    }
    // Set before fill runs, since the checks inside fill log under this label.
    slot->header.label = labelOf(label);
    finish(slot->header, fill(*slot));
    return {slot->header.id};
}

// A backend's creation step; a refusal is logged under the resource's label with the backend's message.
template <class Create> bool created(const std::string& label, Create create)
{
    std::string error;
    const bool ok = create(error);
    if (!ok)
    {
        logBackendFailure(LogItem::DeviceRefused, label, error);
    }
    return ok;
}

Buffer makeBuffer(const BufferDesc& desc)
{
    return make<Buffer>(g.buffers, "buffer", desc.label,
                        [&](BufferSlot& slot)
                        {
                            // A size of zero means "as large as the data". If both are zero,
                            // bufferDescValid refuses the buffer. The backend is reached only when
                            // that check passed.
                            slot.size = desc.size != 0 ? desc.size : desc.data.size;
                            slot.type = resolve(desc.type, BufferType::VertexBuffer);
                            slot.usage = resolveUsage(desc.usage);
                            return bufferDescValid(slot, desc) &&
                                   created(slot.header.label,
                                           [&](std::string& error) { return g.ops->createBuffer(slot, desc, error); });
                        });
}

Image makeImage(const ImageDesc& desc)
{
    return make<Image>(g.images, "image", desc.label,
                       [&](ImageSlot& slot)
                       {
                           slot.width = desc.width;
                           slot.height = desc.height;
                           slot.numMipmaps = resolve(desc.numMipmaps, 1);
                           slot.pixelFormat = resolve(desc.pixelFormat, PixelFormat::Rgba8);
                           slot.usage = resolveUsage(desc.usage);
                           return imageDescValid(slot, desc) &&
                                  created(slot.header.label,
                                          [&](std::string& error) { return g.ops->createImage(slot, desc, error); });
                       });
}

View makeView(const ViewDesc& desc)
{
    return make<View>(g.views, "view", desc.label,
                      [&](ViewSlot& slot)
                      {
                          // The view stores the image's handle and not its slot, so the image may
                          // be destroyed first. resolveBindings looks it up again each time the
                          // view is bound.
                          slot.image = desc.image;
                          const ImageSlot* image = g.images.lookup(desc.image.id);
                          if (image == nullptr)
                          {
                              logError(LogItem::ViewImageInvalid, slot.header.label);
                              return false;
                          }
                          // The image's own failure was logged when it was made. The view just
                          // becomes Failed as well.
                          if (image->header.state != ResourceState::Valid)
                          {
                              return false;
                          }
                          g.ops->createView(slot, *image);
                          return true;
                      });
}

Sampler makeSampler(const SamplerDesc& desc)
{
    return make<Sampler>(
        g.samplers, "sampler", desc.label,
        [&](SamplerSlot& slot)
        {
            SamplerDesc& d = slot.desc;
            d.minFilter = resolve(desc.minFilter, Filter::Nearest);
            d.magFilter = resolve(desc.magFilter, Filter::Nearest);
            d.mipmapFilter = resolve(desc.mipmapFilter, Filter::Nearest);
            d.wrapU = resolve(desc.wrapU, Wrap::Repeat);
            d.wrapV = resolve(desc.wrapV, Wrap::Repeat);
            d.wrapW = resolve(desc.wrapW, Wrap::Repeat);
            d.minLod = desc.minLod;
            // Zero means no upper limit. 1000 is far above any real level, as an image of 16384
            // has only 15.
            d.maxLod = desc.maxLod == 0.0f ? 1000.0f : desc.maxLod;
            // Limited to 1 up to what the device reports: 0 becomes 1, and 16 on a device with 8
            // becomes 8. The inner max covers a device that reports 0.
            d.maxAnisotropy = std::min<std::uint32_t>(std::max<std::uint32_t>(desc.maxAnisotropy, 1),
                                                      static_cast<std::uint32_t>(std::max(g.info.maxAnisotropy, 1)));
            // The description is kept in the slot, but the caller's label pointer may not live
            // that long. The copy in the header serves for logging.
            d.label = nullptr;
            return created(slot.header.label, [&](std::string& error) { return g.ops->createSampler(slot, error); });
        });
}

Shader makeShader(const ShaderDesc& desc)
{
    return make<Shader>(g.shaders, "shader", desc.label,
                        [&](ShaderSlot& slot)
                        {
                            if (!shaderDescValid(desc, slot.header.label))
                            {
                                return false;
                            }
                            fillShaderSlot(slot, desc);
                            std::string error;
                            // Called only after the slot has been filled, so that the backend can
                            // read the block sizes and the view and sampler pairs from it.
                            const bool ok = g.ops->createShader(slot, desc, error);
                            if (!ok)
                            {
                                // The backend starts its message with the failing step's item text.
                                const LogItem item = error.rfind("link", 0) == 0 ? LogItem::ShaderLinkFailed
                                                     : error.rfind("uniform", 0) == 0
                                                         ? LogItem::ShaderUniformBlockTooSmall
                                                         : LogItem::ShaderCompileFailed;
                                logBackendFailure(item, slot.header.label, error);
                            }
                            return ok;
                        });
}

Pipeline makePipeline(const PipelineDesc& desc)
{
    return make<Pipeline>(g.pipelines, "pipeline", desc.label,
                          [&](PipelineSlot& slot)
                          {
                              slot.shader = desc.shader;
                              // The shader must exist already; a missing one is logged, while a
                              // failed one makes the pipeline Failed without a second message. The
                              // handle stays in the slot, and applyPipeline, applyBindings and
                              // applyUniforms look the shader up again.
                              const ShaderSlot* shader = g.shaders.lookup(desc.shader.id);
                              if (shader == nullptr)
                              {
                                  logError(LogItem::PipelineShaderInvalid, slot.header.label);
                                  return false;
                              }
                              if (shader->header.state != ResourceState::Valid || !resolvePipeline(slot, desc, *shader))
                              {
                                  return false;
                              }
                              g.ops->createPipeline(slot, *shader);
                              return true;
                          });
}

// >>destruction

template <class T, class F> void destroyIn(Pool<T>& pool, std::uint32_t id, F backendDestroy)
{
    if (!g.valid)
    {
        return;
    }
    T* slot = pool.lookup(id);
    if (slot == nullptr)
    {
        return;
    }
    if (slot->header.state == ResourceState::Valid)
    {
        backendDestroy(*slot);
    }
    pool.release(*slot);
}

void destroyBuffer(Buffer buffer)
{
    destroyIn(g.buffers, buffer.id, [](BufferSlot& s) { g.ops->destroyBuffer(s); });
}

void destroyImage(Image image)
{
    destroyIn(g.images, image.id, [](ImageSlot& s) { g.ops->destroyImage(s); });
}

void destroyView(View view)
{
    destroyIn(g.views, view.id, [](ViewSlot& s) { g.ops->destroyView(s); });
}

void destroySampler(Sampler sampler)
{
    destroyIn(g.samplers, sampler.id, [](SamplerSlot& s) { g.ops->destroySampler(s); });
}

void destroyShader(Shader shader)
{
    destroyIn(g.shaders, shader.id, [](ShaderSlot& s) { g.ops->destroyShader(s); });
}

void destroyPipeline(Pipeline pipeline)
{
    destroyIn(g.pipelines, pipeline.id, [](PipelineSlot& s) { g.ops->destroyPipeline(s); });
}

// Invalid covers both an unknown id and a missing device. Since make also returns a handle for a
// refused resource, this is how a caller finds out that it is Failed.
template <class T> ResourceState stateIn(Pool<T>& pool, std::uint32_t id)
{
    const T* slot = g.valid ? pool.lookup(id) : nullptr;
    return slot != nullptr ? slot->header.state : ResourceState::Invalid;
}

ResourceState queryBufferState(Buffer buffer)
{
    return stateIn(g.buffers, buffer.id);
}

ResourceState queryImageState(Image image)
{
    return stateIn(g.images, image.id);
}

ResourceState queryViewState(View view)
{
    return stateIn(g.views, view.id);
}

ResourceState queryShaderState(Shader shader)
{
    return stateIn(g.shaders, shader.id);
}

ResourceState queryPipelineState(Pipeline pipeline)
{
    return stateIn(g.pipelines, pipeline.id);
}

// >>updates

// The first steps of every update: a live, valid resource that may be updated and was not yet this frame. Null
// otherwise, logged at the caller's line where the caller broke a rule.
template <class T> T* updatable(Pool<T>& pool, std::uint32_t id, const char* kind, CallSite where = CallSite::here())
{
    if (!g.valid)
    {
        return nullptr;
    }
    T* slot = pool.lookup(id);
    if (slot == nullptr)
    {
        logError(LogItem::UpdateResourceInvalid, kind, where);
        return nullptr;
    }
    // A failed resource was reported when it was made, so the update is dropped without a log.
    if (slot->header.state != ResourceState::Valid)
    {
        return nullptr;
    }
    if (slot->usage == Usage::Immutable)
    {
        logError(LogItem::UpdateNotUpdatable, slot->header.label, where);
        return nullptr;
    }
    // One update per resource and frame; commit advances g.frame and allows the next. The callers
    // store the frame only after their own checks, so a refused update does not use up the turn.
    if (slot->updateFrame == g.frame)
    {
        logError(LogItem::UpdateTwiceInFrame, slot->header.label, where);
        return nullptr;
    }
    return slot;
}

void updateBuffer(Buffer buffer, Range data)
{
    BufferSlot* slot = updatable(g.buffers, buffer.id, "buffer");
    if (slot == nullptr)
    {
        return;
    }
    // Data smaller than the buffer is fine. A size without a pointer is reported as the same
    // error.
    if (data.size > slot->size || (data.size > 0 && data.ptr == nullptr))
    {
        logError(LogItem::UpdateDataTooLarge, slot->header.label);
        return;
    }
    // An empty update counts as the update of this frame too, though nothing reaches the backend.
    slot->updateFrame = g.frame;
    if (data.size > 0)
    {
        g.ops->updateBuffer(*slot, data);
    }
}

void updateImage(Image image, const ImageData& data)
{
    ImageSlot* slot = updatable(g.images, image.id, "image");
    if (slot == nullptr)
    {
        return;
    }
    // The size of one row of level 0, worked out as an image of height 1. It cannot be zero here,
    // as a valid image is at least 1 wide and has a format of 4 or 16 bytes per pixel.
    const std::size_t rowBytes = mipLevelSize(slot->width, 1, 0, slot->pixelFormat);
    const Range& first = data.mipLevels[0];
    // Level 0 may be updated in part, by whole rows from firstRow on. For a 256 pixel wide Rgba8
    // image a row is 1024 bytes, so 4096 bytes with firstRow 10 replace rows 10 to 13, and the
    // height must be at least 14.
    const bool someRows =
        first.ptr != nullptr && first.size > 0 && first.size % rowBytes == 0 && data.firstRow >= 0 &&
        static_cast<std::size_t>(data.firstRow) + first.size / rowBytes <= static_cast<std::size_t>(slot->height);
    for (int level = 0; level < kMaxMipmaps; ++level)
    {
        const Range& range = data.mipLevels[level];
        // The levels above 0 take no row range and must come complete. Levels without a pointer
        // are left out of the check.
        const bool fits = level == 0 ? someRows
                                     : level < slot->numMipmaps && range.size == mipLevelSize(slot->width, slot->height,
                                                                                              level, slot->pixelFormat);
        if (range.ptr != nullptr && !fits)
        {
            logError(LogItem::UpdateDataTooLarge, slot->header.label + " level " + std::to_string(level));
            return;
        }
    }
    // Reached only when all levels passed, so an image is never updated with half of the given
    // levels because a later one was wrong.
    slot->updateFrame = g.frame;
    g.ops->updateImage(*slot, data);
}

// >>pass

void beginPass(const Pass& pass)
{
    if (!g.valid)
    {
        return;
    }
    if (g.inPass)
    {
        logError(LogItem::PassAlreadyBegun);
        return;
    }
    // Set before the size is checked. Even a pass of 0x0, as from a minimized window, must be
    // closed with endPass, and the calls in between are skipped quietly.
    g.inPass = true;
    g.pipelineApplied = false;
    g.drawValid = false;
    g.bindingsApplied = false;
    g.bindingsValid = false;
    g.uniformsMask = 0;
    g.pipelineId = 0;
    g.passWidth = pass.swapchain.width;
    g.passHeight = pass.swapchain.height;
    g.passValid = g.passWidth > 0 && g.passHeight > 0;
    if (!g.passValid)
    {
        logError(LogItem::PassSizeInvalid);
        return;
    }
    Pass resolved = pass;
    PassAction& a = resolved.action;
    // Default means clear: color to opaque mid grey, depth to 1.0 and stencil to 0. Any other load
    // action is passed on with the caller's values.
    if (a.color.loadAction == LoadAction::Default)
    {
        a.color = {LoadAction::Clear, {0.5f, 0.5f, 0.5f, 1.0f}};
    }
    if (a.depth.loadAction == LoadAction::Default)
    {
        a.depth = {LoadAction::Clear, 1.0f};
    }
    if (a.stencil.loadAction == LoadAction::Default)
    {
        a.stencil = {LoadAction::Clear, 0};
    }
    resolved.swapchain.sampleCount = resolve(pass.swapchain.sampleCount, 1);
    // Formats the pass leaves open come from the environment given to setup.
    resolved.swapchain.colorFormat = resolve(pass.swapchain.colorFormat, g.desc.environment.colorFormat);
    resolved.swapchain.depthFormat = resolve(pass.swapchain.depthFormat, g.desc.environment.depthFormat);
    g.ops->beginPass(resolved);
}

void applyViewport(int x, int y, int width, int height)
{
    if (passOpen())
    {
        // Nothing is clamped here; the rectangle goes on as given, together with the height of the
        // open pass.
        g.ops->applyViewport(x, y, width, height, g.passHeight);
    }
}

void applyScissorRect(int x, int y, int width, int height)
{
    if (passOpen())
    {
        g.ops->applyScissorRect(x, y, width, height, g.passHeight);
    }
}

void applyPipeline(Pipeline pipeline)
{
    if (!passOpen())
    {
        return;
    }
    // Set even if the pipeline turns out to be unusable. Later draws then count as draws with a
    // bad pipeline, which are skipped, and not as draws without one, which would log an error each
    // time.
    g.pipelineApplied = true;
    g.pipelineId = pipeline.id;
    // Bindings and uniforms belong to one pipeline. Applying a pipeline, even the same one again,
    // means that both have to be applied once more before the next draw.
    g.bindingsApplied = false;
    g.bindingsValid = false;
    g.uniformsMask = 0;
    g.drawValid = false;
    const PipelineSlot* slot = g.pipelines.lookup(pipeline.id);
    if (slot == nullptr)
    {
        logError(LogItem::PipelineInvalid);
        return;
    }
    const ShaderSlot* shader = g.shaders.lookup(slot->shader.id);
    // A failed pipeline or shader was reported when it was made; its draws are skipped quietly.
    if (slot->header.state != ResourceState::Valid || shader == nullptr || shader->header.state != ResourceState::Valid)
    {
        return;
    }
    // The only place that allows drawing: pipeline and shader are both in the pool and Valid at
    // this moment.
    g.drawValid = true;
    g.ops->applyPipeline(*slot);
}

namespace
{

/// Looks up one bound resource: missing -> error, failed -> quietly unusable.
template <class T>
bool bound(Pool<T>& pool, std::uint32_t id, T*& out, LogItem missing, LogItem invalid, int slotNumber, bool& quiet)
{
    out = nullptr;
    if (id == 0)
    {
        logError(missing, "slot " + std::to_string(slotNumber));
        return false;
    }
    T* slot = pool.lookup(id);
    if (slot == nullptr)
    {
        logError(invalid, "slot " + std::to_string(slotNumber));
        return false;
    }
    if (slot->header.state != ResourceState::Valid)
    {
        quiet = true;
        return false;
    }
    out = slot;
    return true;
}

// An offset equal to the size passes, as nothing is read yet: 64 in a buffer of 64 bytes is
// accepted here, and drawFits refuses a draw that would read from there.
bool offsetFits(const BufferSlot& buffer, int offset)
{
    if (offset < 0 || static_cast<std::size_t>(offset) > buffer.size)
    {
        logError(LogItem::BindingsOffsetInvalid, buffer.header.label);
        return false;
    }
    return true;
}

// Looks up what the pipeline and its shader use and stops at the first problem, so r is complete
// only when it returns true. Vertex buffers, views and samplers bound to unused slots are ignored.
bool resolveBindings(const PipelineSlot& pipeline, const ShaderSlot& shader, const Bindings& b, ResolvedBindings& r,
                     bool& quiet)
{
    for (int i = 0; i < kMaxVertexBuffers; ++i)
    {
        if (!pipeline.bufferUsed[i])
        {
            continue;
        }
        if (!bound(g.buffers, b.vertexBuffers[i].id, r.vertexBuffers[i], LogItem::BindingsVertexBufferMissing,
                   LogItem::BindingsVertexBufferInvalid, i, quiet))
        {
            return false;
        }
        if (r.vertexBuffers[i]->type != BufferType::VertexBuffer)
        {
            logError(LogItem::BindingsVertexBufferInvalid, r.vertexBuffers[i]->header.label);
            return false;
        }
        if (!offsetFits(*r.vertexBuffers[i], b.vertexBufferOffsets[i]))
        {
            return false;
        }
        r.vertexBufferOffsets[i] = b.vertexBufferOffsets[i];
    }
    if (pipeline.indexType != IndexType::None)
    {
        if (!bound(g.buffers, b.indexBuffer.id, r.indexBuffer, LogItem::BindingsIndexBufferMissing,
                   LogItem::BindingsIndexBufferInvalid, 0, quiet))
        {
            return false;
        }
        if (r.indexBuffer->type != BufferType::IndexBuffer)
        {
            logError(LogItem::BindingsIndexBufferInvalid, r.indexBuffer->header.label);
            return false;
        }
        if (!offsetFits(*r.indexBuffer, b.indexBufferOffset))
        {
            return false;
        }
        r.indexBufferOffset = b.indexBufferOffset;
    }
    else if (b.indexBuffer.id != 0)
    {
        logError(LogItem::BindingsIndexBufferUnexpected);
        return false;
    }
    for (int i = 0; i < kMaxViews; ++i)
    {
        if (shader.viewStages[i] == ShaderStage::None)
        {
            continue;
        }
        if (!bound(g.views, b.views[i].id, r.views[i], LogItem::BindingsViewMissing, LogItem::BindingsViewInvalid, i,
                   quiet))
        {
            return false;
        }
        // The view may still be there when its image is gone, so the image is looked up each time.
        ImageSlot* image = g.images.lookup(r.views[i]->image.id);
        if (image == nullptr)
        {
            logError(LogItem::BindingsViewInvalid, r.views[i]->header.label);
            return false;
        }
        if (image->header.state != ResourceState::Valid)
        {
            quiet = true;
            return false;
        }
        r.images[i] = image;
    }
    for (int i = 0; i < kMaxSamplers; ++i)
    {
        if (shader.samplerStages[i] != ShaderStage::None &&
            !bound(g.samplers, b.samplers[i].id, r.samplers[i], LogItem::BindingsSamplerMissing,
                   LogItem::BindingsSamplerInvalid, i, quiet))
        {
            return false;
        }
    }
    return true;
}

} // namespace

void applyBindings(const Bindings& bindings)
{
    if (!passOpen())
    {
        return;
    }
    if (!g.pipelineApplied)
    {
        logError(LogItem::BindingsWithoutPipeline);
        return;
    }
    const PipelineSlot* pipeline = currentPipeline();
    if (pipeline == nullptr)
    {
        return;
    }
    const ShaderSlot* shader = g.shaders.lookup(pipeline->shader.id);
    ResolvedBindings resolved;
    bool quiet = false;
    // Set before the result is known, so that a draw after refused bindings is skipped without a
    // second error. A refused call also cancels bindings that were valid before.
    g.bindingsApplied = true;
    g.bindingsValid = shader != nullptr && resolveBindings(*pipeline, *shader, bindings, resolved, quiet);
    if (g.bindingsValid)
    {
        g.indexBufferOffset = resolved.indexBufferOffset;
        // These copies feed drawFits. Slots the pipeline does not use get size 0, and they are not
        // checked there.
        g.indexBufferSize = resolved.indexBuffer != nullptr ? resolved.indexBuffer->size : 0;
        for (int i = 0; i < kMaxVertexBuffers; ++i)
        {
            g.vertexBufferSizes[i] = resolved.vertexBuffers[i] != nullptr ? resolved.vertexBuffers[i]->size : 0;
            g.vertexBufferOffsets[i] = resolved.vertexBufferOffsets[i];
        }
        g.ops->applyBindings(*pipeline, resolved);
    }
}

// Places the data at the next aligned offset of the frame's uniform buffer and marks the block as
// applied. Each call takes new space, also for the same slot, so the space needed depends on the
// number of calls in a frame.
void applyUniforms(int slot, Range data)
{
    if (!passOpen())
    {
        return;
    }
    if (!g.pipelineApplied)
    {
        logError(LogItem::UniformsWithoutPipeline);
        return;
    }
    const PipelineSlot* pipeline = currentPipeline();
    if (pipeline == nullptr)
    {
        return;
    }
    const ShaderSlot* shader = g.shaders.lookup(pipeline->shader.id);
    if (shader == nullptr || slot < 0 || slot >= kMaxUniformBlocks ||
        shader->uniformBlocks[slot].stage == ShaderStage::None)
    {
        logError(LogItem::UniformsSlotUnused, "slot " + std::to_string(slot));
        return;
    }
    if (data.ptr == nullptr || data.size != shader->uniformBlocks[slot].size)
    {
        logError(LogItem::UniformsSizeMismatch,
                 std::to_string(data.size) + " for " + std::to_string(shader->uniformBlocks[slot].size));
        return;
    }
    // A device that reports 0 would cause a division by zero in the next line.
    const int align = std::max(g.info.uniformAlignment, 1);
    // Rounds up to the next multiple of align. With an alignment of 256 and 80 bytes in use, (80 +
    // 255) / 256 * 256 gives 256; 64 bytes of data then end at 320, and the next block starts at
    // 512.
    const int offset = (g.uniformOffset + align - 1) / align * align;
    if (static_cast<std::size_t>(offset) + data.size > static_cast<std::size_t>(g.uniformSize))
    {
        logError(LogItem::UniformBufferExhausted);
        // Without this a draw would go ahead with the values applied to the slot earlier. With the
        // bit cleared, draw refuses and logs the missing uniforms.
        g.uniformsMask &= ~(1u << slot);
        return;
    }
    g.ops->applyUniforms(slot, data, offset);
    g.uniformOffset = offset + static_cast<int>(data.size);
    g.uniformsMask |= 1u << slot;
}

namespace
{

/// Whether a buffer holds `count` elements from `offset` on (the last one only as far as the attributes read).
bool holds(std::size_t size, int offset, int stride, int attributeEnd, std::int64_t count)
{
    const std::int64_t need = offset + (count - 1) * static_cast<std::int64_t>(stride) + attributeEnd;
    return need <= static_cast<std::int64_t>(size);
}

// The GPU would read past the end of a buffer: indices, per-instance data, or the vertices of a draw
// without indices (the vertices an index buffer names cannot be checked without reading it).
bool drawFits(const PipelineSlot& p, int baseElement, int numElements, int numInstances)
{
    if (p.indexType != IndexType::None)
    {
        const std::int64_t indexSize = p.indexType == IndexType::Uint32 ? 4 : 2;
        // The end of the index range in bytes: base 6 and 6 elements of 16 bits need (6 + 6) * 2 =
        // 24 bytes after the bound offset. The cast comes before the addition so that large values
        // do not overflow.
        if (g.indexBufferOffset + (static_cast<std::int64_t>(baseElement) + numElements) * indexSize >
            static_cast<std::int64_t>(g.indexBufferSize))
        {
            logError(LogItem::DrawOutOfRange, "indices of " + p.header.label);
            return false;
        }
    }
    for (int b = 0; b < kMaxVertexBuffers; ++b)
    {
        if (!p.bufferUsed[b])
        {
            continue;
        }
        // Stays 0 for per-vertex buffers of an indexed draw, which are then left out of the check.
        std::int64_t count = 0;
        if (p.stepFuncs[b] == VertexStep::PerInstance)
        {
            // Instances share an element in groups of stepRate, rounded up: 10 instances at a rate
            // of 4 read (10 + 3) / 4 = 3 elements. baseElement plays no part here.
            count = (numInstances + p.stepRates[b] - 1) / p.stepRates[b];
        }
        else if (p.indexType == IndexType::None)
        {
            count = static_cast<std::int64_t>(baseElement) + numElements;
        }
        if (count > 0 &&
            !holds(g.vertexBufferSizes[b], g.vertexBufferOffsets[b], p.strides[b], p.attributeEnds[b], count))
        {
            logError(LogItem::DrawOutOfRange, "vertex buffer " + std::to_string(b) + " of " + p.header.label);
            return false;
        }
    }
    return true;
}

} // namespace

// Passes a draw on only if all it reads is in place. The checks go from state to numbers:
// pipeline, bindings, uniforms, counts, ranges. Wrong use is logged, while the results of an
// earlier reported failure are skipped in silence.
void draw(int baseElement, int numElements, int numInstances)
{
    if (!passOpen())
    {
        return;
    }
    if (!g.pipelineApplied)
    {
        logError(LogItem::DrawWithoutPipeline);
        return;
    }
    const PipelineSlot* pipeline = currentPipeline();
    if (pipeline == nullptr)
    {
        return;
    }
    if (pipeline->needsBindings && !g.bindingsApplied)
    {
        logError(LogItem::DrawWithoutBindings, pipeline->header.label);
        return;
    }
    if (pipeline->needsBindings && !g.bindingsValid)
    {
        return;
    }
    // All declared blocks must be applied since the last applyPipeline. With a mask of 5 and only
    // block 0 applied, 1 & 5 is 1 and the draw is refused.
    if ((g.uniformsMask & pipeline->uniformBlockMask) != pipeline->uniformBlockMask)
    {
        logError(LogItem::DrawWithoutUniforms, pipeline->header.label);
        return;
    }
    // An empty draw is no error, so callers need not test for zero elements or instances. It also
    // gives drawFits the positive counts it needs.
    if (baseElement < 0 || numElements <= 0 || numInstances <= 0)
    {
        return;
    }
    if (!drawFits(*pipeline, baseElement, numElements, numInstances))
    {
        return;
    }
    g.ops->draw(*pipeline, g.indexBufferOffset, baseElement, numElements, numInstances);
}

void endPass()
{
    if (!g.valid)
    {
        return;
    }
    if (!g.inPass)
    {
        logError(LogItem::PassNotBegun);
        return;
    }
    // The backend never saw the beginning of a pass with an invalid size, so it must not see its
    // end either.
    if (g.passValid)
    {
        g.ops->endPass();
    }
    g.inPass = false;
    g.passValid = false;
}

// Ends the frame. The uniform buffer is filled from the start again, and the new frame number lets
// every buffer and image be updated once more. Without regular commits uniforms run out and second
// updates are refused.
void commit()
{
    if (!g.valid)
    {
        return;
    }
    if (g.inPass)
    {
        logError(LogItem::CommitInsidePass);
        return;
    }
    g.ops->commit();
    g.uniformOffset = 0;
    ++g.frame;
}

// Does not end the frame: the uniform offset and the frame number stay as they are. It may be
// called inside a pass as well.
void flush()
{
    if (g.valid)
    {
        g.ops->flush();
    }
}

// Does not look at g, so it needs no running device and no particular backend.
const std::vector<std::string>& dummyCalls()
{
    return dummyRecord();
}

void clearDummyCalls()
{
    dummyRecord().clear();
}

// >>formats

int vertexFormatSize(VertexFormat format)
{
    switch (format)
    {
    case VertexFormat::Float:
    case VertexFormat::UByte4:
    case VertexFormat::UByte4N:
    case VertexFormat::Short2:
    case VertexFormat::Short2N:
    case VertexFormat::Int:
    case VertexFormat::UInt:
        return 4;
    case VertexFormat::Float2:
    case VertexFormat::Short4:
    case VertexFormat::Short4N:
        return 8;
    case VertexFormat::Float3:
        return 12;
    case VertexFormat::Float4:
        return 16;
    case VertexFormat::Invalid:
        break;
    }
    return 0;
}

// Bytes per pixel. Formats not listed give 0, which makes mipLevelSize 0 as well; imageDescValid
// lets only Rgba8 and Rgba32F through, so images never meet that case.
int pixelFormatSize(PixelFormat format)
{
    switch (format)
    {
    case PixelFormat::Rgba32F:
        return 16;
    case PixelFormat::Rgba8:
    case PixelFormat::Bgra8:
    case PixelFormat::Depth:
    case PixelFormat::DepthStencil:
        return 4;
    default:
        return 0;
    }
}

// Each side is halved per level and stops at 1. Level 7 of a 256x64 Rgba8 image is 2 wide, and 64
// >> 7 is 0, which becomes 1, so it takes 2 * 1 * 4 = 8 bytes.
std::size_t mipLevelSize(int width, int height, int level, PixelFormat format)
{
    // Converted before multiplying, as the product does not fit an int for large images: 16384 *
    // 16384 * 16 is 2 to the power of 32.
    const std::size_t w = static_cast<std::size_t>(std::max(width >> level, 1));
    const std::size_t h = static_cast<std::size_t>(std::max(height >> level, 1));
    return w * h * static_cast<std::size_t>(pixelFormatSize(format));
}

} // namespace zq::gpu

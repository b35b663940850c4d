// A backend without a GPU: it writes one line per call so that CPU tests can check what a renderer asked for.
#include "graphics/gpu/Backend.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace zq::gpu::dummy
{
namespace
{

// Each operation formats its arguments into a line of text and appends it to one shared list, in
// call order, through record. The creation operations succeed every time, and setup empties the
// list and reports fixed limits. Lines are built from the slot's fields, or from the pass,
// bindings or plain arguments, so a slot has to be filled in before its create call. The
// operations reach callers as the table kOps through dummyBackend, and the list itself through
// dummyRecord.
std::vector<std::string> gRecord;

// Prefers the label and falls back to the slot index, so an unlabelled slot with index 3 reads
// "#3". Two resources that share a label cannot be told apart in the record.
std::string name(const SlotHeader& header)
{
    if (!header.label.empty())
    {
        return header.label;
    }
    return "#" + std::to_string(slotIndex(header.id));
}

const char* usageText(Usage usage)
{
    switch (usage)
    {
    case Usage::Dynamic:
        return "dynamic";
    case Usage::Stream:
        return "stream";
    default:
        return "immutable";
    }
}

// Any format other than Rgba32F is written as rgba8.
const char* formatText(PixelFormat format)
{
    return format == PixelFormat::Rgba32F ? "rgba32f" : "rgba8";
}

const char* filterText(Filter filter)
{
    return filter == Filter::Linear ? "linear" : "nearest";
}

const char* wrapText(Wrap wrap)
{
    switch (wrap)
    {
    case Wrap::ClampToEdge:
        return "clamp";
    case Wrap::MirroredRepeat:
        return "mirror";
    default:
        return "repeat";
    }
}

// The %g form drops trailing zeros and keeps six significant digits: 1.0f gives "1" and 0.1f gives
// "0.1", which keeps recorded lines short and easy to compare.
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

void record(std::string line)
{
    gRecord.push_back(std::move(line));
}

// The reported limits are constants, so the record does not depend on the machine. Lines from
// before this call are lost.
LogItem setup(const Desc&, BackendInfo& info)
{
    gRecord.clear();
    info.uniformAlignment = 256;
    info.clipControl = true;
    info.maxAnisotropy = 16;
    return LogItem::Ok;
}

// Adds no line and leaves the record in place, so it can still be read until the next setup clears
// it.
void shutdown() {}

// Gives for example "makeBuffer quad vertex stream 4096". Initial contents are not recorded.
bool createBuffer(BufferSlot& slot, const BufferDesc&, std::string&)
{
    record("makeBuffer " + name(slot.header) + (slot.type == BufferType::IndexBuffer ? " index " : " vertex ") +
           usageText(slot.usage) + " " + std::to_string(slot.size));
    return true;
}

void destroyBuffer(BufferSlot& slot)
{
    record("destroyBuffer " + name(slot.header));
}

// Gives for example "makeImage #2 64x32 mips 7 rgba8 immutable".
bool createImage(ImageSlot& slot, const ImageDesc&, std::string&)
{
    record("makeImage " + name(slot.header) + " " + std::to_string(slot.width) + "x" + std::to_string(slot.height) +
           " mips " + std::to_string(slot.numMipmaps) + " " + formatText(slot.pixelFormat) + " " +
           usageText(slot.usage));
    return true;
}

void destroyImage(ImageSlot& slot)
{
    record("destroyImage " + name(slot.header));
}

void createView(ViewSlot& slot, const ImageSlot& image)
{
    record("makeView " + name(slot.header) + " of " + name(image.header));
}

void destroyView(ViewSlot& slot)
{
    record("destroyView " + name(slot.header));
}

// The filters are listed as min/mag/mipmap and the wraps as U/V; wrapW and the level-of-detail
// limits do not appear in the line.
bool createSampler(SamplerSlot& slot, std::string&)
{
    const SamplerDesc& d = slot.desc;
    record("makeSampler " + name(slot.header) + " " + filterText(d.minFilter) + "/" + filterText(d.magFilter) + "/" +
           filterText(d.mipmapFilter) + " " + wrapText(d.wrapU) + "/" + wrapText(d.wrapV) + " aniso " +
           std::to_string(d.maxAnisotropy));
    return true;
}

void destroySampler(SamplerSlot& slot)
{
    record("destroySampler " + name(slot.header));
}

bool createShader(ShaderSlot& slot, const ShaderDesc&, std::string&)
{
    record("makeShader " + name(slot.header));
    return true;
}

void destroyShader(ShaderSlot& slot)
{
    record("destroyShader " + name(slot.header));
}

void createPipeline(PipelineSlot& slot, const ShaderSlot&)
{
    record("makePipeline " + name(slot.header));
}

void destroyPipeline(PipelineSlot& slot)
{
    record("destroyPipeline " + name(slot.header));
}

void updateBuffer(BufferSlot& slot, Range data)
{
    record("updateBuffer " + name(slot.header) + " " + std::to_string(data.size));
}

// Counts the levels that carry data; a null pointer means that level is not being updated.
void updateImage(ImageSlot& slot, const ImageData& data)
{
    int levels = 0;
    for (const Range& level : data.mipLevels)
    {
        levels += level.ptr != nullptr ? 1 : 0;
    }
    std::string line = "updateImage " + name(slot.header) + " levels " + std::to_string(levels);
    // The row range is added only when the update starts below row 0, so a partial update that
    // begins at row 0 reads like a whole one.
    if (data.firstRow > 0)
    {
        // Turns the byte count back into rows: at 64 texels of 4 bytes a row is 256 bytes, so 2048
        // bytes from row 16 give "rows 16+8".
        const std::size_t rowBytes =
            static_cast<std::size_t>(slot.width) * static_cast<std::size_t>(pixelFormatSize(slot.pixelFormat));
        line += " rows " + std::to_string(data.firstRow) + "+" + std::to_string(data.mipLevels[0].size / rowBytes);
    }
    record(line);
}

// Gives for example "beginPass 640x480 clear 0,0,0,1 depth 1". A part that is not cleared is left
// out, and a stencil clear is not recorded.
void beginPass(const Pass& pass)
{
    const PassAction& a = pass.action;
    std::string line =
        "beginPass " + std::to_string(pass.swapchain.width) + "x" + std::to_string(pass.swapchain.height);
    if (a.color.loadAction == LoadAction::Clear)
    {
        const Color& c = a.color.clearValue;
        line += " clear " + number(c.r) + "," + number(c.g) + "," + number(c.b) + "," + number(c.a);
    }
    if (a.depth.loadAction == LoadAction::Clear)
    {
        line += " depth " + number(a.depth.clearValue);
    }
    record(line);
}

std::string rect(const char* what, int x, int y, int width, int height)
{
    return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height);
}

// The pass height is ignored, so the recorded rectangle keeps its top-left origin.
void applyViewport(int x, int y, int width, int height, int)
{
    record(rect("viewport", x, y, width, height));
}

void applyScissorRect(int x, int y, int width, int height, int)
{
    record(rect("scissor", x, y, width, height));
}

void applyPipeline(const PipelineSlot& pipeline)
{
    record("applyPipeline " + name(pipeline.header));
}

// Lists only the filled slots, buffers with their byte offsets: "applyBindings vb0=quad+0 ib=#4+0
// view0=font smp0=#1". The images behind the views are not listed.
void applyBindings(const PipelineSlot&, const ResolvedBindings& b)
{
    std::string line = "applyBindings";
    for (int i = 0; i < kMaxVertexBuffers; ++i)
    {
        if (b.vertexBuffers[i] != nullptr)
        {
            line += " vb" + std::to_string(i) + "=" + name(b.vertexBuffers[i]->header) + "+" +
                    std::to_string(b.vertexBufferOffsets[i]);
        }
    }
    if (b.indexBuffer != nullptr)
    {
        line += " ib=" + name(b.indexBuffer->header) + "+" + std::to_string(b.indexBufferOffset);
    }
    for (int i = 0; i < kMaxViews; ++i)
    {
        if (b.views[i] != nullptr)
        {
            line += " view" + std::to_string(i) + "=" + name(b.views[i]->header);
        }
    }
    for (int i = 0; i < kMaxSamplers; ++i)
    {
        if (b.samplers[i] != nullptr)
        {
            line += " smp" + std::to_string(i) + "=" + name(b.samplers[i]->header);
        }
    }
    record(line);
}

// Records the slot and the byte count; the contents and the offset in uniform space are dropped.
void applyUniforms(int slot, Range data, int)
{
    record("applyUniforms " + std::to_string(slot) + " " + std::to_string(data.size));
}

// The index buffer offset is not in this line; the applyBindings line shows the one that was
// bound.
void draw(const PipelineSlot&, int, int baseElement, int numElements, int numInstances)
{
    record("draw " + std::to_string(baseElement) + " " + std::to_string(numElements) + " " +
           std::to_string(numInstances));
}

void endPass()
{
    record("endPass");
}

void commit()
{
    record("commit");
}

void flush()
{
    record("flush");
}

// Filled by position, so the order must match the fields of BackendOps. The compiler cannot catch
// every mix-up: applyViewport and applyScissorRect share a signature, and so do shutdown, endPass,
// commit and flush.
const BackendOps kOps{setup,         shutdown,      createBuffer,   destroyBuffer,    createImage,
                      destroyImage,  createView,    destroyView,    createSampler,    destroySampler,
                      createShader,  destroyShader, createPipeline, destroyPipeline,  updateBuffer,
                      updateImage,   beginPass,     applyViewport,  applyScissorRect, applyPipeline,
                      applyBindings, applyUniforms, draw,           endPass,          commit,
                      flush};

} // namespace
} // namespace zq::gpu::dummy

namespace zq::gpu
{

const BackendOps& dummyBackend()
{
    return dummy::kOps;
}

// Hands out the live list, not a copy: later calls keep appending to it, and the next setup clears
// it.
std::vector<std::string>& dummyRecord()
{
    return dummy::gRecord;
}

} // namespace zq::gpu

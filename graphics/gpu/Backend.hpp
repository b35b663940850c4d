// The seam between the validating front half and a backend: calls arrive here only after validation passed.
#pragma once

#include "graphics/gpu/Resources.hpp"

#include <string>

namespace zq::gpu
{

/// What a backend reports at setup.
struct BackendInfo
{
    int uniformAlignment = 256;
    bool clipControl = false;
    int maxAnisotropy = 1;
};

/// Bindings with their slots looked up and checked.
struct ResolvedBindings
{
    BufferSlot* vertexBuffers[kMaxVertexBuffers] = {};
    int vertexBufferOffsets[kMaxVertexBuffers] = {};
    BufferSlot* indexBuffer = nullptr;
    int indexBufferOffset = 0;
    ViewSlot* views[kMaxViews] = {};
    ImageSlot* images[kMaxViews] = {};
    SamplerSlot* samplers[kMaxSamplers] = {};
};

/// One backend's operations. Creation functions return false (with a message in error) when the device
/// refused; the front half then marks the resource Failed and logs the message.
struct BackendOps
{
    /// LogItem::Ok when the device is usable.
    LogItem (*setup)(const Desc& desc, BackendInfo& info);
    void (*shutdown)();
    bool (*createBuffer)(BufferSlot& slot, const BufferDesc& desc, std::string& error);
    void (*destroyBuffer)(BufferSlot& slot);
    bool (*createImage)(ImageSlot& slot, const ImageDesc& desc, std::string& error);
    void (*destroyImage)(ImageSlot& slot);
    void (*createView)(ViewSlot& slot, const ImageSlot& image);
    void (*destroyView)(ViewSlot& slot);
    bool (*createSampler)(SamplerSlot& slot, std::string& error);
    void (*destroySampler)(SamplerSlot& slot);
    bool (*createShader)(ShaderSlot& slot, const ShaderDesc& desc, std::string& error);
    void (*destroyShader)(ShaderSlot& slot);
    void (*createPipeline)(PipelineSlot& slot, const ShaderSlot& shader);
    void (*destroyPipeline)(PipelineSlot& slot);
    void (*updateBuffer)(BufferSlot& slot, Range data);
    void (*updateImage)(ImageSlot& slot, const ImageData& data);
    /// The pass with its defaults resolved.
    void (*beginPass)(const Pass& pass);
    /// Rectangles arrive with their origin at the top left; passHeight lets the backend flip them.
    void (*applyViewport)(int x, int y, int width, int height, int passHeight);
    void (*applyScissorRect)(int x, int y, int width, int height, int passHeight);
    void (*applyPipeline)(const PipelineSlot& pipeline);
    void (*applyBindings)(const PipelineSlot& pipeline, const ResolvedBindings& bindings);
    /// The bytes go to uniform space at offset (already aligned, known to fit).
    void (*applyUniforms)(int slot, Range data, int offset);
    void (*draw)(const PipelineSlot& pipeline, int indexBufferOffset, int baseElement, int numElements,
                 int numInstances);
    void (*endPass)();
    void (*commit)();
    /// Hands the commands issued so far to the device without waiting for them.
    void (*flush)();
};

const BackendOps& glBackend();
const BackendOps& dummyBackend();
/// The dummy backend's record (see dummyCalls in Gpu.hpp).
std::vector<std::string>& dummyRecord();

} // namespace zq::gpu

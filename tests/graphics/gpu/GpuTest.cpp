// The graphics layer's front half on the recording backend: handles, validation, the frame's rules.
#include "graphics/gpu/Gpu.hpp"

#include "tests/graphics/gpu/LogCapture.hpp"
#include "tests/graphics/gpu/ScriptedFrame.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace zq::gpu;
using ::testing::ElementsAre;
using zq::gpu::testing::LogCapture;

// Each test runs between a fresh setup and a shutdown of the layer, whose state is global, so
// tests can't leak resources into each other. A test that needs other limits calls start again
// with its own Desc.
class GpuDummyTest : public ::testing::Test
{
protected:
    void SetUp() override { start({}); }
    void TearDown() override { shutdown(); }

    // The leading shutdown lets a test restart the layer that SetUp already started; handles made
    // before the restart must not be used after it. Backend and logger are overwritten here, so a
    // caller sets just the limits it cares about. A failed ASSERT_TRUE leaves this helper, not the
    // calling test body.
    void start(Desc desc)
    {
        shutdown();
        desc.backend = Backend::Dummy;
        desc.logger = log.logger();
        setup(desc);
        ASSERT_TRUE(isValid());
    }

    // The layer holds a pointer to this object through the logger. TearDown shuts the layer down
    // before fixture members are destroyed, so the pointer stays valid for as long as the layer
    // may log.
    LogCapture log;
};

// Filler for descriptions whose size matters but whose contents don't. Ranges taken from it must
// stay within 16 bytes.
const std::array<std::uint8_t, 16> kBytes{};

TEST_F(GpuDummyTest, scriptedFrameRecordsExactlyTheCallsAsked)
{
    const auto resources = zq::gpu::testing::makeScriptedResources();
    // Drops the calls recorded while the resources were made, so the list below starts at
    // beginPass.
    clearDummyCalls();
    zq::gpu::testing::runScriptedFrame(resources);
    EXPECT_TRUE(log.errors.empty());
    // The match is exact in both order and text. The strings include the resource labels and the
    // byte offset of each vertex buffer, so renaming a label or reordering calls in the scripted
    // frame must be mirrored here.
    EXPECT_THAT(dummyCalls(), ElementsAre("beginPass 64x32 clear 0,0,1,1 depth 1", "applyPipeline quad",
                                          "applyBindings vb0=quad vertices+0 vb1=instance offsets+8 ib=quad indices+0 "
                                          "view0=white view smp0=nearest",
                                          "applyUniforms 0 32", "draw 0 6 3", "scissor 0 0 16 16", "applyUniforms 0 32",
                                          "draw 0 6 1", "endPass", "commit"));
}

TEST_F(GpuDummyTest, handlesOfDestroyedResourcesGoStaleAndSlotsAreReused)
{
    BufferDesc desc;
    desc.data = {kBytes.data(), kBytes.size()};
    const Buffer first = makeBuffer(desc);
    EXPECT_EQ(queryBufferState(first), ResourceState::Valid);
    destroyBuffer(first);
    EXPECT_EQ(queryBufferState(first), ResourceState::Invalid);
    const Buffer second = makeBuffer(desc);
    EXPECT_EQ(queryBufferState(second), ResourceState::Valid);
    EXPECT_NE(second.id, first.id); // same slot, new generation
    // The first handle now refers to a slot that the second buffer occupies. Were the generation
    // not compared, this call would free the live buffer, which the next check would notice.
    destroyBuffer(first);           // stale: must not touch the new buffer
    EXPECT_EQ(queryBufferState(second), ResourceState::Valid);
    EXPECT_EQ(queryBufferState(Buffer{}), ResourceState::Invalid);
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(GpuDummyTest, exhaustedPoolGivesTheInvalidHandle)
{
    Desc desc;
    desc.bufferPoolSize = 2;
    // The pool size is fixed at setup, so the layer has to be restarted to get a pool of two.
    start(desc);
    BufferDesc b;
    b.data = {kBytes.data(), kBytes.size()};
    EXPECT_NE(makeBuffer(b).id, 0u);
    EXPECT_NE(makeBuffer(b).id, 0u);
    // Running out differs from a bad description: there is no slot to hold a Failed resource, so
    // the caller gets id 0 and one PoolExhausted entry.
    EXPECT_EQ(makeBuffer(b).id, 0u);
    EXPECT_THAT(log.items(), ElementsAre(LogItem::PoolExhausted));
}

// One faulty description. The work sits in a callable so that it runs inside the loop, after the
// log has been cleared, and not while the table is being built.
struct BadDesc
{
    const char* name;
    std::function<ResourceState()> make;
    LogItem expected;
};

// Dynamic usage lets an image be made without initial data, so a case built on this helper fails
// for the fault it adds and not for missing pixels.
ImageDesc image(int width, int height)
{
    ImageDesc d;
    d.width = width;
    d.height = height;
    d.usage = Usage::Dynamic;
    return d;
}

// Gives both stages a non-empty source, which is enough to pass validation on the recording
// backend. The text isn't GLSL, so this shader is of no use on OpenGL.
ShaderDesc shaderWithSource()
{
    ShaderDesc d;
    d.vertexFunc.source = "v";
    d.fragmentFunc.source = "f";
    return d;
}

TEST_F(GpuDummyTest, invalidDescriptionsGiveFailedResourcesAndTheirError)
{
    const std::vector<BadDesc> cases{
        {"buffer of size zero", [] { return queryBufferState(makeBuffer({})); }, LogItem::BufferSizeZero},
        {"immutable buffer without data",
         []
         {
             // Usage keeps its default, which the expected error shows to be immutable: with a
             // size but no data, such a buffer could never be filled.
             BufferDesc d;
             d.size = 16;
             return queryBufferState(makeBuffer(d));
         },
         LogItem::BufferImmutableNeedsData},
        {"data larger than a stream buffer",
         []
         {
             BufferDesc d;
             d.size = 8;
             d.usage = Usage::Stream;
             d.data = {kBytes.data(), 16};
             return queryBufferState(makeBuffer(d));
         },
         LogItem::BufferDataTooLarge},
        {"image of width 0", [] { return queryImageState(makeImage(image(0, 4))); }, LogItem::ImageSizeInvalid},
        {"image above 16384", [] { return queryImageState(makeImage(image(16385, 1))); }, LogItem::ImageSizeInvalid},
        {"depth image",
         []
         {
             ImageDesc d = image(4, 4);
             d.pixelFormat = PixelFormat::Depth;
             return queryImageState(makeImage(d));
         },
         LogItem::ImageFormatUnsupported},
        {"more mipmaps than the chain",
         []
         {
             // A 4x4 image has three levels, 4x4, 2x2 and 1x1, so a fourth is one too many.
             ImageDesc d = image(4, 4);
             d.numMipmaps = 4;
             return queryImageState(makeImage(d));
         },
         LogItem::ImageMipmapCountInvalid},
        {"immutable image missing a level",
         []
         {
             // Level 0 is complete at 2 * 2 * 4 = 16 bytes. The 1x1 level 1 has no data, and an
             // immutable image can't receive it later.
             ImageDesc d = image(2, 2);
             d.usage = Usage::Immutable;
             d.numMipmaps = 2;
             d.data.mipLevels[0] = {kBytes.data(), 16};
             return queryImageState(makeImage(d));
         },
         LogItem::ImageImmutableNeedsData},
        {"level of the wrong size",
         []
         {
             // A 2x2 level at four bytes per pixel needs 16 bytes and gets 12. Initial data is
             // checked for a dynamic image too, although it may be left out altogether.
             ImageDesc d = image(2, 2);
             d.data.mipLevels[0] = {kBytes.data(), 12};
             return queryImageState(makeImage(d));
         },
         LogItem::ImageDataSizeMismatch},
        {"view of no image", [] { return queryViewState(makeView({})); }, LogItem::ViewImageInvalid},
        {"shader without fragment source",
         []
         {
             ShaderDesc d;
             d.vertexFunc.source = "v";
             return queryShaderState(makeShader(d));
         },
         LogItem::ShaderSourceMissing},
        {"uniform block of 20 bytes",
         []
         {
             ShaderDesc d = shaderWithSource();
             // 20 bytes is not a whole number of 16-byte vec4s, while the 32-byte block of the
             // scripted shader is accepted.
             d.uniformBlocks[0] = {ShaderStage::Vertex, 20, "P"};
             return queryShaderState(makeShader(d));
         },
         LogItem::ShaderUniformBlockSizeInvalid},
        {"pair naming an unused sampler",
         []
         {
             ShaderDesc d = shaderWithSource();
             // View slot 0 is declared so that the pair's sampler slot 3 is the one fault left.
             d.views[0].stage = ShaderStage::Fragment;
             d.textureSamplerPairs[0] = {ShaderStage::Fragment, 0, 3};
             return queryShaderState(makeShader(d));
         },
         LogItem::ShaderSlotInvalid},
        {"pipeline of no shader", [] { return queryPipelineState(makePipeline({})); }, LogItem::PipelineShaderInvalid},
        {"attribute past its stride",
         []
         {
             PipelineDesc d;
             d.shader = makeShader(shaderWithSource());
             d.layout.buffers[0].stride = 8;
             // A Float3 at offset 0 ends at byte 12, past the stride of 8.
             d.layout.attrs[0] = {0, 0, VertexFormat::Float3};
             return queryPipelineState(makePipeline(d));
         },
         LogItem::PipelineAttributeInvalid},
    };
    // Clearing the log per case and matching a single item proves that a fault is reported once,
    // with no follow-up errors. The failed resources keep their slots until TearDown shuts the
    // layer down.
    for (const BadDesc& c : cases)
    {
        log.errors.clear();
        EXPECT_EQ(c.make(), ResourceState::Failed) << c.name;
        EXPECT_THAT(log.items(), ElementsAre(c.expected)) << c.name;
    }
}

// A failed shader still has a real handle, unlike the empty one that gives PipelineShaderInvalid
// in the table above. The pipeline inherits the failure silently, so the log keeps pointing at the
// root cause.
TEST_F(GpuDummyTest, pipelineOfAFailedShaderFailsWithoutASecondError)
{
    PipelineDesc d;
    d.shader = makeShader({});
    EXPECT_EQ(queryPipelineState(makePipeline(d)), ResourceState::Failed);
    EXPECT_THAT(log.items(), ElementsAre(LogItem::ShaderSourceMissing));
}

TEST_F(GpuDummyTest, packedAttributesGetOffsetsAndStrideFromTheirFormats)
{
    // Checked through the GL-free path: a stride smaller than the packed size must fail, equal must pass.
    PipelineDesc d;
    // With offsets left at zero, Float3 takes bytes 0 to 11 and UByte4N bytes 12 to 15, so the
    // packed vertex needs 16. Stride 15 fails just because the second attribute was moved to 12;
    // had both stayed at offset 0, the furthest end would be 12 and 15 would pass.
    d.shader = makeShader(shaderWithSource());
    d.layout.attrs[0].format = VertexFormat::Float3;
    d.layout.attrs[1].format = VertexFormat::UByte4N;
    d.layout.buffers[0].stride = 16;
    EXPECT_EQ(queryPipelineState(makePipeline(d)), ResourceState::Valid);
    d.layout.buffers[0].stride = 15;
    EXPECT_EQ(queryPipelineState(makePipeline(d)), ResourceState::Failed);
}

/// A frame with one misuse: the error it logs and whether any draw reached the backend.
struct Misuse
{
    const char* name;
    // Runs inside a pass that the loop has already begun and will end.
    std::function<void(const zq::gpu::testing::ScriptedResources&)> frame;
    // A list in logging order, because one mistake can lead to a second error at the draw.
    std::vector<LogItem> expected;
};

// Leaves the load actions at their defaults, which are recorded as a clear to 0.5,0.5,0.5,1 with
// depth 1.
Pass smallPass()
{
    Pass p;
    p.swapchain.width = 8;
    p.swapchain.height = 8;
    return p;
}

// Satisfies all slots the scripted pipeline uses. The instance offset stays 0, so all four 8-byte
// entries of that buffer are reachable, the junk one included; a case overrides the single slot it
// wants to break.
Bindings fullBindings(const zq::gpu::testing::ScriptedResources& r)
{
    Bindings b;
    b.vertexBuffers[0] = r.vertices;
    b.vertexBuffers[1] = r.instances;
    b.indexBuffer = r.indices;
    b.views[0] = r.whiteView;
    b.samplers[0] = r.sampler;
    return b;
}

// Eight floats are 32 bytes, exactly the size the scripted shader declares for block 0. The values
// don't matter on the recording backend.
void uniforms()
{
    const std::array<float, 8> values{};
    applyUniforms(0, {values.data(), sizeof values});
}

TEST_F(GpuDummyTest, misuseInAFrameLogsItsErrorAndDrawsNothing)
{
    const auto r = zq::gpu::testing::makeScriptedResources();
    const std::vector<Misuse> cases{
        {"draw without pipeline", [](const auto&) { draw(0, 3, 1); }, {LogItem::DrawWithoutPipeline}},
        {"draw without bindings",
         [](const auto& res)
         {
             applyPipeline(res.pipeline);
             uniforms();
             draw(0, 6, 1);
         },
         {LogItem::DrawWithoutBindings}},
        {"draw without uniforms",
         [](const auto& res)
         {
             applyPipeline(res.pipeline);
             applyBindings(fullBindings(res));
             draw(0, 6, 1);
         },
         {LogItem::DrawWithoutUniforms}},
        {"uniforms of the wrong size",
         [](const auto& res)
         {
             applyPipeline(res.pipeline);
             applyBindings(fullBindings(res));
             // 16 bytes against a 32-byte block. The refused call doesn't count as applied, so the
             // draw then reports missing uniforms as well.
             const std::array<float, 4> small{};
             applyUniforms(0, {small.data(), sizeof small});
             draw(0, 6, 1);
         },
         {LogItem::UniformsSizeMismatch, LogItem::DrawWithoutUniforms}},
        {"uniforms for an undeclared slot",
         [](const auto& res)
         {
             applyPipeline(res.pipeline);
             const std::array<float, 8> values{};
             applyUniforms(3, {values.data(), sizeof values});
         },
         {LogItem::UniformsSlotUnused}},
        {"index buffer in a vertex slot",
         [](const auto& res)
         {
             applyPipeline(res.pipeline);
             Bindings b = fullBindings(res);
             // The refused bindings log one error, and the draw after them is dropped without
             // another. That differs from never calling applyBindings, which the draw itself
             // reports as DrawWithoutBindings.
             b.vertexBuffers[0] = res.indices;
             applyBindings(b);
             uniforms();
             draw(0, 6, 1);
         },
         {LogItem::BindingsVertexBufferInvalid}},
        {"missing texture view",
         [](const auto& res)
         {
             applyPipeline(res.pipeline);
             Bindings b = fullBindings(res);
             b.views[0] = {};
             applyBindings(b);
         },
         {LogItem::BindingsViewMissing}},
        {"offset beyond the buffer",
         [](const auto& res)
         {
             applyPipeline(res.pipeline);
             Bindings b = fullBindings(res);
             // The instance buffer is 32 bytes long, so 4096 lies far outside it.
             b.vertexBufferOffsets[1] = 4096;
             applyBindings(b);
         },
         {LogItem::BindingsOffsetInvalid}},
        {"stale pipeline handle",
         [](const auto&) { applyPipeline(Pipeline{0x00050001u}); },
         {LogItem::PipelineInvalid}},
        {"bindings before any pipeline",
         [](const auto& res) { applyBindings(fullBindings(res)); },
         {LogItem::BindingsWithoutPipeline}},
        {"second begin", [](const auto&) { beginPass(smallPass()); }, {LogItem::PassAlreadyBegun}},
        {"more indices than the buffer holds",
         [](const auto& res)
         {
             applyPipeline(res.pipeline);
             applyBindings(fullBindings(res));
             uniforms();
             // Indices 2 to 7 are asked for, but the buffer holds six, 0 to 5.
             draw(2, 6, 1);
         },
         {LogItem::DrawOutOfRange}},
        {"more instances than the buffer holds from its offset",
         [](const auto& res)
         {
             applyPipeline(res.pipeline);
             Bindings b = fullBindings(res);
             // Skipping 8 of 32 bytes leaves 24, enough for three instances. Four would fit from
             // offset 0, so the check has to count from the bound offset.
             b.vertexBufferOffsets[1] = 8;
             applyBindings(b);
             uniforms();
             draw(0, 6, 4);
         },
         {LogItem::DrawOutOfRange}},
    };
    // All cases share the resources but get a frame of their own. "bindings before any pipeline"
    // runs after cases that applied one, so it also shows that an applied pipeline doesn't carry
    // over into the next frame.
    for (const Misuse& c : cases)
    {
        log.errors.clear();
        clearDummyCalls();
        beginPass(smallPass());
        c.frame(r);
        endPass();
        commit();
        EXPECT_EQ(log.items(), c.expected) << c.name;
        for (const std::string& call : dummyCalls())
        {
            // rfind with position 0 matches at the start of the string alone, so a result of 0
            // means the recorded call is a draw.
            EXPECT_NE(call.rfind("draw", 0), 0u) << c.name << ": " << call;
        }
    }
}

TEST_F(GpuDummyTest, callsOutsideAPassAreRefused)
{
    const auto r = zq::gpu::testing::makeScriptedResources();
    clearDummyCalls();
    applyPipeline(r.pipeline);
    draw(0, 3, 1);
    endPass();
    beginPass(smallPass());
    // The refused commit neither ends the pass nor reaches the backend, so the endPass after it is
    // still valid and is the last call recorded.
    commit();
    endPass();
    EXPECT_THAT(log.items(), ElementsAre(LogItem::PassNotBegun, LogItem::PassNotBegun, LogItem::PassNotBegun,
                                         LogItem::CommitInsidePass));
    EXPECT_THAT(dummyCalls(), ElementsAre("beginPass 8x8 clear 0.5,0.5,0.5,1 depth 1", "endPass"));
}

TEST_F(GpuDummyTest, failedResourcesSkipDrawsQuietly)
{
    auto r = zq::gpu::testing::makeScriptedResources();
    ImageDesc broken = image(0, 0);
    const Image failedImage = makeImage(broken);
    ViewDesc v;
    v.image = failedImage;
    const View failedView = makeView(v);
    EXPECT_EQ(queryViewState(failedView), ResourceState::Failed);
    // Making the broken image logged its own error. Dropping it here lets the test show that using
    // the failed view adds nothing.
    log.errors.clear();
    clearDummyCalls();
    beginPass(smallPass());
    applyPipeline(r.pipeline);
    Bindings b = fullBindings(r);
    b.views[0] = failedView;
    // Bindings holding a failed view are not recorded, and the later draw is skipped. The uniforms
    // still go through, since they depend on the pipeline alone.
    applyBindings(b);
    uniforms();
    draw(0, 6, 1);
    endPass();
    EXPECT_TRUE(log.errors.empty());
    EXPECT_THAT(dummyCalls(), ElementsAre("beginPass 8x8 clear 0.5,0.5,0.5,1 depth 1", "applyPipeline quad",
                                          "applyUniforms 0 32", "endPass"));
}

TEST_F(GpuDummyTest, uniformSpaceRunsOutWithinAFrameAndComesBackAfterCommit)
{
    Desc desc;
    desc.uniformBufferSize = 512; // two 256-aligned blocks
    // The restart must come before the resources are made, because its shutdown destroys existing
    // ones.
    start(desc);
    const auto r = zq::gpu::testing::makeScriptedResources();
    // In each frame the first two 32-byte blocks take 256 bytes apiece and the third finds no
    // room. If commit didn't give the space back, the second frame would log three errors instead
    // of one.
    for (int frame = 0; frame < 2; ++frame)
    {
        log.errors.clear();
        beginPass(smallPass());
        applyPipeline(r.pipeline);
        uniforms();
        uniforms();
        uniforms();
        endPass();
        commit();
        EXPECT_THAT(log.items(), ElementsAre(LogItem::UniformBufferExhausted)) << "frame " << frame;
    }
}

TEST_F(GpuDummyTest, updatesFollowUsageAndOncePerFrame)
{
    BufferDesc stream;
    stream.size = 16;
    stream.usage = Usage::Stream;
    const Buffer buffer = makeBuffer(stream);
    ImageDesc fixedDesc = image(1, 1);
    fixedDesc.usage = Usage::Immutable;
    fixedDesc.data.mipLevels[0] = {kBytes.data(), 4};
    const Image fixed = makeImage(fixedDesc);
    const Image dynamic = makeImage(image(2, 2));
    ImageData level;
    level.mipLevels[0] = {kBytes.data(), 16};

    // The first update passes and the second hits the once-per-frame rule. Usage Stream allows the
    // update at all.
    updateBuffer(buffer, {kBytes.data(), 16});
    updateBuffer(buffer, {kBytes.data(), 16});
    updateImage(dynamic, level);
    // Sixteen bytes are also the wrong size for this 1x1 image, but its immutable usage is what
    // gets reported.
    updateImage(fixed, level);
    commit();
    // Accepted again, and so absent from the expected items, because commit started a new frame.
    updateBuffer(buffer, {kBytes.data(), 16});
    updateBuffer(Buffer{}, {kBytes.data(), 4});
    ImageData wrong;
    // Four bytes are half a row of the 2x2 image. UpdateDataTooLarge is thus also logged for data
    // too short to make a whole row.
    wrong.mipLevels[0] = {kBytes.data(), 4};
    updateImage(dynamic, wrong);
    EXPECT_THAT(log.items(), ElementsAre(LogItem::UpdateTwiceInFrame, LogItem::UpdateNotUpdatable,
                                         LogItem::UpdateResourceInvalid, LogItem::UpdateDataTooLarge));
}

// Level 0 may be replaced by a run of its rows only; anything but whole rows inside the level is refused.
TEST_F(GpuDummyTest, imageUpdateTakesARunOfWholeRowsOfTheFirstLevel)
{
    const std::array<std::uint8_t, 48> bytes{};
    const Image dynamic = makeImage(image(2, 3)); // rows of 8 bytes
    struct Case
    {
        std::size_t size;
        int firstRow;
        const char* recorded; // null when refused
    };
    // The level is 3 * 8 = 24 bytes. From row 0, one to three whole rows are recorded as "levels
    // 1"; from a later row the record gives first row and count, so 16 bytes from row 1 become
    // "rows 1+2". Refused are 12 bytes (a row and a half), 32 bytes (four rows), runs such as 16
    // bytes from row 2 that would end at row 4, and a first row of 3 or -1.
    for (const Case c : {Case{8, 0, "levels 1"}, Case{16, 0, "levels 1"}, Case{24, 0, "levels 1"}, Case{12, 0, nullptr},
                         Case{32, 0, nullptr}, Case{8, 2, "rows 2+1"}, Case{16, 1, "rows 1+2"}, Case{16, 2, nullptr},
                         Case{8, 3, nullptr}, Case{8, -1, nullptr}, Case{24, 1, nullptr}})
    {
        SCOPED_TRACE(std::to_string(c.size) + " bytes from row " + std::to_string(c.firstRow));
        log.errors.clear();
        clearDummyCalls();
        ImageData data;
        data.mipLevels[0] = {bytes.data(), c.size};
        data.firstRow = c.firstRow;
        updateImage(dynamic, data);
        // Ends the frame so that the next case isn't refused as a second update of the same image.
        // It also puts a commit in the record, so a refused update leaves that as the front entry.
        commit();
        EXPECT_EQ(log.errors.empty(), c.recorded != nullptr);
        // Stops the test before front() is called on an empty list, which would be undefined.
        ASSERT_FALSE(dummyCalls().empty());
        EXPECT_EQ(dummyCalls().front().starts_with("updateImage"), c.recorded != nullptr);
        if (c.recorded != nullptr)
        {
            EXPECT_TRUE(dummyCalls().front().ends_with(c.recorded)) << dummyCalls().front();
        }
    }
}

TEST_F(GpuDummyTest, shutdownDestroysWhatIsLeft)
{
    // The returned handles are plain values that free nothing when dropped, so all the resources
    // are still alive at shutdown.
    zq::gpu::testing::makeScriptedResources();
    clearDummyCalls();
    shutdown();
    // One call for each of the three buffers, the image, the view, the sampler, the shader and the
    // pipeline.
    EXPECT_EQ(dummyCalls().size(), 8u);
    EXPECT_FALSE(isValid());
}

// Works without the fixture, which would force the recording backend. The backend stays at its
// default, OpenGL, and setup gives up when no context is current.
TEST(GpuSetupTest, openGlWithoutAContextDoesNotStart)
{
    LogCapture log;
    Desc desc;
    desc.logger = log.logger();
    setup(desc);
    EXPECT_FALSE(isValid());
    EXPECT_THAT(log.items(), ElementsAre(LogItem::NoGlContext));
    // Making resources on a layer that didn't start yields the invalid handle.
    EXPECT_EQ(makeBuffer({}).id, 0u);
}

} // namespace

// The graphics layer on OpenGL under the offscreen video driver, checked by the pixels it draws.
#include "graphics/gpu/Gpu.hpp"
#include "graphics/gpu/WindowSurface.hpp"
#include "tests/graphics/gpu/GlTestWindow.hpp"
#include "tests/graphics/gpu/LogCapture.hpp"
#include "tests/graphics/gpu/ScriptedFrame.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{

using namespace zq::gpu;
using zq::gpu::testing::GlTestWindow;
using zq::gpu::testing::LogCapture;

// Draws small scenes through the graphics layer in a real GL context, then checks window pixels
// and the captured log. The fixture sets the layer up before each test and shuts it down
// afterwards; a test makes its resources, records a pass, commits, and reads pixels. The first
// pixel read fetches the whole window and later reads reuse that copy, so a test that reads after
// several frames must discard it each time. Two helper structs bundle a window-filling quad with
// its pipeline, so one pixel is enough to judge a draw.
struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Rgb. Without
// it a failed comparison would print raw bytes.
void PrintTo(const Rgb& c, std::ostream* os)
{
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class GpuGlTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = zq::gpu::testing::kFrameWidth;
    static constexpr int kHeight = zq::gpu::testing::kFrameHeight;

    void SetUp() override
    {
        // The layer needs a live GL context, so a window that failed to open stops the test here,
        // before setup.
        ASSERT_TRUE(window.ready());
        start(false);
    }

    // gtest calls this even after a fatal failure in SetUp, so shutdown() can run without a setup
    // before it. The window and log are fixture members and still exist at this point.
    void TearDown() override { shutdown(); }

    // Shuts down first because SetUp has already started the layer once. A test that calls this to
    // change the clip mode must do so before it makes resources.
    void start(bool disableClipControl)
    {
        shutdown();
        Desc desc;
        desc.logger = log.logger();
        desc.disableClipControl = disableClipControl;
        setup(desc);
        ASSERT_TRUE(isValid());
    }

    Rgb pixel(int x, int y)
    {
        if (mPixels.empty())
        {
            mPixels = readWindowPixelsRgb(kWidth, kHeight);
        }
        // Rows run from the top with three bytes per pixel, so pixel (2, 1) starts at byte (kWidth
        // + 2) * 3. The checked at() throws for a position outside the picture.
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
        return {mPixels.at(at), mPixels.at(at + 1), mPixels.at(at + 2)};
    }

    // Needed after a commit when an earlier frame's pixels were already read; otherwise pixel()
    // would answer from that older frame.
    void forgetPixels() { mPixels.clear(); }

    GlTestWindow window{kWidth, kHeight};
    LogCapture log;

private:
    std::vector<std::uint8_t> mPixels;
};

// The default depth of 1 is the far end, so anything nearer passes a Less test after the clear.
Pass clearPass(float r, float g, float b, float depth = 1.0f)
{
    Pass pass;
    pass.action.color = {LoadAction::Clear, {r, g, b, 1.0f}};
    pass.action.depth = {LoadAction::Clear, depth};
    pass.swapchain.width = zq::gpu::testing::kFrameWidth;
    pass.swapchain.height = zq::gpu::testing::kFrameHeight;
    return pass;
}

TEST_F(GpuGlTest, clearedPassReadsBackItsColour)
{
    beginPass(clearPass(1.0f, 0.4f, 0.0f));
    endPass();
    commit();
    // 0.4 * 255 = 102. Checking opposite corners shows that the clear reached the whole window.
    EXPECT_EQ(pixel(0, 0), (Rgb{255, 102, 0}));
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), (Rgb{255, 102, 0}));
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(GpuGlTest, scriptedFrameDrawsInstancesScissorAndClear)
{
    const auto resources = zq::gpu::testing::makeScriptedResources();
    zq::gpu::testing::runScriptedFrame(resources);
    // The streamed message is evaluated only if the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.errors.empty()) << log.errors.front().message;
    const Rgb green{0, 255, 0};
    const Rgb red{255, 0, 0};
    const Rgb blue{0, 0, 255};
    // Rows from the top: the scissored red square sits in the top-left corner.
    EXPECT_EQ(pixel(2, 2), red);
    // Together with the green pixels at (2, 20) and (20, 2), this places the edge of the red
    // square between 14 and 20 on both axes.
    EXPECT_EQ(pixel(14, 14), red);
    EXPECT_EQ(pixel(2, 20), green);
    EXPECT_EQ(pixel(20, 2), green);
    EXPECT_EQ(pixel(40, 30), green);
    EXPECT_EQ(pixel(50, 2), blue);
    EXPECT_EQ(pixel(63, 31), blue);
}

// One vec4 carries the depth in x and the colour in yzw, so the std140 block is exactly 16 bytes.
// With w fixed at 1, x is the clip depth without any division.
constexpr const char* kFlatVertex = R"(#version 330
layout(std140) uniform Params
{
    vec4 depthAndColor;
};
in vec2 position;
out vec3 vColor;
void main()
{
    gl_Position = vec4(position, depthAndColor.x, 1.0);
    vColor = depthAndColor.yzw;
}
)";

constexpr const char* kFlatFragment = R"(#version 330
in vec3 vColor;
out vec4 fragColor;
void main()
{
    fragColor = vec4(vColor, 1.0);
}
)";

/// The six corners (two triangles, 2D positions) covering the whole clip space, for Float2 attribute 0.
Buffer fullScreenCorners()
{
    static const std::array<float, 12> corners{-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    BufferDesc vb;
    vb.data = {corners.data(), sizeof corners};
    return makeBuffer(vb);
}

/// A full-screen triangle pair at a chosen clip depth and colour.
struct FlatQuad
{
    // The quad tests against the stored depth with the given function and writes its own depth. It
    // must be built after the layer is started, since its handles belong to that setup.
    FlatQuad(CompareFunc compare)
    {
        vertices = fullScreenCorners();
        ShaderDesc sd;
        sd.vertexFunc.source = kFlatVertex;
        sd.fragmentFunc.source = kFlatFragment;
        sd.attrs[0].glslName = "position";
        sd.uniformBlocks[0] = {ShaderStage::Vertex, 16, "Params"};
        shader = makeShader(sd);
        PipelineDesc pd;
        pd.shader = shader;
        pd.layout.attrs[0].format = VertexFormat::Float2;
        pd.depth.compare = compare;
        pd.depth.writeEnabled = true;
        pipeline = makePipeline(pd);
    }

    void draw(float depth, float r, float g, float b) const
    {
        applyPipeline(pipeline);
        Bindings bindings;
        bindings.vertexBuffers[0] = vertices;
        applyBindings(bindings);
        const std::array<float, 4> params{depth, r, g, b};
        applyUniforms(0, {params.data(), sizeof params});
        // The qualification is required: inside the struct a plain draw would find this member
        // function instead.
        zq::gpu::draw(0, 6, 1);
    }

    Buffer vertices;
    Shader shader;
    Pipeline pipeline;
};

class GpuClipDepthTest : public GpuGlTest, public ::testing::WithParamInterface<bool>
{
};

// Depth runs 0 (near) to 1 (far) whether glClipControl does it or the vertex shader remaps it. Under GL's own
// -1..1 convention a quad at z -0.25 would be drawn and one at z 0.5 would land at depth 0.75.
TEST_P(GpuClipDepthTest, clipDepthRunsFromZeroToOne)
{
    const bool remap = GetParam();
    // SetUp started the layer without the remap, so it is restarted in the wanted mode before the
    // quad is made.
    start(remap);
    EXPECT_EQ(usesClipControl(), !remap);
    const FlatQuad quad(CompareFunc::Less);
    struct Case
    {
        float clearDepth;
        float z;
        bool drawn;
    };
    // Depths -0.25 and 1.25 fall outside 0..1 and are clipped. The 0.6 row tells the conventions
    // apart: 0.5 passes Less as it is, but GL's own mapping would turn it into (0.5 + 1) / 2 =
    // 0.75 and reject it. The 0.4 row shows that the depth test really runs.
    const Case cases[] = {{1.0f, -0.25f, false}, {1.0f, 0.0f, true},  {1.0f, 0.999f, true},
                          {0.6f, 0.5f, true},    {0.4f, 0.5f, false}, {1.0f, 1.25f, false}};
    for (const Case& c : cases)
    {
        beginPass(clearPass(0.0f, 0.0f, 0.0f, c.clearDepth));
        quad.draw(c.z, 1.0f, 1.0f, 1.0f);
        endPass();
        commit();
        forgetPixels();
        EXPECT_EQ(pixel(kWidth / 2, kHeight / 2), c.drawn ? (Rgb{255, 255, 255}) : (Rgb{0, 0, 0}))
            << "clear " << c.clearDepth << " z " << c.z;
    }
    EXPECT_TRUE(log.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(ClipControlAndRemap, GpuClipDepthTest, ::testing::Values(false, true));

TEST_F(GpuGlTest, viewportHasItsOriginAtTheTopLeft)
{
    const FlatQuad quad(CompareFunc::Always);
    beginPass(clearPass(0.0f, 0.0f, 0.0f));
    // GL counts viewport rows from the bottom, so without a flip the red area would land in the
    // lowest rows, where (1, kHeight - 2) must stay black. Pixel (15, 7) is the last one inside
    // the 16x8 area.
    applyViewport(0, 0, 16, 8);
    quad.draw(0.5f, 1.0f, 0.0f, 0.0f);
    endPass();
    commit();
    EXPECT_EQ(pixel(1, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(15, 7), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(1, kHeight - 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(17, 1), (Rgb{0, 0, 0}));
}

// A stream buffer is rewritten in the frame after a draw that read it, before that frame's picture is finished
// (nothing waits between the two): the first draw keeps the corners it was given, whether the backend gives the
// buffer fresh storage or writes it in place.
TEST_F(GpuGlTest, aStreamBufferRewrittenInTheNextFrameLeavesTheEarlierDrawAlone)
{
    FlatQuad quad(CompareFunc::Always);
    BufferDesc stream;
    // Only a size is given, as the contents arrive through updateBuffer before each draw.
    stream.size = 12 * sizeof(float);
    stream.usage = Usage::Stream;
    quad.vertices = makeBuffer(stream);
    // Two triangles over the left half of clip space, x -1..0; the other array covers 0..1.
    const std::array<float, 12> left{-1, -1, 0, -1, 0, 1, -1, -1, 0, 1, -1, 1};
    const std::array<float, 12> right{0, -1, 1, -1, 1, 1, 0, -1, 1, 1, 0, 1};

    updateBuffer(quad.vertices, {left.data(), sizeof left});
    beginPass(clearPass(0.0f, 0.0f, 0.0f));
    quad.draw(0.5f, 1.0f, 0.0f, 0.0f);
    endPass();
    commit();

    updateBuffer(quad.vertices, {right.data(), sizeof right});
    Pass keep = clearPass(0.0f, 0.0f, 0.0f);
    // Keeps the first frame's picture. A clear would wipe the red half and leave nothing to check.
    keep.action.color.loadAction = LoadAction::Load;
    keep.action.depth.loadAction = LoadAction::Load;
    beginPass(keep);
    quad.draw(0.5f, 0.0f, 1.0f, 0.0f);
    endPass();
    commit();

    // Had the first draw picked up the rewritten corners, its red would have gone to the right
    // half under the green, and this pixel would be black.
    EXPECT_EQ(pixel(kWidth / 4, kHeight / 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(3 * kWidth / 4, kHeight / 2), (Rgb{0, 255, 0}));
    EXPECT_TRUE(log.errors.empty());
}

constexpr const char* kTexelVertex = R"(#version 330
in vec2 position;
void main()
{
    gl_Position = vec4(position, 0.5, 1.0);
}
)";

// Reads the second texel directly, without filtering. Halving brings values up to 2.0 into the
// displayable range, so storage that clamped at 1.0 would give about half brightness instead of
// full.
constexpr const char* kFetchFragment = R"(#version 330
uniform sampler2D data;
out vec4 fragColor;
void main()
{
    fragColor = texelFetch(data, ivec2(1, 0), 0) * 0.5;
}
)";

constexpr const char* kSampleFragment = R"(#version 330
uniform sampler2D image;
out vec4 fragColor;
void main()
{
    fragColor = texture(image, vec2(0.5, 0.5));
}
)";

struct TexturedQuad
{
    // The fragment source decides the flag: the sampling shader names its texture image and needs
    // view 0 paired with sampler 0, while the fetching one names it data and declares no sampler.
    TexturedQuad(const char* fragment, bool withSampler)
    {
        vertices = fullScreenCorners();
        ShaderDesc sd;
        sd.vertexFunc.source = kTexelVertex;
        sd.fragmentFunc.source = fragment;
        sd.attrs[0].glslName = "position";
        sd.views[0] = {ShaderStage::Fragment, ImageSampleType::UnfilterableFloat, withSampler ? "image" : "data"};
        if (withSampler)
        {
            sd.samplers[0].stage = ShaderStage::Fragment;
            sd.textureSamplerPairs[0] = {ShaderStage::Fragment, 0, 0};
        }
        PipelineDesc pd;
        pd.shader = makeShader(sd);
        pd.layout.attrs[0].format = VertexFormat::Float2;
        pipeline = makePipeline(pd);
    }

    // The sampler defaults to an empty handle, which suits the pipeline that only fetches texels.
    void draw(View view, Sampler sampler = {}) const
    {
        applyPipeline(pipeline);
        Bindings b;
        b.vertexBuffers[0] = vertices;
        b.views[0] = view;
        b.samplers[0] = sampler;
        applyBindings(b);
        zq::gpu::draw(0, 6, 1);
    }

    Buffer vertices;
    Pipeline pipeline;
};

TEST_F(GpuGlTest, floatImageUpdatedEachFrameIsReadByTexelFetch)
{
    ImageDesc id;
    id.width = 2;
    id.height = 1;
    id.pixelFormat = PixelFormat::Rgba32F;
    id.usage = Usage::Stream;
    const Image image = makeImage(id);
    ViewDesc vd;
    vd.image = image;
    const View view = makeView(vd);
    const TexturedQuad quad(kFetchFragment, false);
    // Each frame is two texels of four floats. The first is all zero, so reading the wrong one
    // would show black. In the second frame 0.8 * 0.5 = 0.4, which reads back as 102.
    const std::array<std::array<float, 8>, 2> frames{
        {{0, 0, 0, 0, 2.0f, 0.0f, 0.0f, 2.0f}, {0, 0, 0, 0, 0.0f, 0.8f, 2.0f, 2.0f}}};
    const std::array<Rgb, 2> expected{{{255, 0, 0}, {0, 102, 255}}};
    for (std::size_t f = 0; f < frames.size(); ++f)
    {
        ImageData data;
        data.mipLevels[0] = {frames[f].data(), sizeof frames[f]};
        updateImage(image, data);
        beginPass(clearPass(0.0f, 0.0f, 0.0f));
        quad.draw(view);
        endPass();
        commit();
        forgetPixels();
        EXPECT_EQ(pixel(5, 5), expected[f]) << "frame " << f;
    }
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(GpuGlTest, mipLevelsAreUploadedAndSelectedByTheSampler)
{
    // 2x2 level 0 all red, 1x1 level 1 green: a sampler whose lowest detail is level 1 must see green.
    std::array<std::uint8_t, 16> level0{};
    // Sets red and alpha in each of the four texels and leaves green and blue at zero.
    for (std::size_t i = 0; i < 16; i += 4)
    {
        level0[i] = 255;
        level0[i + 3] = 255;
    }
    const std::array<std::uint8_t, 4> level1{0, 255, 0, 255};
    ImageDesc id;
    id.width = 2;
    id.height = 2;
    id.numMipmaps = 2;
    id.data.mipLevels[0] = {level0.data(), level0.size()};
    id.data.mipLevels[1] = {level1.data(), level1.size()};
    ViewDesc vd;
    vd.image = makeImage(id);
    const View view = makeView(vd);
    // The shader samples at a constant coordinate, whose derivatives are zero, so the plain
    // sampler stays on the red level 0. Raising minLod to 1 is what moves the other one to the
    // green level.
    SamplerDesc base;
    SamplerDesc coarse;
    coarse.minLod = 1.0f;
    coarse.minFilter = Filter::Linear;
    coarse.magFilter = Filter::Linear;
    coarse.maxAnisotropy = 64; // lowered to what the device offers
    const TexturedQuad quad(kSampleFragment, true);
    const std::array<std::pair<Sampler, Rgb>, 2> cases{
        {{makeSampler(base), {255, 0, 0}}, {makeSampler(coarse), {0, 255, 0}}}};
    for (const auto& [sampler, colour] : cases)
    {
        beginPass(clearPass(0.0f, 0.0f, 0.0f));
        quad.draw(view, sampler);
        endPass();
        commit();
        forgetPixels();
        EXPECT_EQ(pixel(3, 3), colour);
    }
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(GpuGlTest, brokenShaderFailsAndItsDrawsAreSkipped)
{
    ShaderDesc sd;
    sd.vertexFunc.source = kTexelVertex;
    sd.fragmentFunc.source = "#version 330\nvoid main() { undefinedCall(); }\n";
    sd.label = "broken";
    const Shader shader = makeShader(sd);
    // makeShader still returns a handle when compilation fails; the failure is seen through its
    // state and the log.
    EXPECT_EQ(queryShaderState(shader), ResourceState::Failed);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].item, LogItem::ShaderCompileFailed);
    EXPECT_THAT(log.errors[0].message, ::testing::HasSubstr("broken: fragment:"));

    PipelineDesc pd;
    pd.shader = shader;
    const Pipeline pipeline = makePipeline(pd);
    // Blue is the colour that must survive: the pass still runs and clears, while the draw with
    // the failed pipeline adds nothing.
    beginPass(clearPass(0.0f, 0.0f, 1.0f));
    applyPipeline(pipeline);
    draw(0, 3, 1);
    endPass();
    commit();
    // The count is still one, so neither the pipeline made from the failed shader nor its skipped
    // draw logged another error.
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(pixel(1, 1), (Rgb{0, 0, 255}));
}

TEST_F(GpuGlTest, uniformBlockDeclaredTooSmallIsRefused)
{
    ShaderDesc sd;
    sd.vertexFunc.source = kFlatVertex;
    sd.fragmentFunc.source = kFlatFragment;
    sd.uniformBlocks[0] = {ShaderStage::Vertex, 16, "Params"};
    // The control case: one vec4 is 16 bytes, exactly the declared size, so a later failure comes
    // from the changed vertex source.
    EXPECT_EQ(queryShaderState(makeShader(sd)), ResourceState::Valid);
    // In std140 a mat4 takes four 16-byte columns, 64 bytes in all, while the description still
    // declares 16.
    const char* wide = R"(#version 330
layout(std140) uniform Params
{
    mat4 transform;
};
in vec2 position;
void main()
{
    gl_Position = transform * vec4(position, 0.5, 1.0);
}
)";
    sd.vertexFunc.source = wide;
    EXPECT_EQ(queryShaderState(makeShader(sd)), ResourceState::Failed);
    ASSERT_EQ(log.errors.size(), 1u);
    // The log item separates this refusal from an ordinary compile error, which would also leave
    // the shader Failed.
    EXPECT_EQ(log.errors[0].item, LogItem::ShaderUniformBlockTooSmall);
}

} // namespace
